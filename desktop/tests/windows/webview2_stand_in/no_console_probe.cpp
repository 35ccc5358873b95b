// Starts a program the way Windows starts a GUI program from the desktop or the Start menu, with no
// standard handles, and answers the message box it must show when start-up fails.
//
//   no_console_probe.exe EXE TITLE TEXT
//
// Passes when EXE shows a box titled TITLE whose text holds TEXT, and ends with status 101 once it
// is answered; prints what it saw either way.
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

#include "shell/owned.hpp"

namespace {

using Handle = shell::Owned<HANDLE, CloseHandle>;

constexpr DWORD kPatienceMs = 60'000;
constexpr DWORD kStartupFailure = 101;

struct Box {
  DWORD process = 0;
  HWND window = nullptr;
};

// A visible dialog window of `process`: the message box.
HWND box_of(DWORD process) {
  Box found{.process = process};
  EnumWindows(
      [](HWND window, LPARAM into) {
        auto& box = *reinterpret_cast<Box*>(into);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        std::array<wchar_t, 16> name{};
        GetClassNameW(window, name.data(), static_cast<int>(name.size()));
        if (owner != box.process || std::wstring(name.data()) != L"#32770" ||
            IsWindowVisible(window) == FALSE) {
          return TRUE;
        }
        box.window = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.window;
}

std::wstring texts_in(HWND box) {
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM into) {
        std::array<wchar_t, 16> name{};
        GetClassNameW(child, name.data(), static_cast<int>(name.size()));
        if (_wcsicmp(name.data(), L"Static") != 0) return TRUE;
        std::wstring line(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
        line.resize(static_cast<std::size_t>(
            GetWindowTextW(child, line.data(), static_cast<int>(line.size()))));
        *reinterpret_cast<std::wstring*>(into) += line;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

std::wstring title_of(HWND window) {
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(
      GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return title;
}

int fail(const wchar_t* what) {
  std::fwprintf(stderr, L"FAIL: %ls\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return fail(L"usage: no_console_probe.exe EXE TITLE TEXT");
  // The test names the program by its path on the host; Wine's drive Z: is the host's root.
  std::wstring exe = argv[1];
  if (exe.starts_with(L"/")) {
    for (auto& c : exe) c = c == L'/' ? L'\\' : c;
    exe.insert(0, L"Z:");
  }
  const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
  // No handle is given and none inherited: standard error reaches no one.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + exe + L"\"";
  if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                     nullptr, folder.c_str(), &startup, &process) == FALSE) {
    return fail(L"the program could not be started");
  }
  const Handle owned_thread(process.hThread);
  const Handle owned_process(process.hProcess);
  HWND box = nullptr;
  const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
  while (box == nullptr && GetTickCount64() < deadline &&
         WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
    box = box_of(process.dwProcessId);
  }
  int failures = 0;
  if (box == nullptr) {
    failures += fail(L"no message box was shown");
  } else {
    const std::wstring title = title_of(box);
    const std::wstring text = texts_in(box);
    std::fwprintf(stderr, L"no-console: box \"%ls\": %ls\n", title.c_str(), text.c_str());
    if (title != argv[2]) failures += fail(L"the box is not titled with the product name");
    if (text.find(argv[3]) == std::wstring::npos) failures += fail(L"the box does not say why");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  DWORD status = 0;
  if (WaitForSingleObject(process.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    failures += fail(L"the program did not end once the box was answered");
  } else if (GetExitCodeProcess(process.hProcess, &status) == FALSE || status != kStartupFailure) {
    std::fwprintf(stderr, L"no-console: the program ended with status %lu\n", status);
    failures += fail(L"the program did not end with status 101");
  }
  return failures == 0 ? 0 : 1;
}
