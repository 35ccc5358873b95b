#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shell/owned.hpp"
#include "webview2.hpp"

namespace shell::win32 {

// The SDK's loader, WebView2Loader.dll, from the executable's own folder: the executable imports
// only system DLLs, and a DLL of that name in the current folder or on PATH is never the one used.
class WebView2Loader {
 public:
  // The loader, once it has found an installed runtime; else what is missing and how to get it.
  static std::expected<WebView2Loader, std::string> load();

  // Starts creating the environment whose data lives in `user_data`; `completed` is called on this
  // thread's message loop.
  HRESULT create_environment(
      const std::filesystem::path& user_data, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const;

  // The installed runtime's version, as the loader names it.
  const std::string& version() const { return version_; }

 private:
  using Module = Owned<HMODULE, FreeLibrary>;
  using CreateEnvironment = decltype(&::CreateCoreWebView2EnvironmentWithOptions);

  WebView2Loader(Module module, CreateEnvironment create, std::string version)
      : module_(std::move(module)), create_(create), version_(std::move(version)) {}

  Module module_;
  CreateEnvironment create_;
  std::string version_;
};

// What start-up says when the runtime cannot be used: `problem`, and where a user gets it.
std::string runtime_missing(std::string_view problem);

}  // namespace shell::win32
