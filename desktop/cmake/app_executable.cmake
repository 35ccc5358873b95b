# orvane_add_app(<target> PAGE <dev_server|dist> [PAGE_FILES <folder>] [OUTPUT_DIRECTORY <folder>])
# The application's executable (main.cpp over orvane_vpn_lib; a GUI program on Windows) with where
# its page comes from: the development server, or the page files in dist/ beside the executable.
# PAGE_FILES brings that dist/ up to date with <folder> on every build (target <target>_page_files).
# The executable goes to OUTPUT_DIRECTORY, or to the calling folder's build folder.
include("${CMAKE_CURRENT_LIST_DIR}/page_copy.cmake")
function(orvane_add_app target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PAGE;PAGE_FILES;OUTPUT_DIRECTORY" "")
  if(NOT arg_PAGE MATCHES "^(dev_server|dist)$")
    message(FATAL_ERROR "orvane_add_app(${target}): PAGE is dev_server or dist, not '${arg_PAGE}'")
  endif()
  add_executable(${target} WIN32 "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/app/main.cpp")
  target_link_libraries(${target} PRIVATE orvane_vpn_lib orvane_page_${arg_PAGE})
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}")
  if(arg_PAGE_FILES)
    # The shell serves nothing outside this copy.
    orvane_page_copy(${target}_page_files ALL SOURCE "${arg_PAGE_FILES}"
                     DESTINATION "${arg_OUTPUT_DIRECTORY}/dist")
    add_dependencies(${target} ${target}_page_files)
  endif()
endfunction()
