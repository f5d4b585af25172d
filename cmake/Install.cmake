# Installing: `cmake --install` and the Debian package (`make package`).
#
# The program folder goes whole under KURALO_INSTALL_DIR (/opt/kuralo): the
# program, the server, the help page, the shipped skins, and Installed.txt,
# which tells the program to keep each user's files in their own data folder.
# Around it, in the usual places under the prefix (/usr for the package,
# /usr/local for `cmake --install`): links in bin/, the desktop entry and
# its icons, the server's systemd unit and its system user. The server's
# options live in /etc/default/kuralo-server.
#
# Only named files are installed, never the build's Kuralo/ folder as it
# stands: that folder also holds whatever a `make run` wrote there.
include(GNUInstallDirs)
set(KURALO_INSTALL_DIR /opt/kuralo CACHE PATH "The installed program folder")
set(KURALO_SERVER_DEFAULTS /etc/default/kuralo-server)
set(KURALO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS kuralo kuralo-server RUNTIME DESTINATION ${KURALO_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/help/Kuralo.htm DESTINATION ${KURALO_INSTALL_DIR}/help)
install(DIRECTORY ${KURALO_SHIPPED_SKIN_DIRS} DESTINATION ${KURALO_INSTALL_DIR}/skin)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/Installed.txt DESTINATION ${KURALO_INSTALL_DIR})

# `kuralo` and `kuralo-server` on the PATH, as links: the program finds its
# folder through the link (the kernel names the real executable).
file(MAKE_DIRECTORY ${KURALO_PACKAGING_OUT}/bin)
foreach(program kuralo kuralo-server)
  file(CREATE_LINK ${KURALO_INSTALL_DIR}/${program} ${KURALO_PACKAGING_OUT}/bin/${program} SYMBOLIC)
  install(FILES ${KURALO_PACKAGING_OUT}/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/packaging/kuralo.desktop.in ${KURALO_PACKAGING_OUT}/kuralo.desktop @ONLY)
install(FILES ${KURALO_PACKAGING_OUT}/kuralo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/images/icon${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kuralo.png)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/packaging/kuralo-server.service.in ${KURALO_PACKAGING_OUT}/kuralo-server.service @ONLY)
install(FILES ${KURALO_PACKAGING_OUT}/kuralo-server.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kuralo.sysusers DESTINATION lib/sysusers.d RENAME kuralo.conf)
get_filename_component(KURALO_SERVER_DEFAULTS_DIR ${KURALO_SERVER_DEFAULTS} DIRECTORY)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kuralo-server.default
        DESTINATION ${KURALO_SERVER_DEFAULTS_DIR} RENAME kuralo-server)

# The Debian package: `make package` (cpack in the build folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kuralo)
set(CPACK_PACKAGE_VENDOR "Kuralo")
set(CPACK_PACKAGE_CONTACT "Kuralo developers <kuralo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "group-schedule calendar for a small office, with its schedule server")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kuralo (くらろん！) shows the office's schedule on a month, week and day calendar\nwith Japanese holidays and rokuyo. kuralo-server keeps the schedule for the\nwhole office; its systemd unit is installed but not enabled.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the rest the program needs at run
# time but does not link: its font, useradd for the server's user.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, passwd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/${script} ${KURALO_PACKAGING_OUT}/debian/${script}
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
endforeach()
file(WRITE ${KURALO_PACKAGING_OUT}/debian/conffiles "${KURALO_SERVER_DEFAULTS}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${KURALO_PACKAGING_OUT}/debian/postinst ${KURALO_PACKAGING_OUT}/debian/prerm
    ${KURALO_PACKAGING_OUT}/debian/postrm ${KURALO_PACKAGING_OUT}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
