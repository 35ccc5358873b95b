#include "sway.hpp"

#include <gdk/gdkwayland.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace shell::gtk {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The process at the other end of a connected local socket.
std::optional<pid_t> peer_process(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  return peer.pid;
}

}  // namespace

bool compositor_is_sway(GdkDisplay* display) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return false;
  const char* ipc_path = g_getenv("SWAYSOCK");
  if (ipc_path == nullptr) return false;
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  const std::string_view path(ipc_path);
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const Descriptor ipc(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (ipc.get() < 0 ||
      connect(ipc.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  // A $SWAYSOCK inherited from elsewhere names some other sway than the one drawing our windows.
  const std::optional<pid_t> sway = peer_process(ipc.get());
  return sway.has_value() &&
         sway == peer_process(wl_display_get_fd(gdk_wayland_display_get_wl_display(display)));
}

}  // namespace shell::gtk
