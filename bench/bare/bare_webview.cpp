// The reference program for the benchmarks: the plainest use of this web view that does what the
// application does. One window, the bench page from a custom scheme, one script-message handler
// with reply that answers get_connection_status and takes connect_tunnel, whose names then show in
// the status (the benchmark's large answers). Nothing is tuned: replies go back as objects
// built with jsc_value_new_from_json, one message per call, default settings.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

constexpr const char* kScheme = "bench";
constexpr const char* kPage = "bench://localhost/index.html";
constexpr const char* kHandler = "bare";
constexpr std::string_view kStatusCommand = "get_connection_status";
constexpr std::string_view kConnectCommand = "connect_tunnel";

// The application's answer to get_connection_status at start-up, taken from its dispatcher when
// this program is built.
constexpr const char* kStatusJson =
#include "initial_status.inc"
    ;

std::string_view mime_type_of(const std::filesystem::path& file) {
  const auto extension = file.extension();
  if (extension == ".html") return "text/html";
  if (extension == ".js") return "text/javascript";
  if (extension == ".css") return "text/css";
  return "application/octet-stream";
}

// A request path names a file inside the page folder; one that climbs out of it names nothing.
std::optional<std::filesystem::path> file_for(const std::filesystem::path& folder,
                                              std::string_view request_path) {
  const auto relative = std::filesystem::path(request_path).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return folder / relative;
}

void fail_request(WebKitURISchemeRequest* request, const std::string& message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  const auto& page_folder = *static_cast<const std::filesystem::path*>(data);
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  const auto file = file_for(page_folder, path);
  std::ifstream in;
  if (file && std::filesystem::is_regular_file(*file)) in.open(*file, std::ios::binary);
  if (!in) {
    fail_request(request, "no such page file: " + std::string(path));
    return;
  }
  std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto size = static_cast<gint64>(body.size());
  GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  webkit_uri_scheme_request_finish(request, stream.get(), size,
                                   std::string(mime_type_of(*file)).c_str());
}

// The status after connect_tunnel: the arguments' texts under the status's names.
std::string connected_status(JSCValue* args) {
  std::string status = R"({"state":"connected")";
  for (const char* key : {"serverId", "serverName", "serverCity", "countryCode"}) {
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(args, key));
    status += std::string(",\"") + key + "\":" + GText(jsc_value_to_json(value.get(), 0)).get();
  }
  return status + R"(,"isRealTunnelActive":false})";
}

gboolean answer_message(WebKitUserContentManager*, JSCValue* message,
                        WebKitScriptMessageReply* reply, gpointer data) {
  auto& status = *static_cast<std::string*>(data);
  std::string command;
  if (jsc_value_is_object(message)) {
    GObjectPtr<JSCValue> name(jsc_value_object_get_property(message, "command"));
    if (jsc_value_is_string(name.get())) command = GText(jsc_value_to_string(name.get())).get();
  }
  JSCContext* context = jsc_value_get_context(message);
  if (command == kConnectCommand) {
    GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "args"));
    status = connected_status(args.get());
    GObjectPtr<JSCValue> value(jsc_value_new_null(context));
    webkit_script_message_reply_return_value(reply, value.get());
    return TRUE;
  }
  if (command != kStatusCommand) {
    webkit_script_message_reply_return_error_message(reply,
                                                     ("Command " + command + " not found").c_str());
    return TRUE;
  }
  GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, status.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
  return TRUE;
}

// The start-up phases this program shares with the application, told to the benchmark in the
// application's form when SHELL_STARTUP_MARKS is set.
void mark_startup(const char* phase) {
  static const bool wanted = std::getenv("SHELL_STARTUP_MARKS") != nullptr;
  if (!wanted) return;
  const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(stderr, "startup-mark %s %lld\n", phase,
               static_cast<long long>(
                   std::chrono::duration_cast<std::chrono::microseconds>(since_boot).count()));
}

void mark_load(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer /*data*/) {
  if (event == WEBKIT_LOAD_STARTED) mark_startup("load-started");
  if (event == WEBKIT_LOAD_COMMITTED) mark_startup("committed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE_FOLDER\n", argv[0]);
    return 2;
  }
  mark_startup("main");
  gtk_init(&argc, &argv);
  mark_startup("display-opened");
  auto page_folder = std::filesystem::absolute(argv[1]);
  std::string status = kStatusJson;

  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), kScheme, serve_page_file,
                                         &page_folder, nullptr);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string signal = std::string("script-message-with-reply-received::") + kHandler;
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(answer_message), &status);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kHandler,
                                                                         nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 940, 680);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content.get());
  gtk_container_add(GTK_CONTAINER(window), view);
  mark_startup("window");
  g_signal_connect(view, "load-changed", G_CALLBACK(mark_load), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kPage);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
