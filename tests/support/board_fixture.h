// A fixture for every suite that talks to the simulated board: a zeroed board
// in strict mode, an empty trace, no sinks, no recorded pauses and the
// read-back tag as the library starts it. After each test it checks that the
// link was left closed and that no call broke the order of the link. A test
// of the stale-mirror fall-back (a reply that never comes, so the mirror as
// it stood decides) turns strict mode off for itself: strict mode scrambles
// the mirror's reply bytes at every zqClose.
#ifndef KOLTRA2_TESTS_SUPPORT_BOARD_FIXTURE_H
#define KOLTRA2_TESTS_SUPPORT_BOARD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_clock.h"

namespace koltra2::testing {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Back to the state every test starts in: zeroed board in strict mode,
    // no faults, empty trace, no sinks, no pauses, the read-back tag at 1.
    static void Restart();

    // The trace lines since the last reset, without their times.
    static Lines Trace();
    // Board memory (not the mirror).
    static Bytes BoardBytes(std::uint32_t address, std::size_t length);
    static void PresetBoard(std::uint32_t address, const Bytes& bytes);
    // The mirror.
    static Bytes MirrorBytes(std::uint32_t address, std::size_t length);
};

// The trace lines of one write transfer of one range whose bytes are given.
Lines TransferLines(std::uint32_t address, const Bytes& bytes, bool succeeds = true);

// The trace lines of a read-back of (address, length) with the tag given,
// using the simulated board's request of 8 bytes; `polls` results of
// zqReadExec, each 0 followed by a pause of 16 ms.
Lines ReadBackLines(std::uint32_t address, int length, int tag, const std::vector<int>& polls,
                    bool sendSucceeds = true);

// Joins line lists.
Lines Concat(std::initializer_list<Lines> parts);

inline const std::string OPEN = "zqOpen(6498, 4096, 256, 511) -> 1";
inline const std::string OPEN_FAILS = "zqOpen(6498, 4096, 256, 511) -> 0";
inline const std::string CLOSE = "zqClose()";
std::string SleepLine(std::uint32_t ms);

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_SUPPORT_BOARD_FIXTURE_H
