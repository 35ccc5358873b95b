#include "script_dialog.hpp"

#include <memory>
#include <utility>

namespace shell::win32 {

namespace {

// The runtime gives no text for the confirmation before a page is left.
constexpr const wchar_t* kLeavePage = L"Leave this page? Changes you made may not be saved.";

// The page's dialog, answered once: the deferral completes when the answer goes, shown or not.
class PendingDialog {
 public:
  PendingDialog(ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> args,
                ComPtr<ICoreWebView2Deferral> deferral)
      : args_(std::move(args)), deferral_(std::move(deferral)) {}
  PendingDialog(const PendingDialog&) = delete;
  PendingDialog& operator=(const PendingDialog&) = delete;
  ~PendingDialog() { deferral_->Complete(); }

  void accept() const { args_->Accept(); }

 private:
  ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> args_;
  ComPtr<ICoreWebView2Deferral> deferral_;
};

}  // namespace

void show_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args, std::wstring text,
                        HWND owner, const std::wstring& title, const LoopTasks& tasks) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT;
  if (FAILED(args->get_Kind(&kind)) || kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT) return;
  const bool leaving = kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD;
  const std::wstring message = leaving ? std::wstring(kLeavePage) : std::move(text);
  const UINT buttons = kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT ? MB_OK : MB_OKCANCEL;
  ComPtr<ICoreWebView2Deferral> deferral;
  // Without the deferral the box would have to be shown inside the event: refused instead.
  if (FAILED(args->GetDeferral(&deferral)) || !deferral) return;
  auto pending = std::make_shared<PendingDialog>(args, std::move(deferral));
  tasks.post([pending, owner, title, message, buttons] {
    const int answer = MessageBoxW(IsWindow(owner) != FALSE ? owner : nullptr, message.c_str(),
                                   title.c_str(), buttons);
    if (answer == IDOK && buttons == MB_OKCANCEL) pending->accept();
  });
}

}  // namespace shell::win32
