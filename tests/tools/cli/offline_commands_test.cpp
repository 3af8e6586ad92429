// koltra2 compile and dump, run as a user runs them.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const EXAMPLES[] = {"examples/wave.txt", "examples/bow_utf16.txt",
                                "examples/steps_wordn.txt", "examples/sway_wordn_utf16.txt"};

// The worked example of the image format: start, a pose of 62 axis values
// 0x0800 + axis and flags 5, a _VARCON, a condition back to the pose, an end.
Bytes WorkedImage() {
    Bytes image = {0x1E, 0x12, 0x1A, 0x20, 0xFB, 0x01, 0x0A, 0xFF, 0xFF, 0xFC,
                   0x0A, 0x02, 0x05, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x00, 0x40};
    for (int axis = 0; axis < 62; ++axis) {
        image.push_back(static_cast<std::uint8_t>(axis));
        image.push_back(0x08);
    }
    image.insert(image.end(), {0x05, 0x00, 0x00, 0x00});
    return image;
}

TEST(Compile, WritesTheImageAndNothingMore) {
    const std::string image = TempDir() + "/worked.img";
    const ToolRun run = RunTool({"compile", DataPath("tool/worked_v1r4.txt"), "-o", image});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, DataPath("tool/worked_v1r4.txt") +
                           ": POSEDEF_V1R4, 5 nodes, image 148 bytes (18-byte stream, 1 pose "
                           "block), 1 transfer to the board\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(image), WorkedImage());
}

TEST(Compile, ListingAnnotatesEveryInstructionWithItsNode) {
    const ToolRun run = RunTool({"compile", DataPath("tool/worked_v1r4.txt"), "--listing"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 8U) << run.out;
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 1, lines.begin() + 8),
        std::vector<std::string>({
            "     0  1E 12 1A 20              nodes 0, 1: pose entry: time 30, pose block at "
            "0x201A12",
            "     4  FB 01 0A FF FF           node 2: OpVarCon: operation 1, left variable 10, "
            "constant -1",
            "     9  FC 0A 02 05 00 F0 FF     node 3: OpMif 10, 2, 5; target 16 - 16 = 0, nodes 0, "
            "1",
            "    16  FF                       node 4: OpEnd",
            "    17  FF                       OpEnd, final end mark",
            "    18  00 40                    pose block: 64 words, of the pose entry at 0",
            "    20                             axis 0: 0x0800 (2048), axis 1: 0x0801 (2049), "
            "axis 2: 0x0802 (2050), axis 3: 0x0803 (2051)",
        }));
}

// The node after a loop: the OpLoop belongs to the pose before it, and the
// next node's label goes on its own pose entry.
TEST(Compile, ListingLabelsTheNodeAfterALoopOnItsOwnEntry) {
    const ToolRun run = RunTool({"compile", "examples/steps_wordn.txt", "--listing"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 6U) << run.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 6),
              std::vector<std::string>({
                  "     8  19 11 1B 20              node 2: pose entry: time 25, pose block at "
                  "0x201B11",
                  "    12  FD F5 FF                 OpLoop: target 15 - 11 = 4, node 1",
                  "    15  28 8F 1B 20              node 3: pose entry: time 40, pose block at "
                  "0x201B8F",
              }));
}

// The lines of a listing from its first pose block on.
std::vector<std::string> PoseBlockLines(const std::string& out) {
    const std::vector<std::string> lines = Lines(out);
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("pose block:") != std::string::npos;
    });
    return std::vector<std::string>(first, lines.end());
}

// Each pose block as the axes its file enables, where it enables them
// (the second pose has an _ENABLE_AXIS of its own, the third no _POSE line),
// with the axes that are 0 among them; the flags as bits. The file has no
// start node, so the library puts one in front of the poses.
TEST(Compile, ListingShowsTheAxesEachPoseEnablesAndItsFlagsAsBits) {
    const ToolRun run = RunTool({"compile", DataPath("tool/listing_axes.txt"), "--listing"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PoseBlockLines(run.out),
              std::vector<std::string>({
                  "    14  00 40                    pose block: 64 words, of the pose entry at "
                  "0; axes 2 to 61 are 0",
                  "    16                             axis 0: 0x0800 (2048), axis 1: 0x0000 (0)",
                  "   140                             flags 0x00000005: bits 0, 2",
                  "   144  00 40                    pose block: 64 words, of the pose entry at "
                  "4; axes 5 to 61 are 0",
                  "   146                             axis 0: 0x0000 (0), axis 1: 0x0900 (2304), "
                  "axis 2: 0x0000 (0), axis 3: 0x0A00 (2560)",
                  "   154                             axis 4: 0x0000 (0)",
                  "   270                             flags 0x10000000: bit 28",
                  "   274  00 40                    pose block: 64 words, of the pose entry at 8",
                  "   276                             every axis is 0",
                  "   400                             flags 0x00000000: no bits",
              }));
}

// The axes travel with the nodes the library moves: a start node that is
// not the first exchanges its contents with the first node's.
TEST(Compile, ListingFollowsAPoseThatTheStartNodeMoves) {
    const ToolRun run =
        RunTool({"compile", DataPath("tool/listing_start_second.txt"), "--listing"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PoseBlockLines(run.out),
              std::vector<std::string>({
                  "    13  00 40                    pose block: 64 words, of the pose entry at "
                  "3; axes 2 to 61 are 0",
                  "    15                             axis 0: 0x0800 (2048), axis 1: 0x0000 (0)",
                  "   139                             flags 0x00000000: no bits",
                  "   143  00 40                    pose block: 64 words, of the pose entry at "
                  "7; axes 3 to 61 are 0",
                  "   145                             axis 0: 0x0900 (2304), axis 1: 0x0000 (0), "
                  "axis 2: 0x0000 (0)",
                  "   269                             flags 0x00000000: no bits",
              }));
}

// POSEDEF_WORD_N enables at most 61 of the 62 axes a block holds.
TEST(Compile, ListingOfAWordNPoseSaysItsLastAxisIsZero) {
    const ToolRun run = RunTool({"compile", DataPath("check/axes_62_wordn.txt"), "--listing"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = PoseBlockLines(run.out);
    ASSERT_EQ(lines.size(), 17U) << run.out;
    EXPECT_EQ(lines.front(),
              "     6  00 3E                    pose block: 62 words, of the pose entry at 0; "
              "axis 61 is 0");
    EXPECT_EQ(lines.back(), "   128                             axis 60: 0x083C (2108)");
}

// The listings the format reference shows are the tool's own: each block
// that begins with a compile's first line is where that listing begins.
TEST(Compile, ListingsInTheFormatReferenceAreTheToolsOwn) {
    const Bytes bytes = ReadBytes(SourcePath("docs/motion-files.md"));
    const std::vector<std::string> doc = Lines(std::string(bytes.begin(), bytes.end()));
    int blocks = 0;
    for (std::size_t i = 0; i + 1 < doc.size(); ++i) {
        const std::string& line = doc[i + 1];
        const std::size_t colon = line.find(".txt: POSEDEF_");
        if (doc[i] != "```text" || line.rfind("examples/", 0) != 0 || colon == std::string::npos) {
            continue;
        }
        std::vector<std::string> shown;
        for (std::size_t j = i + 1; j < doc.size() && doc[j] != "```"; ++j) {
            shown.push_back(doc[j]);
        }
        const std::string file = line.substr(0, colon + 4);
        const ToolRun run = RunTool({"compile", file, "--listing"});
        ASSERT_EQ(run.status, 0) << file << ": " << run.err;
        std::vector<std::string> listing = Lines(run.out);
        ASSERT_GE(listing.size(), shown.size()) << file;
        listing.resize(shown.size());
        EXPECT_EQ(listing, shown) << file;
        ++blocks;
    }
    EXPECT_EQ(blocks, 2);
}

TEST(Compile, EveryExampleCompilesToASoundImage) {
    for (const char* example : EXAMPLES) {
        const ToolRun run = RunTool({"compile", example, "--listing"});
        EXPECT_EQ(run.status, 0) << example << ": " << run.err;
        EXPECT_EQ(run.out.find("problem"), std::string::npos) << example << ": " << run.out;
    }
}

// A file the library refuses: the reason and the code KOLTRA2_LoadMotion
// would return, and no image.
struct RefusalCase {
    std::string file;
    std::string code;
    std::string reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.file;
}

class CompileRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CompileRefusals, GiveTheReasonAndTheLoadResult) {
    const RefusalCase& c = GetParam();
    const std::string image = TempDir() + "/refused.img";
    const ToolRun run = RunTool({"compile", c.file, "-o", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "koltra2: compile " + c.file + ": " + c.reason +
                           "; KOLTRA2_LoadMotion would return " + c.code + "\n");
    EXPECT_TRUE(ReadBytes(image).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CompileRefusals,
    ::testing::Values(
        RefusalCase{"tests/data/check/no_format.txt", "KOLTRA2_ERR_FORMAT",
                    "the first line names no known format: it lacks \"_MOTION_FORMAT:\"; it "
                    "needs \"_MOTION_FORMAT:\" and, in its first bracketed field, POSEDEF_V1R4 "
                    "or POSEDEF_WORD_N"},
        RefusalCase{"tests/data/check/wordn_link_no_node.txt", "KOLTRA2_ERR_FORMAT",
                    "line 3: pose 0's nextIndex 7 names no pose (the poses are 0 to 1)"},
        RefusalCase{"tests/data/no/such/file.txt", "KOLTRA2_ERR_FILE",
                    "the file cannot be opened: there is no such file"},
        RefusalCase{"", "KOLTRA2_ERR_FILE", "the file name is empty"}));

TEST(Compile, RefusesMoreNodesThanAnImageHolds) {
    std::string text = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
    for (int i = 0; i < 257; ++i) {
        text += "_POSE:[1][0x0000][-1][-1]\n";
    }
    const std::string file = TempDir() + "/many.txt";
    WriteText(file, text);
    const ToolRun run = RunTool({"compile", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "koltra2: compile " + file +
                           ": line 258: pose 256 is one more than an image holds: the motion has "
                           "257 poses, at most 256 fit; KOLTRA2_LoadMotion would return "
                           "KOLTRA2_ERR_FORMAT\n");
}

TEST(Compile, CannotWriteTheImage) {
    const ToolRun run =
        RunTool({"compile", "examples/wave.txt", "-o", TempDir() + "/no/such/dir/x.img"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(Lines(run.err).size(), 1U);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

TEST(Dump, ListsACompiledExampleAsCompileDoesWithoutNodeNumbers) {
    const std::string image = TempDir() + "/worked.img";
    ASSERT_EQ(RunTool({"compile", DataPath("tool/worked_v1r4.txt"), "-o", image}).status, 0);
    const ToolRun run = RunTool({"dump", image});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 6U) << run.out;
    EXPECT_EQ(lines[0], image +
                            ": image 148 bytes (18-byte stream, 1 pose block), POSEDEF_V1R4 pose "
                            "blocks");
    EXPECT_EQ(lines[3], "     9  FC 0A 02 05 00 F0 FF     OpMif 10, 2, 5; target 16 - 16 = 0");
    EXPECT_EQ(lines[5], "    17  FF                       OpEnd, final end mark");
    EXPECT_EQ(run.err, "");
}

// An image alone says nothing of the axes a file enabled: dump shows those
// that are not 0.
TEST(Dump, ListsThePoseBlocksAxesThatAreNotZero) {
    const std::string image = TempDir() + "/axes.img";
    ASSERT_EQ(RunTool({"compile", DataPath("tool/listing_axes.txt"), "-o", image}).status, 0);
    const ToolRun run = RunTool({"dump", image});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PoseBlockLines(run.out),
              std::vector<std::string>({
                  "    14  00 40                    pose block: 64 words, of the pose entry at "
                  "0; axes 1 to 61 are 0",
                  "    16                             axis 0: 0x0800 (2048)",
                  "   140                             flags 0x00000005: bits 0, 2",
                  "   144  00 40                    pose block: 64 words, of the pose entry at "
                  "4; the axes not shown are 0",
                  "   148                             axis 1: 0x0900 (2304), axis 3: 0x0A00 (2560)",
                  "   270                             flags 0x10000000: bit 28",
                  "   274  00 40                    pose block: 64 words, of the pose entry at 8",
                  "   276                             every axis is 0",
                  "   400                             flags 0x00000000: no bits",
              }));
}

TEST(Dump, TellsTheFormatByThePoseBlocks) {
    const std::string dir = TempDir();
    for (const char* example : EXAMPLES) {
        const std::string image = dir + "/example.img";
        ASSERT_EQ(RunTool({"compile", example, "-o", image}).status, 0) << example;
        const ToolRun run = RunTool({"dump", image});
        EXPECT_EQ(run.status, 0) << example << ": " << run.out;
        const bool wordN = std::string(example).find("wordn") != std::string::npos;
        EXPECT_NE(Lines(run.out)[0].find(wordN ? "POSEDEF_WORD_N pose blocks"
                                               : "POSEDEF_V1R4 pose blocks"),
                  std::string::npos)
            << run.out;
    }
}

struct BrokenImage {
    std::string name;
    Bytes bytes;
};

void PrintTo(const BrokenImage& c, std::ostream* out) {
    *out << c.name;
}

class DumpStructure : public ::testing::TestWithParam<BrokenImage> {};

TEST_P(DumpStructure, ReportsABrokenImageAndFails) {
    const std::string image = TempDir() + "/broken.img";
    WriteBytes(image, GetParam().bytes);
    const ToolRun run = RunTool({"dump", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("problem"), std::string::npos) << run.out;
    EXPECT_EQ(run.err,
              "koltra2: dump " + image + ": the image's structure is broken (1 problem)\n");
}

Bytes WithByte(Bytes bytes, std::size_t offset, std::uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DumpStructure,
    ::testing::Values(
        // The condition's target, moved one byte into the _VARCON.
        BrokenImage{"target_inside_an_instruction", WithByte(WorkedImage(), 14, 0xF5)},
        // The pose entry's address, moved one byte past its block.
        BrokenImage{"pose_address_off_its_block", WithByte(WorkedImage(), 1, 0x13)}));

TEST(Dump, RefusesFilesThatHoldNoImage) {
    const std::string empty = TempDir() + "/empty.img";
    WriteBytes(empty, {});
    ToolRun run = RunTool({"dump", empty});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err).size(), 1U) << run.err;

    run = RunTool({"dump", TempDir() + "/missing.img"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read it"), std::string::npos) << run.err;
}

// The longest image the compilers make: 256 poses, each with a jump as its
// link. dump reads it; one byte more is no image of theirs, and is refused
// before it is read.
TEST(Dump, ReadsTheLargestImageAndRefusesALongerFile) {
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\n";
    for (int i = 0; i < 256; ++i) {
        // Each node runs itself next: a jump back to its own entry. The
        // first node's pose line turns its start mark into a pose.
        text += "_MOTION_INFO:[[n]][0][0][0][0][" + std::to_string(i) + "][-1]\n";
        text += i == 0 ? "_STARTMOT:\n" : "";
        text += "_POSE:[1][0x0000][[n]][0]\n";
    }
    const std::string dir = TempDir();
    WriteText(dir + "/largest.txt", text);
    const std::string image = dir + "/largest.img";
    const ToolRun compile = RunTool({"compile", dir + "/largest.txt", "-o", image});
    ASSERT_EQ(compile.status, 0) << compile.err;
    ASSERT_NE(compile.out.find("image 35073 bytes"), std::string::npos) << compile.out;

    ToolRun run = RunTool({"dump", image});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.out.empty()) << run.err;
    EXPECT_EQ(Lines(run.out)[0], image +
                                     ": image 35073 bytes (1793-byte stream, 256 pose blocks), "
                                     "POSEDEF_V1R4 pose blocks");

    Bytes longer = ReadBytes(image);
    longer.push_back(0);
    WriteBytes(image, longer);
    run = RunTool({"dump", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "koltra2: dump " + image +
                           ": cannot read it: it has 35074 bytes, more than the largest image "
                           "the compilers make (35073 bytes)\n");
}

// What is not a regular file, and what it is called in the reasons.
struct NotARegularFile {
    std::string path;
    std::string what;
};

std::vector<NotARegularFile> PathsThatAreNotRegularFiles() {
    std::vector<NotARegularFile> paths = {
        {TempDir(), "it is a directory, not a regular file"},
    };
#if defined(_WIN32)
    // Windows has no FIFOs in the file system; its devices have names.
    paths.push_back({"NUL", "it is a character device, not a regular file"});
#else
    // A FIFO that no one writes: opening it to read would wait for ever.
    const std::string fifo = TempDir() + "/motion.fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back({fifo, "it is a FIFO (a named pipe), not a regular file"});
    paths.push_back({"/dev/null", "it is a character device, not a regular file"});
    // A device that never ends: reading it whole would fill the memory.
    paths.push_back({"/dev/zero", "it is a character device, not a regular file"});
#endif
    return paths;
}

// Each offline command on what is not a regular file: it exits at once and
// says what the file is, without opening it.
TEST(OfflineCommands, SayAtOnceWhatIsNotARegularFile) {
    constexpr int PROMPTLY = 30;  // seconds; the commands take a fraction of one
    for (const NotARegularFile& path : PathsThatAreNotRegularFiles()) {
        ToolRun run = RunToolWithin({"compile", path.path}, PROMPTLY);
        EXPECT_FALSE(run.timedOut) << "compile " << path.path;
        EXPECT_EQ(run.status, 1) << path.path;
        EXPECT_EQ(run.err, "koltra2: compile " + path.path + ": the file cannot be opened: " +
                               path.what + "; KOLTRA2_LoadMotion would return KOLTRA2_ERR_FILE\n");

        run = RunToolWithin({"check", path.path}, PROMPTLY);
        EXPECT_FALSE(run.timedOut) << "check " << path.path;
        EXPECT_EQ(run.status, 2) << path.path;
        EXPECT_EQ(run.out, path.path + ": error: the file cannot be opened: " + path.what +
                               " (KOLTRA2_ERR_FILE)\n");

        run = RunToolWithin({"dump", path.path}, PROMPTLY);
        EXPECT_FALSE(run.timedOut) << "dump " << path.path;
        EXPECT_EQ(run.status, 1) << path.path;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "koltra2: dump " + path.path + ": cannot read it: " + path.what + "\n");
    }
}

#if !defined(_WIN32)
// An image written to a FIFO that no one reads: opening it to write would
// wait for ever.
TEST(Compile, DoesNotWaitOnAFifoThatNoOneReads) {
    const std::string fifo = TempDir() + "/image.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ToolRun run = RunToolWithin({"compile", "examples/wave.txt", "-o", fifo}, 30);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "koltra2: compile examples/wave.txt: cannot write " + fifo +
                           ": it is a FIFO that no one reads\n");
}

// convert into a FIFO, as a motion file and as a model: one that no one
// reads is refused at once, one that is read gets the whole text, and either
// way it stays the FIFO it was, never replaced by a file of the same name.
TEST(Convert, WritesIntoAFifoInPlace) {
    for (const auto& [name, begins] :
         {std::pair<std::string, std::string>{"motion.fifo", "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n"},
          {"model.json", "{\n  \"schema\": 1,"}}) {
        const std::string fifo = TempDir() + "/" + name;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ToolRun run = RunToolWithin({"convert", "examples/wave.txt", "-o", fifo}, 30);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "koltra2: convert examples/wave.txt: cannot write " + fifo +
                               ": it is a FIFO that no one reads\n");

        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        run = RunToolWithin({"convert", "examples/wave.txt", "-o", fifo}, 30);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string text(65536, '\0');
        const ssize_t got = read(reader, text.data(), text.size());
        close(reader);
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        EXPECT_EQ(text.rfind(begins, 0), 0U) << text;
        struct stat facts;
        ASSERT_EQ(stat(fifo.c_str(), &facts), 0);
        EXPECT_TRUE(S_ISFIFO(facts.st_mode)) << fifo;
    }
}

// load takes its reason from the same status, without opening the file.
TEST(OfflineCommands, LoadSaysAtOnceWhatIsNotARegularFile) {
    for (const NotARegularFile& path : PathsThatAreNotRegularFiles()) {
        const ToolRun run = RunToolWithin({"load", path.path}, 30);
        EXPECT_FALSE(run.timedOut) << "load " << path.path;
        EXPECT_EQ(run.status, 1) << path.path;
        EXPECT_EQ(run.out, "load " + path.path + ": KOLTRA2_ERR_FILE\n");
        EXPECT_NE(run.err.find(path.what), std::string::npos) << run.err;
    }
}

// A file that may not be read, and one behind a folder that may not be
// searched. root may read anything, so for root there is nothing to run.
TEST(OfflineCommands, SayWhenPermissionIsDenied) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may read every file";
    }
    const std::string dir = TempDir();
    const std::string file = dir + "/secret.txt";
    WriteText(file, "_MOTION_FORMAT:[POSEDEF_WORD_N]\n");
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    ToolRun run = RunTool({"compile", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": the file cannot be opened: permission to read it is denied"),
              std::string::npos)
        << run.err;

    const std::string closed = dir + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0), 0);
    run = RunTool({"check", closed + "/motion.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, closed +
                           "/motion.txt: error: the file cannot be opened: permission to "
                           "search a directory on its path is denied (KOLTRA2_ERR_FILE)\n");
    chmod(closed.c_str(), 0700);
}
#endif

class OfflineUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(OfflineUsage, ExitsWithOneLineOnStderr) {
    const ToolRun run = RunTool(GetParam());
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1U) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Words, OfflineUsage,
                         ::testing::Values(std::vector<std::string>{"compile"},
                                           std::vector<std::string>{"compile", "a.txt", "b.txt"},
                                           std::vector<std::string>{"compile", "a.txt", "-o"},
                                           std::vector<std::string>{"compile", "a.txt", "--bogus"},
                                           std::vector<std::string>{"dump"},
                                           std::vector<std::string>{"dump", "a.img", "--format",
                                                                    "V9"},
                                           std::vector<std::string>{"check"},
                                           std::vector<std::string>{"check", "-", "a.txt", "-"},
                                           std::vector<std::string>{"check", "--bogus"}));

}  // namespace
}  // namespace koltra2::clitest
