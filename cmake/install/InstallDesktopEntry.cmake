# Runs inside cmake --install: writes tessaly.desktop for the prefix being installed to, and for
# a prefix under /opt links the launcher and the entry into /usr/local.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(exec_path "${prefix}/bin/tessaly")
set(icon_path "${prefix}/share/icons/hicolor/128x128/apps/tessaly.png")

# Desktop entries quote arguments with double quotes and give $ ` \ " special meanings even
# there; a prefix with those cannot be written safely, one with spaces is quoted.
if(prefix MATCHES "[\"`$\\\\%]")
  message(FATAL_ERROR "The install prefix \"${prefix}\" holds characters a desktop entry cannot carry")
endif()
if(exec_path MATCHES " ")
  set(TESSALY_DESKTOP_EXEC "\"${exec_path}\"")
else()
  set(TESSALY_DESKTOP_EXEC "${exec_path}")
endif()
set(TESSALY_DESKTOP_ICON "${icon_path}")

configure_file("${TESSALY_DESKTOP_TEMPLATE}" "${TESSALY_DESKTOP_STAGING}/tessaly.desktop" @ONLY)
file(INSTALL DESTINATION "${prefix}/share/applications" TYPE FILE FILES "${TESSALY_DESKTOP_STAGING}/tessaly.desktop")

if(prefix MATCHES "^/opt/")
  set(link_prefix /usr/local)
  foreach(item bin/tessaly share/applications/tessaly.desktop)
    get_filename_component(link_dir "${link_prefix}/${item}" DIRECTORY)
    file(RELATIVE_PATH target "${link_dir}" "${prefix}/${item}")
    set(link "$ENV{DESTDIR}${link_prefix}/${item}")
    message(STATUS "Linking: ${link} -> ${target}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${link_dir}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
  endforeach()
endif()
