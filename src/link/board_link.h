// The link to the board: the pattern every board call follows (open, stage
// bytes in the mirror, write transfers, pauses, close) and the read-back
// protocol, over the register map of register_map.h.
#ifndef KOLTRA2_LINK_BOARD_LINK_H
#define KOLTRA2_LINK_BOARD_LINK_H

#include <cstdint>

#include "link/register_map.h"

namespace koltra2::link {

// Serializes the exported calls: each holds one of these from its start to
// its return, so a call made while another is in progress, on any thread,
// waits for it and then does its whole sequence on the link alone. The link,
// the mirror and readTag are the process's, one for all threads. A call that
// makes another exported call's sequence first (a load or a start asks for
// the status) runs that sequence's unlocked form below, inside its own hold.
class SerializedCall {
  public:
    SerializedCall();
    ~SerializedCall();
    SerializedCall(const SerializedCall&) = delete;
    SerializedCall& operator=(const SerializedCall&) = delete;
};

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

// Stores `length` bytes of `data` into the mirror from `address` on. Every
// write of the mirror goes through here or StoreLittleEndian.
void StoreBytes(std::uint32_t address, const std::uint8_t* data, std::int32_t length);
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

// KOLTRA2_GetStatus's sequence, for a call that already holds its
// SerializedCall: KOLTRA2_OK, KOLTRA2_BUSY or KOLTRA2_ERR_COMM.
int ReadStatus();
// KOLTRA2_SetValue's sequence for a number within the variable table:
// KOLTRA2_OK or KOLTRA2_ERR_COMM.
int WriteVariable(std::uint32_t number, int value);

}  // namespace koltra2::link

#endif  // KOLTRA2_LINK_BOARD_LINK_H
