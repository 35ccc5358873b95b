#include "sway.hpp"

#include <gdk/gdkwayland.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "page_file.hpp"

namespace shell::gtk {

namespace {

// The process at the other end of a connected local socket.
std::optional<pid_t> peer_process(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  return peer.pid;
}

// Whether sway draws `display`'s windows: its IPC socket and the display's connection end in the
// same process.
bool sway_draws(GdkDisplay* display) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return false;
  const char* ipc_path = g_getenv("SWAYSOCK");
  if (ipc_path == nullptr) return false;
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  const std::string_view path(ipc_path);
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const posix::FileDescriptor ipc(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!ipc ||
      connect(ipc.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  // A $SWAYSOCK inherited from elsewhere names some other sway than the one drawing our windows.
  const std::optional<pid_t> sway = peer_process(ipc.get());
  return sway.has_value() &&
         sway == peer_process(wl_display_get_fd(gdk_wayland_display_get_wl_display(display)));
}

}  // namespace

// The compositor of a display never changes: asked once, kept on the display.
bool compositor_is_sway(GdkDisplay* display) {
  static constexpr const char* kKey = "shell-compositor-is-sway";
  if (const gpointer known = g_object_get_data(G_OBJECT(display), kKey)) {
    return GPOINTER_TO_INT(known) == 1;
  }
  const bool sway = sway_draws(display);
  g_object_set_data(G_OBJECT(display), kKey, GINT_TO_POINTER(sway ? 1 : 2));
  return sway;
}

}  // namespace shell::gtk
