// How code and data cross between the library and the board-communication
// library, which is a shared object of its own.
#ifndef KOLTRA2_PLATFORM_ABI_H
#define KOLTRA2_PLATFORM_ABI_H

#if defined(_WIN32)
#if defined(ZQLIB_BUILD)
#define ZQLIB_FUNCTION __declspec(dllexport)
#define ZQLIB_DATA __declspec(dllexport)
#else
#define ZQLIB_FUNCTION
#define ZQLIB_DATA __declspec(dllimport)
#endif
#else
#if defined(ZQLIB_BUILD)
#define ZQLIB_FUNCTION __attribute__((visibility("default")))
#define ZQLIB_DATA __attribute__((visibility("default")))
#else
#define ZQLIB_FUNCTION
#define ZQLIB_DATA
#endif
#endif

#endif  // KOLTRA2_PLATFORM_ABI_H
