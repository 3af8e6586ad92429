# Release packages, made by cpack from a build, laid out as the install
# (cmake/Layout.cmake):
#   native build:  cpack -G DEB  one Debian package per install component:
#                                libkoltra2-sdk1, libkoltra2-sdk-dev,
#                                koltra2-zqsim, koltra2, python3-koltra2
#                                (PACKAGE_<version>_<arch>.deb), into /usr
#                  cpack -G TGZ  koltra2-sdk-<version>-Linux.tar.gz, all of it
#   mingw build:   cpack -G ZIP  koltra2-sdk-<version>-win32.zip, all of it
# Each archive holds one folder that is an install prefix of its own. The
# Debian packages' copyright files and changelog, and the ZIP's README.txt
# and LICENSE.txt, come from packaging/.
#
# The maintainer's address must have a host lintian takes for one: it
# refuses localhost as bogus-mail-host (an error). The .invalid top-level
# domain is the one kept for names that must never resolve, so the default
# says plainly that a release sets its own.
set(KOLTRA2_PACKAGE_CONTACT "KOLTRA2 SDK developers <koltra2-sdk@koltra2.invalid>"
    CACHE STRING "Who answers for the release packages (the Debian packages' maintainer)")

set(KOLTRA2_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KOLTRA2_PACKAGING_BINARY_DIR ${PROJECT_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME koltra2-sdk)
set(CPACK_PACKAGE_VENDOR "${KOLTRA2_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KOLTRA2_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE ${KOLTRA2_PACKAGING_DIR}/cpack_generator_settings.cmake)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${KOLTRA2_COMPONENTS})
# The archives hold everything in one folder; Debian gets a package per part.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)

if(WIN32)
    # The ZIP opens on what a Windows developer reads first.
    configure_file(${KOLTRA2_PACKAGING_DIR}/windows/README.txt.in
                   ${KOLTRA2_PACKAGING_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${KOLTRA2_PACKAGING_BINARY_DIR}/LICENSE.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${KOLTRA2_PACKAGING_BINARY_DIR}/README.txt
                  ${KOLTRA2_PACKAGING_BINARY_DIR}/LICENSE.txt
            DESTINATION . COMPONENT runtime)
    include(CPack)
    return()
endif()

# The changelog's newest entry is this version's: a new version needs its
# entry first.
file(STRINGS ${KOLTRA2_PACKAGING_DIR}/debian/changelog koltra2_changelog_top LIMIT_COUNT 1)
if(NOT koltra2_changelog_top MATCHES "^koltra2-sdk \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: the newest entry is '${koltra2_changelog_top}', "
                        "not one for version ${PROJECT_VERSION}")
endif()
# The licence's text as a copyright file holds it: each line indented, an
# empty one as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE koltra2_license)
string(REGEX REPLACE "^.*\nCopyright \\(c\\) [^\n]*\n\n" "" koltra2_license "${koltra2_license}")
string(REGEX REPLACE "\n+$" "" koltra2_license "${koltra2_license}")
string(REPLACE "\n\n" "\n.\n" koltra2_license "${koltra2_license}")
string(REPLACE "\n" "\n " KOLTRA2_LICENSE_TEXT " ${koltra2_license}")
configure_file(${KOLTRA2_PACKAGING_DIR}/debian/copyright.in
               ${KOLTRA2_PACKAGING_BINARY_DIR}/copyright @ONLY)
# Configured under a name of its own: gzip replaces the copy it compresses,
# and the next build would find its input gone.
configure_file(${KOLTRA2_PACKAGING_DIR}/debian/changelog
               ${KOLTRA2_PACKAGING_BINARY_DIR}/changelog.configured @ONLY)
koltra2_gzip(${KOLTRA2_PACKAGING_BINARY_DIR}/changelog.configured
             ${KOLTRA2_PACKAGING_BINARY_DIR}/changelog.gz)
# Every package has both in its own documentation folder.
foreach(component IN LISTS KOLTRA2_COMPONENTS)
    install(FILES ${KOLTRA2_PACKAGING_BINARY_DIR}/copyright
                  ${KOLTRA2_PACKAGING_BINARY_DIR}/changelog.gz
            DESTINATION ${KOLTRA2_INSTALL_DOC_DIR_${component}} COMPONENT ${component})
endforeach()

# What lintian would warn of and is meant, each said why in its file.
foreach(component development python)
    install(FILES ${KOLTRA2_PACKAGING_DIR}/debian/${KOLTRA2_PACKAGE_${component}}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${KOLTRA2_PACKAGE_${component}} COMPONENT ${component})
endforeach()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE koltra2-sdk)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies as dpkg-shlibdeps finds them. It finds the board library the
# SDK needs in the build's simulated board, which is no package's: the
# board's vendor provides it, and no package depends on one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${KOLTRA2_INSTALL_SIM_DIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(koltra2_this_version "(= ${PROJECT_VERSION})")

foreach(component IN LISTS KOLTRA2_COMPONENTS)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${KOLTRA2_PACKAGE_${component}})
endforeach()

# Descriptions: the synopsis, then paragraphs, which CPack indents.
set(koltra2_about_sdk
    "The KOLTRA2 SDK drives a KOLTRA2 multi-axis servo controller board through
its board library, libzqlib.so, which the board's vendor provides: eight C
calls load motion files, start, stop and cancel motions, read and write the
board's variables and switch servo power.")

# The SDK's shared library alone, which is what a host application's package
# depends on: its shlibs file says so to dpkg-shlibdeps, and the loader's
# cache learns of it through the ldconfig trigger. CPack would write
# maintainer scripts that run ldconfig for a library in /usr/lib, which the
# trigger replaces, whenever it looks at the package's files itself; so it
# does not, and the package's own dependencies are dpkg-shlibdeps's reading
# of the built library (packaging/cpack_generator_settings.cmake).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(KOLTRA2_SHLIBS_LINE
    "libKOLTRA2_SDK ${PROJECT_VERSION_MAJOR} ${KOLTRA2_PACKAGE_runtime} (>= ${PROJECT_VERSION})")
file(WRITE ${KOLTRA2_PACKAGING_BINARY_DIR}/shlibs "${KOLTRA2_SHLIBS_LINE}\n")
# The symbols file lists every export with the version that brought it, as
# dpkg-gensymbols writes one: a host's package then depends on the version
# that has the calls it uses (tests/package/symbols_test.cmake checks it
# against the built library).
configure_file(${KOLTRA2_PACKAGING_DIR}/debian/libkoltra2-sdk.symbols.in
               ${KOLTRA2_PACKAGING_BINARY_DIR}/symbols @ONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${KOLTRA2_PACKAGING_DIR}/debian/triggers
                                               ${KOLTRA2_PACKAGING_BINARY_DIR}/shlibs
                                               ${KOLTRA2_PACKAGING_BINARY_DIR}/symbols)
find_program(KOLTRA2_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(CPACK_KOLTRA2_DPKG_SHLIBDEPS ${KOLTRA2_DPKG_SHLIBDEPS})
set(CPACK_KOLTRA2_SIM_BUILD_DIR ${PROJECT_BINARY_DIR}/${KOLTRA2_INSTALL_SIM_DIR})
set(CPACK_KOLTRA2_SDK_FILE_SETTING ${KOLTRA2_PACKAGING_BINARY_DIR}/sdk_file.cmake)
set(CPACK_KOLTRA2_WORK_DIR ${KOLTRA2_PACKAGING_BINARY_DIR}/shlibdeps)
# The built files whose dependencies a package takes from dpkg-shlibdeps:
# the SDK's, the motion library's (a build without the tools has none), and
# the tool's, whose control center links Debian's libmicrohttpd.
set(koltra2_tool_files "")
if(TARGET koltra2)
    list(APPEND koltra2_tool_files "$<TARGET_FILE:koltra2>")
endif()
if(TARGET KOLTRA2_MOTION)
    set(koltra2_motion_file "$<TARGET_FILE:KOLTRA2_MOTION>")
else()
    set(koltra2_motion_file "")
endif()
file(GENERATE OUTPUT ${CPACK_KOLTRA2_SDK_FILE_SETTING}
     CONTENT "set(KOLTRA2_SDK_FILE \"$<TARGET_FILE:KOLTRA2_SDK>\")
set(KOLTRA2_MOTION_FILE \"${koltra2_motion_file}\")
set(KOLTRA2_TOOL_FILES \"${koltra2_tool_files}\")
")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "host library for the KOLTRA2 servo controller board
${koltra2_about_sdk}

This package holds the shared library. A host drives the board library that
the system provides, the board's own; none is installed with it.")

# The offline motion library, a run-time library of its own in the same
# way: what a program that reads or writes motion files depends on, without
# the SDK or a board library.
set(CPACK_DEBIAN_MOTION_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_MOTION_PACKAGE_SHLIBDEPS OFF)
file(MAKE_DIRECTORY ${KOLTRA2_PACKAGING_BINARY_DIR}/motion)
file(WRITE ${KOLTRA2_PACKAGING_BINARY_DIR}/motion/shlibs
     "libkoltra2_motion ${PROJECT_VERSION_MAJOR} ${KOLTRA2_PACKAGE_motion} (>= ${PROJECT_VERSION})\n")
configure_file(${KOLTRA2_PACKAGING_DIR}/debian/libkoltra2-motion.symbols.in
               ${KOLTRA2_PACKAGING_BINARY_DIR}/motion/symbols @ONLY)
set(CPACK_DEBIAN_MOTION_PACKAGE_CONTROL_EXTRA ${KOLTRA2_PACKAGING_DIR}/debian/triggers
                                              ${KOLTRA2_PACKAGING_BINARY_DIR}/motion/shlibs
                                              ${KOLTRA2_PACKAGING_BINARY_DIR}/motion/symbols)
set(CPACK_DEBIAN_MOTION_DESCRIPTION "KOLTRA2 motion files as data, offline
The KOLTRA2 SDK loads motion files into a KOLTRA2 servo controller board.
This library reads a motion file as the SDK reads it, into a model of every
node, with the checker's findings and the verdict of a load; gives and takes
that model as JSON; compiles it into the image the board would receive; and
writes it back as a motion file of either format and encoding, atomically.

This package holds the shared library, whose C calls koltra2_motion.h
declares. It needs neither the SDK nor a board library.")

# The linker checks that the board calls the SDK needs exist, and finds them
# in the simulated board's library when no board library is installed: the
# development package needs the simulated board for that.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${KOLTRA2_PACKAGE_runtime} ${koltra2_this_version}, ${KOLTRA2_PACKAGE_motion} ${koltra2_this_version}, ${KOLTRA2_PACKAGE_simulator} ${koltra2_this_version}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the KOLTRA2 SDK
${koltra2_about_sdk}

This package holds the C headers KOLTRA2_SDK.h and koltra2_motion.h (motion
files as data, offline) and the C++ header koltra2.hpp over both, the link
libraries, the CMake package KOLTRA2_SDK and the pkg-config files
koltra2-sdk and koltra2-motion, example hosts and motion files, and the
references of the motion-file format and of its model.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION "simulated KOLTRA2 board for testing hosts
A stand-in for the KOLTRA2 board library libzqlib.so over a simulated board,
with a back door, zqsim.h, to read and preset board memory, make transfers
fail or come late, and trace every call.

It lies in /usr/${KOLTRA2_INSTALL_SIM_DIR},
where no loader looks: a host drives it only when it links it, through the
CMake target KOLTRA2::zqsim or the pkg-config file koltra2-zqsim.")

# The tool loads the SDK, and by default the simulated board, from their
# installed folders by path: dpkg-shlibdeps sees neither; so the package's
# other dependencies are dpkg-shlibdeps's reading of the built tool
# (packaging/cpack_generator_settings.cmake).
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${KOLTRA2_PACKAGE_runtime} ${koltra2_this_version}")
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "${KOLTRA2_PACKAGE_simulator} ${koltra2_this_version}")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line tool of the KOLTRA2 SDK
${koltra2_about_sdk}

The koltra2 command runs those calls on the simulated board or on a board's
own library, and checks, compiles, lists and draws motion files offline.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3, ${KOLTRA2_PACKAGE_runtime} ${koltra2_this_version}, ${KOLTRA2_PACKAGE_motion} ${koltra2_this_version}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "${KOLTRA2_PACKAGE_simulator} ${koltra2_this_version}")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python 3 package of the KOLTRA2 SDK
${koltra2_about_sdk}

The koltra2 package gives those calls in Python's ways, over ctypes, with a
pytest fixture on the simulated board, and koltra2.motion reads, checks,
compiles and writes motion files through the offline motion library.")

include(CPack)
