#pragma once

#include <string>

#include "loop_tasks.hpp"
#include "webview2.hpp"

namespace shell::win32 {

// Shows the dialog the page asked for in `args` with the page's `text` (the confirmation before
// leaving, which comes with none, asks a question of ours) as a message box over `owner`, from the
// message loop through `tasks`: the event's deferral holds the page's script until the person
// answers, and the answer counts once the deferral completes. A prompt has no box of the system's
// and answers as cancelled at once.
void show_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args, std::wstring text,
                        HWND owner, const std::wstring& title, const LoopTasks& tasks);

}  // namespace shell::win32
