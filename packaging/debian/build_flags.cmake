# The Debian package is compiled and linked with the distribution's hardening flags. CMake reads
# CXXFLAGS and LDFLAGS from the environment on the first configure only, and CPPFLAGS never, so
# they are asked of dpkg-buildflags on every configure and added to the flags of every target.
if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "ORVANE_PACKAGE builds the Debian package: configure a native Linux build")
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(orvane_dpkg_buildflag flag out)
  # bindnow too: the flags Debian's own packages of network software are built with.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "${DPKG_BUILDFLAGS}" --get ${flag}
    # -ffile-prefix-map maps the folder the flags are asked from: the source tree.
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

orvane_dpkg_buildflag(CPPFLAGS orvane_cppflags)
orvane_dpkg_buildflag(CXXFLAGS orvane_cxxflags)
orvane_dpkg_buildflag(LDFLAGS orvane_ldflags)
string(APPEND CMAKE_CXX_FLAGS " ${orvane_cppflags} ${orvane_cxxflags}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${orvane_ldflags}")
endforeach()
message(STATUS "Debian build flags: ${orvane_cppflags} ${orvane_cxxflags} | ${orvane_ldflags}")
