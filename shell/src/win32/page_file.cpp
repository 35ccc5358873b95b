#include "page_file.hpp"

#include <windows.h>

#include <vector>

#include "owned_handle.hpp"
#include "shell/page_paths.hpp"
#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

Handle open_for_reading(const std::filesystem::path& path, DWORD flags) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              flags, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The path the system resolved `handle` to, links and junctions followed.
std::optional<std::filesystem::path> final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    path.resize(length);
  }
}

bool is_inside(const std::filesystem::path& folder, const std::filesystem::path& file) {
  auto folder_part = folder.begin();
  auto file_part = file.begin();
  for (; folder_part != folder.end(); ++folder_part, ++file_part) {
    if (file_part == file.end() || *folder_part != *file_part) return false;
  }
  return file_part != file.end();
}

}  // namespace

std::optional<PageFile> read_page_file(const std::filesystem::path& root,
                                       std::string_view url_path) {
  const auto segments = page_file_segments(url_path);
  if (!segments) return std::nullopt;
  std::filesystem::path path = root;
  for (const auto& segment : *segments) {
    // A ":" would name a drive or another stream of the file.
    if (segment.find(':') != std::string::npos) return std::nullopt;
    const auto wide = to_utf16(segment);
    if (!wide) return std::nullopt;
    path /= *wide;
  }

  const Handle folder = open_for_reading(root, FILE_FLAG_BACKUP_SEMANTICS);
  const Handle file = open_for_reading(path, FILE_ATTRIBUTE_NORMAL);
  if (!folder || !file || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  const auto size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  if (size > kMaxPageFileBytes) return std::nullopt;
  const auto folder_path = final_path(folder.get());
  const auto file_path = final_path(file.get());
  if (!folder_path || !file_path || !is_inside(*folder_path, *file_path)) return std::nullopt;

  PageFile page{.body = std::string(static_cast<std::size_t>(size), '\0'),
                .mime_type = mime_type_for(segments->back())};
  DWORD read = 0;
  if (size > 0 &&
      (!ReadFile(file.get(), page.body.data(), static_cast<DWORD>(size), &read, nullptr) ||
       read != size)) {
    return std::nullopt;
  }
  return page;
}

}  // namespace shell::win32
