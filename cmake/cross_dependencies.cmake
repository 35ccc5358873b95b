# Dependencies of a cross build, taken from the host's Debian packages without the host's other
# headers and libraries.

# nlohmann_json is header-only, but its package config points at /usr/include, which would put the
# host's C library headers in front of the target's. Expose its own folder alone.
find_path(orvane_nlohmann_include nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(orvane_nlohmann_only "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${orvane_nlohmann_only}")
file(CREATE_LINK "${orvane_nlohmann_include}/nlohmann" "${orvane_nlohmann_only}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${orvane_nlohmann_only}")

# GoogleTest built for the target from Debian's source package.
if(ORVANE_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

include(webview2)
