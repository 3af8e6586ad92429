// KOLTRA2_GetValue, KOLTRA2_SetValue and KOLTRA2_ServoPower.
#include <gtest/gtest.h>

#include <climits>

#include "KOLTRA2_SDK.h"
#include "support/board_fixture.h"
#include "zqsim.h"

namespace koltra2::testing {
namespace {

// Checks access to the board's table of 256 two-byte variables, where variable n lies at 0x200800
// + 2 * n, low byte first. Each test makes SDK calls against the simulated board and compares the
// returned value, the link trace or the stored bytes. Writes report range and link errors by
// result code, while reads have only the value itself and give 0 for both.
class Variables : public BoardTest {};

TEST_F(Variables, SetStoresTheLowSixteenBitsLowByteFirst) {
    struct Case {
        unsigned number;
        int value;
        std::uint32_t address;
        Bytes stored;
    };
    // Variable 10 lies at 0x200800 + 20 = 0x200814 and the last one, 255, at 0x2009FE. The value
    // 65537 is 0x10001, so only 0x0001 is stored.
    for (const Case& c :
         {Case{0, 256, 0x200800, {0x00, 0x01}}, Case{10, 65536 + 1, 0x200814, {0x01, 0x00}},
          Case{255, -1, 0x2009FE, {0xFF, 0xFF}}, Case{252, 1, 0x2009F8, {0x01, 0x00}}}) {
        SCOPED_TRACE(c.number);
        Restart();
        EXPECT_EQ(KOLTRA2_SetValue(c.number, c.value), KOLTRA2_OK);
        EXPECT_EQ(Trace(), Concat({{OPEN}, TransferLines(c.address, c.stored), {CLOSE}}));
        EXPECT_EQ(BoardBytes(c.address, 2), c.stored);
        // Unlike the motion calls, a variable write needs no pause after its transfer.
        EXPECT_TRUE(RecordedPauses().empty());
    }
}

TEST_F(Variables, SetRefusesNumbersAboveTheTableWithoutOpeningTheLink) {
    // The number is unsigned, so -1 arrives as the largest value and the upper limit alone refuses
    // it.
    for (unsigned number : {256u, 1000u, static_cast<unsigned>(-1)}) {
        EXPECT_EQ(KOLTRA2_SetValue(number, 7), KOLTRA2_ERR_RANGE);
    }
    EXPECT_TRUE(Trace().empty());
}

TEST_F(Variables, SetFailurePoints) {
    zqsimFailOpen(1);
    EXPECT_EQ(KOLTRA2_SetValue(3, 7), KOLTRA2_ERR_COMM);
    EXPECT_EQ(Trace(), Lines{OPEN_FAILS});
    zqsimClearTrace();
    zqsimFailWriteExec(1);
    EXPECT_EQ(KOLTRA2_SetValue(3, 7), KOLTRA2_ERR_COMM);
    EXPECT_EQ(Trace(), Concat({{OPEN}, TransferLines(0x200806, {7, 0}, false), {CLOSE}}));
}

TEST_F(Variables, ServoPowerIsVariable252) {
    struct Case {
        int on;
        Bytes stored;
    };
    // Any nonzero argument is stored as 1, so 2 and -1 do not reach the board as they are.
    for (const Case& c : {Case{1, {1, 0}}, Case{2, {1, 0}}, Case{-1, {1, 0}}, Case{0, {0, 0}}}) {
        SCOPED_TRACE(c.on);
        Restart();
        PresetBoard(0x2009F8, {0xAA, 0xAA});
        EXPECT_EQ(KOLTRA2_ServoPower(c.on), KOLTRA2_OK);
        EXPECT_EQ(Trace(), Concat({{OPEN}, TransferLines(0x2009F8, c.stored), {CLOSE}}));
    }
    zqsimFailWriteExec(1);
    EXPECT_EQ(KOLTRA2_ServoPower(1), KOLTRA2_ERR_COMM);
    zqsimFailOpen(1);
    EXPECT_EQ(KOLTRA2_ServoPower(1), KOLTRA2_ERR_COMM);
}

TEST_F(Variables, GetReadsTwoBytesBackAndWritesNothing) {
    // The bytes FB FF form 0xFFFB, which is sign-extended to -5; a plain widening would give
    // 65531.
    PresetBoard(0x200814, {0xFB, 0xFF});
    EXPECT_EQ(KOLTRA2_GetValue(10), -5);
    EXPECT_EQ(Trace(), Concat({{OPEN}, ReadBackLines(0x200814, 2, 9, {1}), {CLOSE}}));
    PresetBoard(0x2009FE, {0x34, 0x12});
    EXPECT_EQ(KOLTRA2_GetValue(255), 0x1234);
}

TEST_F(Variables, GetSeesWhatSetWrote) {
    EXPECT_EQ(KOLTRA2_SetValue(42, 300), KOLTRA2_OK);
    EXPECT_EQ(KOLTRA2_GetValue(42), 300);
}

TEST_F(Variables, GetOutsideTheTableIsZeroWithoutTraffic) {
    // The number is signed here, so both ends of the range have to be checked, not just the upper
    // one.
    for (int number : {-1, 256, INT_MAX, INT_MIN}) {
        EXPECT_EQ(KOLTRA2_GetValue(number), 0);
    }
    EXPECT_TRUE(Trace().empty());
}

TEST_F(Variables, GetFailuresReadAsZero) {
    // The board holds 7, so a 0 below comes from the failure and not from the stored value.
    PresetBoard(0x200806, {7, 0});
    zqsimFailOpen(1);
    EXPECT_EQ(KOLTRA2_GetValue(3), 0);
    EXPECT_EQ(Trace(), Lines{OPEN_FAILS});
    zqsimClearTrace();
    zqsimFailWriteExec(1);
    EXPECT_EQ(KOLTRA2_GetValue(3), 0);
    EXPECT_EQ(Trace(), Concat({{OPEN}, ReadBackLines(0x200806, 2, 9, {}, false), {CLOSE}}));
}

TEST_F(Variables, GetWithoutReplyReturnsTheMirror) {
    zqsimSetStrict(0);  // the mirror keeps the last reply past zqClose
    PresetBoard(0x200806, {7, 0});
    // With no reply coming, the call waits a single pause of 16 and then takes whatever the mirror
    // holds. The board's 7 is therefore not seen until a reply has brought it over.
    zqsimSetReplyAfter(ZQSIM_NEVER);
    EXPECT_EQ(KOLTRA2_GetValue(3), 0);  // the mirror still holds 0
    EXPECT_EQ(RecordedPauses(), std::vector<std::uint32_t>{16});
    zqsimSetReplyAfter(0);
    EXPECT_EQ(KOLTRA2_GetValue(3), 7);
    zqsimSetReplyAfter(ZQSIM_NEVER);
    EXPECT_EQ(KOLTRA2_GetValue(3), 7);  // the mirror keeps the last reply
}

}  // namespace
}  // namespace koltra2::testing
