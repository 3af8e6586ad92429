/*
 * Moves bytes between host and board by staging them in zqMemory and having the zq calls carry
 * ranges of it across. A write stores first and then transfers. ReadBack lays a request out in the
 * mirror, sends it with WriteTransfer and polls until the reply lands in that same mirror, where
 * LoadLittleEndian picks it up. The link functions take no lock themselves, so a SerializedCall
 * has to be held around the whole sequence from OpenLink to CloseLink.
 */
#include "link/board_link.h"

#include <cstring>

#include "platform/platform.h"
#include "zqlib.h"

namespace koltra2::link {

SerializedCall::SerializedCall() {
    platform::AcquireCallLock();
}

SerializedCall::~SerializedCall() {
    platform::ReleaseCallLock();
}

std::uint8_t readTag = 1;

bool OpenLink() {
    return zqOpen(LINK_OPEN_ARGS[0], LINK_OPEN_ARGS[1], LINK_OPEN_ARGS[2], LINK_OPEN_ARGS[3]) != 0;
}

void CloseLink() {
    zqClose();
}

void StoreBytes(std::uint32_t address, const std::uint8_t* data, std::int32_t length) {
    // A negative length would turn into a huge size_t in the cast, so it is dropped together with
    // zero.
    if (length > 0) {
        std::memcpy(zqMemory + address, data, static_cast<std::size_t>(length));
    }
}

void StoreLittleEndian(std::uint32_t address, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // 0x201A00 in 4 bytes is stored as 00 1A 20 00.
        zqMemory[address + static_cast<std::uint32_t>(i)] =
            static_cast<unsigned char>(value >> (8 * i));
    }
}

std::uint32_t LoadLittleEndian(std::uint32_t address, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Widened before the shift, since a byte promoted to int would reach the sign bit at i =
        // 3.
        value |= static_cast<std::uint32_t>(zqMemory[address + static_cast<std::uint32_t>(i)])
                 << (8 * i);
    }
    return value;
}

bool WriteTransfer(const Range* ranges, int count) {
    zqWriteInit();
    for (int i = 0; i < count; ++i) {
        zqWritePush(static_cast<int>(ranges[i].address), ranges[i].length);
    }
    zqWriteEnd();
    return zqWriteExec() != 0;
}

bool WriteValue(std::uint32_t address, std::uint32_t value, int bytes) {
    StoreLittleEndian(address, value, bytes);
    const Range range{address, bytes};
    return WriteTransfer(&range, 1);
}

bool ReadBack(std::uint32_t address, std::int32_t length) {
    // The tag stays stepped whatever happens next.
    readTag = static_cast<std::uint8_t>(readTag + 8);
    const int tag = readTag;

    zqReadInit(static_cast<int>(READ_REQUEST_AREA), tag);
    zqReadPush(static_cast<int>(address), length);
    const std::int32_t requestLength = zqReadEnd();

    // The board finds the request through the pointer, sent with it.
    StoreLittleEndian(REG_READ_REQUEST_POINTER, READ_REQUEST_AREA, 4);
    const Range request[2] = {{REG_READ_REQUEST_POINTER, 4}, {READ_REQUEST_AREA, requestLength}};
    if (!WriteTransfer(request, 2)) {
        return false;
    }

    // A request shorter than 62 bytes gets one poll, one of 62 to 123 bytes gets two.
    const std::int32_t polls = requestLength / READ_POLL_DIVISOR + 1;
    for (std::int32_t i = 0; i < polls; ++i) {
        if (zqReadExec(tag) != 0) {
            break;
        }
        Pause(READ_POLL_DELAY_MS);
    }
    return true;
}

void Pause(std::uint32_t milliseconds) {
    platform::SleepMilliseconds(milliseconds);
}

}  // namespace koltra2::link
