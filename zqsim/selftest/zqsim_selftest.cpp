// Self-test of the simulated board, through the board library's calls and the
// back door only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board_calls.h"
#include "zqlib.h"
#include "zqsim.h"

namespace zqsim_selftest {
namespace {

TEST_F(SimulatedBoard, StartsZeroedAndClosed) {
    EXPECT_EQ(Board(0x201A00, 4), (Bytes{0, 0, 0, 0}));
    // The back-door calls need no open link and emit no event, so these checks leave the trace
    // empty.
    EXPECT_EQ(zqsimLinkOpen(), 0);
    EXPECT_EQ(zqsimTraceCount(), 0u);
}

TEST_F(SimulatedBoard, StoresWhatATransferBringsAndTracesIt) {
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(Write(0x200090, {0x05, 0x00}), 1);
    zqClose();
    // zqClose drops pushed ranges and replies but leaves board memory alone, so the bytes can
    // still be checked after the link is closed.
    EXPECT_EQ(Board(0x200090, 2), (Bytes{0x05, 0x00}));
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"zqOpen(6498, 4096, 256, 511) -> 1", "zqWriteInit()",
                                        "zqWritePush(0x200090, 2) 05 00", "zqWriteEnd()",
                                        "zqWriteExec() -> 1", "zqClose()"}));
    EXPECT_EQ(zqsimViolations(), 0);
}

TEST_F(SimulatedBoard, PushTakesTheMirrorBytesAtThePush) {
    ASSERT_EQ(Open(), 1);
    zqMemory[0x300000] = 0xAA;
    zqWriteInit();
    // The push copies the mirror bytes into the pushed range, and zqWriteExec later delivers that
    // copy. The board therefore gets 0xAA although the mirror holds 0xBB by then.
    zqWritePush(0x300000, 1);
    zqMemory[0x300000] = 0xBB;  // too late for this transfer
    zqWriteEnd();
    zqWriteExec();
    zqClose();
    EXPECT_EQ(Board(0x300000, 1), (Bytes{0xAA}));
}

TEST_F(SimulatedBoard, AnswersAReadRequestFromBoardMemory) {
    const unsigned char value[4] = {0x00, 0x1A, 0x20, 0x00};
    // The back door writes board memory only; the mirror stays zero until a reply is copied into
    // it.
    zqsimWriteBoard(0x200080, value, 4);
    ASSERT_EQ(Open(), 1);
    // The length is 8: a tag byte, a count byte, then four address bytes and two length bytes for
    // the one range.
    EXPECT_EQ(SendReadRequest(9, 0x200080, 4), 8);
    EXPECT_EQ(Mirror(0x200080, 4), (Bytes{0, 0, 0, 0}));
    // Replies are kept by tag, so asking for 17 finds none and does not use up a poll of the reply
    // for 9.
    EXPECT_EQ(zqReadExec(17), 0);  // not the request's tag
    EXPECT_EQ(zqReadExec(9), 1);
    EXPECT_EQ(Mirror(0x200080, 4), (Bytes{0x00, 0x1A, 0x20, 0x00}));
    EXPECT_EQ(zqReadExec(9), 0);  // answered once
    zqClose();
    EXPECT_EQ(zqsimViolations(), 0);
}

TEST_F(SimulatedBoard, NoReplyWithoutARequest) {
    ASSERT_EQ(Open(), 1);
    zqReadInit(0x200B00, 9);
    zqReadPush(0x200080, 4);
    // This writes the request into the mirror only. A reply is queued when a successful
    // zqWriteExec stores to the request pointer at 0x200010.
    zqReadEnd();
    EXPECT_EQ(zqReadExec(9), 0);  // the request was laid out but never sent
    zqClose();
}

TEST_F(SimulatedBoard, RepliesLateOrNever) {
    ASSERT_EQ(Open(), 1);
    // Each zqReadExec that finds the reply raises its poll count first, then answers if the count
    // exceeds 2. Polls 1 and 2 give 0, and poll 3 delivers.
    zqsimSetReplyAfter(2);
    SendReadRequest(9, 0x200800, 2);
    EXPECT_EQ(zqReadExec(9), 0);
    EXPECT_EQ(zqReadExec(9), 0);
    EXPECT_EQ(zqReadExec(9), 1);
    zqsimSetReplyAfter(ZQSIM_NEVER);
    SendReadRequest(17, 0x200800, 2);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(zqReadExec(17), 0);
    }
    zqClose();
}

TEST_F(SimulatedBoard, InjectedFaults) {
    // The countdown drops at each open: 2 to 1 succeeds, 1 to 0 fails, and at 0 it is inert, so
    // the third open succeeds.
    zqsimFailOpen(2);
    EXPECT_EQ(Open(), 1);
    zqClose();
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Open(), 1);
    zqsimFailWriteExec(2);
    EXPECT_EQ(Write(0x200800, {1, 0}), 1);
    // A failed transfer is discarded, not kept for the next one, so the two bytes at 0x200802 stay
    // zero below.
    EXPECT_EQ(Write(0x200802, {2, 0}), 0);
    EXPECT_EQ(Write(0x200804, {3, 0}), 1);
    zqClose();
    EXPECT_EQ(Board(0x200800, 6), (Bytes{1, 0, 0, 0, 3, 0}));
    // Unlike the countdown, this is a switch that stays on until it is cleared.
    zqsimFailAllOpens(1);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Open(), 0);
    zqsimFailAllOpens(0);
    EXPECT_EQ(Open(), 1);
    zqClose();
    EXPECT_EQ(zqsimViolations(), 0);
}

TEST_F(SimulatedBoard, ReportedRequestLength) {
    ASSERT_EQ(Open(), 1);
    // Only the returned number changes; the request laid out in the mirror is still 8 bytes.
    zqsimSetReadEndLength(61);
    zqReadInit(0x200B00, 9);
    zqReadPush(0x200080, 4);
    EXPECT_EQ(zqReadEnd(), 61);
    zqClose();
}

TEST_F(SimulatedBoard, CountsCallsOutOfTurn) {
    zqClose();      // link not open
    zqWriteInit();  // link not open
    // A successful open sets the write state back to idle, so the earlier zqWriteInit does not
    // carry over into this link.
    EXPECT_EQ(Open(), 1);
    zqWriteExec();         // no transfer was ended
    // On the owner's thread a call out of turn is counted but still carried out, hence the result
    // 1.
    EXPECT_EQ(Open(), 1);  // already open
    zqClose();
    EXPECT_EQ(zqsimViolations(), 4);
}

TEST_F(SimulatedBoard, TraceSinkGetsTimedLines) {
    std::vector<std::string> seen;
    // The sink is a plain function pointer, so the lambda captures nothing and reaches the vector
    // through the context.
    zqsimSetTraceSink(
        [](const char* line, void* context) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(line);
        },
        &seen);
    zqsimTraceNote("hello");
    zqsimSetTraceSink(nullptr, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].substr(0, 1), "[");
    // The stamp is a bracket, a number padded to seven characters, a bracket and a space. Index 9
    // is that space while the number fits its width.
    EXPECT_EQ(seen[0].substr(9), " hello");
    EXPECT_GE(zqsimTraceTime(0), 0.0);
}

// What a sink learns of each call: the call, its arguments, its result and
// the pushed bytes as data; the trace line is the same event, formatted.
struct SeenEvent {
    zqsimCall call;
    std::vector<int> arguments;
    int hasResult;
    int result;
    std::vector<unsigned char> bytes;
    std::string line;

    // The event's time is not among the members, as it differs from run to run and would spoil the
    // comparison.
    bool operator==(const SeenEvent&) const = default;
};

void Record(const zqsimEvent* event, void* context) {
    // The first call only measures. The returned length excludes the terminator, so one more byte
    // is needed.
    std::vector<char> line(zqsimFormatEvent(event, nullptr, 0) + 1);
    zqsimFormatEvent(event, line.data(), line.size());
    // Everything is copied here because the event and the bytes it points to belong to the board
    // call in progress.
    static_cast<std::vector<SeenEvent>*>(context)->push_back(
        {event->call, std::vector<int>(event->arguments, event->arguments + event->argumentCount),
         event->hasResult, event->result,
         std::vector<unsigned char>(event->bytes, event->bytes + event->byteCount), line.data()});
}

TEST_F(SimulatedBoard, EventSinkGetsEachCallAsData) {
    std::vector<SeenEvent> seen;
    zqsimSetEventSink(Record, &seen);
    ASSERT_EQ(Open(), 1);
    // The first zqWriteExec is that of the plain write; the second carries the read request. That
    // request never reaches the board, so zqReadExec(9) gives 0.
    zqsimFailWriteExec(2);
    EXPECT_EQ(Write(0x200090, {0x05, 0x00}), 1);
    EXPECT_EQ(SendReadRequest(9, 0x200080, 4), 8);
    EXPECT_EQ(zqReadExec(9), 0);
    zqsimTraceNote("note");
    zqClose();
    zqsimSetEventSink(nullptr, nullptr);

    // Tag 9, one range, address 0x00200080 and length 4, both low byte first.
    const std::vector<unsigned char> request = {9, 1, 0x80, 0x00, 0x20, 0x00, 4, 0};
    const std::vector<SeenEvent> expected = {
        {ZQSIM_CALL_OPEN, {6498, 4096, 256, 511}, 1, 1, {}, "zqOpen(6498, 4096, 256, 511) -> 1"},
        {ZQSIM_CALL_WRITE_INIT, {}, 0, 0, {}, "zqWriteInit()"},
        {ZQSIM_CALL_WRITE_PUSH, {0x200090, 2}, 0, 0, {5, 0}, "zqWritePush(0x200090, 2) 05 00"},
        {ZQSIM_CALL_WRITE_END, {}, 0, 0, {}, "zqWriteEnd()"},
        {ZQSIM_CALL_WRITE_EXEC, {}, 1, 1, {}, "zqWriteExec() -> 1"},
        {ZQSIM_CALL_READ_INIT, {0x200B00, 9}, 0, 0, {}, "zqReadInit(0x200B00, 9)"},
        {ZQSIM_CALL_READ_PUSH, {0x200080, 4}, 0, 0, {}, "zqReadPush(0x200080, 4)"},
        {ZQSIM_CALL_READ_END, {}, 1, 8, {}, "zqReadEnd() -> 8"},
        {ZQSIM_CALL_WRITE_INIT, {}, 0, 0, {}, "zqWriteInit()"},
        {ZQSIM_CALL_WRITE_PUSH,
         {0x200010, 4},
         0,
         0,
         {0, 0x0B, 0x20, 0},
         "zqWritePush(0x200010, 4) 00 0B 20 00"},
        {ZQSIM_CALL_WRITE_PUSH,
         {0x200B00, 8},
         0,
         0,
         request,
         "zqWritePush(0x200B00, 8) 09 01 80 00 20 00 04 00"},
        {ZQSIM_CALL_WRITE_END, {}, 0, 0, {}, "zqWriteEnd()"},
        {ZQSIM_CALL_WRITE_EXEC, {}, 1, 0, {}, "zqWriteExec() -> 0"},
        {ZQSIM_CALL_READ_EXEC, {9}, 1, 0, {}, "zqReadExec(9) -> 0"},
        {ZQSIM_CALL_NOTE, {}, 0, 0, {}, "note"},
        {ZQSIM_CALL_CLOSE, {}, 0, 0, {}, "zqClose()"},
    };
    EXPECT_EQ(seen, expected);
    // The text trace is the same events, formatted.
    std::vector<std::string> lines;
    for (const SeenEvent& event : seen) {
        lines.push_back(event.line);
    }
    EXPECT_EQ(Trace(), lines);
}

TEST_F(SimulatedBoard, FormatEventCutsToTheBufferAndTellsTheFullLength) {
    zqsimEvent event{};
    event.call = ZQSIM_CALL_READ_EXEC;
    event.argumentCount = 1;
    event.arguments[0] = 17;
    event.hasResult = 1;
    event.result = 1;
    char small[8];
    // The full text has 19 characters. A buffer of 8 holds the first seven and the terminator,
    // while the result still tells 19.
    EXPECT_EQ(zqsimFormatEvent(&event, small, sizeof small),
              std::string("zqReadExec(17) -> 1").size());
    EXPECT_STREQ(small, "zqReadE");
    EXPECT_EQ(zqsimFormatEvent(nullptr, small, sizeof small), 0u);
}

}  // namespace
}  // namespace zqsim_selftest
