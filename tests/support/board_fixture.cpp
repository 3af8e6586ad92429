/*
 * Puts the simulated board and the state shared between tests back to a known start, and builds
 * the trace text a test expects, to compare with what the board recorded. The fixture half reads
 * the live trace, board memory and mirror. The free functions touch no board: they compose strings
 * from their arguments, so they must match the board's trace wording character for character.
 * Concat then joins the pieces in call order.
 */
#include "support/board_fixture.h"

#include <cstdio>

#include "link/board_link.h"
#include "zqlib.h"
#include "zqsim.h"

namespace koltra2::testing {

void BoardTest::SetUp() {
    Restart();
}

void BoardTest::Restart() {
    zqsimReset();
    zqsimSetStrict(1);
    zqsimSetTraceSink(nullptr, nullptr);
    zqsimSetEventSink(nullptr, nullptr);
    // The tag is a global that outlives a test, so expected read-backs can count from 1 only if it
    // is set again here.
    link::readTag = 1;
    ClearPauses();
}

void BoardTest::TearDown() {
    EXPECT_EQ(zqsimLinkOpen(), 0) << "a call left the link open";
    EXPECT_EQ(zqsimViolations(), 0) << "a call broke the order of the link";
}

Lines BoardTest::Trace() {
    // Each line is copied into a string, so a list taken earlier stays unchanged when more calls
    // are traced.
    Lines lines;
    for (std::size_t i = 0; i < zqsimTraceCount(); ++i) {
        lines.emplace_back(zqsimTraceLine(i));
    }
    return lines;
}

Bytes BoardTest::BoardBytes(std::uint32_t address, std::size_t length) {
    Bytes bytes(length);
    // Cuts the result to the count the read returns, so a short read gives a shorter vector
    // instead of trailing zeros.
    bytes.resize(zqsimReadBoard(address, bytes.data(), length));
    return bytes;
}

void BoardTest::PresetBoard(std::uint32_t address, const Bytes& bytes) {
    zqsimWriteBoard(address, bytes.data(), bytes.size());
}

Bytes BoardTest::MirrorBytes(std::uint32_t address, std::size_t length) {
    // Plain pointer arithmetic with no range check: address + length must stay within the mirror.
    return Bytes(zqMemory + address, zqMemory + address + length);
}

namespace {

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string PushLine(std::uint32_t address, const Bytes& bytes) {
    std::string line = "zqWritePush(" + Hex(address) + ", " + std::to_string(bytes.size()) + ")";
    // Holds a space, two hex digits and the closing zero, exactly four chars.
    char text[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(text, sizeof text, " %02X", byte);
        line += text;
    }
    return line;
}

}  // namespace

std::string SleepLine(std::uint32_t ms) {
    return "Sleep(" + std::to_string(ms) + ")";
}

Lines TransferLines(std::uint32_t address, const Bytes& bytes, bool succeeds) {
    return {"zqWriteInit()", PushLine(address, bytes), "zqWriteEnd()",
            succeeds ? "zqWriteExec() -> 1" : "zqWriteExec() -> 0"};
}

Lines ReadBackLines(std::uint32_t address, int length, int tag, const std::vector<int>& polls,
                    bool sendSucceeds) {
    // The simulated board lays a one-range request out as tag, count, address, length.
    const Bytes request = {
        static_cast<std::uint8_t>(tag),           1,
        static_cast<std::uint8_t>(address),       static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24),
        static_cast<std::uint8_t>(length),        static_cast<std::uint8_t>(length >> 8)};
    // The 8 reported by zqReadEnd is the size of the request above: for tag 1, address 0x200814
    // and length 2 it is 01 01 14 08 20 00 02 00. The first push carries the request's own
    // address, 0x200B00, low byte first.
    Lines lines = {"zqReadInit(0x200B00, " + std::to_string(tag) + ")",
                   "zqReadPush(" + Hex(address) + ", " + std::to_string(length) + ")",
                   "zqReadEnd() -> 8",
                   "zqWriteInit()",
                   PushLine(0x200010, {0x00, 0x0B, 0x20, 0x00}),
                   PushLine(0x200B00, request),
                   "zqWriteEnd()",
                   sendSucceeds ? "zqWriteExec() -> 1" : "zqWriteExec() -> 0"};
    // After a failed send no poll is expected, so `polls` is ignored.
    if (!sendSucceeds) {
        return lines;
    }
    for (int result : polls) {
        lines.push_back("zqReadExec(" + std::to_string(tag) + ") -> " + std::to_string(result));
        // Polls {0, 1} give a poll, Sleep(16) and a second poll; a nonzero result adds no pause.
        if (result == 0) {
            lines.push_back(SleepLine(16));
        }
    }
    return lines;
}

Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace koltra2::testing
