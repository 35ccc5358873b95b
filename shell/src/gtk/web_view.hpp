#pragma once

#include <webkit2/webkit2.h>

#include "shell/config.hpp"

namespace shell::gtk {

// The web view that renders the page, set up from the window's configuration, on the
// application's web context and with the bridge's user content. Floating until a container takes
// it.
WebKitWebView* create_web_view(const WindowConfig& config, const Security& security,
                               WebKitWebContext* context, WebKitUserContentManager* content,
                               bool devtools);

}  // namespace shell::gtk
