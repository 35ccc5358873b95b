# The WebView2 SDK for the Windows build: one pinned version, restored from NuGet into the build
# folder with `dotnet restore` when it is not there yet. Defines the imported target
# webview2::headers, WEBVIEW2_INCLUDE_DIR, and WEBVIEW2_LOADER_DLL / WEBVIEW2_LICENSE (files that travel beside the
# executable).
set(WEBVIEW2_VERSION 1.0.4314.35)
set(webview2_packages "${CMAKE_BINARY_DIR}/webview2/packages")
set(webview2_root "${webview2_packages}/microsoft.web.webview2/${WEBVIEW2_VERSION}")
set(webview2_header "${webview2_root}/build/native/include/WebView2.h")

if(NOT EXISTS "${webview2_header}")
  # One place says which dotnet serves and what to do without one; its status 3 means none.
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/find-dotnet"
                  RESULT_VARIABLE dotnet_found OUTPUT_VARIABLE DOTNET ERROR_VARIABLE dotnet_missing
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT dotnet_found EQUAL 0)
    # Indented lines are the ones CMake prints as they are, without flowing them into paragraphs.
    string(REGEX REPLACE "\n(.)" "\n  \\1" dotnet_missing "\n${dotnet_missing}")
    message(FATAL_ERROR "The Windows build needs the WebView2 SDK ${WEBVIEW2_VERSION} in "
                        "${webview2_root}, which is not there yet.${dotnet_missing}")
  endif()
  message(STATUS "Restoring the WebView2 SDK ${WEBVIEW2_VERSION} into ${webview2_packages}")
  execute_process(
    COMMAND "${DOTNET}" restore "${CMAKE_CURRENT_LIST_DIR}/webview2/restore.csproj"
            --packages "${webview2_packages}" -p:WebView2Version=${WEBVIEW2_VERSION}
            "-p:BaseIntermediateOutputPath=${CMAKE_BINARY_DIR}/webview2/obj/"
            -p:NuGetAudit=false --nologo --verbosity quiet
    RESULT_VARIABLE webview2_restored
    OUTPUT_VARIABLE webview2_output
    ERROR_VARIABLE webview2_output)
  if(NOT webview2_restored EQUAL 0 OR NOT EXISTS "${webview2_header}")
    message(FATAL_ERROR "Could not restore the WebView2 SDK (NuGet package Microsoft.Web.WebView2 "
                        "${WEBVIEW2_VERSION}) with dotnet restore; the Windows build needs its "
                        "headers and loader. dotnet said:\n${webview2_output}")
  endif()
endif()

set(WEBVIEW2_INCLUDE_DIR "${webview2_root}/build/native/include")
set(WEBVIEW2_LOADER_DLL "${webview2_root}/build/native/x64/WebView2Loader.dll")
set(WEBVIEW2_LICENSE "${webview2_root}/LICENSE.txt")

# The SDK's headers as they are, plus our own few for what mingw-w64 spells or lacks differently.
add_library(webview2::headers INTERFACE IMPORTED)
target_include_directories(webview2::headers SYSTEM INTERFACE
  "${PROJECT_SOURCE_DIR}/shell/src/win32/sdk_compat" "${WEBVIEW2_INCLUDE_DIR}")
