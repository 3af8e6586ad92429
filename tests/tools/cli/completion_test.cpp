// The bash completion and the manual page against the tool's own help:
// every command and every option that `koltra2 --help` and `koltra2 COMMAND
// --help` name is offered by the completion and told by the manual page.
// Built where the build makes the manual page, which a cross build does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

// The words at the start of the help's indented lines that match `pattern`
// (its first group).
std::set<std::string> Listed(const std::string& help, const std::string& pattern) {
    std::set<std::string> words;
    const std::regex entry(pattern);
    for (const std::string& line : Lines(help)) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) {
            for (std::size_t i = 1; i < match.size(); ++i) {
                if (match[i].matched) {
                    words.insert(match[i]);
                }
            }
        }
    }
    return words;
}

struct HelpWords {
    std::set<std::string> commands;      // board and offline ones
    std::set<std::string> toolCommands;  // those that take the whole line
    std::set<std::string> boardOptions;
};

HelpWords FromHelp() {
    const std::string overview = RunTool({"--help"}).out;
    HelpWords words;
    words.commands = Listed(overview, "^  ([a-z]+)(?: |$)");
    words.toolCommands = Listed(overview, "^       koltra2 ([a-z]+) ");
    words.boardOptions = Listed(overview, "^  (--[a-z-]+)");
    EXPECT_GE(words.commands.size(), 13U) << overview;
    EXPECT_EQ(words.toolCommands,
              std::set<std::string>({"check", "compile", "dump", "graph", "plot", "show"}));
    EXPECT_GE(words.boardOptions.size(), 13U) << overview;
    return words;
}

// A command's own options, long and short.
std::set<std::string> CommandOptions(const std::string& command) {
    const std::string help = RunTool({command, "--help"}).out;
    std::set<std::string> options = Listed(help, "^  (-[a-z]), (--[a-z-]+)|^  (--[a-z-]+)");
    EXPECT_FALSE(options.empty()) << help;
    return options;
}

// What the completion offers for the words of a line, the last one the word
// being completed.
std::set<std::string> Completions(const std::vector<std::string>& words) {
    ToolSetup setup;
    setup.program = std::filesystem::exists("/bin/bash") ? "/bin/bash" : "/usr/bin/bash";
    std::vector<std::string> args = {
        "-c",
        "source \"$0\" && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && _koltra2 && "
        "printf '%s\\n' \"${COMPREPLY[@]}\"",
        SourcePath("tools/completion/koltra2.bash")};
    args.insert(args.end(), words.begin(), words.end());
    const ToolRun run = RunTool(setup, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::set<std::string> offered;
    for (const std::string& line : Lines(run.out)) {
        if (!line.empty()) {
            offered.insert(line);
        }
    }
    return offered;
}

TEST(Completion, OffersEveryCommandFirst) {
    const HelpWords help = FromHelp();
    std::set<std::string> expected = help.commands;
    expected.insert({"help", "--version"});
    EXPECT_EQ(Completions({"koltra2", ""}), expected);
    EXPECT_EQ(Completions({"koltra2", "c"}), std::set<std::string>({"cancel", "check", "compile"}));
}

TEST(Completion, OffersEveryOptionOfTheHelp) {
    const HelpWords help = FromHelp();
    std::set<std::string> board = help.boardOptions;
    board.insert("--help");
    EXPECT_EQ(Completions({"koltra2", "--"}), board);
    EXPECT_EQ(Completions({"koltra2", "load", "x.txt", "--"}), board);
    for (const std::string& command : help.toolCommands) {
        std::set<std::string> expected = CommandOptions(command);
        expected.insert("--help");
        std::set<std::string> offered = Completions({"koltra2", command, "--"});
        const std::set<std::string> dashed = Completions({"koltra2", command, "-"});
        EXPECT_TRUE(std::includes(dashed.begin(), dashed.end(), offered.begin(), offered.end()));
        offered.insert(dashed.begin(), dashed.end());
        EXPECT_EQ(offered, expected) << command;
    }
}

TEST(Completion, OffersTheValuesOfOptionsAndArguments) {
    const std::set<std::string> boards = {"sim", "real"};
    EXPECT_EQ(Completions({"koltra2", "--board", ""}), boards);
    // Where '=' breaks words, as by default, and where it does not.
    EXPECT_EQ(Completions({"koltra2", "--board", "=", ""}), boards);
    EXPECT_EQ(Completions({"koltra2", "--board", "=", "r"}), std::set<std::string>({"real"}));
    EXPECT_EQ(Completions({"koltra2", "--board=s"}), std::set<std::string>({"--board=sim"}));
    EXPECT_EQ(Completions({"koltra2", "servo", ""}), std::set<std::string>({"on", "off"}));
    EXPECT_EQ(Completions({"koltra2", "dump", "--format", "POSEDEF_W"}),
              std::set<std::string>({"POSEDEF_WORD_N"}));
    EXPECT_EQ(Completions({"koltra2", "help", "com"}), std::set<std::string>({"compile"}));
}

// Files where a command takes one; the tool runs in the source tree.
TEST(Completion, OffersFilesWhereACommandTakesOne) {
    const std::set<std::string> wave = {"examples/wave.txt"};
    EXPECT_EQ(Completions({"koltra2", "load", "examples/wav"}), wave);
    EXPECT_EQ(Completions({"koltra2", "check", "examples/wave.txt", "examples/wav"}), wave);
    EXPECT_EQ(Completions({"koltra2", "compile", "examples/wave.txt", "-o", "examples/wav"}), wave);
    EXPECT_EQ(Completions({"koltra2", "--zqlib", "examples/wav"}), wave);
}

// The manual page, made by help2man, tells every command and option.
TEST(ManualPage, TellsEveryCommandAndOption) {
    std::vector<std::uint8_t> bytes = ReadBytes(KOLTRA2_MAN_PAGE);
    std::string page(bytes.begin(), bytes.end());
    ASSERT_FALSE(page.empty());
    // roff writes a minus sign as "\-".
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    const HelpWords help = FromHelp();
    for (const std::string& command : help.commands) {
        EXPECT_NE(page.find("\n.SS " + command + "\n"), std::string::npos) << command;
    }
    std::set<std::string> options = help.boardOptions;
    for (const std::string& command : help.toolCommands) {
        const std::set<std::string> own = CommandOptions(command);
        options.insert(own.begin(), own.end());
    }
    options.insert("--version");
    for (const std::string& option : options) {
        EXPECT_NE(page.find(option), std::string::npos) << option;
    }
    EXPECT_NE(page.find(".TH KOLTRA2 \"1\""), std::string::npos) << page.substr(0, 400);
}

}  // namespace
}  // namespace koltra2::clitest
