#include "page_requests.hpp"

#include <shlwapi.h>

#include "page_file.hpp"
#include "shell/origin.hpp"
#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

// The path of an absolute URL, still percent-encoded, without query or fragment.
std::string_view path_of(std::string_view url) {
  const auto authority = url.find("://");
  if (authority == std::string_view::npos) return {};
  const auto path = url.find('/', authority + 3);
  if (path == std::string_view::npos) return "/";
  const auto end = url.find_first_of("?#", path);
  return url.substr(path, end == std::string_view::npos ? std::string_view::npos : end - path);
}

struct PageResponse {
  int status = 404;
  std::string_view mime_type = "text/plain";
  std::string body = "Not Found";
};

std::wstring headers_for(const PageResponse& page) {
  auto type = to_utf16(page.mime_type).value_or(L"application/octet-stream");
  // No sniffing past the content type.
  return L"Content-Type: " + type + L"\r\nX-Content-Type-Options: nosniff";
}

}  // namespace

PageRequests::PageRequests(ICoreWebView2Environment* environment, ICoreWebView2* view,
                           std::filesystem::path root)
    : environment_(environment),
      view_(view),
      root_(std::move(root)),
      origin_(app_origin(PageFolder{})) {
  const auto filter = to_utf16(origin_ + "/*").value_or(L"");
  view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  view_->add_WebResourceRequested(
      callback<ICoreWebView2WebResourceRequestedEventHandler>(
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            return serve(args);
          })
          .Get(),
      &token_);
}

PageRequests::~PageRequests() {
  view_->remove_WebResourceRequested(token_);
}

HRESULT PageRequests::serve(ICoreWebView2WebResourceRequestedEventArgs* args) const {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&uri))) return S_OK;
  const std::string url = take_text(uri);
  // The filter admits only our origin; a request that is not for it anyway gets nothing.
  PageResponse page;
  if (origin_of(url) == origin_) {
    if (auto file = read_page_file(root_, path_of(url))) {
      page = {.status = 200, .mime_type = file->mime_type, .body = std::move(file->body)};
    }
  }

  const ComPtr<IStream> body = wrl_compat::adopt(SHCreateMemStream(
      reinterpret_cast<const BYTE*>(page.body.data()), static_cast<UINT>(page.body.size())));
  if (!body) return E_OUTOFMEMORY;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const std::wstring headers = headers_for(page);
  const HRESULT created = environment_->CreateWebResourceResponse(
      body.Get(), page.status, page.status == 200 ? L"OK" : L"Not Found", headers.c_str(),
      &response);
  if (FAILED(created)) return created;
  return args->put_Response(response.Get());
}

}  // namespace shell::win32
