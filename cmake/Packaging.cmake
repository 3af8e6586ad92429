# Release packages, made by cpack from a build, laid out as the install
# (cmake/Layout.cmake):
#   native build:  cpack -G DEB  koltra2-sdk_<version>_<arch>.deb, into /usr
#                  cpack -G TGZ  koltra2-sdk-<version>-Linux.tar.gz
#   mingw build:   cpack -G ZIP  koltra2-sdk-<version>-win32.zip
# Each archive holds one folder that is an install prefix of its own.
set(KOLTRA2_PACKAGE_CONTACT "KOLTRA2 SDK maintainers <maintainers@koltra2.invalid>"
    CACHE STRING "Who answers for the release packages (the .deb's maintainer)")

set(CPACK_PACKAGE_NAME koltra2-sdk)
set(CPACK_PACKAGE_VENDOR "KOLTRA2 SDK")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${KOLTRA2_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${PROJECT_DESCRIPTION}
 The KOLTRA2 SDK drives a KOLTRA2 multi-axis servo controller board through
 its board library, libzqlib.so, which the board's vendor provides: eight C
 calls load motion files, start, stop and cancel motions, read and write the
 board's variables and switch servo power.
 .
 The package holds the shared library and its header, a CMake package and
 pkg-config files, the koltra2 command-line tool, examples, and a simulated
 board for hosts without one. The simulated board lies apart, in
 /usr/lib/koltra2/sim: a host drives it only when it links it.")
# Dependencies as dpkg-shlibdeps finds them. The SDK's board library is
# found in the package's own simulator folder (dpkg-shlibdeps runs in the
# package's root, which holds /usr); on the user's machine the board's
# vendor provides it, so the package does not depend on it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${KOLTRA2_INSTALL_SIM_DIR})

# The maintainer scripts renew the loader's cache, except in a root of its
# own, where dpkg runs them outside a chroot.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
                                       ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
