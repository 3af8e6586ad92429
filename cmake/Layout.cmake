# Where the installed parts lie, relative to the install prefix, and how the
# koltra2 tool finds the SDK and the simulated board from where it lies.
#
# The simulated board is installed apart from the SDK, never where a host's
# loader looks for the board library: a host that links the SDK alone gets
# the board library the system provides, or the loader's own error.
#   Linux:   lib/<multiarch>/libKOLTRA2_SDK.so.N    lib/<multiarch>/koltra2/sim/libzqlib.so
#   Windows: bin/KOLTRA2_SDK.dll        bin/sim/zqlib.dll
# Its headers (zqsim.h, and zqlib.h with the board calls) lie apart from the
# SDK's too, so that a board vendor's own zqlib.h in the system's include
# folder meets no second one.
#
# Libraries go into Debian's multiarch folder (lib/x86_64-linux-gnu) for any
# prefix, as a Debian package has them; GNUInstallDirs would choose it for
# /usr alone.
if(NOT WIN32 AND NOT APPLE AND CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
        "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

if(WIN32)
    set(KOLTRA2_INSTALL_SDK_DIR ${CMAKE_INSTALL_BINDIR})
    set(KOLTRA2_INSTALL_SIM_DIR ${CMAKE_INSTALL_BINDIR}/sim)
    # The simulated board's import library, apart from the SDK's.
    set(KOLTRA2_INSTALL_SIM_ARCHIVE_DIR ${CMAKE_INSTALL_LIBDIR}/sim)
else()
    set(KOLTRA2_INSTALL_SDK_DIR ${CMAKE_INSTALL_LIBDIR})
    set(KOLTRA2_INSTALL_SIM_DIR ${CMAKE_INSTALL_LIBDIR}/koltra2/sim)
    set(KOLTRA2_INSTALL_SIM_ARCHIVE_DIR ${KOLTRA2_INSTALL_SIM_DIR})
endif()
set(KOLTRA2_INSTALL_SIM_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/koltra2/sim)
# The offline motion library is a public library like the SDK, beside it.
set(KOLTRA2_INSTALL_MOTION_DIR ${KOLTRA2_INSTALL_SDK_DIR})
set(KOLTRA2_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KOLTRA2_SDK)
set(KOLTRA2_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# What is installed falls into six parts, the install components, and each
# part is one Debian package (cmake/Packaging.cmake):
#   runtime      libkoltra2-sdkN      the SDK's shared library alone
#   motion       libkoltra2-motionN   the offline motion library alone
#   development  libkoltra2-sdk-dev   headers, the link libraries, CMake and
#                                     pkg-config files, examples, the format
#                                     references
#   simulator    koltra2-zqsim        the simulated board and its header
#   tool         koltra2              the command line, its manual page and
#                                     completion
#   python       python3-koltra2      the Python package
set(KOLTRA2_COMPONENTS runtime motion development simulator tool python)
set(KOLTRA2_PACKAGE_runtime libkoltra2-sdk${PROJECT_VERSION_MAJOR})
set(KOLTRA2_PACKAGE_motion libkoltra2-motion${PROJECT_VERSION_MAJOR})
set(KOLTRA2_PACKAGE_development libkoltra2-sdk-dev)
set(KOLTRA2_PACKAGE_simulator koltra2-zqsim)
set(KOLTRA2_PACKAGE_tool koltra2)
set(KOLTRA2_PACKAGE_python python3-koltra2)

# Documentation: on Linux each package's in share/doc/PACKAGE, as Debian has
# it, so an install and the packages lie alike; on Windows docs/ and
# examples/ at the top, beside README.txt and LICENSE.txt. The format
# reference and the troubleshooting page go to developers and to the tool's
# users, in docs/ beside examples/ as in the source tree, so the examples'
# links to them hold.
if(WIN32)
    set(KOLTRA2_INSTALL_DOCS_DIR_development docs)
    set(KOLTRA2_INSTALL_DOCS_DIR_tool docs)
    set(KOLTRA2_INSTALL_EXAMPLES_DIR examples)
else()
    foreach(component IN LISTS KOLTRA2_COMPONENTS)
        set(KOLTRA2_INSTALL_DOC_DIR_${component}
            ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KOLTRA2_PACKAGE_${component}})
    endforeach()
    set(KOLTRA2_INSTALL_DOCS_DIR_development ${KOLTRA2_INSTALL_DOC_DIR_development}/docs)
    set(KOLTRA2_INSTALL_DOCS_DIR_tool ${KOLTRA2_INSTALL_DOC_DIR_tool}/docs)
    set(KOLTRA2_INSTALL_EXAMPLES_DIR ${KOLTRA2_INSTALL_DOC_DIR_development}/examples)
endif()

# From one installed folder to another, as a relative path ("." when they are
# the same folder).
function(koltra2_relative_dir out from to)
    file(RELATIVE_PATH relative ${CMAKE_INSTALL_PREFIX}/${from} ${CMAKE_INSTALL_PREFIX}/${to})
    if(relative STREQUAL "")
        set(relative ".")
    endif()
    set(${out} ${relative} PARENT_SCOPE)
endfunction()
koltra2_relative_dir(KOLTRA2_TOOL_TO_SDK_DIR ${CMAKE_INSTALL_BINDIR} ${KOLTRA2_INSTALL_SDK_DIR})
koltra2_relative_dir(KOLTRA2_TOOL_TO_SIM_DIR ${CMAKE_INSTALL_BINDIR} ${KOLTRA2_INSTALL_SIM_DIR})
