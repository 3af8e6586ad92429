// File names of bytes that are not UTF-8, as a Latin-1 system writes them:
// the tool opens, reads and writes the very file named, as the library
// does, and shows the name with the byte escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

#if !defined(_WIN32)
// "lat\xE9" is "laté" in Latin-1; 0xE9 begins no UTF-8 sequence here.
const std::string LATIN1 = "lat\xE9";
const std::string SHOWN = "lat\\xE9";

struct NamedRun {
    std::vector<std::string> args;  // in the folder that holds the files
    int status;
    std::string out;  // what stdout begins with
};

void PrintTo(const NamedRun& c, std::ostream* out) {
    *out << c.args[0];
}

class Latin1Name : public ::testing::TestWithParam<NamedRun> {};

TEST_P(Latin1Name, OpensTheFileItNamesAndShowsItEscaped) {
    const NamedRun& c = GetParam();
    const std::string folder = TempDirInBuildTree();
    std::filesystem::copy_file(SourcePath("examples/wave.txt"), folder + "/" + LATIN1 + ".txt");
    std::filesystem::copy_file(DataPath("load/decimal_positions.txt"),
                               folder + "/" + LATIN1 + "-decimal.txt");
    ToolSetup setup;
    setup.folder = folder;
    ASSERT_EQ(RunTool(setup, {"compile", LATIN1 + ".txt", "-o", LATIN1 + ".img"}).status, 0);
    ASSERT_TRUE(std::filesystem::exists(folder + "/" + LATIN1 + ".img"));
    const ToolRun run = RunTool(setup, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
    EXPECT_EQ(run.err.find(LATIN1), std::string::npos) << run.err;
    // What it writes with -o is named by the very bytes given.
    const auto output = std::find(c.args.begin(), c.args.end(), "-o");
    if (output != c.args.end()) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + *(output + 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Latin1Name,
    ::testing::Values(
        NamedRun{{"check", "--", LATIN1 + "-decimal.txt"}, 1, SHOWN + "-decimal.txt:3: warning: "},
        NamedRun{{"load", LATIN1 + ".txt"}, 0, "load " + SHOWN + ".txt: KOLTRA2_OK\n"},
        NamedRun{{"dump", LATIN1 + ".img"}, 0, SHOWN + ".img: image 562 bytes"},
        NamedRun{{"convert", LATIN1 + ".txt", "-o", LATIN1 + "-copy.txt"},
                 0,
                 SHOWN + "-copy.txt: POSEDEF_V1R4, 11 nodes, 8-bit text\n"},
        NamedRun{{"convert", LATIN1 + ".txt", "-o", LATIN1 + ".json"},
                 0,
                 SHOWN + ".json: the model of POSEDEF_V1R4"},
        NamedRun{{"check", "--json", LATIN1 + ".txt"},
                 0,
                 "{\n  \"files\": [\n    {\n      \"file\": \"lat\\\\xE9.txt\""}));

// The page goes beside the file, named after its bytes.
TEST(Latin1Name, ThePageBesideTheFileIsNamedByItsBytes) {
    const std::string folder = TempDirInBuildTree();
    std::filesystem::copy_file(SourcePath("examples/wave.txt"), folder + "/" + LATIN1 + ".txt");
    ToolSetup setup;
    setup.folder = folder;
    const ToolRun run = RunTool(setup, {"show", LATIN1 + ".txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, SHOWN + ".txt.html\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + LATIN1 + ".txt.html"));
}
#endif

}  // namespace
}  // namespace koltra2::clitest
