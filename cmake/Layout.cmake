# Where the installed parts lie, relative to the install prefix, and how the
# koltra2 tool finds the SDK and the simulated board from where it lies.
#
# The simulated board is installed apart from the SDK, never where a host's
# loader looks for the board library: a host that links the SDK alone gets
# the board library the system provides, or the loader's own error.
#   Linux:   lib/libKOLTRA2_SDK.so.N    lib/koltra2/sim/libzqlib.so
#   Windows: bin/KOLTRA2_SDK.dll        bin/sim/zqlib.dll
# Its headers (zqsim.h, and zqlib.h with the board calls) lie apart from the
# SDK's too, so that a board vendor's own zqlib.h in the system's include
# folder meets no second one.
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
# Libraries that only the tool uses, when they are shared: out of the
# loader's way and out of the public lib/.
set(KOLTRA2_INSTALL_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/koltra2)
set(KOLTRA2_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KOLTRA2_SDK)
set(KOLTRA2_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(KOLTRA2_INSTALL_EXAMPLES_DIR ${CMAKE_INSTALL_DOCDIR}/examples)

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
