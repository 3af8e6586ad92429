// koltra2_motion.h compiles alone as C++.
#include "koltra2_motion.h"

int KoltraMotionHeaderTest();
int KoltraMotionHeaderTest() {
    return KOLTRA2_MOTION_OK + KOLTRA2_MOTION_SCHEMA;
}
