# Install rules and the Debian package.
#
#   cmake --install build --prefix PREFIX [--strip]
#   cpack --preset default          (or: cd build && cpack -G DEB)
#
# Both need a build first (cpack builds nothing); the target tfile is enough.
#
# Only the program, its manual page and its documentation are installed.

include(GNUInstallDirs)

# Debian wants 0755 directories whatever the umask of the packaging user.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(TFILE_MAINTAINER
    "Tivok File developers <maintainers@users.noreply.c-seed-9ab8725b.example>")
# Fixed, so that the package is the same on every build.
set(TFILE_RELEASE_DATE "Tue, 22 Dec 2026 12:00:00 +0000")

install(TARGETS tfile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are shipped compressed on Debian; -n keeps name and time out
# of the gzip header, so the result depends on the page alone.
find_program(TFILE_GZIP gzip REQUIRED)
set(TFILE_MAN_GZ ${CMAKE_CURRENT_BINARY_DIR}/tfile.1.gz)
add_custom_command(
  OUTPUT ${TFILE_MAN_GZ}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/docs/tfile.1
          ${CMAKE_CURRENT_BINARY_DIR}/tfile.1
  COMMAND ${TFILE_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/tfile.1
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/tfile.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(tfile_manpage ALL DEPENDS ${TFILE_MAN_GZ})
# Building just the program is enough for an install.
add_dependencies(tfile tfile_manpage)
install(FILES ${TFILE_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Documentation, laid out as in the source tree so that the README's
# relative links resolve where it is installed: a README written for the
# installed program at the top, every docs/*.md under docs/, the commented
# TFILE.CFG template under examples/ and the nightly job examples (systemd
# service and timer, crontab) under examples/nightly/.
install(FILES cmake/installed-README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md)
install(FILES examples/TFILE.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
file(GLOB TFILE_DOC_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md)
install(FILES ${TFILE_DOC_PAGES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The pictures the README shows.
file(GLOB TFILE_DOC_PICTURES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/screenshots/*.png)
install(FILES ${TFILE_DOC_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/screenshots)
install(FILES
  examples/nightly/README.md
  examples/nightly/crontab
  examples/nightly/tfile-nightly.service
  examples/nightly/tfile-nightly.timer
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/nightly)

# Debian copyright file (machine-readable format) from LICENSE, and the
# changelog that a native package carries.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE TFILE_LICENSE_TEXT)
string(REGEX REPLACE "^MIT License\n+Copyright[^\n]*\n+" "" TFILE_LICENSE_TEXT
       "${TFILE_LICENSE_TEXT}")
string(STRIP "${TFILE_LICENSE_TEXT}" TFILE_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" TFILE_LICENSE_TEXT "${TFILE_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " TFILE_LICENSE_TEXT "${TFILE_LICENSE_TEXT}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tfile

Files: *
Copyright: 2026 Tivok File developers
License: Expat
 ${TFILE_LICENSE_TEXT}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY CONTENT
"tfile (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${TFILE_MAINTAINER}  ${TFILE_RELEASE_DATE}
")
set(TFILE_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${TFILE_CHANGELOG_GZ}
  COMMAND ${TFILE_GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(tfile_changelog ALL DEPENDS ${TFILE_CHANGELOG_GZ})
add_dependencies(tfile tfile_changelog)
install(FILES ${TFILE_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# CPack: one Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tfile)
set(CPACK_PACKAGE_VENDOR "Tivok File developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TFILE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file listings of ProBoard BBS file areas")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME tfile)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TFILE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tivok File reads the file-area configuration of a ProBoard bulletin board
system (FILECFG.PRO), the listing file of every selected area and the
download directories, and writes an all-files listing and optionally a
new-files listing of the files that arrived within the last few days.
It runs unattended, which suits a nightly job.")

include(CPack)
