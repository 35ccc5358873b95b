#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The largest page file served. The interface's own files are far smaller; the bound keeps a
// stray file in the page folder from being handed to the web view whatever its size.
inline constexpr std::uint64_t kMaxPageFileBytes = 64ULL * 1024 * 1024;

// The file a request for `url_path` (the still percent-encoded path of a page-scheme URL) names
// inside the page folder, as its path segments: none empty, "." or "..", none holding a NUL,
// "/" or "\"; a path that ends in "/" names that folder's index.html. Nothing when the path could
// reach outside the folder.
std::optional<std::vector<std::string>> page_file_segments(std::string_view url_path);

// The content type a page file is served with, by the extension of its name.
std::string_view mime_type_for(std::string_view file_name);

}  // namespace shell
