#pragma once

#include <filesystem>
#include <string>

#include "webview2.hpp"

namespace shell::win32 {

// Serves the app's page files to the web view: requests to the app's own origin get the files of
// `root` (and nothing outside it), with their content types.
class PageRequests {
 public:
  PageRequests(ICoreWebView2Environment* environment, ICoreWebView2* view,
               std::filesystem::path root);
  PageRequests(const PageRequests&) = delete;
  PageRequests& operator=(const PageRequests&) = delete;
  ~PageRequests();

 private:
  HRESULT serve(ICoreWebView2WebResourceRequestedEventArgs* args) const;

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2> view_;
  std::filesystem::path root_;
  std::string origin_;
  EventRegistrationToken token_{};
};

}  // namespace shell::win32
