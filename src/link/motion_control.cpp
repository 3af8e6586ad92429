#include "KOLTRA2_SDK.h"
#include "link/board_link.h"

using namespace koltra2::link;

namespace {

// The board needs these pauses to take each register write.
constexpr std::uint32_t MOTION_NUMBER_DELAY_MS = 80;
constexpr std::uint32_t MOTION_START_DELAY_MS = 32;
constexpr std::uint32_t CANCEL_DELAY_MS = 16;

}  // namespace

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_PlayMotion(int motionNumber) {
    // Held from the status to the start, so no other call comes between.
    const SerializedCall serialized;
    // A failed status request does not stop the start: only a running motion does.
    if (ReadStatus() == KOLTRA2_BUSY) {
        return KOLTRA2_BUSY;
    }
    if (!OpenLink()) {
        return KOLTRA2_ERR_COMM;
    }
    if (!WriteValue(REG_MOTION_NUMBER, static_cast<std::uint32_t>(motionNumber), 2)) {
        CloseLink();
        return KOLTRA2_ERR_COMM;
    }
    Pause(MOTION_NUMBER_DELAY_MS);
    if (!WriteValue(REG_MOTION_POINTER, MOTION_IMAGE_BASE, 4)) {
        CloseLink();
        return KOLTRA2_ERR_COMM;
    }
    Pause(MOTION_START_DELAY_MS);
    CloseLink();
    return KOLTRA2_OK;
}

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_StopMotion(void) {
    const SerializedCall serialized;
    if (!OpenLink()) {
        return KOLTRA2_ERR_COMM;
    }
    if (!WriteValue(REG_MOTION_NUMBER, 0, 2)) {
        CloseLink();
        return KOLTRA2_ERR_COMM;
    }
    Pause(MOTION_NUMBER_DELAY_MS);
    CloseLink();
    return KOLTRA2_OK;
}

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_CancelMotion(void) {
    const SerializedCall serialized;
    if (!OpenLink()) {
        return KOLTRA2_ERR_COMM;
    }
    if (!WriteValue(REG_MOTION_POINTER, 0, 4)) {
        CloseLink();
        return KOLTRA2_ERR_COMM;
    }
    Pause(CANCEL_DELAY_MS);
    // The cancel flag goes in a transfer of its own, after the pointer is clear.
    if (!WriteValue(REG_CANCEL, 1, 2)) {
        CloseLink();
        return KOLTRA2_ERR_COMM;
    }
    CloseLink();
    return KOLTRA2_OK;
}
