#include "single_instance.hpp"

#include <algorithm>
#include <iostream>

#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

constexpr std::chrono::milliseconds kLookAgain{50};

struct Search {
  const wchar_t* property;
  HWND found = nullptr;
};

BOOL CALLBACK look_at(HWND window, LPARAM search_address) {
  auto& search = *reinterpret_cast<Search*>(search_address);
  if (GetPropW(window, search.property) == nullptr) return TRUE;
  search.found = window;
  return FALSE;
}

HWND find_running_window(const std::wstring& property) {
  Search search{.property = property.c_str()};
  EnumWindows(&look_at, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier) {
  auto name = to_utf16(identifier);
  if (!name) {
    std::cerr << "not looking for a running instance: the identifier is not UTF-8 text\n";
    return;
  }
  name_ = L"shell.instance." + *name;
  // "Local\": one per logon session, so another user's instance is not this one's.
  mutex_.reset(CreateMutexW(nullptr, FALSE, (L"Local\\" + name_).c_str()));
  if (!mutex_) {
    std::cerr << "could not look for a running instance: " << os_error_text(GetLastError())
              << "; starting another one\n";
    return;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) handed_over_ = hand_over();
}

UINT SingleInstance::activation_message() {
  static const UINT message = RegisterWindowMessageW(L"shell.instance.activate");
  return message;
}

void SingleInstance::adopt(HWND window) const {
  if (!name_.empty()) SetPropW(window, name_.c_str(), reinterpret_cast<HANDLE>(1));
}

// The running instance may still be starting, with no window yet: look again until the bound.
bool SingleInstance::hand_over() const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kAnswerBound;
  for (;;) {
    if (HWND window = find_running_window(name_)) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      // This start was just launched by the user and may take the foreground: it lends that
      // right to the running instance, which Windows would otherwise refuse to raise.
      AllowSetForegroundWindow(process);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(window, activation_message(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                              static_cast<UINT>(std::max<long long>(left.count(), 1)),
                              &answer) != 0 &&
          answer == static_cast<DWORD_PTR>(kActivated)) {
        return true;
      }
      std::cerr << "the running instance did not answer within " << kAnswerBound.count() / 1000
                << " s; starting another one\n";
      return false;
    }
    if (Clock::now() >= deadline) {
      std::cerr << "the running instance showed no window within " << kAnswerBound.count() / 1000
                << " s; starting another one\n";
      return false;
    }
    Sleep(static_cast<DWORD>(kLookAgain.count()));
  }
}

}  // namespace shell::win32
