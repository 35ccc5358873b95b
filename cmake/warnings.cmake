# The warnings every target of ours is compiled with, carried by one interface target. Libraries
# from elsewhere that the build compiles (GoogleTest in a cross build) never see them.
add_library(orvane_warnings INTERFACE)
# GCC 12 reports impossible overlaps in std::string copies it inlines at -O3 (GCC bug 105329,
# fixed in GCC 13); the Windows build's tests meet it. Drop this with GCC 12.
set(gcc12_optimised
    "$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<CONFIG:Release>>")
# Designated initialisers leave members to their defaults on purpose. The C here is the Wayland
# protocol code the build generates.
target_compile_options(orvane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wno-missing-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  $<$<BOOL:${ORVANE_WARNINGS_AS_ERRORS}>:-Werror>
  $<${gcc12_optimised}:-Wno-restrict>)

# Links orvane_warnings into every compiled target defined in the project's own folders, so that
# a target added later cannot be left out. Called once, after every folder has been added.
function(orvane_apply_warnings folder)
  get_directory_property(targets DIRECTORY "${folder}" BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE orvane_warnings)
    endif()
  endforeach()
  get_directory_property(children DIRECTORY "${folder}" SUBDIRECTORIES)
  foreach(child IN LISTS children)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${child}" ours)
    if(ours)
      orvane_apply_warnings("${child}")
    endif()
  endforeach()
endfunction()
