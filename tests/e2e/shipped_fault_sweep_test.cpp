// The fault sweep on the shared library as it ships: loads whose every
// transfer fails in turn, and faults that come together (a late or missing
// reply with a failing write or open). For each the trace and the board must
// show the documented result, one zqClose for each link opened, and exactly
// the chunks before the fault on the board, nothing else of the image area
// changed. The library sleeps for real; where the test program can stand in
// for the system's sleep (recorded_pauses.h) the pauses are recorded and
// checked instead, and the 256-node sweep runs only there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "recorded_pauses.h"
#include "support/temp_files.h"
#include "zqsim.h"

namespace koltra2::testing {
namespace {

// The board\'s facts, restated on purpose: a wrong constant of the library\'s
// register map shows here instead of being shared by the test.
constexpr std::uint32_t MOTION_IMAGE_BASE = 0x201A00;
constexpr std::size_t MOTION_CHUNK_SIZE = 250;
constexpr std::uint32_t CHUNK_PAUSE_MS = 80;
constexpr std::uint32_t POLL_PAUSE_MS = 16;
constexpr std::uint8_t UNTOUCHED = 0xA5;

using Lines = std::vector<std::string>;
using HostName = std::basic_string<KOLTRA2_CHAR>;

HostName HostPath(const std::string& path) {
    return HostName(path.begin(), path.end());
}

// A V1R4 motion of its start node and 255 poses of 62 axes: the most nodes
// an image holds, 137 chunks.
std::string LargestMotion() {
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[62]\r\n";
    std::string axes;
    for (int a = 0; a < 62; ++a) {
        axes += (a > 0 ? "," : "") + std::string("0x0") + std::to_string(100 + a);
    }
    text += "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\r\n_STARTMOT:\r\n";
    for (int i = 1; i < 256; ++i) {
        const int next = i < 255 ? i + 1 : -1;
        text += "_MOTION_INFO:[[p" + std::to_string(i) + "]][0][0][0][0][" + std::to_string(next) +
                "][-1]\r\n_POSE:[" + std::to_string(20 + i % 50) + "][" + axes + "][1]\r\n";
    }
    return text;
}

std::string DataFile(const char* name) {
    return std::string(KOLTRA2_TEST_DATA_DIR) + "/fault_sweep/" + name;
}

Lines Trace() {
    Lines lines;
    for (std::size_t i = 0; i < zqsimTraceCount(); ++i) {
        lines.emplace_back(zqsimTraceLine(i));
    }
    return lines;
}

int Count(const Lines& lines, const std::string& line) {
    int n = 0;
    for (const std::string& each : lines) {
        n += each == line;
    }
    return n;
}

// What a load did: its result, its links, its pauses and the image area.
struct Outcome {
    int result = -1;
    int opened = 0;  // zqOpen calls that succeeded
    int closed = 0;
    int chunksSent = 0;  // chunk transfers that succeeded
    bool closeAfterFailedWrite = true;
    std::vector<std::uint32_t> pauses;
    Bytes imageArea;
};

class ShippedFaultSweep : public ::testing::Test {
  protected:
    void SetUp() override { recorded_ = RecordPauses(true); }
    void TearDown() override {
        RecordPauses(false);
        zqsimReset();
    }

    // The load of `name` after `arrange` set its faults, on a board whose
    // image area of `watched` bytes is preset so that untouched bytes show.
    Outcome Load(const HostName& name, std::size_t watched, void (*arrange)(int), int k) {
        zqsimReset();
        zqsimSetStrict(1);
        const Bytes preset(watched, UNTOUCHED);
        zqsimWriteBoard(MOTION_IMAGE_BASE, preset.data(), preset.size());
        arrange(k);
        TakeRecordedPauses();
        Outcome out;
        out.result = KOLTRA2_LoadMotion(name.c_str());
        out.pauses = TakeRecordedPauses();
        const Lines trace = Trace();
        out.opened = Count(trace, "zqOpen(6498, 4096, 256, 511) -> 1");
        out.closed = Count(trace, "zqClose()");
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (trace[i] == "zqWriteExec() -> 0") {
                out.closeAfterFailedWrite = out.closeAfterFailedWrite && i + 1 < trace.size() &&
                                            trace[i + 1] == "zqClose()";
            }
            // A chunk's transfer: its push names the image area.
            const std::string push = "zqWritePush(0x";
            if (trace[i].rfind(push, 0) == 0 &&
                std::stoul(trace[i].substr(push.size()), nullptr, 16) >= MOTION_IMAGE_BASE &&
                i + 2 < trace.size() && trace[i + 2] == "zqWriteExec() -> 1") {
                ++out.chunksSent;
            }
        }
        out.imageArea.resize(watched);
        zqsimReadBoard(MOTION_IMAGE_BASE, out.imageArea.data(), watched);
        EXPECT_EQ(zqsimLinkOpen(), 0) << "the load left the link open";
        EXPECT_EQ(zqsimViolations(), 0) << "the load broke the order of the link";
        return out;
    }

    // Every transfer of a load of `name` failing in turn, and each of its
    // opens: the status request's failure and the status link's do not stop
    // the load; a chunk's failure ends it with the chunks before on the board.
    void SweepTransfers(const HostName& name, int expectedChunks) {
        const std::size_t watched =
            (static_cast<std::size_t>(expectedChunks) + 1) * MOTION_CHUNK_SIZE;
        const Outcome clean = Load(
            name, watched, [](int) {}, 0);
        ASSERT_EQ(clean.result, KOLTRA2_OK);
        ASSERT_EQ(clean.chunksSent, expectedChunks);
        ExpectPauses(clean, std::vector<std::uint32_t>(expectedChunks, CHUNK_PAUSE_MS));
        Bytes expectedArea = clean.imageArea;

        // zqWriteExec #1 is the status request; #k + 1 is chunk k.
        for (int k = 1; k <= expectedChunks + 1; ++k) {
            SCOPED_TRACE("zqWriteExec #" + std::to_string(k) + " fails");
            const Outcome run = Load(
                name, watched, [](int n) { zqsimFailWriteExec(n); }, k);
            EXPECT_EQ(run.opened, 2);
            EXPECT_EQ(run.closed, run.opened);
            EXPECT_TRUE(run.closeAfterFailedWrite) << "something follows a failed transfer";
            if (k == 1) {
                EXPECT_EQ(run.result, KOLTRA2_OK);
                EXPECT_EQ(run.imageArea, clean.imageArea);
                continue;
            }
            const int before = k - 2;
            EXPECT_EQ(run.result, KOLTRA2_ERR_COMM);
            EXPECT_EQ(run.chunksSent, before);
            ExpectPauses(
                run, std::vector<std::uint32_t>(static_cast<std::size_t>(before), CHUNK_PAUSE_MS));
            Bytes expected(watched, UNTOUCHED);
            std::copy_n(clean.imageArea.begin(),
                        static_cast<std::size_t>(before) * MOTION_CHUNK_SIZE, expected.begin());
            EXPECT_EQ(run.imageArea, expected) << "not exactly the chunks before the fault";
        }
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE("zqOpen #" + std::to_string(k) + " fails");
            const Outcome run = Load(
                name, watched, [](int n) { zqsimFailOpen(n); }, k);
            EXPECT_EQ(run.opened, 1);
            EXPECT_EQ(run.closed, 1);
            EXPECT_EQ(run.result, k == 1 ? KOLTRA2_OK : KOLTRA2_ERR_COMM);
            EXPECT_EQ(run.imageArea, k == 1 ? clean.imageArea : Bytes(watched, UNTOUCHED));
        }
    }

    void ExpectPauses(const Outcome& run, const std::vector<std::uint32_t>& pauses) const {
        if (recorded_) {
            EXPECT_EQ(run.pauses, pauses);
        }
    }

    bool recorded_ = false;
};

TEST_F(ShippedFaultSweep, EveryTransferOfTheLargestLoadFailingInTurn) {
    if (!recorded_) {
        GTEST_SKIP() << "the library's pauses cannot be recorded here, and 139 loads of 137 "
                        "chunks would take half an hour of real pauses; the sweep runs on Linux";
    }
    TempDir dir;
    const std::string text = LargestMotion();
    const std::string path = dir.Write("largest.txt", Bytes(text.begin(), text.end())).string();
    SweepTransfers(HostPath(path), 137);
}

TEST_F(ShippedFaultSweep, EveryTransferOfASmallLoadFailingInTurn) {
    SweepTransfers(HostPath(DataFile("word_n_three_chunks.txt")), 3);
}

TEST_F(ShippedFaultSweep, FaultsThatComeTogether) {
    const HostName name = HostPath(DataFile("word_n_three_chunks.txt"));
    constexpr std::size_t WATCHED = 4 * MOTION_CHUNK_SIZE;
    const Outcome clean = Load(
        name, WATCHED, [](int) {}, 0);
    ASSERT_EQ(clean.result, KOLTRA2_OK);
    struct Case {
        const char* name;
        void (*arrange)(int);
        int result;
        int opened;
        int chunksSent;
        std::vector<std::uint32_t> pauses;
    };
    // The simulated request is 8 bytes: one poll, and a pause of 16 ms when
    // that poll finds no reply; the mirror's zero then reads as idle.
    const Case cases[] = {
        {"a late reply and the second chunk failing",
         [](int) {
             zqsimSetReplyAfter(1);
             zqsimFailWriteExec(3);
         },
         KOLTRA2_ERR_COMM,
         2,
         1,
         {POLL_PAUSE_MS, CHUNK_PAUSE_MS}},
        {"no reply and the first chunk failing",
         [](int) {
             zqsimSetReplyAfter(ZQSIM_NEVER);
             zqsimFailWriteExec(2);
         },
         KOLTRA2_ERR_COMM,
         2,
         0,
         {POLL_PAUSE_MS}},
        {"no reply and the load's link not opening",
         [](int) {
             zqsimSetReplyAfter(ZQSIM_NEVER);
             zqsimFailOpen(2);
         },
         KOLTRA2_ERR_COMM,
         1,
         0,
         {POLL_PAUSE_MS}},
        {"the status link not opening and the last chunk failing",
         [](int) {
             zqsimFailOpen(1);
             zqsimFailWriteExec(3);  // the status sends nothing: chunk 3 is the third
         },
         KOLTRA2_ERR_COMM,
         1,
         2,
         {CHUNK_PAUSE_MS, CHUNK_PAUSE_MS}},
        {"a late reply and a failed status request",
         [](int) {
             zqsimSetReplyAfter(1);
             zqsimFailWriteExec(1);
         },
         KOLTRA2_OK,
         2,
         3,
         {CHUNK_PAUSE_MS, CHUNK_PAUSE_MS, CHUNK_PAUSE_MS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Load(name, WATCHED, c.arrange, 0);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.opened, c.opened);
        EXPECT_EQ(run.closed, run.opened);
        EXPECT_TRUE(run.closeAfterFailedWrite);
        EXPECT_EQ(run.chunksSent, c.chunksSent);
        ExpectPauses(run, c.pauses);
        Bytes expected(WATCHED, UNTOUCHED);
        std::copy_n(clean.imageArea.begin(),
                    static_cast<std::size_t>(c.chunksSent) * MOTION_CHUNK_SIZE, expected.begin());
        EXPECT_EQ(run.imageArea, expected);
    }
}

}  // namespace
}  // namespace koltra2::testing
