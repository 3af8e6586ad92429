#include "board_facts.h"

#include <cstdio>

namespace koltra2::cli {

std::string TransferName(std::uint32_t address) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(address));
    // A read-back's one transfer starts with the request pointer.
    if (address == REG_READ_REQUEST_POINTER) {
        return "the read request";
    }
    if (address == REG_MOTION_POINTER) {
        return std::string("the motion pointer (") + hex + ")";
    }
    if (address == REG_MOTION_NUMBER) {
        return std::string("the motion number (") + hex + ")";
    }
    if (address == REG_CANCEL) {
        return std::string("the cancel flag (") + hex + ")";
    }
    if (address >= VARIABLE_TABLE && address < VARIABLE_TABLE + 2 * VARIABLE_COUNT) {
        return "variable " + std::to_string((address - VARIABLE_TABLE) / 2);
    }
    if (address >= MOTION_IMAGE_BASE) {
        const auto chunk = static_cast<std::uint32_t>(MOTION_CHUNK_SIZE);
        return "image chunk " + std::to_string((address - MOTION_IMAGE_BASE) / chunk + 1);
    }
    return hex;
}

}  // namespace koltra2::cli
