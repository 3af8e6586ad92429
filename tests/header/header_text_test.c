/* The public header's file-name literal and result names, as C11. */
#include "KOLTRA2_SDK.h"

#define MOTION_NAME "wave.txt"

/* A literal of the library's own text type, with its terminator, also when
 * the text is itself a macro. */
static const KOLTRA2_CHAR motion[] = KOLTRA2_TEXT(MOTION_NAME);
_Static_assert(sizeof motion == 9 * sizeof(KOLTRA2_CHAR), "eight units and the terminator");
_Static_assert(_Generic(KOLTRA2_TEXT("a")[0], KOLTRA2_CHAR : 1, default : 0),
               "the literal's units are KOLTRA2_CHAR");

int(KOLTRA2_CALL* loadMotion)(const KOLTRA2_CHAR*) = KOLTRA2_LoadMotion;
const KOLTRA2_CHAR* motionName = motion;
const char* (*resultName)(int) = KOLTRA2_ResultName;
