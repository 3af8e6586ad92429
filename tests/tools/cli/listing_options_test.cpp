// --raw: the listings of compile and dump with each pose block as rows of
// its words, as they were before pose blocks were shown as axis values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

// The worked example's pose block as rows of words: the 62 axis values
// 0x0800 + axis, then the flags 5 as two words.
std::vector<std::string> WorkedPoseBlockRows() {
    std::vector<std::string> rows = {
        "    18  00 40                    pose block: 64 words, of the pose entry at 0"};
    for (int word = 0; word < 64; word += 4) {
        char row[96];
        int at = std::snprintf(row, sizeof row, "%6d  ", 20 + 2 * word);
        for (int k = word; k < word + 4; ++k) {
            const int value = k < 62 ? 0x0800 + k : (k == 62 ? 5 : 0);
            at += std::snprintf(row + at, sizeof row - at, "%02X %02X ", value & 0xFF, value >> 8);
        }
        std::snprintf(row + at - 1, sizeof row - at + 1, "    words %d to %d", word, word + 3);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> FromPoseBlock(const std::string& out) {
    const std::vector<std::string> lines = Lines(out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("pose block:") != std::string::npos) {
            return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
        }
    }
    return {};
}

TEST(RawListing, ShowsThePoseBlockWordByWord) {
    const std::string file = "tests/data/tool/worked_v1r4.txt";
    const ToolRun raw = RunTool({"compile", file, "--listing", "--raw"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(FromPoseBlock(raw.out), WorkedPoseBlockRows());
    // Without it the same block reads as axes.
    const ToolRun decoded = RunTool({"compile", file, "--listing"});
    EXPECT_NE(FromPoseBlock(decoded.out), WorkedPoseBlockRows());
    EXPECT_NE(decoded.out.find("axis 0: 0x0800 (2048)"), std::string::npos) << decoded.out;

    // dump lists the image's bytes the same way, without node numbers.
    const std::string image = TempDir() + "/worked.img";
    ASSERT_EQ(RunTool({"compile", file, "-o", image}).status, 0);
    const ToolRun dumped = RunTool({"dump", "--raw", image});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(FromPoseBlock(dumped.out), WorkedPoseBlockRows());
    EXPECT_NE(FromPoseBlock(RunTool({"dump", image}).out), WorkedPoseBlockRows());
}

// --raw changes a listing: compile prints one only with --listing, and dump
// none with --json.
TEST(RawListing, GoesWithAListing) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compile", "examples/wave.txt", "--raw"},
          std::vector<std::string>{"dump", "--raw", "--json", "x.img"}}) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 64) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("--raw"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace koltra2::clitest
