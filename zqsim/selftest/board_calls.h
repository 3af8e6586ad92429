// What the self-tests share: the board library's calls in the shapes a host
// makes them, and a fixture that starts each test on a reset board.
#ifndef ZQSIM_SELFTEST_BOARD_CALLS_H
#define ZQSIM_SELFTEST_BOARD_CALLS_H

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "zqlib.h"
#include "zqsim.h"

namespace zqsim_selftest {

using Bytes = std::vector<unsigned char>;

inline constexpr unsigned REQUEST_POINTER = 0x200010;
inline constexpr unsigned REQUEST_AREA = 0x200B00;
inline constexpr unsigned MOTION_POINTER = 0x200080;

struct Range {
    unsigned address;
    int length;
};

inline int Open() {
    return zqOpen(6498, 4096, 256, 511);
}

// One write transfer of the ranges as the mirror holds them.
inline int Transfer(std::initializer_list<Range> ranges) {
    zqWriteInit();
    for (const Range& range : ranges) {
        zqWritePush(static_cast<int>(range.address), range.length);
    }
    zqWriteEnd();
    return zqWriteExec();
}

// Stores `bytes` into the mirror and sends them in a transfer of their own.
inline int Write(unsigned address, const Bytes& bytes) {
    std::memcpy(zqMemory + address, bytes.data(), bytes.size());
    return Transfer({{address, static_cast<int>(bytes.size())}});
}

// Lays a request for one range out in the mirror at `area`; returns the
// length zqReadEnd reports.
inline int LayOut(int tag, unsigned address, int length, unsigned area = REQUEST_AREA) {
    zqReadInit(static_cast<int>(area), tag);
    zqReadPush(static_cast<int>(address), length);
    return zqReadEnd();
}

// Stores the request pointer into the mirror, naming `area`.
inline void StoreRequestPointer(unsigned area = REQUEST_AREA) {
    for (int i = 0; i < 4; ++i) {
        zqMemory[REQUEST_POINTER + static_cast<unsigned>(i)] =
            static_cast<unsigned char>(area >> (8 * i));
    }
}

// Sends a laid-out request of `n` bytes as the library does: the pointer,
// then the request, in one transfer.
inline int SendLaidOut(int n, unsigned area = REQUEST_AREA) {
    StoreRequestPointer(area);
    return Transfer({{REQUEST_POINTER, 4}, {area, n}});
}

// Lays out and sends a read request for one range; returns its length.
inline int SendReadRequest(int tag, unsigned address, int length) {
    const int n = LayOut(tag, address, length);
    SendLaidOut(n);
    return n;
}

inline Bytes Board(unsigned address, size_t length) {
    Bytes bytes(length);
    zqsimReadBoard(address, bytes.data(), length);
    return bytes;
}

inline Bytes Mirror(unsigned address, size_t length) {
    return Bytes(zqMemory + address, zqMemory + address + length);
}

inline std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    for (size_t i = 0; i < zqsimTraceCount(); ++i) {
        lines.emplace_back(zqsimTraceLine(i));
    }
    return lines;
}

class SimulatedBoard : public ::testing::Test {
  protected:
    void SetUp() override { zqsimReset(); }
    void TearDown() override {
        zqsimSetEventSink(nullptr, nullptr);
        zqsimReset();
    }
};

}  // namespace zqsim_selftest

#endif  // ZQSIM_SELFTEST_BOARD_CALLS_H
