// The bash completion and the manual page against the tool's own rows:
// every command, every option and the values of every option and argument
// that the rows name are offered by the completion the build made from
// them, and told by the manual page the build made from the help. Built
// where the build makes both, which a cross build does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/board_options.h"
#include "cli/command_table.h"
#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

using cli::Term;
using cli::ValueKind;
using Words = std::set<std::string>;

// What the completion offers for the words of a line, the last one the word
// being completed. It is sourced within a function, as bash-completion's
// loader sources it.
Words Completions(const std::vector<std::string>& words) {
    ToolSetup setup;
    setup.program = std::filesystem::exists("/bin/bash") ? "/bin/bash" : "/usr/bin/bash";
    std::vector<std::string> args = {
        "-c",
        "load() { source \"$1\"; } && load \"$0\" && COMP_WORDS=(\"$@\") && "
        "COMP_CWORD=$(($# - 1)) && _koltra2 && printf '%s\\n' \"${COMPREPLY[@]}\"",
        KOLTRA2_COMPLETION};
    args.insert(args.end(), words.begin(), words.end());
    const ToolRun run = RunTool(setup, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Words offered;
    for (const std::string& line : Lines(run.out)) {
        if (!line.empty()) {
            offered.insert(line);
        }
    }
    return offered;
}

// The names and aliases of the options among `terms`, and --help.
Words OptionNames(const std::vector<Term>& terms) {
    Words names = {cli::HELP_OPTION};
    for (const Term& term : terms) {
        for (const char* name : {term.name, term.alias}) {
            if (name != nullptr) {
                names.insert(name);
            }
        }
    }
    return names;
}

Words AllCommands() {
    Words names;
    for (const cli::BoardCommand* command : cli::BoardCommands()) {
        names.insert(command->name);
    }
    for (const cli::ToolCommand* command : cli::ToolCommands()) {
        names.insert(command->name);
    }
    return names;
}

TEST(Completion, OffersEveryCommandFirst) {
    Words expected = AllCommands();
    expected.insert({"help", "--version"});
    EXPECT_EQ(Completions({"koltra2", ""}), expected);
    EXPECT_EQ(Completions({"koltra2", "c"}), Words({"cancel", "check", "compile", "convert"}));
}

TEST(Completion, OffersEveryOptionOfTheRows) {
    const Words board = OptionNames(cli::BoardOptionTerms());
    EXPECT_EQ(Completions({"koltra2", "--"}), board);
    EXPECT_EQ(Completions({"koltra2", "load", "x.txt", "--"}), board);
    for (const cli::ToolCommand* command : cli::ToolCommands()) {
        Words offered = Completions({"koltra2", command->name, "--"});
        const Words dashed = Completions({"koltra2", command->name, "-"});
        EXPECT_TRUE(std::includes(dashed.begin(), dashed.end(), offered.begin(), offered.end()));
        offered.insert(dashed.begin(), dashed.end());
        EXPECT_EQ(offered, OptionNames(command->terms)) << command->name;
    }
}

// What completing a term's value must offer: files for a file, the words of
// a choice, nothing for a number, and the board commands after a number
// that may be left out. `line` leads up to the value.
void ExpectValue(std::vector<std::string> line, const Term& term, bool boardRun) {
    std::string prefix;
    Words expected;
    const cli::ValueRule& value = term.values.front();
    if (value.kind == ValueKind::File) {
        prefix = "examples/wav";  // the tool runs in the source tree
        expected = {"examples/wave.txt"};
    } else if (value.kind == ValueKind::Choice) {
        expected.insert(value.choices.begin(), value.choices.end());
    } else if (term.optional && boardRun) {
        for (const cli::BoardCommand* command : cli::BoardCommands()) {
            expected.insert(command->name);
        }
    }
    line.push_back(prefix);
    std::string shown;
    for (const std::string& word : line) {
        shown += word + " ";
    }
    EXPECT_EQ(Completions(line), expected) << shown;
}

TEST(Completion, OffersTheValueOfEveryOptionAndArgument) {
    for (const Term& option : cli::BoardOptionTerms()) {
        if (!option.values.empty()) {
            ExpectValue({"koltra2", option.name}, option, true);
        }
    }
    // A board command's first argument follows its name; a later one is
    // told only where it names a file or a choice.
    for (const cli::BoardCommand* command : cli::BoardCommands()) {
        std::vector<std::string> line = {"koltra2", command->name};
        for (const Term& argument : command->arguments) {
            const ValueKind kind = argument.values.front().kind;
            if (line.size() == 2 || kind == ValueKind::File || kind == ValueKind::Choice) {
                ExpectValue(line, argument, true);
            }
            line.emplace_back("1");
        }
    }
    for (const cli::ToolCommand* command : cli::ToolCommands()) {
        for (const Term& term : command->terms) {
            if (term.name == nullptr) {
                ExpectValue({"koltra2", command->name}, term, false);
            }
            for (const char* name : {term.name, term.alias}) {
                if (name != nullptr && !term.values.empty()) {
                    ExpectValue({"koltra2", command->name, name}, term, false);
                }
            }
        }
    }
}

TEST(Completion, OffersTheValuesOfOptionsAndArguments) {
    const Words boards = {"sim", "real"};
    EXPECT_EQ(Completions({"koltra2", "--board", ""}), boards);
    // Where '=' breaks words, as by default, and where it does not.
    EXPECT_EQ(Completions({"koltra2", "--board", "=", ""}), boards);
    EXPECT_EQ(Completions({"koltra2", "--board", "=", "r"}), Words({"real"}));
    EXPECT_EQ(Completions({"koltra2", "--board=s"}), Words({"--board=sim"}));
    EXPECT_EQ(Completions({"koltra2", "servo", ""}), Words({"on", "off"}));
    EXPECT_EQ(Completions({"koltra2", "dump", "--format", "POSEDEF_W"}), Words({"POSEDEF_WORD_N"}));
    EXPECT_EQ(Completions({"koltra2", "help", "com"}), Words({"compile"}));
    // An optional number given after '=' in its word leaves no room for a command.
    EXPECT_EQ(Completions({"koltra2", "--fail-open="}), Words());
}

// Files where a command takes one; the tool runs in the source tree.
TEST(Completion, OffersFilesWhereACommandTakesOne) {
    const Words wave = {"examples/wave.txt"};
    EXPECT_EQ(Completions({"koltra2", "load", "examples/wav"}), wave);
    EXPECT_EQ(Completions({"koltra2", "check", "examples/wave.txt", "examples/wav"}), wave);
    EXPECT_EQ(Completions({"koltra2", "compile", "examples/wave.txt", "-o", "examples/wav"}), wave);
    EXPECT_EQ(Completions({"koltra2", "--zqlib", "examples/wav"}), wave);
}

// The manual page, made by help2man from the help, tells every command and
// every option of the rows.
TEST(ManualPage, TellsEveryCommandAndOption) {
    std::vector<std::uint8_t> bytes = ReadBytes(KOLTRA2_MAN_PAGE);
    std::string page(bytes.begin(), bytes.end());
    ASSERT_FALSE(page.empty());
    // roff writes a minus sign as "\-".
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    for (const std::string& command : AllCommands()) {
        EXPECT_NE(page.find("\n.SS " + command + "\n"), std::string::npos) << command;
    }
    Words options = OptionNames(cli::BoardOptionTerms());
    for (const cli::ToolCommand* command : cli::ToolCommands()) {
        const Words own = OptionNames(command->terms);
        options.insert(own.begin(), own.end());
    }
    options.insert("--version");
    for (const std::string& option : options) {
        EXPECT_NE(page.find(option), std::string::npos) << option;
    }
    EXPECT_NE(page.find(".TH KOLTRA2 \"1\""), std::string::npos) << page.substr(0, 400);
}

// The page carries the release's month from the newest changelog entry, not
// the build's: two builds of one version, a month apart, make one page.
TEST(ManualPage, IsDatedByTheReleaseNotByTheBuild) {
    if (std::getenv("SOURCE_DATE_EPOCH") != nullptr) {
        GTEST_SKIP() << "the builder's SOURCE_DATE_EPOCH dates the page";
    }
    const std::vector<std::uint8_t> log = ReadBytes(KOLTRA2_CHANGELOG);
    std::smatch signed_;
    const std::string text(log.begin(), log.end());
    ASSERT_TRUE(
        std::regex_search(text, signed_, std::regex(R"(\n -- .*  \w{3}, \d+ (\w{3}) (\d{4}) )")));
    static const std::map<std::string, std::string> MONTHS = {
        {"Jan", "January"},   {"Feb", "February"}, {"Mar", "March"},    {"Apr", "April"},
        {"May", "May"},       {"Jun", "June"},     {"Jul", "July"},     {"Aug", "August"},
        {"Sep", "September"}, {"Oct", "October"},  {"Nov", "November"}, {"Dec", "December"}};
    const std::vector<std::uint8_t> bytes = ReadBytes(KOLTRA2_MAN_PAGE);
    const std::string page(bytes.begin(), bytes.end());
    const std::size_t title = page.find("\n.TH ");
    ASSERT_NE(title, std::string::npos);
    const std::string line = page.substr(title + 1, page.find('\n', title + 1) - title - 1);
    const std::string dated = "\"" + MONTHS.at(signed_[1].str()) + " " + signed_[2].str() + "\"";
    EXPECT_NE(line.find(dated), std::string::npos) << line << " is not dated " << dated;
}

}  // namespace
}  // namespace koltra2::clitest
