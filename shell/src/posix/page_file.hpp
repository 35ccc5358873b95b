#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace shell::posix {

// Owns a file descriptor: its own type, not a shell::Owned, since its "none" is -1, not null.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();

  int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  // Hands the descriptor to a new owner.
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_ = -1;
};

// A page file, open for reading, and what is served with it.
struct PageFile {
  FileDescriptor file;
  std::uint64_t size = 0;
  std::string_view mime_type;
};

// How a path is resolved beneath the page folder: by the kernel (openat2 with RESOLVE_BENEATH, so
// that a link may lead elsewhere inside the folder but never out of it), or, where the kernel
// lacks that, one segment at a time refusing every symbolic link.
enum class Resolution : std::uint8_t { beneath, no_links };

// Opens the regular file that `url_path` names inside `root`, without blocking and without
// leaving `root`: nothing when there is none, when it is anything but a regular file (a folder,
// a FIFO, a device), or when it is larger than kMaxPageFileBytes. The descriptor that was checked
// is the one that is read, so nothing swapped in after the check is ever served.
std::optional<PageFile> open_page_file(const std::filesystem::path& root,
                                       std::string_view url_path);
std::optional<PageFile> open_page_file(const std::filesystem::path& root, std::string_view url_path,
                                       Resolution resolution);

}  // namespace shell::posix
