#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shell::win32 {

// A page file's content and the type it is served with.
struct PageFile {
  std::string body;
  std::string_view mime_type;
};

// Reads the regular file that `url_path` names inside `root`: nothing when there is none, when
// it is anything but a file on disk (a folder, a device name such as CON), when it is larger
// than kMaxPageFileBytes, or when the file opened lies outside `root` once links and junctions
// are resolved. The handle that was checked is the one that is read.
std::optional<PageFile> read_page_file(const std::filesystem::path& root,
                                       std::string_view url_path);

}  // namespace shell::win32
