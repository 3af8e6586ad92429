// Libraries that come as a board library does, under its name, but are
// none: built as it stands, one that exports nothing of a board library;
// with KOLTRA2_SOME_BOARD_CALLS, one that has the link's calls and the
// mirror but no transfers. The tool must say which exports are missing.
#include "zqlib.h"

#ifdef KOLTRA2_SOME_BOARD_CALLS

ZQLIB_DATA unsigned char zqMemory[ZQ_MEMORY_SIZE];

extern "C" {

ZQLIB_FUNCTION int zqOpen(int, int, int, int) {
    return 1;
}

ZQLIB_FUNCTION int zqClose(void) {
    return 1;
}

}  // extern "C"

#else

extern "C" ZQLIB_FUNCTION int koltra2NotABoardLibrary(void) {
    return 0;
}

#endif
