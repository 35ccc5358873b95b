#pragma once

namespace shell::win32 {

// The text size the person chose in the system's accessibility settings, as a factor (1 to 2.25);
// 1 where none is recorded.
double text_scale();

}  // namespace shell::win32
