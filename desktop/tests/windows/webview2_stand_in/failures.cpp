#include <cstdint>

#include "runtime.hpp"

namespace stand_in {

namespace {

// "Every few seconds" while a page stays unresponsive, shortened for the tests: the host must not
// depend on the interval, only on the reports following one another.
constexpr UINT kUnresponsiveEveryMs = 1000;

constexpr wchar_t kErrorPage[] = L"chrome-error://chromewebdata/";

struct Hang {
  bool on = false;
  std::uint64_t document = 0;  // the hung document; a new one ends the hang
  int run = 0;                 // which hang the pending report belongs to
};

Hang& hang() {
  static Hang the_hang;
  return the_hang;
}

void report_unresponsive(int run) {
  if (run != hang().run || !hang().on) return;
  if (hang().document != record().document) {
    hang().on = false;
    return;
  }
  ++record().unresponsive_reports;
  process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  later(kUnresponsiveEveryMs, [run] { report_unresponsive(run); });
}

}  // namespace

void browser_process_gone() {
  ++record().browser_exits;
  record().events = Events{};
  DestroyWindow(record().view_window);
  raise_browser_process_exited();
}

HRESULT environment_refusal() {
  if (playing() == "data-folder-denied") return E_ACCESSDENIED;
  if (playing() == "uninstalled-after-exit" && record().browser_exits > 0) {
    return HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
  }
  return S_OK;
}

void show_error_page() {
  commit(kErrorPage);
}

void page_hangs() {
  const int run = hang().run + 1;
  hang() = Hang{.on = true, .document = record().document, .run = run};
  later(kUnresponsiveEveryMs, [run] { report_unresponsive(run); });
}

void page_answers() {
  hang().on = false;
}

}  // namespace stand_in
