# Cross build for 32-bit Windows with Debian's MinGW-w64 (posix thread model).
# The C and C++ runtimes and winpthread are linked statically, so the DLL and
# the test programs need nothing beyond system DLLs and zqlib.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KOLTRA2_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KOLTRA2_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOLTRA2_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOLTRA2_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${KOLTRA2_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${KOLTRA2_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C99 printf family of MinGW-w64 rather than the system's older one, so
# formats such as %zu and %lld mean what they mean on Linux.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

set(KOLTRA2_MINGW_STATIC_RUNTIME "-static-libgcc -static-libstdc++ -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${KOLTRA2_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${KOLTRA2_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${KOLTRA2_MINGW_STATIC_RUNTIME}")

# Test programs run under Wine, through a wrapper that keeps a Wine prefix of
# its own in the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh
                                  ${CMAKE_BINARY_DIR}/wineprefix)
