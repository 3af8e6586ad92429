/* koltra2_motion.h compiles alone as C99. */
#include "koltra2_motion.h"

int koltra2_motion_header_test(void);
int koltra2_motion_header_test(void) {
    return KOLTRA2_MOTION_OK + KOLTRA2_MOTION_SCHEMA;
}
