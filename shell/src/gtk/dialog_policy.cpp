/*
 * Lets the web view show a script dialog only when it matches an announcement the page script sent
 * just before, through a reply-capable message handler in the page's script world. Announcements
 * wait in a short queue. A matching dialog consumes its announcement, so one announcement lets
 * through one dialog; unmatched dialogs are claimed as handled, which refuses them. A committed
 * load empties the queue. The handler and signals are set up on construction and all removed on
 * destruction.
 */
#include "dialog_policy.hpp"

#include <algorithm>
#include <array>

#include "shell/invoke.hpp"
#include "shell/page_global.hpp"

namespace shell::gtk {

namespace {

// Announcements of dialogs the web view then did not ask for (it drops dialogs while a page is
// being left) are not kept for long.
constexpr std::size_t kMaxAnnounced = 16;

// Maps an announced type name to WebKit's dialog type; any other name gives nothing, so that
// announcement is dropped.
std::optional<WebKitScriptDialogType> dialog_type(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, WebKitScriptDialogType>, 3> kTypes{{
      {"alert", WEBKIT_SCRIPT_DIALOG_ALERT},
      {"confirm", WEBKIT_SCRIPT_DIALOG_CONFIRM},
      {"prompt", WEBKIT_SCRIPT_DIALOG_PROMPT},
  }};
  for (const auto& [known, type] : kTypes) {
    if (known == name) return type;
  }
  return std::nullopt;
}

}  // namespace

DialogPolicy::DialogPolicy(WebKitUserContentManager* content, WebKitWebView* view,
                           std::string_view page_global)
    : content_(retain(content)),
      view_(retain(view)),
      handler_(std::string(page_global) + "_dialog"),
      world_(page_global::script_world(page_global)) {
  // The detailed signal fires only for messages to this handler; for a page global "app" that is
  // "app_dialog".
  const std::string signal = "script-message-with-reply-received::" + handler_;
  g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(&DialogPolicy::on_announced), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_.get(), handler_.c_str(), world_.c_str());
  g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(&DialogPolicy::on_script_dialog), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&DialogPolicy::on_load_changed), this);
}

DialogPolicy::~DialogPolicy() {
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      content_.get(), handler_.c_str(), world_.c_str());
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

gboolean DialogPolicy::on_announced(WebKitUserContentManager* /*content*/, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self) {
  // Every message is answered with undefined before it is checked, so the page script's promise
  // settles even when the announcement is then ignored.
  GObjectPtr<JSCValue> nothing(jsc_value_new_undefined(jsc_value_get_context(value)));
  webkit_script_message_reply_return_value(reply, nothing.get());
  if (!jsc_value_is_string(value)) return TRUE;
  const GCharPtr text(jsc_value_to_string(value));
  // Expects a JSON string of two strings, [type, message]; unparsable text or any other shape is
  // ignored.
  const Json announced = Json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
  if (!announced.is_array() || announced.size() != 2 || !announced[0].is_string() ||
      !announced[1].is_string()) {
    return TRUE;
  }
  const auto type = dialog_type(announced[0].get_ref<const std::string&>());
  if (!type) return TRUE;
  auto& queue = static_cast<DialogPolicy*>(self)->announced_;
  // With 16 waiting, the oldest is dropped to make room, so the queue never grows past the bound.
  if (queue.size() == kMaxAnnounced) queue.pop_front();
  queue.emplace_back(*type, announced[1].get<std::string>());
  return TRUE;
}

gboolean DialogPolicy::on_script_dialog(WebKitWebView* /*view*/, WebKitScriptDialog* dialog,
                                        gpointer self) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  // Before-unload confirmations go to the web view untouched, announced or not.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  auto& queue = static_cast<DialogPolicy*>(self)->announced_;
  const std::string_view message = webkit_script_dialog_get_message(dialog);
  // Matches both the type and the exact message text; where equal announcements are queued, the
  // earliest is consumed.
  const auto found = std::ranges::find_if(
      queue, [&](const auto& entry) { return entry.first == type && entry.second == message; });
  if (found == queue.end()) return TRUE;  // handled: refused, with the default answer
  queue.erase(found);
  return FALSE;  // the web view's own dialog
}

void DialogPolicy::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
  // Once a navigation commits, announcements made by the page being left can no longer let a
  // dialog through.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<DialogPolicy*>(self)->announced_.clear();
}

}  // namespace shell::gtk
