#include "web_view.hpp"

#include "gobject.hpp"

namespace shell::gtk {

namespace {

GObjectPtr<WebKitSettings> make_settings(const WindowConfig& config, bool devtools) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), !config.javascript_disabled);
  webkit_settings_set_enable_developer_extras(settings.get(), devtools);
  // A page of our own has no use for the browser's navigation gestures.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  // The window's size and place are the person's: page script never takes it fullscreen.
  webkit_settings_set_enable_fullscreen(settings.get(), FALSE);
  // A one-page interface gains nothing from the GL compositor: without it the web process is
  // about 60 MiB smaller and the page is up sooner.
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

WebKitWebView* create_web_view(const WindowConfig& config, const Security& security,
                               WebKitWebContext* context, WebKitUserContentManager* content,
                               bool devtools) {
  auto settings = make_settings(config, devtools);
  const char* policy =
      security.content_security_policy ? security.content_security_policy->c_str() : nullptr;
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", content, "settings", settings.get(),
                                      "default-content-security-policy", policy, nullptr));
}

}  // namespace shell::gtk
