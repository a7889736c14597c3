# Debian package of velm: cpack -G DEB --config build/CPackConfig.cmake
# The package holds what `cmake --install` installs: bin/velm, its manual
# page, its bash completion, the README and the copyright file.
set(CPACK_PACKAGE_NAME velm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "velm developers")
set(VELM_PACKAGE_MAINTAINER "velm developers <velm@localhost>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT "${VELM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fill floppy disks with files, using as few disks as it can")
set(CPACK_PACKAGE_DESCRIPTION
    "velm distributes a set of files over as few floppy disks as it can. It fills
disk after disk with the largest remaining files that still fit, keeps each
file's line of its directory's DESCRIPT.ION list beside it, writes an
optional copy log and reports the space left unused. A drive
is a FAT12 floppy image file that velm writes itself (no root, no mount), a
numbered series of such images, a USB floppy drive, or any mounted disk or
directory; a dry run plans the disks without writing any.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# The copyright file a Debian package holds (share/doc/velm/copyright), in
# the machine-readable format, the licence text that of LICENSE.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VELM_LICENSE_TEXT)
string(REGEX REPLACE "^MIT License\n\n" "" VELM_LICENSE_TEXT "${VELM_LICENSE_TEXT}")
string(REGEX REPLACE "^Copyright \\(c\\) ([^\n]*)\n\n" "" VELM_LICENSE_BODY "${VELM_LICENSE_TEXT}")
string(REGEX MATCH "^Copyright \\(c\\) ([^\n]*)" VELM_COPYRIGHT_LINE "${VELM_LICENSE_TEXT}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" VELM_COPYRIGHT_HOLDERS "${VELM_COPYRIGHT_LINE}")
string(REGEX REPLACE "\n+$" "" VELM_LICENSE_BODY "${VELM_LICENSE_BODY}")
string(REPLACE "\n\n" "\n.\n" VELM_LICENSE_BODY "${VELM_LICENSE_BODY}")
string(REPLACE "\n" "\n " VELM_LICENSE_BODY "${VELM_LICENSE_BODY}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: velm

Files: *
Copyright: ${VELM_COPYRIGHT_HOLDERS}
License: Expat
 ${VELM_LICENSE_BODY}
")
install(FILES ${PROJECT_BINARY_DIR}/copyright README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
