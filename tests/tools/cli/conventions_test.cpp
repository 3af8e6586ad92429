// The command line's conventions, as every command keeps them: an option's
// value after '=' as well as in the next word, "--" before names that begin
// with '-', '-' for standard input and for standard output, and check on
// several files at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The largest image the compilers make: the most dump takes.
constexpr std::size_t LARGEST_IMAGE = 35073;

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes CompiledImage(const std::string& file) {
    const std::string image = TempDir() + "/image.img";
    const ToolRun run = RunTool({"compile", file, "-o", image});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(image);
}

// Both spellings of each option give the same run.
struct Spellings {
    std::vector<std::string> attached;  // "--opt=value"
    std::vector<std::string> separate;  // "--opt value"
};

void PrintTo(const Spellings& c, std::ostream* out) {
    for (const std::string& word : c.attached) {
        *out << word << " ";
    }
}

class OptionValues : public ::testing::TestWithParam<Spellings> {};

TEST_P(OptionValues, MayFollowAnEqualsSign) {
    const ToolRun attached = RunTool(GetParam().attached);
    const ToolRun separate = RunTool(GetParam().separate);
    EXPECT_EQ(attached.status, separate.status) << attached.err;
    EXPECT_EQ(attached.out, separate.out);
    EXPECT_EQ(attached.err, separate.err);
    // Each case is one that the option changes.
    EXPECT_NE(attached.out + attached.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionValues,
    ::testing::Values(Spellings{{"--fail-write=3", "load", "examples/wave.txt"},
                                {"--fail-write", "3", "load", "examples/wave.txt"}},
                      Spellings{{"--fail-open=2", "status", "status"},
                                {"--fail-open", "2", "status", "status"}},
                      Spellings{{"set", "10", "7", "--board-dump=0x200814", "2"},
                                {"set", "10", "7", "--board-dump", "0x200814", "2"}},
                      Spellings{{"--board=sim", "info"}, {"--board", "sim", "info"}},
                      // An empty value is a value: the path is refused, not taken as missing.
                      Spellings{{"--zqlib=", "status"}, {"--zqlib", "", "status"}}));

TEST(OptionValues, CompileWritesTheImageNamedAfterTheEqualsSign) {
    const std::string image = TempDir() + "/equals.img";
    const ToolRun run = RunTool({"compile", "--output=" + image, "examples/wave.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(image), CompiledImage("examples/wave.txt"));
}

TEST(OptionValues, DumpReadsTheFormatNamedAfterTheEqualsSign) {
    const std::string image = TempDir() + "/wave.img";
    WriteBytes(image, CompiledImage("examples/wave.txt"));
    const ToolRun attached = RunTool({"dump", "--format=WORD_N", image});
    const ToolRun separate = RunTool({"dump", "--format", "WORD_N", image});
    // A V1R4 image read as WORD_N: its pose blocks do not fit.
    EXPECT_EQ(attached.status, 1);
    EXPECT_EQ(attached.out, separate.out);
    EXPECT_NE(attached.out, RunTool({"dump", image}).out);
}

// Only a long option takes its value after '=': a short one followed by
// '=' is a word the command does not know.
TEST(OptionValues, AShortOptionTakesNoneAfterAnEqualsSign) {
    const std::string image = TempDir() + "/image.img";
    const ToolRun run = RunTool({"compile", "examples/wave.txt", "-o=" + image});
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("unknown option '-o=" + image + "'"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(image));
}

// A switch takes no value, whichever command it belongs to.
TEST(OptionValues, ASwitchGivenOneIsAUsageError) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--trace=1", "status"},
          std::vector<std::string>{"compile", "examples/wave.txt", "--listing=yes"},
          std::vector<std::string>{"check", "--json=1", "examples/wave.txt"}}) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 64) << args[0];
        EXPECT_NE(run.err.find("takes no value"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A copy of examples/wave.txt named "-wave.txt", and the folder it is in.
std::string FolderWithADashedFile() {
    const std::string folder = TempDirInBuildTree();
    std::filesystem::copy_file(SourcePath("examples/wave.txt"), folder + "/-wave.txt");
    return folder;
}

ToolRun RunIn(const std::string& folder, const std::vector<std::string>& args) {
    ToolSetup setup;
    setup.folder = folder;
    return RunTool(setup, args);
}

TEST(EndOfOptions, LetsAFileNameBeginWithADash) {
    const std::string folder = FolderWithADashedFile();
    ToolRun run = RunIn(folder, {"check", "--", "-wave.txt"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;

    run = RunIn(folder, {"compile", "--", "-wave.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("-wave.txt: POSEDEF_V1R4, ", 0), 0U) << run.out;

    run = RunIn(folder, {"load", "--", "-wave.txt", "play", "1", "status"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "load -wave.txt: KOLTRA2_OK\nplay 1: KOLTRA2_OK\nstatus: KOLTRA2_BUSY\n");

    // Without "--" the name is an option the command does not know.
    for (const char* command : {"check", "compile", "load"}) {
        run = RunIn(folder, {command, "-wave.txt"});
        EXPECT_EQ(run.status, 64) << command;
        EXPECT_NE(run.err.find("unknown option '-wave.txt'"), std::string::npos) << run.err;
    }
}

// After "--" nothing is an option: neither a second "--" nor "--help".
TEST(EndOfOptions, EndsThemForGood) {
    ToolRun run = RunTool({"check", "--", "--"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "--: error: the file cannot be opened: there is no such file "
              "(KOLTRA2_ERR_FILE)\n");
    run = RunTool({"dump", "--", "--help"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "koltra2: dump --help: cannot read it: there is no such file\n");
    run = RunTool({"status", "--", "--trace"});
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.err.find("unknown command '--trace'"), std::string::npos) << run.err;
}

// A word one edit from a command, as a keyword one edit from a keyword.
TEST(UnknownCommand, SuggestsTheCommandOneEditAway) {
    const struct {
        const char* word;
        const char* says;
    } cases[] = {
        {"lod", "unknown command 'lod'; did you mean load? (see 'koltra2 --help')"},
        {"chekc", "unknown command 'chekc'; did you mean check? (see 'koltra2 --help')"},
        {"STATUS", "unknown command 'STATUS'; did you mean status? (see 'koltra2 --help')"},
        {"hlep", "unknown command 'hlep'; did you mean help? (see 'koltra2 --help')"},
        {"lo", "unknown command 'lo' (see 'koltra2 --help')"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool({c.word, "x"});
        EXPECT_EQ(run.status, 64) << c.word;
        EXPECT_EQ(run.err, std::string("koltra2: ") + c.says + "\n");
    }
}

// What the tool reads on stdin goes through a temporary file in TMPDIR (TMP
// on Windows), removed when the tool is done.
struct StandardInputRun {
    ToolRun run;
    std::vector<std::string> left;  // what the temporary folder holds afterwards
};

StandardInputRun RunOnStandardInput(const std::string& input,
                                    const std::vector<std::string>& args) {
    const std::string temporary = TempDir();
    ToolSetup setup;
    setup.input = input;
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
        setup.environment.emplace_back(variable, temporary);
    }
    StandardInputRun result{RunTool(setup, args), {}};
    for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
        result.left.push_back(entry.path().filename().string());
    }
    return result;
}

TEST(StandardInput, IsTheFileNamedDash) {
    const std::string wave = Text(ReadBytes(SourcePath("examples/wave.txt")));
    const std::string decimal = Text(ReadBytes(DataPath("load/decimal_positions.txt")));

    StandardInputRun check = RunOnStandardInput(decimal, {"check", "-"});
    EXPECT_EQ(check.run.status, 1);
    EXPECT_EQ(check.run.out.rfind("-:3: warning: ", 0), 0U) << check.run.out;
    EXPECT_EQ(check.left, std::vector<std::string>{});

    const std::string image = TempDir() + "/stdin.img";
    StandardInputRun compile = RunOnStandardInput(wave, {"compile", "-", "-o", image});
    EXPECT_EQ(compile.run.status, 0) << compile.run.err;
    EXPECT_EQ(compile.run.out.rfind("-: POSEDEF_V1R4, ", 0), 0U) << compile.run.out;
    const Bytes compiled = CompiledImage("examples/wave.txt");
    EXPECT_EQ(ReadBytes(image), compiled);
    EXPECT_EQ(compile.left, std::vector<std::string>{});

    StandardInputRun load = RunOnStandardInput(
        wave, {"load", "-", "--board-dump", "0x201A00", std::to_string(compiled.size())});
    EXPECT_EQ(load.run.status, 0) << load.run.err;
    EXPECT_EQ(Lines(load.run.out).at(0), "load -: KOLTRA2_OK");
    EXPECT_EQ(DumpedBytes(load.run.out, 0x201A00), compiled);
    EXPECT_EQ(load.left, std::vector<std::string>{});

    StandardInputRun dump = RunOnStandardInput(Text(compiled), {"dump", "-"});
    const ToolRun named = RunTool({"dump", image});
    EXPECT_EQ(dump.run.status, 0) << dump.run.err;
    EXPECT_EQ("-" + named.out.substr(image.size()), dump.run.out);
    EXPECT_EQ(dump.left, std::vector<std::string>{});
}

// A refused file goes the same way: the temporary copy does not outlive it.
TEST(StandardInput, LeavesNothingBehindARefusal) {
    const StandardInputRun run = RunOnStandardInput("no format here\n", {"load", "-"});
    EXPECT_EQ(run.run.status, 1);
    EXPECT_EQ(run.run.out, "load -: KOLTRA2_ERR_FORMAT\n");
    EXPECT_EQ(run.left, std::vector<std::string>{});
}

// dump takes no more of standard input than the largest image.
TEST(StandardInput, DumpTakesNoMoreThanTheLargestImage) {
    StandardInputRun run =
        RunOnStandardInput(std::string(LARGEST_IMAGE + 1, '\xFF'), {"dump", "-"});
    EXPECT_EQ(run.run.status, 1);
    EXPECT_EQ(run.run.err,
              "koltra2: dump -: standard input holds more than 35073 bytes, the "
              "largest image the compilers make\n");
    EXPECT_EQ(run.left, std::vector<std::string>{});
    // As many as the largest image are read, and listed.
    run = RunOnStandardInput(std::string(LARGEST_IMAGE, '\xFF'), {"dump", "-"});
    EXPECT_EQ(run.run.err.find("standard input"), std::string::npos) << run.run.err;
    EXPECT_EQ(run.run.out.rfind("-: image 35073 bytes (", 0), 0U) << run.run.out.substr(0, 80);
}

// A motion file on standard input is copied up to 256 MiB: one that holds
// more is refused, and the library never sees it.
TEST(StandardInput, HoldsAMotionFileOf256MiBAtMost) {
    std::string input = "no format here\n";
    input.resize((std::size_t{256} << 20) + 1, '\n');
    const StandardInputRun run = RunOnStandardInput(input, {"load", "-"});
    EXPECT_EQ(run.run.status, 1);
    EXPECT_EQ(run.run.out, "");
    EXPECT_NE(run.run.err.find("standard input holds more than 256 MiB"), std::string::npos)
        << run.run.err;
    EXPECT_EQ(run.left, std::vector<std::string>{});
}

TEST(StandardInput, CanBeNamedOnceOnly) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", "-", "examples/wave.txt", "-"},
          std::vector<std::string>{"load", "-", "status", "load", "-"}}) {
        const ToolRun run = RunToolWithInput("", args);
        EXPECT_EQ(run.status, 64) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("standard input ('-') is named twice"), std::string::npos)
            << run.err;
    }
}

// "-o -": the image's bytes, exactly, on stdout, and the summary on stderr.
TEST(StandardOutput, TakesTheImageAndNothingElse) {
    const ToolRun run = RunTool({"compile", "examples/wave.txt", "-o", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.outBytes, Text(CompiledImage("examples/wave.txt")));
    EXPECT_EQ(run.err.rfind("examples/wave.txt: POSEDEF_V1R4, ", 0), 0U) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1U) << run.err;

    // What else would go to stdout is refused before anything is written.
    for (const char* other : {"--listing", "--json"}) {
        const ToolRun refused = RunTool({"compile", "examples/wave.txt", "-o", "-", other});
        EXPECT_EQ(refused.status, 64) << other;
        EXPECT_EQ(refused.outBytes, "") << other;
    }
}

// check reads every file it is given, and exits with the worst status.
TEST(CheckSeveralFiles, ReportsEachAndExitsWithTheWorst) {
    const std::string clean = "examples/wave.txt";
    const std::string warned = "tests/data/load/space_after_comma.txt";
    const std::string refused = "tests/data/check/no_format.txt";

    ToolRun run = RunTool({"check", refused, warned, clean});
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> out = Lines(run.out);
    ASSERT_GE(out.size(), 2U) << run.out;
    EXPECT_EQ(out[0].rfind(refused + ":1: error: ", 0), 0U) << out[0];
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].rfind(warned + ":3: warning: ", 0), 0U) << out[i];
    }
    // One summary on stderr for each file that is not clean, in order.
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 2U) << run.err;
    EXPECT_EQ(err[0].rfind("koltra2: check " + refused + ": the library would refuse it", 0), 0U);
    EXPECT_EQ(err[1], "koltra2: check " + warned + ": " + std::to_string(out.size() - 1) +
                          (out.size() == 2 ? " warning" : " warnings"));

    run = RunTool({"check", warned, clean});
    EXPECT_EQ(run.status, 1);
    run = RunTool({"check", clean, clean});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    // A file that cannot be opened does not stop the others.
    run = RunTool({"check", "tests/data/tool/missing.txt", warned});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.out).size(), out.size()) << run.out;
}

// A command's options may come before, between or after its operands.
TEST(OptionPlaces, AnywhereAmongTheOperands) {
    const ToolRun before = RunTool({"compile", "--listing", "examples/wave.txt"});
    const ToolRun after = RunTool({"compile", "examples/wave.txt", "--listing"});
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(before.out, after.out);
    const ToolRun between =
        RunTool({"--quiet", "load", "--strict", "examples/wave.txt", "play", "--progress=1", "1"});
    EXPECT_EQ(between.status, 64);
    EXPECT_NE(between.err.find("--progress takes no value"), std::string::npos) << between.err;
}

}  // namespace
}  // namespace koltra2::clitest
