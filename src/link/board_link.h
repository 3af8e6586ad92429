// The link to the board: the register map, the pattern every board call
// follows (open, stage bytes in the mirror, write transfers, pauses, close),
// and the read-back protocol.
#ifndef KOLTRA2_LINK_BOARD_LINK_H
#define KOLTRA2_LINK_BOARD_LINK_H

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

// The values every zqOpen carries.
inline constexpr int LINK_OPEN_ARGS[4] = {6498, 4096, 256, 511};

// A read-back polls n / READ_POLL_DIVISOR + 1 times for its reply, pausing
// READ_POLL_DELAY_MS after each poll that finds none.
inline constexpr std::int32_t READ_POLL_DIVISOR = 62;
inline constexpr std::uint32_t READ_POLL_DELAY_MS = 16;

// The tag of the read-back protocol: 1 when the library is loaded, stepped by
// 8 (modulo 256) at the start of every read-back. The only state kept
// between calls.
extern std::uint8_t readTag;

// One range of board memory in a write transfer.
struct Range {
    std::uint32_t address;
    std::int32_t length;
};

// zqOpen with the fixed values. True when the link is open.
bool OpenLink();
// zqClose; every path past a successful OpenLink calls it exactly once.
void CloseLink();

// Stores the low `bytes` bytes of `value` into the mirror at `address`, low
// byte first.
void StoreLittleEndian(std::uint32_t address, std::uint32_t value, int bytes);
// Reads `bytes` bytes (at most 4) from the mirror at `address`, low byte first.
std::uint32_t LoadLittleEndian(std::uint32_t address, int bytes);

// One write transfer of the given ranges, in order. True when zqWriteExec
// reported success.
bool WriteTransfer(const Range* ranges, int count);
// Stores `value` at `address` and sends that range in a transfer of its own.
bool WriteValue(std::uint32_t address, std::uint32_t value, int bytes);

// Fetches board memory at (address, length) into the mirror through the
// read-back protocol. False only when the request could not be sent; a reply
// that does not arrive in time is not reported, and the mirror then holds
// whatever it held.
bool ReadBack(std::uint32_t address, std::int32_t length);

// Pauses for `milliseconds` on the caller's thread.
void Pause(std::uint32_t milliseconds);

}  // namespace koltra2::link

#endif  // KOLTRA2_LINK_BOARD_LINK_H
