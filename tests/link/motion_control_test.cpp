// KOLTRA2_PlayMotion, KOLTRA2_StopMotion and KOLTRA2_CancelMotion: the exact
// board conversation of each, on success and at every failure point.
#include <gtest/gtest.h>

#include <iterator>

#include "KOLTRA2_SDK.h"
#include "support/board_fixture.h"
#include "zqsim.h"

namespace koltra2::testing {
namespace {

// Checks the start, stop and cancel calls by comparing the recorded trace line for line with the
// expected conversation, then the bytes left on the board. Address 0x200080 holds the motion
// pointer the status is read from, 0x200090 the motion number and 0x200184 the second value a
// cancel writes. Failures are injected by count, so the tests depend on how many opens and
// transfers a call makes. START is the pointer 0x201A00, low byte first; while the board holds it,
// the status reads busy.
const Bytes START = {0x00, 0x1A, 0x20, 0x00};

class MotionControl : public BoardTest {};

TEST_F(MotionControl, PlaySendsNumberThenPointerWithPauses) {
    // The status check is a link session of its own, closed before the start opens another. The
    // number has to be on the board before the pointer, because the pointer is what starts the
    // motion.
    EXPECT_EQ(KOLTRA2_PlayMotion(5), KOLTRA2_OK);
    EXPECT_EQ(Trace(), Concat({{OPEN},
                               ReadBackLines(0x200080, 4, 9, {1}),
                               {CLOSE, OPEN},
                               TransferLines(0x200090, {0x05, 0x00}),
                               {SleepLine(80)},
                               TransferLines(0x200080, START),
                               {SleepLine(32), CLOSE}}));
    EXPECT_EQ(BoardBytes(0x200080, 4), START);
}

TEST_F(MotionControl, PlaySendsTheLowSixteenBitsOfTheNumber) {
    struct Case {
        int number;
        Bytes sent;
    };
    // 5 + 65536 is 0x10005, so only its low word goes out, as 05 00, and -1 becomes FF FF. No
    // number is refused.
    for (const Case& c : {Case{5 + 65536, {0x05, 0x00}}, Case{-1, {0xFF, 0xFF}},
                          Case{0, {0x00, 0x00}}, Case{0x1234, {0x34, 0x12}}}) {
        SCOPED_TRACE(c.number);
        // The round before left START on the board; without a restart the next call would find it
        // busy and send nothing.
        Restart();
        EXPECT_EQ(KOLTRA2_PlayMotion(c.number), KOLTRA2_OK);
        EXPECT_EQ(BoardBytes(0x200090, 2), c.sent);
        EXPECT_EQ(BoardBytes(0x200080, 4), START);  // started whatever the number
    }
}

TEST_F(MotionControl, PlayWhileBusySendsOnlyTheStatusRequest) {
    PresetBoard(0x200080, START);
    // A number other than the requested 5, so a write by the refused call would show.
    PresetBoard(0x200090, {0x07, 0x00});
    EXPECT_EQ(KOLTRA2_PlayMotion(5), KOLTRA2_BUSY);
    EXPECT_EQ(Trace(), Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {1}), {CLOSE}}));
    EXPECT_EQ(BoardBytes(0x200090, 2), (Bytes{0x07, 0x00}));
}

TEST_F(MotionControl, PlayFailurePoints) {
    struct Case {
        const char* name;
        void (*arrange)();
        Lines expected;
    };
    // A status check that gets its reply is the same in the last three cases: one open, one
    // request, one close.
    const Lines status = Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {1}), {CLOSE}});
    // The injected counts include the status check. Its open and its request are number 1, so the
    // start's own open is open 2, the number is transfer 2 and the pointer is transfer 3.
    const Case cases[] = {
        // A status that fails to open does not stop the start.
        {"status open fails", [] { zqsimFailOpen(1); },
         Concat({{OPEN_FAILS, OPEN},
                 TransferLines(0x200090, {5, 0}),
                 {SleepLine(80)},
                 TransferLines(0x200080, START),
                 {SleepLine(32), CLOSE}})},
        {"status request fails", [] { zqsimFailWriteExec(1); },
         Concat({{OPEN},
                 ReadBackLines(0x200080, 4, 9, {}, false),
                 {CLOSE, OPEN},
                 TransferLines(0x200090, {5, 0}),
                 {SleepLine(80)},
                 TransferLines(0x200080, START),
                 {SleepLine(32), CLOSE}})},
        {"own open fails", [] { zqsimFailOpen(2); }, Concat({status, {OPEN_FAILS}})},
        {"number write fails", [] { zqsimFailWriteExec(2); },
         Concat({status, {OPEN}, TransferLines(0x200090, {5, 0}, false), {CLOSE}})},
        {"pointer write fails", [] { zqsimFailWriteExec(3); },
         Concat({status,
                 {OPEN},
                 TransferLines(0x200090, {5, 0}),
                 {SleepLine(80)},
                 TransferLines(0x200080, START, false),
                 {CLOSE}})},
    };
    // Paired with cases by index, so a case added or moved there needs the same change here. Only
    // failures in the start's own session turn into an error.
    const int results[] = {KOLTRA2_OK, KOLTRA2_OK, KOLTRA2_ERR_COMM, KOLTRA2_ERR_COMM,
                           KOLTRA2_ERR_COMM};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        Restart();
        // Set after the restart, so that counting begins with the opens and transfers of the call
        // under test.
        cases[i].arrange();
        EXPECT_EQ(KOLTRA2_PlayMotion(5), results[i]);
        EXPECT_EQ(Trace(), cases[i].expected);
    }
}

TEST_F(MotionControl, StopWritesNumberZeroWithoutAskingTheStatus) {
    EXPECT_EQ(KOLTRA2_StopMotion(), KOLTRA2_OK);
    EXPECT_EQ(Trace(), Concat({{OPEN}, TransferLines(0x200090, {0, 0}), {SleepLine(80), CLOSE}}));

    zqsimClearTrace();
    // The count runs from this call, so 1 means the next open, although an earlier stop has
    // already opened the link.
    zqsimFailOpen(1);
    EXPECT_EQ(KOLTRA2_StopMotion(), KOLTRA2_ERR_COMM);
    EXPECT_EQ(Trace(), Lines{OPEN_FAILS});

    zqsimClearTrace();
    zqsimFailWriteExec(1);
    EXPECT_EQ(KOLTRA2_StopMotion(), KOLTRA2_ERR_COMM);
    // A failed transfer skips the 80 ms pause, yet the link is still closed.
    EXPECT_EQ(Trace(), Concat({{OPEN}, TransferLines(0x200090, {0, 0}, false), {CLOSE}}));
}

TEST_F(MotionControl, CancelMakesTwoTransfersWithAPauseBetween) {
    // With a motion's pointer in place, the zeros checked below can only come from the cancel.
    PresetBoard(0x200080, START);
    EXPECT_EQ(KOLTRA2_CancelMotion(), KOLTRA2_OK);
    EXPECT_EQ(Trace(), Concat({{OPEN},
                               TransferLines(0x200080, {0, 0, 0, 0}),
                               {SleepLine(16)},
                               TransferLines(0x200184, {1, 0}),
                               {CLOSE}}));
    EXPECT_EQ(BoardBytes(0x200080, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(BoardBytes(0x200184, 2), (Bytes{1, 0}));
    // The status is idle again because the pointer it reads is now zero.
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);
}

TEST_F(MotionControl, CancelFailurePoints) {
    zqsimFailOpen(1);
    EXPECT_EQ(KOLTRA2_CancelMotion(), KOLTRA2_ERR_COMM);
    EXPECT_EQ(Trace(), Lines{OPEN_FAILS});

    zqsimClearTrace();
    zqsimFailWriteExec(1);
    EXPECT_EQ(KOLTRA2_CancelMotion(), KOLTRA2_ERR_COMM);
    EXPECT_EQ(Trace(), Concat({{OPEN}, TransferLines(0x200080, {0, 0, 0, 0}, false), {CLOSE}}));
    // The second transfer is not tried once the first has failed, so its address keeps the zeros
    // it started with.
    EXPECT_EQ(BoardBytes(0x200184, 2), (Bytes{0, 0}));

    zqsimClearTrace();
    ClearPauses();
    PresetBoard(0x200080, START);
    // Transfer 1 clears the pointer and transfer 2 writes 0x200184, so this fails the cancel
    // halfway through.
    zqsimFailWriteExec(2);
    EXPECT_EQ(KOLTRA2_CancelMotion(), KOLTRA2_ERR_COMM);
    EXPECT_EQ(Trace(), Concat({{OPEN},
                               TransferLines(0x200080, {0, 0, 0, 0}),
                               {SleepLine(16)},
                               TransferLines(0x200184, {1, 0}, false),
                               {CLOSE}}));
    EXPECT_EQ(BoardBytes(0x200080, 4), (Bytes{0, 0, 0, 0}));  // the pointer stays cleared
}

}  // namespace
}  // namespace koltra2::testing
