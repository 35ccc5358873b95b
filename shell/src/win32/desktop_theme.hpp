#pragma once

#include "shell/window.hpp"

namespace shell::win32 {

// The app theme the user chose in the system's colour settings; light where none is recorded.
Theme desktop_theme();

}  // namespace shell::win32
