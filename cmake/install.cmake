# cmake --install lays out the run directory like any Linux desktop program:
#   <prefix>/lib/tessaly/          the program with everything it addresses from its own folder
#                                  (data/mb.mdb, 证书样图/, 电子印章/, Tessaly说明书.chm)
#   <prefix>/bin/tessaly           a launcher script that starts it there
#   <prefix>/share/applications/tessaly.desktop and the icon in share/icons/hicolor/128x128/apps
# The default prefix is /opt/tessaly. A prefix under /opt is outside PATH and outside the folders
# desktop menus read, so the launcher and the desktop entry are also linked into /usr/local (the
# links are relative, so DESTDIR staging keeps them right). Other prefixes get no links.
# Build trees configured before this default existed hold CMake's own default, /usr/local; they
# move to /opt/tessaly once, after which a prefix the user sets is kept.
if(NOT TESSALY_INSTALL_PREFIX_CHOSEN)
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(CMAKE_INSTALL_PREFIX /opt/tessaly CACHE PATH "Where cmake --install puts Tessaly" FORCE)
  endif()
  set(TESSALY_INSTALL_PREFIX_CHOSEN ON CACHE INTERNAL "")
endif()

set(TESSALY_INSTALL_PROGRAM_DIR lib/tessaly)

install(TARGETS tessaly RUNTIME DESTINATION ${TESSALY_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${TESSALY_RUN_DIR}/ DESTINATION ${TESSALY_INSTALL_PROGRAM_DIR}
  USE_SOURCE_PERMISSIONS
  REGEX "^${TESSALY_RUN_DIR}/tessaly$" EXCLUDE)
install(PROGRAMS resources/install/tessaly-launcher.sh DESTINATION bin RENAME tessaly)
install(FILES resources/install/tessaly-icon.png
  DESTINATION share/icons/hicolor/128x128/apps RENAME tessaly.png)

# The desktop entry names the launcher and the icon by absolute path, so it is written at install
# time, when the prefix is known (cmake --install --prefix may differ from the configured one).
install(CODE "set(TESSALY_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/resources/install/tessaly.desktop.in\")
set(TESSALY_DESKTOP_STAGING \"${CMAKE_BINARY_DIR}/install-staging\")")
install(SCRIPT cmake/install/InstallDesktopEntry.cmake)
