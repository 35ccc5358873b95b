/*
 * Loads the WebView2 loader DLL from the program's own folder and checks that it exports the two
 * functions the shell calls. It then asks the loader for the installed runtime's version, which
 * proves a runtime is present. `load` is the only way to build a `WebView2Loader`, and each of its
 * failures returns a message built by `runtime_missing`. `create_environment` later forwards to
 * the export resolved here, which the kept module keeps loaded.
 */
#include "webview2_loader.hpp"

#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

constexpr const wchar_t* kLoader = L"WebView2Loader.dll";

// Returns null when the module has no export of that name, so callers test the result before using
// it.
template <class Function>
Function resolve(HMODULE module, const char* name) {
  // The loader exports plain C functions; their type is the SDK's declaration. The step through
  // void* is what keeps GCC's -Wcast-function-type quiet about FARPROC.
  // NOLINTNEXTLINE(bugprone-casting-through-void): GetProcAddress gives every export as FARPROC
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::string runtime_missing(std::string_view problem) {
  return std::string(problem) +
         ". The program shows its window with the Microsoft Edge WebView2 Runtime: install the "
         "Evergreen WebView2 Runtime from https://developer.microsoft.com/microsoft-edge/webview2/ "
         "and start the program again";
}

std::expected<WebView2Loader, std::string> WebView2Loader::load() {
  // The search flag limits the lookup to the application's folder. `Module` frees the library on
  // every early return below.
  Module module(LoadLibraryExW(kLoader, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR));
  if (!module) {
    return std::unexpected(
        runtime_missing("the WebView2 loader (WebView2Loader.dll beside the "
                        "program) could not be loaded: " +
                        os_error_text(GetLastError())));
  }
  using VersionOf = decltype(&GetAvailableCoreWebView2BrowserVersionString);
  auto version_of =
      resolve<VersionOf>(module.get(), "GetAvailableCoreWebView2BrowserVersionString");
  auto create =
      resolve<CreateEnvironment>(module.get(), "CreateCoreWebView2EnvironmentWithOptions");
  // A DLL of the right name that lacks either export is rejected before anything is called.
  if (version_of == nullptr || create == nullptr) {
    return std::unexpected(runtime_missing(
        "the WebView2 loader beside the program is not a usable WebView2Loader.dll"));
  }
  LPWSTR found = nullptr;
  // A null browser folder asks for the installed runtime. `found` is wrapped on the next line,
  // before any return, so it is released on each path.
  const HRESULT result = version_of(nullptr, &found);
  const CoTaskString version(found);
  // Success with no string also counts as no runtime; the HRESULT is added only when the call
  // failed.
  if (FAILED(result) || !version) {
    std::string problem = "the Microsoft Edge WebView2 Runtime is not installed on this computer";
    if (FAILED(result)) problem += " (" + hresult_text(result) + ")";
    return std::unexpected(runtime_missing(problem));
  }
  // A version that is not valid UTF-16 becomes "?" rather than failing the load.
  return WebView2Loader(std::move(module), create, to_utf8(version.get()).value_or("?"));
}

HRESULT WebView2Loader::create_environment(
    const std::filesystem::path& user_data, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const {
  // The null first argument lets the loader pick the installed runtime, as the version check did.
  return create_(nullptr, user_data.c_str(), options, completed);
}

}  // namespace shell::win32
