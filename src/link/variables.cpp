#include "KOLTRA2_SDK.h"
#include "link/board_link.h"

using namespace koltra2::link;

namespace {

std::uint32_t VariableAddress(std::uint32_t number) {
    return VARIABLE_TABLE + 2 * number;
}

}  // namespace

namespace koltra2::link {

int WriteVariable(std::uint32_t number, int value) {
    if (!OpenLink()) {
        return KOLTRA2_ERR_COMM;
    }
    if (!WriteValue(VariableAddress(number), static_cast<std::uint32_t>(value), 2)) {
        CloseLink();
        return KOLTRA2_ERR_COMM;
    }
    CloseLink();
    return KOLTRA2_OK;
}

}  // namespace koltra2::link

extern "C" KOLTRA2_API short KOLTRA2_CALL KOLTRA2_GetValue(int number) {
    // Outside the table the address may lie outside the mirror: nothing is sent.
    if (number < 0 || number >= static_cast<int>(VARIABLE_COUNT)) {
        return 0;
    }
    const SerializedCall serialized;
    if (!OpenLink()) {
        return 0;
    }
    const std::uint32_t address = VariableAddress(static_cast<std::uint32_t>(number));
    if (!ReadBack(address, 2)) {
        CloseLink();
        return 0;
    }
    // Taken before the link closes, whether or not the reply arrived.
    const auto value = static_cast<short>(static_cast<std::uint16_t>(LoadLittleEndian(address, 2)));
    CloseLink();
    return value;
}

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_SetValue(unsigned int number, int value) {
    if (number >= VARIABLE_COUNT) {
        return KOLTRA2_ERR_RANGE;
    }
    const SerializedCall serialized;
    return WriteVariable(number, value);
}

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_ServoPower(int on) {
    // The same write as setting variable 252 to 1 or 0.
    const SerializedCall serialized;
    return WriteVariable(SERVO_POWER_VARIABLE, on != 0 ? 1 : 0);
}
