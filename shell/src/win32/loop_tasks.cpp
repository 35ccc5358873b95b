#include "loop_tasks.hpp"

#include <memory>

#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

constexpr const wchar_t* kClassName = L"ShellLoopTasks";
constexpr UINT kRunTask = WM_APP + 1;

using Task = std::function<void()>;

// The task travels in the message: whoever takes the message off the queue owns it.
std::unique_ptr<Task> task_of(LPARAM lparam) {
  return take_back<Task>(reinterpret_cast<void*>(lparam));
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTask) return DefWindowProcW(window, message, wparam, lparam);
  // Nothing of the owner is touched after the task: it may run a loop that lets the owner go.
  const auto task = task_of(lparam);
  if (task && *task) (*task)();
  return 0;
}

}  // namespace

std::expected<LoopTasks, std::string> LoopTasks::create() {
  WNDCLASSEXW existing{.cbSize = sizeof(WNDCLASSEXW)};
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &existing)) {
    const WNDCLASSEXW window_class{.cbSize = sizeof(WNDCLASSEXW),
                                   .lpfnWndProc = &procedure,
                                   .hInstance = GetModuleHandleW(nullptr),
                                   .lpszClassName = kClassName};
    if (RegisterClassExW(&window_class) == 0) {
      return std::unexpected("failed to register the task window's class: " +
                             os_error_text(GetLastError()));
    }
  }
  HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    return std::unexpected("failed to create the task window: " + os_error_text(GetLastError()));
  }
  return LoopTasks(window);
}

void LoopTasks::post(std::function<void()> task) const {
  const auto handed = reinterpret_cast<LPARAM>(hand_over(std::make_unique<Task>(std::move(task))));
  if (PostMessageW(window_.get(), kRunTask, 0, handed) == FALSE) task_of(handed).reset();
}

void LoopTasks::destroy(HWND window) {
  MSG message{};
  while (PeekMessageW(&message, window, kRunTask, kRunTask, PM_REMOVE) != FALSE) {
    task_of(message.lParam).reset();
  }
  DestroyWindow(window);
}

}  // namespace shell::win32
