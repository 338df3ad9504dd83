# The Debian package (scripts/package.sh): cpack over the same install rules, for the prefix /usr.
# Besides what cmake --install lays out it holds the design files' MIME type, the AppStream
# metainfo and the package's copyright and changelog.
install(FILES resources/install/tessaly-mime.xml DESTINATION share/mime/packages RENAME tessaly.xml)
install(FILES resources/install/tessaly.metainfo.xml DESTINATION share/metainfo RENAME com.orvik.tessaly.metainfo.xml)
install(FILES resources/install/copyright DESTINATION share/doc/tessaly)
# A native package's changelog, compressed without a timestamp as Debian policy asks.
set(TESSALY_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package-doc/changelog.gz)
add_custom_command(OUTPUT ${TESSALY_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package-doc
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/resources/install/changelog > ${TESSALY_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/install/changelog VERBATIM)
add_custom_target(tessaly_package_doc ALL DEPENDS ${TESSALY_CHANGELOG_GZ})
install(FILES ${TESSALY_CHANGELOG_GZ} DESTINATION share/doc/tessaly)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Orvik)
set(CPACK_PACKAGE_CONTACT "Orvik <tessaly@orvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compose certificates over the blank paper and print them")
# CPack puts the summary first as the synopsis; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaly lays out the texts of a certificate over a picture of the
pre-printed paper and prints them onto that paper, one at a time or one
per row of a spreadsheet roster. Designs keep the whole certificate
between sessions; whole runs can be made to PDF files or a printer from
the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not say: the display's platform plugin, the CJK typefaces certificates
# are set in, the Chinese texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-hanazono")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
