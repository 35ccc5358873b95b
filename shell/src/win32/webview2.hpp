#pragma once

// The WebView2 SDK's interfaces, and the few helpers the host needs around them.
// The SDK's headers need the base Windows types, and constexpr flag operators, in front of them.
// clang-format off
#include <windows.h>
#include <enum_flags.h>
#include <WebView2.h>
#include <WebView2EnvironmentOptions.h>
// clang-format on
#include <wrl/client.h>
#include <wrl/implements.h>

#include <string>
#include <utility>

#include "owned_handle.hpp"

// Names the SDK's identifier of interface `name` for the COM classes built over it.
#define SHELL_WEBVIEW2_INTERFACE(name)           \
  template <>                                    \
  struct Microsoft::WRL::InterfaceId<name> {     \
    static inline const IID& value = IID_##name; \
  }

SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions2);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions3);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions4);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions5);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions6);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions7);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions8);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2CustomSchemeRegistration);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2NavigationStartingEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2NavigationCompletedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2ContentLoadingEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2DOMContentLoadedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2DownloadStartingEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2ScriptDialogOpeningEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2ContainsFullScreenElementChangedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2ProcessFailedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2PermissionRequestedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2NewBrowserVersionAvailableEventHandler);

namespace shell::win32 {

using Microsoft::WRL::ComPtr;

// A COM object implementing the handler interface `Handler` (one method, Invoke) with `body`.
template <class Handler, class Body, class Method = decltype(&Handler::Invoke)>
class Callback;

template <class Handler, class Body, class... Arguments>
class Callback<Handler, Body, HRESULT (STDMETHODCALLTYPE Handler::*)(Arguments...)> final
    : public Microsoft::WRL::RuntimeClass<
          Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, Handler> {
 public:
  explicit Callback(Body body) : body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override { return body_(arguments...); }

 private:
  Body body_;
};

template <class Handler, class Body>
ComPtr<Handler> callback(Body body) {
  return Microsoft::WRL::Make<Callback<Handler, Body>>(std::move(body));
}

// Takes ownership of `text` and returns it as UTF-8; empty for null or text that is not UTF-16.
std::string take_text(LPWSTR text);

// Whether a call succeeded; failures become the system's text for the code.
std::string hresult_text(HRESULT result);

}  // namespace shell::win32
