#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace shell::gtk {

// The folder `folder` names, relative to the running executable's folder.
std::filesystem::path beside_executable(const std::filesystem::path& folder);

// Serves the files of `root` under the shell's page scheme. `root` must outlive `context`.
void register_page_scheme(WebKitWebContext* context, const std::filesystem::path& root);

}  // namespace shell::gtk
