#pragma once

#include <windows.h>

#include <string_view>

namespace shell::win32 {

// Asks the person, over `owner`, whether to load a page that keeps dying once more or to quit, in
// the words the GTK host shows; true for trying again. Runs a message loop of its own until they
// choose: never call it from inside a runtime callback.
bool ask_to_try_again(HWND owner, std::string_view title);

}  // namespace shell::win32
