#pragma once

#include "shell/window.hpp"

namespace shell::win32 {

// The app theme the user chose in the system's colour settings; light where none is recorded.
Theme system_app_theme();

}  // namespace shell::win32
