#include <windows.h>

#include "shell/owned.hpp"
#include "shell/windows_text.hpp"
#include "startup_thread.hpp"

namespace orvane {

namespace {

using ThreadHandle = shell::Owned<HANDLE, CloseHandle>;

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
