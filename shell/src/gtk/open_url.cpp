#include <gdk/gdk.h>
#include <gio/gio.h>

#include "gobject.hpp"
#include "shell/platform.hpp"

namespace shell::platform {

std::expected<void, std::string> open_url(std::string_view url) {
  const std::string address(url);
  // Lets the handler's window appear on our display, with the desktop's start-up feedback.
  GdkDisplay* display = gdk_display_get_default();
  gtk::GObjectPtr<GAppLaunchContext> context(
      display == nullptr ? nullptr
                         : G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
  GError* failure = nullptr;
  // GIO starts the handler registered for the address's scheme with the address as one argument;
  // no shell reads it.
  if (!g_app_info_launch_default_for_uri(address.c_str(), context.get(), &failure)) {
    const gtk::GErrorPtr error(failure);
    return std::unexpected("failed to open the address: " + std::string(error->message));
  }
  return {};
}

}  // namespace shell::platform
