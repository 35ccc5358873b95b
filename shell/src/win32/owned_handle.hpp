#pragma once

#include <windows.h>

#include "shell/owned.hpp"

namespace shell::win32 {

// A kernel object's handle; a call that answers INVALID_HANDLE_VALUE for none is stored as null.
using Handle = Owned<HANDLE, CloseHandle>;
// Memory the system or the runtime allocated for the caller to free.
using CoTaskString = Owned<wchar_t*, CoTaskMemFree>;

}  // namespace shell::win32
