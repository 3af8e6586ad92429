// The public header alone, as C++.
#include "KOLTRA2_SDK.h"

static_assert(sizeof(KOLTRA2_CHAR) == 2, "motion file names are UTF-16");
// Compiled callers carry these numbers, so renumbering a result would break them.
static_assert(KOLTRA2_OK == 0 && KOLTRA2_ERR_FILE == 1 && KOLTRA2_ERR_FORMAT == 2 &&
              KOLTRA2_ERR_COMM == 3 && KOLTRA2_BUSY == 4 && KOLTRA2_ERR_RANGE == 5);

// C++ converts no function pointer type implicitly to another signature, so a mismatch stops the
// build.
int(KOLTRA2_CALL* loadMotion)(const KOLTRA2_CHAR*) = KOLTRA2_LoadMotion;
short(KOLTRA2_CALL* getValue)(int) = KOLTRA2_GetValue;
int(KOLTRA2_CALL* setValue)(unsigned int, int) = KOLTRA2_SetValue;
