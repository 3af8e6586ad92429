// koltra2 convert, run as a user runs it: a motion file to its model and
// back, either through standard input and output, into the other format and
// encoding; and what it refuses, leaving the file it would have written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The image a file compiles to, as compile -o writes it.
Bytes Image(const std::string& motion) {
    // The image is read back before the function returns, so two calls in one comparison each hold
    // their own bytes, even if both write the same motion.img.
    const std::string image = TempDir() + "/motion.img";
    const ToolRun run = RunTool({"compile", motion, "-o", image});
    // An ASSERT needs a function that returns void, so a failed compile is recorded here and the
    // function goes on to the read.
    EXPECT_EQ(run.status, 0) << motion << run.err;
    return ReadBytes(image);
}

// The round trip is judged by compiled images and not by text, so spacing and notes may differ
// while the motion may not.
TEST(Convert, GoesToTheModelAndBackToTheSameImage) {
    const std::string dir = TempDir();
    for (const char* example :
         {"examples/wave.txt", "examples/bow_utf16.txt", "examples/sway_wordn_utf16.txt"}) {
        SCOPED_TRACE(example);
        // The model and the text have the same paths in each turn of the loop, so the later turns
        // write over the files of the one before.
        const std::string model = dir + "/motion.json";
        ToolRun run = RunTool({"convert", SourcePath(example), "-o", model});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(model + ": the model of "), std::string::npos) << run.out;
        const std::string back = dir + "/motion.txt";
        // This run gets the model and no --encoding, so the encoding compared below has to have
        // come through the model.
        run = RunTool({"convert", model, "-o", back});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Image(back), Image(SourcePath(example)));
        // The written file keeps the encoding of the one it came from.
        const Bytes original = ReadBytes(SourcePath(example));
        const Bytes written = ReadBytes(back);
        // Guards the two indexes into the written bytes: an empty or one-byte file ends the test
        // here.
        ASSERT_GE(written.size(), 2u);
        // FF FE is the byte order mark of UTF-16LE. The two answers are compared with each other,
        // so a file without the mark passes when both sides are false.
        EXPECT_EQ(written[0] == 0xFF && written[1] == 0xFE,
                  original[0] == 0xFF && original[1] == 0xFE);
    }
}

TEST(Convert, TakesAndGivesTheModelThroughStandardStreams) {
    // With "-o -" the model itself is what stdout carries, so it can be handed to the next run as
    // it is.
    const ToolRun model = RunTool({"convert", SourcePath("examples/steps_wordn.txt"), "-o", "-"});
    ASSERT_EQ(model.status, 0) << model.err;
    EXPECT_NE(model.out.find("\"format\": \"POSEDEF_WORD_N\""), std::string::npos);
    const std::string file = TempDir() + "/steps.txt";
    ToolSetup setup;
    // The bytes of stdout, and not its text, become the standard input of the next run.
    setup.input = model.outBytes;
    const ToolRun run =
        RunTool(setup, {"convert", "-", "-o", file, "--format", "v1r4", "--encoding", "utf16"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With a named output file, stdout holds this one line and no more; an extra line would fail
    // the comparison.
    EXPECT_EQ(run.out, file + ": POSEDEF_V1R4, 6 nodes, UTF-16LE\n");
    // A status of 0 from check means no warnings as well as no errors: a file with warnings ends
    // with 1, a refused one with 2.
    const ToolRun check = RunTool({"check", file});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(Convert, RefusesWhatTheFormatCannotHoldAndLeavesTheFile) {
    const std::string file = TempDir() + "/wave_wordn.txt";
    // The target has to exist beforehand, or a refusal that emptied or removed it could not be
    // told from one that left it alone.
    WriteText(file, "the old file\n");
    const ToolRun run =
        RunTool({"convert", SourcePath("examples/wave.txt"), "-o", file, "--format", "word_n"});
    // A file that cannot be converted gives 1; a faulty command line gives 64, as the table of
    // cases further down shows.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": cannot write " + file +
                           ": node 1: it is a variable step (_VARCON), and POSEDEF_WORD_N holds "
                           "poses only\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadBytes(file),
              Bytes({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'}));
}

TEST(Convert, ReplacesAReadOnlyFileOnlyWhenAsked) {
    const std::string file = TempDir() + "/read_only.txt";
    WriteText(file, "the old file\n");
    const Bytes old = ReadBytes(file);
    // The default of permissions() replaces all the rights, so owner and group can read and nobody
    // can write.
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ToolRun run = RunTool({"convert", SourcePath("examples/wave.txt"), "-o", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": cannot write " + file + ": it is read-only"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--replace-read-only"), std::string::npos) << run.err;
    // Compared with the bytes read before the run, so a refusal that had already begun to write
    // would show.
    EXPECT_EQ(ReadBytes(file), old);
    // The same command with one more option, so the option alone accounts for the different
    // outcome.
    run = RunTool({"convert", SourcePath("examples/wave.txt"), "-o", file, "--replace-read-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Image(file), Image(SourcePath("examples/wave.txt")));
    // It keeps its rights: still read-only.
    const auto rights = std::filesystem::status(file).permissions();
    EXPECT_EQ(rights & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    // With add, the owner's write bit joins the rights already there. On Windows a read-only file
    // cannot be deleted, so the bit matters to whatever clears the folder.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

TEST(Convert, SaysWhatAFormatLeavesBehindAndWhatTheLibraryRefuses) {
    const std::string dir = TempDir();
    const std::string poses = dir + "/poses.txt";
    // Two nodes are named here, start and up. The [[up]] inside _POSE refers to a name and does
    // not make one, which is why the message below counts 2 names and not 3.
    WriteText(poses,
              "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n"
              "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\n_STARTMOT:\n"
              "_MOTION_INFO:[[up]][0][0][0][0][-1][-1]\n_POSE:[30][0x0100][[up]][0]\n");
    ToolRun run = RunTool({"convert", poses, "-o", dir + "/poses.json", "--format", "word_n"});
    // Losing the names is told on stderr but is no failure: the file is written and the status
    // stays 0.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("POSEDEF_WORD_N holds no node names: 2 names left behind"),
              std::string::npos)
        << run.err;

    run = RunTool({"convert", DataPath("check/wordn_link_no_node.txt"), "-o", dir + "/x.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("note: the library would refuse it (KOLTRA2_ERR_FORMAT): line 3: "),
              std::string::npos)
        << run.err;
}

TEST(Convert, ReadsTheCommandLineAsEveryCommandDoes) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {{"convert", "examples/wave.txt"}, 64, "convert: -o names no file to write"},
        {{"convert", "-o", "x.txt"}, 64, "convert: no motion file or model given"},
        {{"convert", "examples/wave.txt", "-o", "x.txt", "--format", "v2"},
         64,
         "convert: unknown format 'v2'"},
        {{"convert", "examples/wave.txt", "-o", "x.txt", "--encoding", "utf8"},
         64,
         "convert: unknown encoding 'utf8'"},
        {{"convert", "examples/README.md.json", "-o", "x.txt"}, 1, "not a model: "},
        {{"convert", "tests/data/none.txt", "-o", "x.txt"}, 1, "there is no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// Into the file it was read from, convert keeps the file's lines: as it
// was when nothing changes, its notes and ends in another encoding too. A
// file the library reads in part is not written over, and written
// elsewhere, convert says what the new file leaves out.
TEST(Convert, IntoTheSameFileKeepsItsLines) {
    const std::string dir = TempDir();
    // Reads raw bytes into a string, so line ends, the byte order mark and zero bytes can all be
    // compared.
    const auto text = [](const std::string& path) {
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string file = dir + "/noted.txt";
    const std::string noted =
        "_MOTION_FORMAT:[POSEDEF_WORD_N]\n; two steps\n_ENABLE_AXIS:[1]\n"
        "_POSE:[ 30 ][0x0800][1][-1]\n_POSE:[30][0x0900][-1][-1]\n";
    WriteText(file, noted);
    ToolRun run = RunTool({"convert", file, "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text(file), noted);
    run = RunTool({"convert", file, "-o", file, "--encoding", "utf16"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string wide = text(file);
    ASSERT_EQ(wide.substr(0, 2), "\xFF\xFE");
    std::string narrow;
    // Starts at 2 to pass the mark, then takes two bytes a turn, the low one first: '_' is 5F 00.
    // The text is ASCII, so each high byte must be 0, and k + 1 keeps an odd last byte from being
    // read past the end.
    for (std::size_t k = 2; k + 1 < wide.size(); k += 2) {
        EXPECT_EQ(wide[k + 1], 0);
        narrow += wide[k];
    }
    EXPECT_EQ(narrow, noted);

    const std::string cut = dir + "/cut.txt";
    const std::string partial = noted + "\n_POSE:[30][0x0A00][-1][-1]\n";
    WriteText(cut, partial);
    run = RunTool({"convert", cut, "-o", cut});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the library reads it only in part"), std::string::npos) << run.err;
    EXPECT_EQ(text(cut), partial);
    // The same partial file is accepted when the output is another path, since the lines left out
    // still stand in the original.
    run = RunTool({"convert", cut, "-o", dir + "/whole.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("note: " + dir + "/whole.txt leaves out lines 6 to 7 of " + cut),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace koltra2::clitest
