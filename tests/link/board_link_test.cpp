// The read-back protocol and its tag, and KOLTRA2_GetStatus.
#include <gtest/gtest.h>

#include "KOLTRA2_SDK.h"
#include "link/board_link.h"
#include "support/board_fixture.h"
#include "zqsim.h"

namespace koltra2::testing {
namespace {

using link::readTag;

// Adds nothing to BoardTest. The tag tests below rely on readTag being 1 when a test starts.
class ReadBack : public BoardTest {};

TEST_F(ReadBack, TagSequenceWrapsAfterThirtyTwoReadBacks) {
    std::vector<int> tags;
    for (int i = 0; i < 33; ++i) {
        KOLTRA2_GetStatus();
        tags.push_back(readTag);
    }
    // The tag starts at 1 and steps by 8 before each use, modulo 256. The 31st read-back uses 1 +
    // 31 * 8 = 249, the 32nd wraps from 257 to 1, and the 33rd repeats the first.
    EXPECT_EQ(tags[0], 9);
    EXPECT_EQ(tags[30], 249);
    EXPECT_EQ(tags[31], 1);
    EXPECT_EQ(tags[32], 9);
}

TEST_F(ReadBack, FailedOpenLeavesTheTagFailedSendStepsIt) {
    zqsimFailOpen(1);
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_ERR_COMM);
    // Without an open link no read-back starts, so the tag keeps its value.
    EXPECT_EQ(readTag, 1);
    zqsimFailWriteExec(1);
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_ERR_COMM);
    // The tag steps before the request is sent, so a failed transfer uses one up.
    EXPECT_EQ(readTag, 9);
}

// The poll budget is n / 62 + 1 for a request of n bytes.
TEST_F(ReadBack, PollBudgetFollowsTheRequestLength) {
    struct Case {
        int requestLength;
        int polls;
    };
    // The lengths sit on both sides of each step: 61 / 62 + 1 = 1 but 62 / 62 + 1 = 2, and 123
    // gives 2 where 124 gives 3.
    for (const Case c : {Case{0, 1}, Case{8, 1}, Case{61, 1}, Case{62, 2}, Case{123, 2},
                         Case{124, 3}, Case{250, 5}}) {
        SCOPED_TRACE(c.requestLength);
        // Polls and pauses are counted from the start of the trace, so each row needs a fresh one.
        Restart();
        // Only a reply that never comes makes the call use up its whole budget.
        zqsimSetReplyAfter(ZQSIM_NEVER);
        zqsimSetReadEndLength(c.requestLength);
        ASSERT_TRUE(link::OpenLink());
        // ReadBack returns true even though no reply arrives: the result tells whether the request
        // went out, not whether it was answered.
        EXPECT_TRUE(link::ReadBack(0x200080, 4));
        link::CloseLink();
        int polls = 0;
        for (const std::string& line : Trace()) {
            polls += line.rfind("zqReadExec(", 0) == 0;
        }
        EXPECT_EQ(polls, c.polls);
        // Each poll that finds nothing is followed by a pause of 16, the last one included.
        EXPECT_EQ(RecordedPauses(), std::vector<std::uint32_t>(c.polls, 16));
    }
}

TEST_F(ReadBack, StopsPollingAtTheReply) {
    zqsimSetReadEndLength(250);  // a budget of five polls
    zqsimSetReplyAfter(2);
    ASSERT_TRUE(link::OpenLink());
    EXPECT_TRUE(link::ReadBack(0x200080, 4));
    link::CloseLink();
    // Two polls miss and the third finds the reply, so there are two pauses and the remaining two
    // polls are not made.
    EXPECT_EQ(RecordedPauses(), (std::vector<std::uint32_t>{16, 16}));
}

class Status : public BoardTest {};

TEST_F(Status, IdleBoardSendsOneRequestAndPollsOnce) {
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);
    // The request asks for 4 bytes at 0x200080 with tag 9, and the single poll finds the reply, so
    // no pause follows.
    EXPECT_EQ(Trace(), Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {1}), {CLOSE}}));
    EXPECT_TRUE(RecordedPauses().empty());
}

TEST_F(Status, AnyNonZeroByteOfTheMotionPointerIsBusy) {
    // Each of the four bytes is the only one set in some row, so a check that skipped a byte would
    // fail here.
    const Bytes pointers[] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0x80}, {0x00, 0x1A, 0x20, 0x00}};
    for (const Bytes& pointer : pointers) {
        PresetBoard(0x200080, pointer);
        EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
    }
    // The calls before left a pointer that is not zero in the mirror; a zero reply must replace
    // it.
    PresetBoard(0x200080, {0, 0, 0, 0});
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);
}

// Without a reply the mirror's bytes decide, not the board's.
TEST_F(Status, NoReplyDecidesFromTheMirror) {
    zqsimSetReplyAfter(ZQSIM_NEVER);
    PresetBoard(0x200080, {0x00, 0x1A, 0x20, 0x00});
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);
    // Sets only the second byte of the mirror, while the board is set to zero, so the busy result
    // can come from the mirror alone.
    link::StoreLittleEndian(0x200080, 0x00000100, 4);
    PresetBoard(0x200080, {0, 0, 0, 0});
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
    EXPECT_EQ(Trace(), Concat({{OPEN},
                               ReadBackLines(0x200080, 4, 9, {0}),
                               {CLOSE},
                               {OPEN},
                               ReadBackLines(0x200080, 4, 17, {0}),
                               {CLOSE}}));
}

TEST_F(Status, LateReplyWithinTheBudgetStillCounts) {
    zqsimSetReplyAfter(1);  // the first poll finds nothing; the budget is one poll
    PresetBoard(0x200080, {0x00, 0x1A, 0x20, 0x00});
    // The board holds a running motion, but the one poll misses the reply and the mirror, still
    // zero, gives the result.
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);
    zqsimSetReadEndLength(62);  // two polls
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
}

TEST_F(Status, FailurePoints) {
    zqsimFailOpen(1);
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_ERR_COMM);
    // A failed open is the whole trace: there is no link to close.
    EXPECT_EQ(Trace(), Lines{OPEN_FAILS});

    zqsimClearTrace();
    zqsimFailWriteExec(1);
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_ERR_COMM);
    // The tag is 9 because the failed open before did not step it. After the failed send there is
    // no poll, but the link is still closed.
    EXPECT_EQ(Trace(), Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {}, false), {CLOSE}}));
    EXPECT_TRUE(RecordedPauses().empty());
}

}  // namespace
}  // namespace koltra2::testing
