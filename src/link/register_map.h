// The board as the host sees it: the register map, the motion image's place
// in board memory, and the fixed sizes and pauses of the link. Constants only,
// so that code which works on motion images without the board (the compilers,
// the tools' offline work) can name them without linking the board library.
#ifndef KOLTRA2_LINK_REGISTER_MAP_H
#define KOLTRA2_LINK_REGISTER_MAP_H

#include <cstdint>

namespace koltra2::link {

// Board register map, as the host uses it.
inline constexpr std::uint32_t REG_READ_REQUEST_POINTER = 0x200010;  // 32 bits
inline constexpr std::uint32_t REG_MOTION_POINTER = 0x200080;        // 32 bits
inline constexpr std::uint32_t REG_MOTION_NUMBER = 0x200090;         // 16 bits
inline constexpr std::uint32_t REG_CANCEL = 0x200184;                // 16 bits
inline constexpr std::uint32_t VARIABLE_TABLE = 0x200800;            // 256 x 16 bits
inline constexpr std::uint32_t VARIABLE_COUNT = 256;
inline constexpr std::uint32_t SERVO_POWER_VARIABLE = 252;
inline constexpr std::uint32_t READ_REQUEST_AREA = 0x200B00;
inline constexpr std::uint32_t MOTION_IMAGE_BASE = 0x201A00;

// The board takes a motion image in write transfers of MOTION_CHUNK_SIZE
// bytes and needs MOTION_CHUNK_DELAY_MS after each.
inline constexpr std::int32_t MOTION_CHUNK_SIZE = 250;
inline constexpr std::uint32_t MOTION_CHUNK_DELAY_MS = 80;

// The write transfers that put an image of `length` bytes on the board, the
// last one short: ceil(length / MOTION_CHUNK_SIZE); none for no bytes.
constexpr std::int64_t MotionTransfers(std::int64_t length) {
    return length <= 0 ? 0 : (length + MOTION_CHUNK_SIZE - 1) / MOTION_CHUNK_SIZE;
}
// The pauses a load of that many transfers spends at the least.
constexpr std::int64_t MotionPauseFloorMs(std::int64_t transfers) {
    return transfers * MOTION_CHUNK_DELAY_MS;
}

// The values every zqOpen carries.
inline constexpr int LINK_OPEN_ARGS[4] = {6498, 4096, 256, 511};

// A read-back polls n / READ_POLL_DIVISOR + 1 times for its reply, pausing
// READ_POLL_DELAY_MS after each poll that finds none.
inline constexpr std::int32_t READ_POLL_DIVISOR = 62;
inline constexpr std::uint32_t READ_POLL_DELAY_MS = 16;

}  // namespace koltra2::link

#endif  // KOLTRA2_LINK_REGISTER_MAP_H
