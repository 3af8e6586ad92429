// The board facts the tools show a person: where the motion image lies, how
// it travels to the board, and the names of the registers a write transfer
// can carry. The library names each of them once (link/register_map.h); the
// tools take them from here and retype none.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_FACTS_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_FACTS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/register_map.h"

namespace koltra2::cli {

using link::MOTION_CHUNK_DELAY_MS;
using link::MOTION_CHUNK_SIZE;
using link::MOTION_IMAGE_BASE;
using link::REG_CANCEL;
using link::REG_MOTION_NUMBER;
using link::REG_MOTION_POINTER;
using link::REG_READ_REQUEST_POINTER;
using link::SERVO_POWER_VARIABLE;
using link::VARIABLE_COUNT;
using link::VARIABLE_TABLE;

// What a variable holds: 16 bits, which -32768 to 32767 and 0 to 65535 both
// fit (40000 reads back as -25536). A value outside both would lose bits.
inline constexpr long long VARIABLE_LOWEST = -32768;
inline constexpr long long VARIABLE_HIGHEST = 65535;

// What a write transfer whose first range starts at `address` carried, in a
// person's words: "the read request", "the motion number (0x200090)",
// "variable 4", "image chunk 3"; the address in hexadecimal for anything
// else.
std::string TransferName(std::uint32_t address);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_FACTS_H
