#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

struct PageResponse {
  int status = 404;
  std::string mime_type;
  std::string body;
};

// Answers a request for `url_path` (the still percent-encoded path of a page-scheme URL) with a
// regular file inside `root`, or 404. Nothing outside `root` is ever read: no "..", no absolute
// paths, no symbolic links that lead out.
PageResponse serve_page_file(const std::filesystem::path& root, std::string_view url_path);

// The content type a page file is served with, by its extension.
std::string_view mime_type_for(const std::filesystem::path& file);

}  // namespace shell
