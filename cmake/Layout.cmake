# Where the installed parts lie, relative to the install prefix, and how the
# koltra2 tool finds the SDK and the simulated board from where it lies.
#
# The simulated board is installed apart from the SDK, never where a host's
# loader looks for the board library: a host that links the SDK alone gets
# the board library the system provides, or the loader's own error.
#   Linux:   lib/libKOLTRA2_SDK.so.N    lib/koltra2/sim/libzqlib.so
#   Windows: bin/KOLTRA2_SDK.dll        bin/sim/zqlib.dll
include(GNUInstallDirs)

if(WIN32)
    set(KOLTRA2_INSTALL_SDK_DIR ${CMAKE_INSTALL_BINDIR})
    set(KOLTRA2_INSTALL_SIM_DIR ${CMAKE_INSTALL_BINDIR}/sim)
else()
    set(KOLTRA2_INSTALL_SDK_DIR ${CMAKE_INSTALL_LIBDIR})
    set(KOLTRA2_INSTALL_SIM_DIR ${CMAKE_INSTALL_LIBDIR}/koltra2/sim)
endif()

# From the tool's folder to the SDK's and to the simulated board's, as
# relative paths ("." when they are the same folder).
function(koltra2_relative_dir out from to)
    file(RELATIVE_PATH relative ${CMAKE_INSTALL_PREFIX}/${from} ${CMAKE_INSTALL_PREFIX}/${to})
    if(relative STREQUAL "")
        set(relative ".")
    endif()
    set(${out} ${relative} PARENT_SCOPE)
endfunction()
koltra2_relative_dir(KOLTRA2_TOOL_TO_SDK_DIR ${CMAKE_INSTALL_BINDIR} ${KOLTRA2_INSTALL_SDK_DIR})
koltra2_relative_dir(KOLTRA2_TOOL_TO_SIM_DIR ${CMAKE_INSTALL_BINDIR} ${KOLTRA2_INSTALL_SIM_DIR})
