// The board commands of koltra2, run as a user runs them, on the simulated
// board the tool drives by default.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Words are joined by single spaces, with none before the first, so {"play", "5"} gives "play 5"
// and an empty list gives "". Both parameter printers below use it to name a case by the command
// line it runs.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        // The parentheses matter: without them the addition would bind to the second branch alone,
        // and the first word would be dropped.
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// All the commands go into one run, so each sees the board as the ones before it left it: the
// status turns from BUSY to OK because of the cancel, and variable 252 from 0 to 1 because of
// "servo on".
TEST(BoardCommands, SequencePrintsEachResultByNameAndValues) {
    const ToolRun run = RunTool({"play", "1", "status", "get", "252", "servo", "on", "get", "252",
                                 "set", "10", "-5", "get", "10", "cancel", "status", "stop"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The hexadecimal form is the value's 16-bit two's complement: -5 is 65536 - 5 = 65531, or
    // 0xFFFB.
    EXPECT_EQ(run.out,
              "play 1: KOLTRA2_OK\n"
              "status: KOLTRA2_BUSY\n"
              "get 252: 0 (0x0000)\n"
              "servo on: KOLTRA2_OK\n"
              "get 252: 1 (0x0001)\n"
              "set 10 -5: KOLTRA2_OK\n"
              "get 10: -5 (0xFFFB)\n"
              "cancel: KOLTRA2_OK\n"
              "status: KOLTRA2_OK\n"
              "stop: KOLTRA2_OK\n");
    EXPECT_EQ(run.err, "");
}

// What each command leaves in board memory, read back with --board-dump.
struct RegisterCase {
    // The words as they stand on the command line, several commands in a row if need be; the test
    // adds the dump option itself.
    std::vector<std::string> commands;
    // The board address of the first byte compared.
    unsigned address;
    // The bytes in address order. The length also sets how many bytes the dump asks for, so a case
    // cannot compare more than it reads.
    Bytes expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RegisterCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RegisterCase& c, std::ostream* out) {
    *out << Joined(c.commands);
}

class BoardRegisters : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(BoardRegisters, CommandLeavesItsBytesOnTheBoard) {
    const RegisterCase& c = GetParam();
    // A copy, since GetParam() gives a const reference and the dump option has to be added at the
    // end.
    std::vector<std::string> args = c.commands;
    // std::to_string writes decimal, so 0x200080 goes out as 2097280. The tool takes the address
    // in either base; the BoardDump tests pass it in hexadecimal.
    args.insert(args.end(),
                {"--board-dump", std::to_string(c.address), std::to_string(c.expected.size())});
    const ToolRun run = RunTool(args);
    // Ends the test here if a command failed, so that the bytes of an incomplete run are not
    // compared as well.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DumpedBytes(run.out, c.address), c.expected) << run.out;
}

// Values lie low byte first, and variable n sits at 0x200800 + 2n: variable 10 at 0x200814, 252
// (the servo's) at 0x2009F8, 255 at 0x2009FE. So 0x1234 reads back as 34 12. 65541 is 65536 + 5
// and leaves 05 00. A stop writes motion number 0 over the 5, while a cancel clears the pointer at
// 0x200080 and sets the flag at 0x200184.
INSTANTIATE_TEST_SUITE_P(
    Commands, BoardRegisters,
    ::testing::Values(RegisterCase{{"play", "5"}, 0x200080, {0x00, 0x1A, 0x20, 0x00}},
                      RegisterCase{{"play", "65541"}, 0x200090, {0x05, 0x00}},  // low 16 bits only
                      RegisterCase{{"play", "-1"}, 0x200090, {0xFF, 0xFF}},
                      RegisterCase{{"play", "5", "stop"}, 0x200090, {0x00, 0x00}},
                      RegisterCase{{"play", "5", "cancel"}, 0x200080, {0, 0, 0, 0}},
                      RegisterCase{{"cancel"}, 0x200184, {0x01, 0x00}},
                      RegisterCase{{"set", "10", "-5"}, 0x200814, {0xFB, 0xFF}},
                      RegisterCase{{"set", "255", "0x1234"}, 0x2009FE, {0x34, 0x12}},
                      RegisterCase{{"servo", "on"}, 0x2009F8, {0x01, 0x00}},
                      RegisterCase{{"servo", "on", "servo", "off"}, 0x2009F8, {0x00, 0x00}}));

TEST(BoardDump, PrintsSixteenBytesALineFromTheAddressGiven) {
    // The dump starts two bytes before variable 0 at 0x200800, so the variable's 01 02 comes third
    // and fourth. Twenty bytes make a full line of 16 and a line of 4, whose address is 0x2007FE +
    // 0x10 = 0x20080E.
    const ToolRun run = RunTool({"set", "0", "0x0201", "--board-dump", "0x2007FE", "20"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "set 0 0x0201: KOLTRA2_OK\n"
              "board 0x2007FE, 20 bytes:\n"
              "0x2007FE: 00 00 01 02 00 00 00 00 00 00 00 00 00 00 00 00\n"
              "0x20080E: 00 00 00 00\n");
}

// The dump does not depend on the commands: it prints with none given, and it still prints after
// one has failed, which is what lets a test look at a half-finished play.
TEST(BoardDump, RunsWithoutCommandsAndAfterAFailedOne) {
    ToolRun run = RunTool({"--board-dump", "0", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "board 0x000000, 1 bytes:\n0x000000: 00\n");

    // The motion number reached the board before the pointer's write failed
    // (the fourth transfer, after the tool's status question and the call's).
    run = RunTool({"--fail-write", "4", "play", "7", "--board-dump", "0x200080", "18"});
    // The dump that follows does not hide the failure: the exit status stays that of the failed
    // command.
    EXPECT_EQ(run.status, 1);
    // Eighteen bytes from 0x200080 reach both fields: the pointer in the first four, still zero,
    // and the motion number 16 bytes on, at 0x200090, holding 7.
    EXPECT_EQ(DumpedBytes(run.out, 0x200080),
              Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x00}));
}

// A trace line as the tool prints it: the time in milliseconds, then the call.
std::vector<std::string> Untimed(const std::string& text) {
    // The time may be padded with spaces and has one decimal, so "[  12.3] zqClose()" yields
    // "zqClose()". Being static, the expression is compiled once and not on each call.
    static const std::regex TIMED(R"(^\[ *[0-9]+\.[0-9]\] (.*)$)");
    std::vector<std::string> calls;
    for (const std::string& line : Lines(text)) {
        std::smatch match;
        if (std::regex_match(line, match, TIMED)) {
            calls.push_back(match[1]);
        } else {
            // A line without a time is kept and marked rather than dropped, so it makes the
            // comparison with the expected calls fail and shows up in the message.
            calls.push_back("untimed: " + line);
        }
    }
    return calls;
}

TEST(Trace, PrintsEveryBoardLibraryCallAsItHappens) {
    // stdout and stderr in one stream show the order: a command's trace comes
    // before its result, and the next command's after it.
    const ToolRun run = RunTool({"--trace", "set", "3", "7", "servo", "off"}, true);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> lines = Lines(run.out);
    // Each command gives seven trace lines and one result, 16 for the two. This has to be an
    // ASSERT, because the lines at 7 and 15 are read by index next.
    ASSERT_EQ(lines.size(), 16U) << run.out;
    EXPECT_EQ(lines[7], "set 3 7: KOLTRA2_OK");
    EXPECT_EQ(lines[15], "servo off: KOLTRA2_OK");
    // What remains without the two result lines is put back into one text, since Untimed splits
    // its input into lines itself.
    std::string traced;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 7 && i != 15) {
            traced += lines[i] + "\n";
        }
    }
    // Each command opens and closes the link for itself. Variable 3 is written at 0x200800 + 2 * 3
    // = 0x200806 with its low byte first, and "servo off" is a plain write of 0 to variable 252.
    EXPECT_EQ(Untimed(traced), std::vector<std::string>({
                                   "-- set 3 7",
                                   "zqOpen(6498, 4096, 256, 511) -> 1",
                                   "zqWriteInit()",
                                   "zqWritePush(0x200806, 2) 07 00",
                                   "zqWriteEnd()",
                                   "zqWriteExec() -> 1",
                                   "zqClose()",
                                   "-- servo off",
                                   "zqOpen(6498, 4096, 256, 511) -> 1",
                                   "zqWriteInit()",
                                   "zqWritePush(0x2009F8, 2) 00 00",
                                   "zqWriteEnd()",
                                   "zqWriteExec() -> 1",
                                   "zqClose()",
                               }));
}

TEST(Trace, IsSilentWithoutTheOption) {
    const ToolRun run = RunTool({"status"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "status: KOLTRA2_OK\n");
    EXPECT_EQ(run.err, "");
}

// The simulated board's faults: what the tool prints and why.
struct FaultCase {
    std::vector<std::string> args;
    // The tool's exit status: 1 when a command failed, 0 when there was at most a note.
    int status;
    // The whole of stdout. Where a command fails, the results end with it, as those after it do
    // not run.
    std::string out;
    // The whole of stderr, its last newline included; empty when there is nothing to explain.
    std::string err;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << Joined(c.args);
}

// Used by two instantiations, Options and Wait. Their prefixes make the suite names Options/Faults
// and Wait/Faults, which keeps them apart from the plain TEST of suite Faults further down.
class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ReportTheResultAndTheReason) {
    const FaultCase& c = GetParam();
    const ToolRun run = RunTool(c.args);
    // These are three EXPECTs so that one failure still shows the other two; a wrong status is
    // easiest to understand beside the text printed.
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
}

// The end of a note, put after the command's words, as in "koltra2: note: status" + NO_ANSWER. It
// is a std::string because two string literals cannot be added with +.
const std::string NO_ANSWER =
    ": the board did not answer in time; the result comes from the mirror "
    "as it stood\n";

// The number after a fault option counts from 1 over the whole run, not per command: with
// "--fail-open 2" the first status succeeds, the second fails and the third does not run. With
// "--fail-write 2" it is the second set that fails, as each set makes one write transfer. A get
// has no result code to print, so its failure shows as the value 0, with the reason on stderr and
// in the exit status. A missing reply is only a note and leaves the status at 0.
INSTANTIATE_TEST_SUITE_P(
    Options, Faults,
    ::testing::Values(
        FaultCase{{"--fail-open", "status"},
                  1,
                  "status: KOLTRA2_ERR_COMM\n",
                  "koltra2: status: KOLTRA2_ERR_COMM: the link did not open\n"},
        FaultCase{{"--fail-open", "2", "status", "status", "status"},
                  1,
                  "status: KOLTRA2_OK\nstatus: KOLTRA2_ERR_COMM\n",
                  "koltra2: status: KOLTRA2_ERR_COMM: the link did not open\n"},
        FaultCase{{"--fail-open", "get", "3"},
                  1,
                  "get 3: 0 (0x0000)\n",
                  "koltra2: get 3: KOLTRA2_ERR_COMM: the link did not open; the call returns 0\n"},
        // The tool's status question is the first write transfer, the call's
        // own the second, the motion number the third; the call goes on when
        // its own question fails.
        FaultCase{{"--fail-write", "3", "play", "7", "status"},
                  1,
                  "play 7: KOLTRA2_ERR_COMM\n",
                  "koltra2: play 7: KOLTRA2_ERR_COMM: the write transfer of the motion number "
                  "(0x200090) failed\n"},
        FaultCase{{"--fail-write", "4", "play", "7"},
                  1,
                  "play 7: KOLTRA2_ERR_COMM\n",
                  "koltra2: play 7: KOLTRA2_ERR_COMM: the write transfer of the motion pointer "
                  "(0x200080) failed\n"},
        FaultCase{{"--fail-write", "2", "cancel"},
                  1,
                  "cancel: KOLTRA2_ERR_COMM\n",
                  "koltra2: cancel: KOLTRA2_ERR_COMM: the write transfer of the cancel flag "
                  "(0x200184) failed\n"},
        FaultCase{{"--fail-write", "1", "status"},
                  1,
                  "status: KOLTRA2_ERR_COMM\n",
                  "koltra2: status: KOLTRA2_ERR_COMM: the write transfer of the read request "
                  "failed\n"},
        FaultCase{{"--fail-write", "1", "get", "9"},
                  1,
                  "get 9: 0 (0x0000)\n",
                  "koltra2: get 9: KOLTRA2_ERR_COMM: the write transfer of the read request "
                  "failed; the call returns 0\n"},
        FaultCase{{"--fail-write", "2", "set", "4", "1", "set", "4", "2"},
                  1,
                  "set 4 1: KOLTRA2_OK\nset 4 2: KOLTRA2_ERR_COMM\n",
                  "koltra2: set 4 2: KOLTRA2_ERR_COMM: the write transfer of variable 4 failed\n"},
        FaultCase{{"--fail-write", "1", "servo", "on"},
                  1,
                  "servo on: KOLTRA2_ERR_COMM\n",
                  "koltra2: servo on: KOLTRA2_ERR_COMM: the write transfer of variable 252 "
                  "failed\n"},
        // A status that cannot be read stops a play before it is called, and
        // the motion pointer stays as it was.
        FaultCase{{"--fail-open", "1", "play", "1", "--board-dump", "0x200080", "4"},
                  1,
                  "board 0x200080, 4 bytes:\n0x200080: 00 00 00 00\n",
                  "koltra2: play 1: the board's status could not be read; nothing was started "
                  "(KOLTRA2_GetStatus: KOLTRA2_ERR_COMM: the link did not open; --force plays "
                  "all the same)\n"},
        // With --force a status that cannot be read does not stop a play, as
        // it does not stop the call; a running motion does.
        FaultCase{{"--force", "--fail-open", "1", "play", "1", "play", "2"},
                  1,
                  "play 1: KOLTRA2_OK\nplay 2: KOLTRA2_BUSY\n",
                  "koltra2: play 2: KOLTRA2_BUSY: a motion is running; nothing was written\n"},
        FaultCase{{"set", "256", "1"},
                  1,
                  "set 256 1: KOLTRA2_ERR_RANGE\n",
                  "koltra2: set 256 1: KOLTRA2_ERR_RANGE: variable numbers run from 0 to 255; "
                  "nothing was sent\n"},
        FaultCase{{"set", "-1", "1"},
                  1,
                  "set -1 1: KOLTRA2_ERR_RANGE\n",
                  "koltra2: set -1 1: KOLTRA2_ERR_RANGE: variable numbers run from 0 to 255; "
                  "nothing was sent\n"},
        FaultCase{{"get", "256"},
                  1,
                  "get 256: 0 (0x0000)\n",
                  "koltra2: get 256: nothing was sent: variable numbers run from 0 to 255, and "
                  "the call returns 0 for any other\n"},
        // Replies: the read-back of 8 request bytes polls once.
        FaultCase{{"--reply-after", "0", "set", "5", "9", "get", "5"},
                  0,
                  "set 5 9: KOLTRA2_OK\nget 5: 9 (0x0009)\n",
                  ""},
        FaultCase{{"--reply-after", "1", "status"},
                  0,
                  "status: KOLTRA2_OK\n",
                  "koltra2: note: status" + NO_ANSWER},
        FaultCase{{"--no-reply", "get", "5"},
                  0,
                  "get 5: 0 (0x0000)\n",
                  "koltra2: note: get 5" + NO_ANSWER},
        // Without a reply the status is the mirror's: play staged the pointer there.
        FaultCase{{"--no-reply", "play", "1", "status"},
                  0,
                  "play 1: KOLTRA2_OK\nstatus: KOLTRA2_BUSY\n",
                  "koltra2: note: play 1" + NO_ANSWER + "koltra2: note: status" + NO_ANSWER}));

TEST(Faults, NoReplyShowsInTheTraceAsPollsThatFindNothing) {
    const ToolRun run = RunTool({"--trace", "--no-reply", "status"});
    EXPECT_EQ(run.status, 0);
    // The "] " that closes the time ties the match to the start of a call. The next check leaves
    // it out, so a successful poll anywhere in the trace fails the test.
    EXPECT_NE(run.err.find("] zqReadExec(9) -> 0\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("zqReadExec(9) -> 1"), std::string::npos) << run.err;
}

// wait: the status asked again and again until no motion runs.
INSTANTIATE_TEST_SUITE_P(
    Wait, Faults,
    ::testing::Values(
        FaultCase{{"wait", "status"}, 0, "wait: KOLTRA2_OK\nstatus: KOLTRA2_OK\n", ""},
        FaultCase{{"play", "1", "cancel", "wait", "0"},
                  0,
                  "play 1: KOLTRA2_OK\ncancel: KOLTRA2_OK\nwait 0: KOLTRA2_OK\n",
                  ""},
        // The simulated board runs a motion until it is cancelled.
        FaultCase{{"play", "1", "wait", "0.2", "status"},
                  1,
                  "play 1: KOLTRA2_OK\nwait 0.2: KOLTRA2_BUSY\n",
                  "koltra2: wait 0.2: KOLTRA2_BUSY: the motion still runs after 0.2 s\n"},
        FaultCase{{"--fail-open", "wait"},
                  1,
                  "wait: KOLTRA2_ERR_COMM\n",
                  "koltra2: wait: KOLTRA2_ERR_COMM: the link did not open\n"},
        FaultCase{{"--no-reply", "wait", "1"},
                  0,
                  "wait 1: KOLTRA2_OK\n",
                  "koltra2: note: wait 1" + NO_ANSWER}));

TEST(Wait, EndsWhenTheBoardEndsTheMotion) {
    // With --motion-ms the simulated board ends the motion by itself after 300 ms, with no cancel.
    // The status after the wait is the proof: had the wait returned early, it would print
    // KOLTRA2_BUSY.
    const ToolRun run =
        RunTool({"--motion-ms", "300", "load", "examples/wave.txt", "play", "1", "wait", "status"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "load examples/wave.txt: KOLTRA2_OK\n"
              "play 1: KOLTRA2_OK\n"
              "wait: KOLTRA2_OK\n"
              "status: KOLTRA2_OK\n");
    EXPECT_EQ(run.err, "");
}

// The command line is checked whole before anything runs.
class UsageErrors : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageErrors, ExitWithOneLineOnStderrAndRunNothing) {
    const ToolRun run = RunTool(GetParam());
    // 64 sets a faulty command line apart from a command that ran and failed, which gives 1.
    EXPECT_EQ(run.status, 64);
    // Empty even for "play 1 fly", whose first command is valid: it must not run before the later
    // mistake is found.
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1U) << run.err;
    // rfind with position 0 can match only at the start, so it returns 0 for a text that begins
    // with the prefix and npos for any other.
    EXPECT_EQ(run.err.rfind("koltra2: ", 0), 0U) << run.err;
}

// The cases are words the tool cannot take as given: "0x" has no digits, and 99999999999 does not
// fit in 32 bits. Variable numbers such as 256 or -1 do not belong here; they parse, and the call
// refuses them with status 1 (see Faults). For the dump, 0xFFFFFF is the last address: 0x1000000
// lies past it, and two bytes from 0xFFFFFF run over it.
INSTANTIATE_TEST_SUITE_P(
    Words, UsageErrors,
    ::testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"fly"},
        std::vector<std::string>{"play"}, std::vector<std::string>{"play", "x"},
        std::vector<std::string>{"play", "1", "fly"},
        std::vector<std::string>{"status", "set", "1"}, std::vector<std::string>{"set", "1", "0x"},
        std::vector<std::string>{"get", "99999999999"}, std::vector<std::string>{"servo", "maybe"},
        std::vector<std::string>{"status", "--fail-write"},
        std::vector<std::string>{"--fail-write", "0", "status"},
        std::vector<std::string>{"--fail-open", "0", "status"},
        std::vector<std::string>{"--reply-after", "-1", "status"},
        std::vector<std::string>{"--board-dump", "0x1000000", "1"},
        std::vector<std::string>{"--board-dump", "0xFFFFFF", "2"},
        std::vector<std::string>{"--board-dump", "0", "0"},
        std::vector<std::string>{"--board-dump", "0"},
        std::vector<std::string>{"--bogus", "status"}, std::vector<std::string>{"wait", "-1"},
        std::vector<std::string>{"wait", "0.0005"}, std::vector<std::string>{"wait", "86401"},
        std::vector<std::string>{"wait", "1x"}, std::vector<std::string>{"wait", "1."},
        std::vector<std::string>{"--motion-ms", "0", "status"},
        std::vector<std::string>{"--board", "fake", "status"}, std::vector<std::string>{"--zqlib"},
        std::vector<std::string>{"status", "compile", "x.txt"},
        std::vector<std::string>{"help", "fly"}));

class Help : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Help, PrintsUsageAndSucceeds) {
    const ToolRun run = RunTool(GetParam());
    EXPECT_EQ(run.status, 0);
    // Help that was asked for goes to stdout with status 0, whereas a run without any words is a
    // usage error on stderr.
    EXPECT_EQ(run.out.rfind("usage: koltra2", 0), 0U) << run.out;
    EXPECT_EQ(run.err, "");
}

// Asking for help wins over missing arguments: "set 1 --help" succeeds, though "set 1" alone is a
// usage error.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, Help,
    ::testing::Values(
        std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
        std::vector<std::string>{"help"}, std::vector<std::string>{"help", "set"},
        std::vector<std::string>{"load", "--help"}, std::vector<std::string>{"play", "--help"},
        std::vector<std::string>{"stop", "--help"}, std::vector<std::string>{"cancel", "--help"},
        std::vector<std::string>{"status", "--help"}, std::vector<std::string>{"get", "--help"},
        std::vector<std::string>{"set", "1", "--help"}, std::vector<std::string>{"servo", "--help"},
        std::vector<std::string>{"wait", "--help"}, std::vector<std::string>{"wait", "2", "--help"},
        std::vector<std::string>{"info", "--help"}, std::vector<std::string>{"compile", "--help"},
        std::vector<std::string>{"check", "--help"}, std::vector<std::string>{"dump", "--help"}));

// The suite above checks only the start that all usage texts share, so this one checks that the
// text is that of the command named. The board options appear for servo, which drives the board,
// and not for compile.
TEST(Help, NamesTheCommandAsked) {
    EXPECT_EQ(RunTool({"servo", "--help"}).out.rfind("usage: koltra2 [BOARD OPTIONS] servo", 0),
              0U);
    EXPECT_EQ(RunTool({"compile", "--help"}).out.rfind("usage: koltra2 compile", 0), 0U);
}

}  // namespace
}  // namespace koltra2::clitest
