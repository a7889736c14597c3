# Debian package of velm: cpack -G DEB --config build/CPackConfig.cmake
# The package holds what `cmake --install` installs: bin/velm and its manual page.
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
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
