// What the tool writes reaches where it goes, or the tool says it did not:
// standard output on a full disk or closed, files written with -o whole or
// not at all, and text from a motion file made safe for a terminal and for a
// page.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A file whose format field and whose second node's name hold control
// characters and noncharacters: U+0001, ESC [2J (which clears a terminal),
// U+0085, U+FFFE, U+FFFF and U+10FFFF.
const std::string CONTROLS = "tests/data/show/control_characters_utf16.txt";
const std::string CONTROLS_ESCAPED = "\\x01\\x1B[2J\\x85\\uFFFE\\uFFFF\\U0010FFFF";

#if !defined(_WIN32)
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Every command that writes to stdout, with stdout on a full disk: exit 1 and
// the reason on stderr, where a lost document once went with exit 0. A
// board run stops at the first result it cannot show.
TEST(FullDisk, EveryCommandThatWritesFails) {
    const std::string image = TempDir() + "/wave.img";
    ASSERT_EQ(RunTool({"compile", "examples/wave.txt", "-o", image}).status, 0);
    const std::string page = TempDir() + "/wave.html";
    const std::vector<std::vector<std::string>> lines = {
        {"check", "--json", "examples/wave.txt"},
        {"compile", "--json", "examples/wave.txt"},
        {"compile", "--listing", "examples/wave.txt"},
        {"compile", "examples/wave.txt", "-o", "-"},
        {"dump", image},
        {"dump", "--json", image},
        {"show", "--json", "examples/wave.txt", "-o", page},
        {"show", "examples/wave.txt", "-o", "-"},
        {"graph", "examples/wave.txt"},
        {"plot", "--json", "examples/wave.txt"},
        {"convert", "examples/wave.txt", "-o", "-"},
        {"convert", "examples/wave.txt", "-o", TempDir() + "/wave_utf16.txt", "--encoding",
         "utf16"},
        {"convert", "examples/wave.txt", "-o", TempDir() + "/wave.json"},
        {"--json", "load", "examples/wave.txt"},
        {"--help"},
        {"--version"},
    };
    ToolSetup setup;
    setup.output = "/dev/full";
    for (const std::vector<std::string>& line : lines) {
        SCOPED_TRACE(line.front() + " " + line.back());
        const ToolRun run = RunTool(setup, line);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("to standard output: No space left on device"), std::string::npos)
            << run.err;
    }
    const ToolRun run = RunTool(setup, {"load", "examples/wave.txt", "get", "10"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "koltra2: load examples/wave.txt: cannot write to standard output: No space left "
              "on device; the run stops\n");
}

// Lost output makes a run fail, but never hides a worse status of its own: a
// refused check keeps 2.
TEST(FullDisk, KeepsTheRunsOwnWorseStatus) {
    ToolSetup setup;
    setup.output = "/dev/full";
    const ToolRun run = RunTool(setup, {"check", "tests/data/check/unknown_format.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("to standard output: No space left on device"), std::string::npos)
        << run.err;
}

// A device named by -o is written in place, and its failure told.
TEST(FullDisk, AnOutputFileOnIt) {
    const ToolRun run = RunTool({"compile", "examples/wave.txt", "-o", "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "koltra2: compile examples/wave.txt: cannot write /dev/full: No space left on "
              "device\n");
}

// A file that cannot be written whole keeps what it held, and no part of the
// new one is left beside it.
TEST(OutputFile, IsWrittenWholeOrNotAtAll) {
    const std::string folder = TempDir();
    const std::string page = folder + "/wave.html";
    WriteText(page, "the page before");
    ToolSetup setup;
    setup.fileSizeLimit = 1000;  // the page is larger
    ToolRun run = RunTool(setup, {"show", "examples/wave.txt", "-o", page});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "koltra2: show examples/wave.txt: cannot write " + page + ": File too large\n");
    EXPECT_EQ(ReadText(page), "the page before");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"wave.html"});

    // Written whole, it takes the old file's place and permissions.
    std::filesystem::permissions(page, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    run = RunTool({"show", "examples/wave.txt", "-o", page});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(page).rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_EQ(std::filesystem::status(page).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"wave.html"});
}

#if defined(__linux__)
// Every file written with -o is on the disk before it takes the old file's
// place: a write that fails only when its data goes to the disk (EIO from
// fsync, as NFS, a quota or a failing disk give it) is told, and the old
// file keeps what it held, with nothing of the new one beside it.
TEST(OutputFile, IsSyncedBeforeItTakesTheOldOnesPlace) {
    const struct {
        const char* what;
        std::vector<std::string> line;  // the output file's name follows
        const char* name;
    } writes[] = {
        {"an image", {"compile", "examples/wave.txt", "-o"}, "wave.img"},
        {"a page", {"show", "examples/wave.txt", "-o"}, "wave.html"},
        {"a DOT graph", {"graph", "examples/wave.txt", "-o"}, "wave.dot"},
        {"a CSV timeline", {"plot", "examples/wave.txt", "--csv", "-o"}, "wave.csv"},
        {"a model's JSON", {"convert", "examples/wave.txt", "-o"}, "wave.json"},
        {"a motion file",
         {"convert", "examples/wave.txt", "--encoding", "utf16", "-o"},
         "wave.txt"},
    };
    ToolSetup failing;
    failing.syncFailure = EIO;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        const std::string folder = TempDir();
        const std::string file = folder + "/" + w.name;
        WriteText(file, "the file before");
        std::vector<std::string> line = w.line;
        line.push_back(file);
        ToolRun run = RunTool(failing, line);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Input/output error"), std::string::npos) << run.err;
        EXPECT_EQ(ReadText(file), "the file before");
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{w.name});
        // Where the disk takes it, the same write puts the new file in place.
        run = RunTool(line);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(ReadText(file), "the file before");
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{w.name});
    }
}
#endif

// A new file gets what the umask leaves of 0666, as one any program makes
// does: not the private mode of the temporary file it is written as.
TEST(OutputFile, ANewOneGetsWhatTheUmaskLeaves) {
    const mode_t mask = umask(0);
    umask(mask);
    const std::string image = TempDir() + "/wave.img";
    const ToolRun run = RunTool({"compile", "examples/wave.txt", "-o", image});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(image).permissions()), 0666 & ~mask);
}

// A standard stream the tool is started without is not taken by a file it
// opens: standard input closed is said to be, not read as an empty file,
// and output to a closed stdout is lost and said so.
TEST(ClosedStreams, AreToldAndNotTakenByFiles) {
    ToolSetup setup;
    setup.closed = {0};
    ToolRun run = RunTool(setup, {"check", "-"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "koltra2: check -: standard input is closed\n");
    run = RunTool(setup, {"load", "-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "koltra2: load -: standard input is closed\n");

    const std::string image = TempDir() + "/wave.img";
    setup.closed = {1};
    run = RunTool(setup, {"compile", "examples/wave.txt", "-o", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "koltra2: cannot write to standard output: standard output is closed\n");
    EXPECT_FALSE(ReadBytes(image).empty());

    // Without stderr, a run still does its work.
    setup.closed = {2};
    run = RunTool(setup, {"compile", "examples/wave.txt", "-o", image});
    EXPECT_EQ(run.status, 0);
}
#endif

// Text from the file reaches a terminal escaped, never as the characters
// that would clear it or move its cursor.
TEST(TerminalText, ControlCharactersAndNoncharactersAreEscaped) {
    ToolRun run = RunTool({"check", CONTROLS});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, CONTROLS + ":1: warning: the format field 'POSEDEF_V1R4" + CONTROLS_ESCAPED +
                           "' is not exactly POSEDEF_V1R4; the library takes it as POSEDEF_V1R4 "
                           "because it contains that name\n");

    // JSON escapes the C0 controls itself; the C1 ones and the
    // noncharacters, which it lets stand raw, are escaped too, and read
    // back as the file's own characters.
    run = RunTool({"check", "--json", CONTROLS});
    for (const char* raw :
         {"\x1B", "\xC2\x85", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_EQ(run.out.find(raw), std::string::npos);
    }
    const std::string message =
        nlohmann::json::parse(run.out)["files"][0]["findings"][0]["message"];
    EXPECT_NE(message.find("\x01\x1B[2J\xC2\x85\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF"),
              std::string::npos);

#if !defined(_WIN32)
    // A file named with them is shown escaped (Windows names hold none).
    const std::string folder = TempDirInBuildTree();
    std::filesystem::copy_file(SourcePath("examples/wave.txt"), folder + "/a\x1B[2Jb.txt");
    ToolSetup setup;
    setup.folder = folder;
    run = RunTool(setup, {"compile", "a\x1B[2Jb.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("a\\x1B[2Jb.txt: POSEDEF_V1R4, ", 0), 0U) << run.out;
#endif
}

// The page holds none of the code points a page may not: each becomes U+FFFD.
TEST(PageText, HoldsNoControlCharacterOrNoncharacter) {
    const std::string page = TempDir() + "/controls.html";
    const ToolRun run = RunTool({"show", CONTROLS, "-o", page});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadText(page);
    for (unsigned char c = 0; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') {
            EXPECT_EQ(text.find(static_cast<char>(c)), std::string::npos) << int{c};
        }
    }
    for (const char* raw :
         {"\x7F", "\xC2\x85", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_EQ(text.find(raw), std::string::npos);
    }
    // The node's name, as the graph shows it.
    EXPECT_NE(text.find("n\xEF\xBF\xBD\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                        "\xEF\xBF\xBD"),
              std::string::npos);
}

// Only the page's own scripts run: they are named by their hashes, and no
// script may run inline otherwise.
TEST(PageText, ThePolicyNamesItsScriptsByTheirHashes) {
    const std::string page = TempDir() + "/wave.html";
    ASSERT_EQ(RunTool({"show", "examples/wave.txt", "-o", page}).status, 0);
    const std::string text = ReadText(page);
    const std::size_t from = text.find("script-src");
    ASSERT_NE(from, std::string::npos);
    const std::string scripts = text.substr(from, text.find('"', from) - from);
    EXPECT_EQ(scripts.find("unsafe-inline"), std::string::npos) << scripts;
    EXPECT_EQ(scripts.find("'sha256-"), scripts.rfind("'sha256-") - 54) << scripts;
}

}  // namespace
}  // namespace koltra2::clitest
