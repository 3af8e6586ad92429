// Every board call under every link fault it can meet: each zqOpen it makes,
// each zqWriteExec, and read-back replies that come late or never. The fault
// points are counted from a clean run of the call, so the sweep follows the
// calls when they change. For each fault the trace must show:
//   - the result code the call documents for that fault;
//   - everything before the fault exactly as in the clean run;
//   - one zqClose after each successful zqOpen, none after a failed one;
//   - after a failed transfer, zqClose next: no pause, no further step;
//   - readTag stepped once per read-back that started, and by nothing else.
// The sanitizer build runs the same rows and catches anything freed twice or
// leaked on the failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "link/board_link.h"
#include "support/board_fixture.h"
#include "support/sdk_text.h"
#include "zqsim.h"

namespace koltra2::testing {
namespace {

// The board\'s facts, restated on purpose: a wrong constant of the library\'s
// register map shows here instead of being shared by the test.
constexpr std::uint32_t MOTION_IMAGE_BASE = 0x201A00;
constexpr std::size_t MOTION_CHUNK_SIZE = 250;
// Board memory the sweep watches for the loads: room for three chunks and
// some beyond, preset so that untouched bytes show.
constexpr std::size_t WATCHED_IMAGE_BYTES = 4 * MOTION_CHUNK_SIZE;
constexpr std::uint8_t UNTOUCHED = 0xA5;

std::u16string DataFile(const char* name) {
    const std::string path = std::string(KOLTRA2_TEST_DATA_DIR) + "/fault_sweep/" + name;
    return std::u16string(path.begin(), path.end());
}

const std::u16string& WordNFile() {
    static const std::u16string name = DataFile("word_n_three_chunks.txt");
    return name;
}

const std::u16string& V1R4File() {
    static const std::u16string name = DataFile("v1r4_two_chunks.txt");
    return name;
}

void Preset(std::uint32_t address, const Bytes& bytes) {
    zqsimWriteBoard(address, bytes.data(), bytes.size());
}

void PresetMotionArea() {
    Preset(MOTION_IMAGE_BASE, Bytes(WATCHED_IMAGE_BYTES, UNTOUCHED));
}

struct SweptCall {
    const char* name;
    void (*arrange)();  // board state before the call
    int (*run)();
    int clean;         // the result without a fault
    int linkFails;     // when its own zqOpen or one of its own transfers fails
    int unanswered;    // when the read-back's reply misses its polls
    bool statusFirst;  // asks KOLTRA2_GetStatus first, on a link of its own
    int chunks;        // write transfers of a motion image, 0 for the other calls
};

void Nothing() {}
void MotionRunning() {
    Preset(0x200080, {0x00, 0x1A, 0x20, 0x00});
}
void VariableSeven() {
    Preset(0x20080E, {0x34, 0x12});
}

const SweptCall CALLS[] = {
    // A running motion shows the bytes are the board's, and that without a
    // reply the mirror (zero) decides.
    {"GetStatus", MotionRunning, [] { return KOLTRA2_GetStatus(); }, KOLTRA2_BUSY, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, false, 0},
    {"PlayMotion", Nothing, [] { return KOLTRA2_PlayMotion(5); }, KOLTRA2_OK, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, true, 0},
    {"StopMotion", Nothing, [] { return KOLTRA2_StopMotion(); }, KOLTRA2_OK, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, false, 0},
    {"CancelMotion", Nothing, [] { return KOLTRA2_CancelMotion(); }, KOLTRA2_OK, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, false, 0},
    // GetValue reports every failure as 0; a variable that holds 0x1234 tells
    // them from success.
    {"GetValue", VariableSeven, [] { return static_cast<int>(KOLTRA2_GetValue(7)); }, 0x1234, 0, 0,
     false, 0},
    {"SetValue", Nothing, [] { return KOLTRA2_SetValue(7, 0x1234); }, KOLTRA2_OK, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, false, 0},
    {"ServoPower", Nothing, [] { return KOLTRA2_ServoPower(1); }, KOLTRA2_OK, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, false, 0},
    {"LoadMotion WORD_N, three chunks", PresetMotionArea,
     [] { return KOLTRA2_LoadMotion(SdkText(WordNFile())); }, KOLTRA2_OK, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, true, 3},
    {"LoadMotion V1R4, two chunks", PresetMotionArea,
     [] { return KOLTRA2_LoadMotion(SdkText(V1R4File())); }, KOLTRA2_OK, KOLTRA2_ERR_COMM,
     KOLTRA2_OK, true, 2},
};

void PrintTo(const SweptCall& call, std::ostream* out) {
    *out << call.name;
}

enum class FaultKind {
    Open,           // the k-th zqOpen fails
    WriteExec,      // the k-th zqWriteExec fails
    ReplyInBudget,  // the reply misses the first poll but comes within the budget
    ReplyLate,      // the reply comes after the last poll
    ReplyNever,
};

struct Fault {
    FaultKind kind;
    int k = 0;

    std::string Describe() const {
        switch (kind) {
            case FaultKind::Open:
                return "zqOpen #" + std::to_string(k) + " fails";
            case FaultKind::WriteExec:
                return "zqWriteExec #" + std::to_string(k) + " fails";
            case FaultKind::ReplyInBudget:
                return "reply late, within the polls";
            case FaultKind::ReplyLate:
                return "reply late, after the polls";
            case FaultKind::ReplyNever:
                return "reply never";
        }
        return "";
    }

    void Inject() const {
        switch (kind) {
            case FaultKind::Open:
                zqsimFailOpen(k);
                break;
            case FaultKind::WriteExec:
                zqsimFailWriteExec(k);
                break;
            case FaultKind::ReplyInBudget:
                zqsimSetReadEndLength(62);  // a budget of two polls
                zqsimSetReplyAfter(1);
                break;
            case FaultKind::ReplyLate:
                zqsimSetReplyAfter(1);  // the simulated request of 8 bytes has one poll
                break;
            case FaultKind::ReplyNever:
                zqsimSetReplyAfter(ZQSIM_NEVER);
                break;
        }
    }

    const char* FailingPrefix() const {
        return kind == FaultKind::Open        ? "zqOpen("
               : kind == FaultKind::WriteExec ? "zqWriteExec("
                                              : nullptr;
    }
};

bool StartsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}
bool EndsWith(const std::string& line, const std::string& suffix) {
    return line.size() >= suffix.size() &&
           line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int Count(const Lines& lines, const char* prefix) {
    int n = 0;
    for (const std::string& line : lines) {
        n += StartsWith(line, prefix);
    }
    return n;
}

// Index of the k-th (1-based) line that starts with `prefix`, or -1.
int FindNth(const Lines& lines, const char* prefix, int k) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (StartsWith(lines[i], prefix) && --k == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// One zqClose after each successful zqOpen and none after a failed one; no
// pause and no further board call after a failed transfer but its zqClose.
void ExpectLinkDiscipline(const Lines& lines) {
    bool open = false;
    int opens = 0;
    int closes = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("trace line " + std::to_string(i) + ": " + line);
        if (StartsWith(line, "zqOpen(")) {
            EXPECT_FALSE(open) << "zqOpen while the link is open";
            open = EndsWith(line, "-> 1");
            opens += open;
        } else if (line == CLOSE) {
            EXPECT_TRUE(open) << "zqClose without a successful zqOpen";
            open = false;
            ++closes;
        } else if (StartsWith(line, "zq")) {
            EXPECT_TRUE(open) << "a board call outside the link";
        }
        if (line == "zqWriteExec() -> 0") {
            ASSERT_LT(i + 1, lines.size()) << "the link stays open after a failed transfer";
            EXPECT_EQ(lines[i + 1], CLOSE) << "something follows a failed transfer";
        }
    }
    EXPECT_FALSE(open) << "the call left the link open";
    EXPECT_EQ(closes, opens);
}

// The tag steps by 8 once per read-back that reached zqReadInit, and each
// read-back uses the tag it stepped to.
void ExpectTagStepsPerReadBack(const Lines& lines) {
    int tag = 1;
    for (const std::string& line : lines) {
        if (StartsWith(line, "zqReadInit(")) {
            tag = (tag + 8) % 256;
            EXPECT_EQ(line, "zqReadInit(0x200B00, " + std::to_string(tag) + ")");
        }
    }
    EXPECT_EQ(link::readTag, tag);
}

Lines Slice(const Lines& lines, std::size_t from, std::size_t to) {
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from),
                 lines.begin() + static_cast<std::ptrdiff_t>(to));
}

class FaultSweep : public BoardTest, public ::testing::WithParamInterface<SweptCall> {
  protected:
    struct Run {
        int result;
        Lines trace;
        Bytes motionArea;
    };

    static Run RunCall(const SweptCall& call, const Fault* fault) {
        Restart();
        call.arrange();
        if (fault != nullptr) {
            fault->Inject();
        }
        Run run;
        run.result = call.run();
        run.trace = Trace();
        run.motionArea = BoardBytes(MOTION_IMAGE_BASE, WATCHED_IMAGE_BYTES);
        EXPECT_EQ(zqsimViolations(), 0) << "a call broke the order of the link";
        return run;
    }

    static std::vector<Fault> FaultPoints(const Lines& clean) {
        std::vector<Fault> faults;
        for (int k = 1; k <= Count(clean, "zqOpen("); ++k) {
            faults.push_back({FaultKind::Open, k});
        }
        for (int k = 1; k <= Count(clean, "zqWriteExec("); ++k) {
            faults.push_back({FaultKind::WriteExec, k});
        }
        if (Count(clean, "zqReadInit(") > 0) {
            faults.push_back({FaultKind::ReplyInBudget});
            faults.push_back({FaultKind::ReplyLate});
            faults.push_back({FaultKind::ReplyNever});
        }
        return faults;
    }

    static void Sweep(const SweptCall& call);
};

void FaultSweep::Sweep(const SweptCall& call) {
    const Run clean = RunCall(call, nullptr);
    ASSERT_EQ(clean.result, call.clean) << "the clean run";
    ExpectLinkDiscipline(clean.trace);
    ExpectTagStepsPerReadBack(clean.trace);
    // The status call's link, when there is one, is the first.
    const int cleanStatusEnd = call.statusFirst ? FindNth(clean.trace, CLOSE.c_str(), 1) : -1;
    if (call.statusFirst) {
        ASSERT_GE(cleanStatusEnd, 0);
    }
    if (call.chunks > 0) {
        // The file is chosen to need this many chunks, each followed by its pause.
        const Lines own =
            Slice(clean.trace, static_cast<std::size_t>(cleanStatusEnd) + 1, clean.trace.size());
        EXPECT_EQ(Count(own, "zqWriteExec() -> 1"), call.chunks);
        EXPECT_EQ(Count(own, "Sleep(80)"), call.chunks);
    }

    for (const Fault& fault : FaultPoints(clean.trace)) {
        SCOPED_TRACE(fault.Describe());
        const Run run = RunCall(call, &fault);
        ExpectLinkDiscipline(run.trace);
        ExpectTagStepsPerReadBack(run.trace);

        const char* failing = fault.FailingPrefix();
        if (failing == nullptr) {
            EXPECT_EQ(run.result,
                      fault.kind == FaultKind::ReplyInBudget ? call.clean : call.unanswered);
            continue;
        }

        // Up to the failing call, everything is as in the clean run; the
        // failing call itself differs only in its result.
        const int at = FindNth(run.trace, failing, fault.k);
        ASSERT_GE(at, 0) << "the call never reached the fault point";
        const auto where = static_cast<std::size_t>(at);
        EXPECT_EQ(Slice(run.trace, 0, where), Slice(clean.trace, 0, where));
        EXPECT_TRUE(EndsWith(run.trace[where], "-> 0")) << run.trace[where];
        const bool inStatus =
            call.statusFirst && Count(Slice(run.trace, 0, where + 1), "zqOpen(") == 1;
        const std::size_t linkEnd = fault.kind == FaultKind::Open ? where : where + 1;

        if (inStatus) {
            // A failed status does not stop the call: it goes on exactly as
            // after an idle status.
            EXPECT_EQ(run.result, call.clean);
            EXPECT_EQ(Slice(run.trace, linkEnd + 1, run.trace.size()),
                      Slice(clean.trace, static_cast<std::size_t>(cleanStatusEnd) + 1,
                            clean.trace.size()));
            if (call.chunks > 0) {
                EXPECT_EQ(run.motionArea, clean.motionArea);
            }
            continue;
        }

        // A failure of the call's own link ends it: nothing after its zqClose.
        EXPECT_EQ(run.result, call.linkFails);
        EXPECT_EQ(run.trace.size(), linkEnd + 1) << "the call went on after the failure";
        if (call.chunks > 0) {
            // The chunks sent before the failed one are on the board; nothing
            // else of the motion area changed.
            const int ownOpen = FindNth(run.trace, "zqOpen(", Count(run.trace, "zqOpen("));
            const std::size_t sent =
                MOTION_CHUNK_SIZE *
                static_cast<std::size_t>(Count(
                    Slice(run.trace, static_cast<std::size_t>(ownOpen), where), "zqWriteExec("));
            Bytes expected(WATCHED_IMAGE_BYTES, UNTOUCHED);
            std::copy(clean.motionArea.begin(),
                      clean.motionArea.begin() + static_cast<std::ptrdiff_t>(sent),
                      expected.begin());
            EXPECT_EQ(run.motionArea, expected);
        }
    }
}

TEST_P(FaultSweep, EveryFaultPoint) {
    Sweep(GetParam());
}

std::string CallName(const ::testing::TestParamInfo<SweptCall>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != 0; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
            name += *c;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(BoardCalls, FaultSweep, ::testing::ValuesIn(CALLS), CallName);

}  // namespace
}  // namespace koltra2::testing
