// koltra2 compile and dump, run as a user runs them.
#include <gtest/gtest.h>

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
            "    20  00 08 01 08 02 08 03 08    words 0 to 3",
        }));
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
                    "the first line names no known format: it needs \"_MOTION_FORMAT:\" and, in "
                    "its first bracketed field, POSEDEF_V1R4 or POSEDEF_WORD_N"},
        RefusalCase{"tests/data/check/wordn_link_no_node.txt", "KOLTRA2_ERR_FORMAT",
                    "a nextIndex names no node (POSEDEF_WORD_N takes -1, the following position "
                    "or the position of a node)"},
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
                           ": the motion has more than 256 nodes, the most an image can hold; "
                           "KOLTRA2_LoadMotion would return KOLTRA2_ERR_FORMAT\n");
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
                                           std::vector<std::string>{"check", "a.txt", "b.txt"},
                                           std::vector<std::string>{"check", "--bogus"}));

}  // namespace
}  // namespace koltra2::clitest
