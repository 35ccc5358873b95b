#include <windows.h>

#include <memory>
#include <type_traits>

#include "shell/windows_text.hpp"
#include "startup_thread.hpp"

namespace orvane {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ThreadHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

DWORD WINAPI run_work(void* work) {
  (*static_cast<std::move_only_function<void()>*>(work))();
  return 0;
}

}  // namespace

std::expected<void, std::string> run_on_thread(std::size_t stack_size,
                                               std::move_only_function<void()> work) {
  // Reserved, not committed: the stack grows into the reservation as the main thread's does.
  ThreadHandle thread(CreateThread(nullptr, stack_size, &run_work, &work,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return std::unexpected(shell::win32::os_error_text(GetLastError()));
  WaitForSingleObject(thread.get(), INFINITE);
  return {};
}

}  // namespace orvane
