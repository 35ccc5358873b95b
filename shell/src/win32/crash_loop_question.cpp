#include "crash_loop_question.hpp"

#include <commctrl.h>

#include <array>
#include <string>

#include "shell/crash_loop.hpp"
#include "shell/windows_text.hpp"

namespace shell::win32 {

bool ask_to_try_again(HWND owner, std::string_view title) {
  const std::wstring caption = to_utf16(title).value_or(L"");
  const std::wstring heading = to_utf16(kStoppedTitle).value_or(L"");
  const std::wstring text = to_utf16(kStoppedText).value_or(L"");
  // The dialog's own ids for the two answers, so that the answer reads as what it means.
  const std::array<TASKDIALOG_BUTTON, 2> buttons = {
      TASKDIALOG_BUTTON{.nButtonID = IDRETRY, .pszButtonText = L"&Try again"},
      TASKDIALOG_BUTTON{.nButtonID = IDCANCEL, .pszButtonText = L"&Quit"}};
  TASKDIALOGCONFIG question{};
  question.cbSize = sizeof question;
  question.hwndParent = IsWindow(owner) != FALSE ? owner : nullptr;
  question.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW;
  question.pszWindowTitle = caption.c_str();
  question.pszMainIcon = TD_ERROR_ICON;
  question.pszMainInstruction = heading.c_str();
  question.pszContent = text.c_str();
  question.cButtons = static_cast<UINT>(buttons.size());
  question.pButtons = buttons.data();
  question.nDefaultButton = IDRETRY;
  int answer = 0;
  // A question that cannot be shown has no one to answer it: the program quits, as it would
  // otherwise reload a page that keeps dying without end.
  return SUCCEEDED(TaskDialogIndirect(&question, &answer, nullptr, nullptr)) && answer == IDRETRY;
}

}  // namespace shell::win32
