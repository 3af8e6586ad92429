#include "KOLTRA2_SDK.h"

// Loading is built on the motion-file reader and the compilers, which are not
// in place yet.
extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_LoadMotion(const KOLTRA2_CHAR* fileName) {
    (void)fileName;
    return KOLTRA2_ERR_FILE;
}
