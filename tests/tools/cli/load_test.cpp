// koltra2 load, run as a user runs it: what reaches the board, and how a
// failed load is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned MOTION_IMAGE_BASE = 0x201A00;
constexpr std::size_t CHUNK = 250;

Bytes CompiledImage(const std::string& file) {
    const std::string image = TempDir() + "/image.img";
    const ToolRun run = RunTool({"compile", file, "-o", image});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(image);
}

std::size_t Chunks(std::size_t length) {
    return (length + CHUNK - 1) / CHUNK;
}

// Board memory after a load equals the offline compile's image; the rest of
// the last transfer carries the mirror's bytes, zero on a fresh board.
TEST(Load, PutsOnTheBoardExactlyTheImageCompileWrites) {
    for (const char* example :
         {"examples/wave.txt", "examples/bow_utf16.txt", "examples/steps_wordn.txt",
          "examples/sway_wordn_utf16.txt", "tests/data/tool/worked_v1r4.txt"}) {
        const Bytes image = CompiledImage(example);
        ASSERT_FALSE(image.empty()) << example;
        const std::size_t span = Chunks(image.size()) * CHUNK;
        const ToolRun run =
            RunTool({"load", example, "--board-dump", "0x201A00", std::to_string(span + 1)});
        ASSERT_EQ(run.status, 0) << example << ": " << run.err;
        EXPECT_EQ(Lines(run.out)[0], std::string("load ") + example + ": KOLTRA2_OK");
        Bytes expected = image;
        expected.resize(span + 1, 0);
        EXPECT_EQ(DumpedBytes(run.out, MOTION_IMAGE_BASE), expected) << example;
    }
}

TEST(Load, ThenPlayRunsTheMotion) {
    const ToolRun run =
        RunTool({"load", "examples/wave.txt", "play", "1", "status", "cancel", "status"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "load examples/wave.txt: KOLTRA2_OK\n"
              "play 1: KOLTRA2_OK\n"
              "status: KOLTRA2_BUSY\n"
              "cancel: KOLTRA2_OK\n"
              "status: KOLTRA2_OK\n");
    EXPECT_EQ(run.err, "");
}

struct LoadFailure {
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

void PrintTo(const LoadFailure& c, std::ostream* out) {
    for (const std::string& arg : c.args) {
        *out << arg << " ";
    }
}

class LoadFailures : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(LoadFailures, PrintTheResultAndTheReason) {
    const LoadFailure& c = GetParam();
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
}

const std::string NO_FORMAT = "tests/data/check/no_format.txt";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailures,
    ::testing::Values(
        LoadFailure{{"load", NO_FORMAT},
                    "load " + NO_FORMAT + ": KOLTRA2_ERR_FORMAT\n",
                    "koltra2: load " + NO_FORMAT +
                        ": KOLTRA2_ERR_FORMAT: the first line names no known format: it lacks "
                        "\"_MOTION_FORMAT:\"; it needs \"_MOTION_FORMAT:\" and, in its first "
                        "bracketed field, POSEDEF_V1R4 or POSEDEF_WORD_N\n"},
        // The field, named as check names it.
        LoadFailure{{"load", "tests/data/check/unknown_format.txt"},
                    "load tests/data/check/unknown_format.txt: KOLTRA2_ERR_FORMAT\n",
                    "koltra2: load tests/data/check/unknown_format.txt: KOLTRA2_ERR_FORMAT: the "
                    "first line names no known format: its first field 'POSEDEF_V2' names "
                    "neither POSEDEF_V1R4 nor POSEDEF_WORD_N\n"},
        LoadFailure{{"load", "tests/data/tool/missing.txt"},
                    "load tests/data/tool/missing.txt: KOLTRA2_ERR_FILE\n",
                    "koltra2: load tests/data/tool/missing.txt: KOLTRA2_ERR_FILE: cannot open the "
                    "file: there is no such file\n"},
        LoadFailure{{"load", ""},
                    "load : KOLTRA2_ERR_FILE\n",
                    "koltra2: load : KOLTRA2_ERR_FILE: the file name is empty\n"},
        LoadFailure{{"play", "1", "load", "examples/wave.txt"},
                    "play 1: KOLTRA2_OK\nload examples/wave.txt: KOLTRA2_BUSY\n",
                    "koltra2: load examples/wave.txt: KOLTRA2_BUSY: a motion is running; nothing "
                    "was loaded\n"},
        // The tool's status question is the first open and write transfer, the
        // call's own the second; the call goes on when its own fails.
        LoadFailure{{"--fail-open", "3", "load", "examples/wave.txt"},
                    "load examples/wave.txt: KOLTRA2_ERR_COMM\n",
                    "koltra2: load examples/wave.txt: KOLTRA2_ERR_COMM: the link did not open\n"},
        LoadFailure{{"--fail-write", "3", "load", "examples/wave.txt"},
                    "load examples/wave.txt: KOLTRA2_ERR_COMM\n",
                    "koltra2: load examples/wave.txt: KOLTRA2_ERR_COMM: the write transfer of "
                    "image chunk 1 failed\n"},
        LoadFailure{{"--fail-write", "5", "load", "examples/wave.txt"},
                    "load examples/wave.txt: KOLTRA2_ERR_COMM\n",
                    "koltra2: load examples/wave.txt: KOLTRA2_ERR_COMM: the write transfer of "
                    "image chunk 3 failed; chunks 1 to 2 are on the board\n"}));

TEST(Load, AFailedTransferLeavesTheChunksBeforeItOnTheBoard) {
    const Bytes image = CompiledImage("examples/wave.txt");
    ASSERT_GT(image.size(), 2 * CHUNK);
    const ToolRun run = RunTool({"--fail-write", "4", "load", "examples/wave.txt", "--board-dump",
                                 "0x201A00", std::to_string(2 * CHUNK)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "koltra2: load examples/wave.txt: KOLTRA2_ERR_COMM: the write transfer of image "
              "chunk 2 failed; chunk 1 is on the board\n");
    Bytes expected(image.begin(), image.begin() + CHUNK);
    expected.resize(2 * CHUNK, 0);
    EXPECT_EQ(DumpedBytes(run.out, MOTION_IMAGE_BASE), expected);
}

TEST(Load, WithForceAStatusThatCannotBeReadDoesNotStopIt) {
    const ToolRun run =
        RunTool({"--force", "--fail-open", "1", "load", "examples/sway_wordn_utf16.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "load examples/sway_wordn_utf16.txt: KOLTRA2_OK\n");
}

// The call goes on when its own status question fails, over a motion that
// may be running; the tool asks first and refuses. The write transfers of
// this line: the first load's two status questions and three chunks, the
// play's two questions, motion number and pointer, the status; the
// eleventh is the tool's question before the second load, the ninth that
// load's own question when --force leaves the asking to the call.
TEST(StatusGuard, KeepsTheRunningMotionsImageWhenTheStatusCannotBeRead) {
    const Bytes wave = CompiledImage("examples/wave.txt");
    const Bytes steps = CompiledImage("examples/steps_wordn.txt");
    const std::vector<std::string> line = {"load",
                                           "examples/wave.txt",
                                           "play",
                                           "1",
                                           "status",
                                           "load",
                                           "examples/steps_wordn.txt",
                                           "--board-dump",
                                           "0x201A00",
                                           std::to_string(wave.size())};
    std::vector<std::string> guarded = {"--fail-write", "11"};
    guarded.insert(guarded.end(), line.begin(), line.end());
    ToolRun run = RunTool(guarded);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out).at(2), "status: KOLTRA2_BUSY");
    EXPECT_EQ(Lines(run.out).at(3), "board 0x201A00, " + std::to_string(wave.size()) + " bytes:");
    EXPECT_EQ(run.err,
              "koltra2: load examples/steps_wordn.txt: the board's status could not be read; "
              "nothing was loaded (KOLTRA2_GetStatus: KOLTRA2_ERR_COMM: the write transfer of "
              "the read request failed; --force loads all the same)\n");
    EXPECT_EQ(DumpedBytes(run.out, MOTION_IMAGE_BASE), wave);

    std::vector<std::string> forced = {"--force", "--fail-write", "9"};
    forced.insert(forced.end(), line.begin(), line.end());
    run = RunTool(forced);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(3), "load examples/steps_wordn.txt: KOLTRA2_OK");
    const Bytes dumped = DumpedBytes(run.out, MOTION_IMAGE_BASE);
    EXPECT_EQ(Bytes(dumped.begin(), dumped.begin() + static_cast<long>(steps.size())), steps);
}

// A refused load made no call: its entry has no result, and the reason.
TEST(StatusGuard, ARefusedLoadHasNoResultInTheDocument) {
    const ToolRun run = RunTool({"--json", "--fail-open", "1", "load", "examples/wave.txt"});
    EXPECT_EQ(run.status, 1);
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["commands"][0]["result"], nullptr);
    EXPECT_EQ(document["commands"][0]["reason"],
              "the board's status could not be read; nothing was loaded (KOLTRA2_GetStatus: "
              "KOLTRA2_ERR_COMM: the link did not open; --force loads all the same)");
}

TEST(Load, ShowsProgressOneTransferAtATime) {
    const std::size_t chunks = Chunks(CompiledImage("examples/wave.txt").size());
    ASSERT_EQ(chunks, 3U);
    const ToolRun run = RunTool({"--progress", "load", "examples/wave.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "\rload examples/wave.txt: 1/3 transfers, 0.2 s left "
              "\rload examples/wave.txt: 2/3 transfers, 0.1 s left "
              "\rload examples/wave.txt: 3/3 transfers, 0.0 s left \n");
    // Not on a terminal, and not asked for: none.
    EXPECT_EQ(RunTool({"load", "examples/wave.txt"}).err, "");
}

// A name outside every ANSI code page reaches the library as typed, and the
// result names it as typed.
TEST(Load, TakesAFileNameInAnyScript) {
    const std::filesystem::path file =
        std::filesystem::path(TempDir()) / std::filesystem::path(u8"moción_ü_動き.txt");
    std::filesystem::copy_file(SourcePath("examples/wave.txt"), file);
    const std::u8string units = file.u8string();
    const std::string name(units.begin(), units.end());
    const ToolRun run = RunTool({"load", name, "--board-dump", "0x201A00", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(0), "load " + name + ": KOLTRA2_OK");
    const Bytes image = CompiledImage("examples/wave.txt");
    EXPECT_EQ(DumpedBytes(run.out, MOTION_IMAGE_BASE), Bytes(image.begin(), image.begin() + 8));
}

// Files the library loads without a word that drive axes to 0 or to odd
// values: positions in decimal, a space after a comma, a value list shorter
// than the axis count.
const char* const SILENT_ZEROS[] = {"tests/data/load/decimal_positions.txt",
                                    "tests/data/load/space_after_comma.txt",
                                    "tests/data/load/short_value_list.txt"};

// What `check` says of a file, line by line: what load must say first.
std::vector<std::string> CheckLines(const std::string& file) {
    const ToolRun check = RunTool({"check", file});
    EXPECT_EQ(check.status, 1) << file << ": " << check.out;
    return Lines(check.out);
}

std::string DumpLength(const Bytes& image) {
    return std::to_string(Chunks(image.size()) * CHUNK);
}

TEST(LoadWarnings, AreTheChecksAndTheLoadStillGoesOn) {
    for (const char* file : SILENT_ZEROS) {
        const std::vector<std::string> warnings = CheckLines(file);
        ASSERT_FALSE(warnings.empty()) << file;
        const Bytes image = CompiledImage(file);
        const ToolRun run =
            RunTool({"load", file, "--board-dump", "0x201A00", std::to_string(image.size())});
        EXPECT_EQ(run.status, 0) << file << ": " << run.err;
        EXPECT_EQ(Lines(run.out).at(0), std::string("load ") + file + ": KOLTRA2_OK");
        EXPECT_EQ(DumpedBytes(run.out, MOTION_IMAGE_BASE), image) << file;
        EXPECT_EQ(Lines(run.err), warnings) << file;
    }
}

TEST(LoadWarnings, QuietSilencesThem) {
    for (const char* file : SILENT_ZEROS) {
        const ToolRun run = RunTool({"--quiet", "load", file});
        EXPECT_EQ(run.status, 0) << file;
        EXPECT_EQ(run.out, std::string("load ") + file + ": KOLTRA2_OK\n");
        EXPECT_EQ(run.err, "") << file;
    }
}

// With --strict a warning refuses the load before the board hears anything:
// not even the status read-back, and the run ends there.
TEST(LoadWarnings, StrictRefusesBeforeAnythingIsSent) {
    for (const char* file : SILENT_ZEROS) {
        const std::vector<std::string> warnings = CheckLines(file);
        ASSERT_FALSE(warnings.empty()) << file;
        const std::string span = DumpLength(CompiledImage(file));
        const ToolRun run =
            RunTool({"--strict", "load", file, "play", "1", "--board-dump", "0x201A00", span});
        EXPECT_EQ(run.status, 1) << file;
        // No result line: no call was made; the board is as it started.
        EXPECT_EQ(Lines(run.out).at(0), "board 0x201A00, " + span + " bytes:") << run.out;
        EXPECT_EQ(DumpedBytes(run.out, MOTION_IMAGE_BASE),
                  Bytes(static_cast<std::size_t>(std::stoul(span)), 0))
            << file;
        std::vector<std::string> expected = warnings;
        expected.push_back(std::string("koltra2: load ") + file +
                           ": --strict: nothing was sent: " + std::to_string(warnings.size()) +
                           (warnings.size() == 1 ? " warning" : " warnings") +
                           "; the first: " + warnings[0]);
        EXPECT_EQ(Lines(run.err), expected) << file;

        const ToolRun traced = RunTool({"--strict", "--quiet", "--trace", "load", file});
        EXPECT_EQ(traced.status, 1);
        EXPECT_EQ(traced.err.find("zq"), std::string::npos) << traced.err;
        // --quiet keeps the refusal.
        EXPECT_EQ(Lines(traced.err).back(), expected.back());
    }
}

// A load of a file of a finding on every line tells the first few of the
// code and how many more there are; --strict counts every one of them, and
// the document holds what stderr showed.
TEST(LoadWarnings, TellTheFirstOfACodeAndCountTheRest) {
    const std::string file = TempDir() + "/notes.txt";
    WriteText(file, MotionOfNotes(500));
    ToolRun run = RunTool({"load", file});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = Lines(run.err);
    ASSERT_EQ(warnings.size(), 11u) << run.err;
    EXPECT_EQ(warnings[10],
              file + ":13: warning: and 490 more like it (no-keyword), on lines 13 to 502");

    run = RunTool({"--strict", "load", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err).back(),
              "koltra2: load " + file +
                  ": --strict: nothing was sent: 500 warnings; the first: " + warnings[0]);

    run = RunTool({"--json", "load", file});
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const nlohmann::json& findings = document["commands"][0]["findings"];
    ASSERT_EQ(findings.size(), 11u) << run.out;
    EXPECT_EQ(findings[10]["more"], 490);
}

TEST(LoadWarnings, StrictLoadsACleanFile) {
    const ToolRun run = RunTool({"load", "--strict", "examples/wave.txt", "play", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "load examples/wave.txt: KOLTRA2_OK\nplay 1: KOLTRA2_OK\n");
    EXPECT_EQ(run.err, "");
}

TEST(Load, TraceShowsEachChunkPushed) {
    const ToolRun run = RunTool({"--trace", "load", "examples/wave.txt"});
    EXPECT_EQ(run.status, 0);
    for (const char* push : {"] zqWritePush(0x201A00, 250) ", "] zqWritePush(0x201AFA, 250) ",
                             "] zqWritePush(0x201BF4, 250) "}) {
        EXPECT_NE(run.err.find(push), std::string::npos) << push;
    }
    EXPECT_EQ(run.err.find("zqWritePush(0x201CEE"), std::string::npos);
}

// A pose beyond its axis's limits in the axis profile beside the file
// never reaches the board: no call is made, not even the status question,
// unless --force; with --profile the profile named is held to instead.
TEST(LoadProfile, APoseBeyondALimitIsRefusedBeforeTheBoardHearsAnything) {
    const std::string file = "tests/data/profile/arm/beyond.txt";
    const std::string span = DumpLength(CompiledImage(file));
    const ToolRun refused =
        RunTool({"--trace", "load", file, "play", "1", "--board-dump", "0x201A00", span});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.find("zq"), std::string::npos) << refused.err;
    EXPECT_EQ(DumpedBytes(refused.out, MOTION_IMAGE_BASE),
              Bytes(static_cast<std::size_t>(std::stoul(span)), 0));
    EXPECT_NE(refused.err.find("koltra2: load " + file +
                               ": nothing was sent: the axis profile refuses it (3 errors); the "
                               "first: " +
                               file + ":6: error: node 1's axis 1 (elbow) is 3585"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("; --force loads it all the same"), std::string::npos);

    const ToolRun forced = RunTool({"--force", "load", file});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(Lines(forced.out)[0], "load " + file + ": KOLTRA2_OK");

    // The same motion beside no profile loads; named one, it is held to it.
    const std::string copy = TempDir() + "/beyond.txt";
    std::filesystem::copy_file(SourcePath(file), copy,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(RunTool({"load", copy}).status, 0);
    const ToolRun named =
        RunTool({"load", copy, "--profile", "tests/data/profile/arm/koltra2-axes.json"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("the axis profile refuses it"), std::string::npos) << named.err;
    // A profile that cannot be read refuses too: its limits cannot be held.
    const ToolRun missing = RunTool({"load", copy, "--profile", "tests/data/profile/none.json"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("the axis profile cannot be read: "
                               "tests/data/profile/none.json: there is no such file"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(RunTool({"load", "tests/data/profile/arm/within.txt"}).status, 0);
}

}  // namespace
}  // namespace koltra2::clitest
