#include "bridge.hpp"

#include <array>
#include <memory>
#include <string_view>

#include "shell/answer_batch.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/origin.hpp"
#include "shell/page_global.hpp"
#include "shell/page_scripts.hpp"
#include "shell_js/bridge.hpp"
#include "shell_js/dialogs.hpp"
#include "shell_js/relay.hpp"

namespace shell::gtk {

namespace {

using ScriptReplyPtr = Owned<WebKitScriptMessageReply*, webkit_script_message_reply_unref>;
using UserScriptPtr = Owned<WebKitUserScript*, webkit_user_script_unref>;

// The answers' own memory, handed over: an answer of many MiB is not copied once more on its way.
GBytesPtr bytes_of(std::string answers) {
  auto owned = std::make_unique<std::string>(std::move(answers));
  const void* data = owned->data();
  const auto size = owned->size();
  return GBytesPtr(g_bytes_new_with_free_func(
      data, size, [](gpointer handed) { take_back<std::string>(handed).reset(); },
      hand_over(std::move(owned))));
}

constexpr std::string_view kNotOwnPage =
    "the calls of a page other than the application's own are refused";

// User-script patterns match hosts without their port, so this admits every port of the app's
// host; each script checks the full origin itself.
std::string url_pattern(const std::string& origin) {
  std::string pattern = origin;
  const auto host_start = pattern.find("://") + 3;
  if (const auto port = pattern.find(':', host_start); port != std::string::npos) {
    pattern.erase(port);
  }
  return pattern + "/*";
}

void add_script(WebKitUserContentManager* content, std::string_view source, const char* world,
                const std::string& origin) {
  const std::string text = only_in_app_document(source, origin);
  const std::string pattern = url_pattern(origin);
  const std::array<const char*, 2> allow{pattern.c_str(), nullptr};
  UserScriptPtr script(
      world == nullptr
          ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(),
                                   nullptr)
          : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             allow.data(), nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

// The app's dialogs announced to the relay in the shell's isolated world, which the page's frames
// cannot reach; the text is shown as it is.
std::string dialog_script(std::string_view page_global) {
  return "(" + std::string(js::kDialogs) +
         ")((type, text) => {\n"
         "  window.dispatchEvent(new CustomEvent(\"" +
         std::string(page_global) +
         ":dialog\", { detail: JSON.stringify([type, text]) }));\n"
         "  return text;\n"
         "});\n";
}

}  // namespace

Bridge::Bridge(Router& router, const AppConfig& config)
    : router_(router),
      handler_(config.page_global),
      world_(page_global::script_world(config.page_global)),
      content_(webkit_user_content_manager_new()),
      app_origin_(app_origin(config.page_source)) {
  add_isolated_script(page_global::bind(js::kRelay, handler_));
  add_script(content_.get(), page_global::bind(js::kBridge, handler_), nullptr, app_origin_);
  add_script(content_.get(), dialog_script(handler_), nullptr, app_origin_);
  for (const auto& script : router_.page_scripts()) {
    add_script(content_.get(), script, nullptr, app_origin_);
  }
  const std::string signal = "script-message-with-reply-received::" + handler_;
  g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(&Bridge::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_.get(), handler_.c_str(), world_.c_str());
}

void Bridge::add_isolated_script(std::string_view source) {
  add_script(content_.get(), source, world_.c_str(), app_origin_);
}

Bridge::~Bridge() {
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      content_.get(), handler_.c_str(), world_.c_str());
  g_signal_handlers_disconnect_by_data(content_.get(), this);
}

gboolean Bridge::on_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->receive(value, reply);
  return TRUE;
}

void Bridge::receive(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (window_ == nullptr || window_->web_view() == nullptr || !jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
    return;
  }
  // Refused unread: nothing of a message from another page is decoded.
  if (origin_of(page_->url()) != app_origin_) {
    webkit_script_message_reply_return_error_message(reply, std::string(kNotOwnPage).c_str());
    return;
  }
  // Taken with its length: a NUL inside the text must not cut it short.
  GBytesPtr text(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
  auto calls = bridge::decode_message(std::string_view(data, size));
  text.reset();
  if (!calls) {
    webkit_script_message_reply_return_error_message(reply, calls.error().c_str());
    return;
  }

  const CallSource source{.window = *window_, .page_url = page_->url()};
  bridge::answer_calls(
      std::move(*calls),
      [reply = ScriptReplyPtr(webkit_script_message_reply_ref(reply)),
       context = retain(jsc_value_get_context(value))](std::string answers) {
        const auto bytes = bytes_of(std::move(answers));
        GObjectPtr<JSCValue> answer(jsc_value_new_string_from_bytes(context.get(), bytes.get()));
        webkit_script_message_reply_return_value(reply.get(), answer.get());
      },
      [&](bridge::Call call, Reply answer) {
        router_.route(std::move(call.command), std::move(call.payload), std::move(answer), source);
      });
}

}  // namespace shell::gtk
