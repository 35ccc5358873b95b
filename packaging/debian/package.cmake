# The Debian package, <package name>_<version>-1_<arch>.deb in the build folder, made by the
# `package` target: the install layout, the CPack DEB settings and the package's checks.
set(orvane_debian "${CMAKE_CURRENT_LIST_DIR}")
set(orvane_staging "${CMAKE_BINARY_DIR}/packaging")
# A private folder of the package: the executable finds its page folder beside itself.
set(orvane_app_dir "lib/${ORVANE_PACKAGE_NAME}")
set(orvane_doc_dir "share/doc/${ORVANE_PACKAGE_NAME}")
set(orvane_deb_revision 1)

# The package's texts, written with the application's identity.
string(TOUPPER "${ORVANE_PACKAGE_NAME}" ORVANE_MANUAL_TITLE)
foreach(pair "desktop-entry.in;${ORVANE_PACKAGE_NAME}.desktop"
             "manual-page.1.in;${ORVANE_PACKAGE_NAME}.1" "changelog.in;changelog"
             "copyright.in;copyright" "lintian-overrides.in;lintian-overrides")
  list(GET pair 0 from)
  list(GET pair 1 to)
  configure_file("${orvane_debian}/${from}" "${orvane_staging}/${to}" @ONLY)
endforeach()

install(TARGETS orvane_vpn_desktop RUNTIME DESTINATION "${orvane_app_dir}")

# The page build's output itself.
set(orvane_dist "${PROJECT_SOURCE_DIR}/dist")
install(CODE "
  if(NOT EXISTS \"${orvane_dist}/index.html\")
    message(FATAL_ERROR \"${orvane_dist} has no index.html: build the page first (npm run build in ui/)\")
  endif()")
install(DIRECTORY "${orvane_dist}/" DESTINATION "${orvane_app_dir}/dist")

file(MAKE_DIRECTORY "${orvane_staging}")
file(CREATE_LINK "../${orvane_app_dir}/orvane_vpn_desktop" "${orvane_staging}/${ORVANE_PACKAGE_NAME}"
     SYMBOLIC)
install(FILES "${orvane_staging}/${ORVANE_PACKAGE_NAME}" DESTINATION bin)

# Named after the program: the window's X class and Wayland app id come from its name, and a
# desktop matches a window to its entry by them.
install(FILES "${orvane_staging}/${ORVANE_PACKAGE_NAME}.desktop" DESTINATION share/applications)
# The icon theme's sizes, rendered from the icon's source.
set(orvane_icon_sizes "${orvane_staging}/icons")
set(orvane_icon_renders)
foreach(size 16 32 48 64 128 256)
  list(APPEND orvane_icon_renders "${orvane_icon_sizes}/${size}x${size}.png")
  install(FILES "${orvane_icon_sizes}/${size}x${size}.png"
          DESTINATION "share/icons/hicolor/${size}x${size}/apps" RENAME "${ORVANE_PACKAGE_NAME}.png")
endforeach()
add_custom_command(
  OUTPUT ${orvane_icon_renders}
  COMMAND "${PROJECT_SOURCE_DIR}/desktop/icons/render" "${orvane_staging}/icon-files"
          "${orvane_icon_sizes}"
  DEPENDS "${PROJECT_SOURCE_DIR}/desktop/icons/icon.svg" "${PROJECT_SOURCE_DIR}/desktop/icons/render"
  VERBATIM)
add_custom_target(orvane_package_icons ALL DEPENDS ${orvane_icon_renders})
install(FILES "${PROJECT_SOURCE_DIR}/desktop/icons/icon.svg"
        DESTINATION share/icons/hicolor/scalable/apps RENAME "${ORVANE_PACKAGE_NAME}.svg")

# Compressed as Debian policy asks, without a name or time stamp, so that a rebuild is identical.
find_program(GZIP gzip REQUIRED)
set(orvane_compressed)
foreach(pair "${ORVANE_PACKAGE_NAME}.1;${ORVANE_PACKAGE_NAME}.1.gz" "changelog;changelog.Debian.gz")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(
    OUTPUT "${orvane_staging}/${to}"
    COMMAND "${GZIP}" -9 --no-name --stdout "${orvane_staging}/${from}" > "${orvane_staging}/${to}"
    DEPENDS "${orvane_staging}/${from}"
    VERBATIM)
  list(APPEND orvane_compressed "${orvane_staging}/${to}")
endforeach()
add_custom_target(orvane_package_docs ALL DEPENDS ${orvane_compressed})
install(FILES "${orvane_staging}/${ORVANE_PACKAGE_NAME}.1.gz" DESTINATION share/man/man1)
install(FILES "${orvane_staging}/copyright" "${orvane_staging}/changelog.Debian.gz"
        DESTINATION "${orvane_doc_dir}")
install(FILES "${orvane_staging}/lintian-overrides" DESTINATION share/lintian/overrides
        RENAME "${ORVANE_PACKAGE_NAME}")

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE orvane_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ORVANE_DEB_FILE
    "${ORVANE_PACKAGE_NAME}_${PROJECT_VERSION}-${orvane_deb_revision}_${orvane_deb_arch}.deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${ORVANE_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${ORVANE_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME "${ORVANE_DEB_FILE}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${orvane_deb_revision})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${orvane_deb_arch}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${ORVANE_DESCRIPTION}
The desktop client of the ${ORVANE_PRODUCT_NAME} service: a window listing the VPN
servers on offer, the connection to one of them with its traffic
statistics, the user's session token, kept by the desktop's Secret
Service, and the client's system diagnostics.")
# Depends from the libraries the executable links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The package's checks read the built package; they need no test binaries of their own.
enable_testing()
set(orvane_deb "${CMAKE_BINARY_DIR}/${ORVANE_DEB_FILE}")
add_test(NAME package_deb_contents
         COMMAND "${orvane_debian}/tests/check_contents.sh" "${orvane_deb}" "${orvane_dist}")
add_test(NAME package_deb_lintian
         COMMAND lintian --fail-on error,warning --display-info "${orvane_deb}")
add_test(NAME package_deb_install
         COMMAND "${orvane_debian}/tests/install_and_remove.sh" "${orvane_deb}"
                 "${PROJECT_SOURCE_DIR}/scripts/with-keyring" "${PROJECT_SOURCE_DIR}/scripts/with-display"
                 "${CMAKE_BINARY_DIR}/installed-app.png")
# The install test changes the machine's package database: it runs as root (as CI does), alone.
set_tests_properties(package_deb_install PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL ON TIMEOUT 300)
set_tests_properties(package_deb_contents package_deb_lintian PROPERTIES TIMEOUT 120)
