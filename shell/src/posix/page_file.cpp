#include "page_file.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "shell/page_paths.hpp"

namespace shell::posix {

namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, on the window's thread.
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string joined(const std::vector<std::string>& segments) {
  std::string path;
  for (const auto& segment : segments) {
    if (!path.empty()) path += '/';
    path += segment;
  }
  return path;
}

// Nothing when the kernel has no openat2 (before Linux 5.6, or filtered by a sandbox).
std::optional<FileDescriptor> open_beneath(int folder, const std::vector<std::string>& segments) {
  open_how how{};
  how.flags = kFileFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const std::string path = joined(segments);
  const auto descriptor = syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
  if (descriptor < 0 && (errno == ENOSYS || errno == EPERM)) return std::nullopt;
  return FileDescriptor(static_cast<int>(descriptor));
}

FileDescriptor open_without_links(int folder, const std::vector<std::string>& segments) {
  FileDescriptor current;
  int at = folder;
  for (std::size_t index = 0; index < segments.size(); ++index) {
    const bool last = index + 1 == segments.size();
    FileDescriptor next(
        openat(at, segments[index].c_str(), (last ? kFileFlags : kFolderFlags) | O_NOFOLLOW));
    if (!next) return {};
    current = std::move(next);
    at = current.get();
  }
  return current;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::optional<PageFile> open_page_file(const std::filesystem::path& root,
                                       std::string_view url_path) {
  return open_page_file(root, url_path, Resolution::beneath);
}

std::optional<PageFile> open_page_file(const std::filesystem::path& root, std::string_view url_path,
                                       Resolution resolution) {
  const auto segments = page_file_segments(url_path);
  if (!segments) return std::nullopt;
  const FileDescriptor folder(open(root.c_str(), kFolderFlags));
  if (!folder) return std::nullopt;

  std::optional<FileDescriptor> file;
  if (resolution == Resolution::beneath) file = open_beneath(folder.get(), *segments);
  if (!file) file = open_without_links(folder.get(), *segments);
  if (!*file) return std::nullopt;

  struct stat status{};
  if (fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kMaxPageFileBytes) {
    return std::nullopt;
  }
  return PageFile{.file = std::move(*file),
                  .size = static_cast<std::uint64_t>(status.st_size),
                  .mime_type = mime_type_for(segments->back())};
}

}  // namespace shell::posix
