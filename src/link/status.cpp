#include "KOLTRA2_SDK.h"
#include "link/board_link.h"

namespace koltra2::link {

int ReadStatus() {
    if (!OpenLink()) {
        return KOLTRA2_ERR_COMM;
    }
    if (!ReadBack(REG_MOTION_POINTER, 4)) {
        CloseLink();
        return KOLTRA2_ERR_COMM;
    }
    // Any non-zero byte of the pointer means the board is running a motion.
    const int result = LoadLittleEndian(REG_MOTION_POINTER, 4) != 0 ? KOLTRA2_BUSY : KOLTRA2_OK;
    CloseLink();
    return result;
}

}  // namespace koltra2::link

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_GetStatus(void) {
    const koltra2::link::SerializedCall serialized;
    return koltra2::link::ReadStatus();
}
