/*
 * Serves the app's page folder under the shell's scheme. register_page_scheme hands serve and the
 * root to the web context and marks the scheme secure and CORS-enabled. For each request, serve
 * checks the URL's origin, asks serve_page_file for the path's response, and wraps the body in a
 * response with its status, content type and nosniff header.
 */
#include "page_scheme.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "gobject.hpp"
#include "page_files.hpp"
#include "shell/origin.hpp"

namespace shell::gtk {

namespace {

void serve(WebKitURISchemeRequest* request, gpointer root) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Any URL whose origin differs from the app's gets a plain 404 without touching the disk.
  const bool ours =
      origin_of(webkit_uri_scheme_request_get_uri(request)) == app_origin(PageFolder{});
  PageResponse page =
      ours ? serve_page_file(*static_cast<const std::filesystem::path*>(root),
                             path == nullptr ? "" : path)
           : PageResponse{.status = 404, .mime_type = "text/plain", .body = "Not Found"};

  // g_bytes_new copies the body, so the stream stays valid after page is destroyed on return.
  GBytesPtr bytes(g_bytes_new(page.body.data(), page.body.size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(page.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(page.status),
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
  // /proc/self/exe links to the running binary on Linux. If it cannot be read, folder is returned
  // as given, relative to the working directory.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return folder;
  return executable.parent_path() / folder;
}

void register_page_scheme(WebKitWebContext* context, const std::filesystem::path& root) {
  const std::string scheme(kPageScheme);
  // Root goes by address with no destroy notify, and the context keeps that pointer, hence the
  // rule that root outlive the context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve,
                                         const_cast<std::filesystem::path*>(&root), nullptr);
  // Secure, so that the page is a secure context; CORS-enabled, so that module scripts load.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk
