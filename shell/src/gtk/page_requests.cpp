#include "page_requests.hpp"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>

#include <string>

#include "gobject.hpp"
#include "page_file.hpp"
#include "shell/origin.hpp"

namespace shell::gtk {

namespace {

constexpr std::string_view kNotFound = "Not Found";

struct Served {
  GObjectPtr<GInputStream> body;
  gint64 size = 0;
  guint status = 404;
  std::string mime_type;
};

Served not_found() {
  GBytesPtr bytes(g_bytes_new_static(kNotFound.data(), kNotFound.size()));
  return {.body = GObjectPtr<GInputStream>(g_memory_input_stream_new_from_bytes(bytes.get())),
          .size = static_cast<gint64>(kNotFound.size()),
          .status = 404,
          .mime_type = "text/plain"};
}

// Only the app's own origin is served; its body is read from the descriptor that was checked,
// as the web view asks for it.
Served lookup(WebKitURISchemeRequest* request, const std::filesystem::path& root) {
  if (origin_of(webkit_uri_scheme_request_get_uri(request)) != app_origin(PageFolder{})) {
    return not_found();
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto file = posix::open_page_file(root, path == nullptr ? "" : path);
  if (!file) return not_found();
  return {.body = GObjectPtr<GInputStream>(g_unix_input_stream_new(file->file.release(), TRUE)),
          .size = static_cast<gint64>(file->size),
          .status = 200,
          .mime_type = std::string(file->mime_type)};
}

void serve(WebKitURISchemeRequest* request, gpointer root) {
  Served page = lookup(request, *static_cast<const std::filesystem::path*>(root));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(page.body.get(), page.size));
  webkit_uri_scheme_response_set_status(response.get(), page.status,
                                        page.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), page.mime_type.c_str());
  // The content type is also a header, so the page can read it; no sniffing past it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", page.mime_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::filesystem::path beside_executable(const std::filesystem::path& folder) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return folder;
  return executable.parent_path() / folder;
}

void register_page_scheme(WebKitWebContext* context, const std::filesystem::path& root) {
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve,
                                         const_cast<std::filesystem::path*>(&root), nullptr);
  // Secure, so that the page is a secure context; CORS-enabled, so that module scripts load.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk
