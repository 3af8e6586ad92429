// Every range and every choice the rows declare, checked at the line's
// reading as every command reads it: each end of a range is taken and one
// past each end refused, a word of the wrong kind refused, each word of a
// choice read as its value and a wrong word refused. The ends are written
// out here on purpose: a limit moved by one in its row reads otherwise. A
// row with a range or choices that no case here names fails the test too,
// so that a new one comes with its ends.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "board/board_options.h"
#include "board/board_run_line.h"
#include "cli/command_line.h"
#include "cli/command_table.h"
#include "motion.h"
#include "offline.h"

namespace koltra2::cli {
namespace {

// A line as read: against a command's row, or as a board run.
struct Read {
    Reading reading;
    CommandLine tool;
    BoardRunLine board;
};

Read ReadLine(const std::string& command, const Args& args) {
    Read read;
    if (command.empty()) {
        read.reading = ReadBoardRunLine(args, read.board);
    } else {
        const ToolCommand* row = FindToolCommand(command);
        EXPECT_NE(row, nullptr) << command;
        if (row != nullptr) {
            read.reading = ReadToolLine(*row, args, read.tool);
        }
    }
    return read;
}

// Which value of which row: a tool command's option, a board option
// (command ""), or a board command's argument (the command's name as
// `term`, the argument's place as `index`).
using RowName = std::tuple<std::string, std::string, std::size_t>;

std::string Named(const RowName& row) {
    return (std::get<0>(row).empty() ? "board run" : std::get<0>(row)) + " " + std::get<1>(row) +
           " #" + std::to_string(std::get<2>(row));
}

// What a range's ends and the words just past them are.
struct Ends {
    const char* low;
    const char* high;
    const char* belowLow;
    const char* aboveHigh;
    const char* wrongKind;
};

struct Limits {
    RowName row;
    Args line;  // the words, VALUE where the value goes
    Ends ends;
    // The value as the command gets it.
    long long (*value)(const Read& read);
};

constexpr const char* VALUE = "VALUE";

template <std::size_t K>
long long Argument(const Read& read) {
    return read.board.commands.at(0).args.at(K).integer;
}

long long WaitSeconds(const Read& read) {
    return static_cast<long long>(read.board.commands.at(0).args.at(0).seconds);
}

long long FailOpen(const Read& read) {
    return read.board.options.failOpen;
}

long long FailWrite(const Read& read) {
    return read.board.options.failWrite;
}

long long ReplyAfter(const Read& read) {
    return read.board.options.replyAfter.value_or(-99);
}

long long MotionMs(const Read& read) {
    return read.board.options.motionMs;
}

long long DumpAddress(const Read& read) {
    return read.board.options.dumps.at(0).address;
}

long long DumpLength(const Read& read) {
    return read.board.options.dumps.at(0).length;
}

template <const char* NAME>
long long ToolInteger(const Read& read) {
    return read.tool.Integer(NAME).value_or(-99);
}

constexpr char PORT[] = "--port";
constexpr char MOTION_MS[] = "--motion-ms";
constexpr char FORMAT[] = "--format";
constexpr char ENCODING[] = "--encoding";
constexpr char BOARD[] = "--board";

// The 32-bit ends, and one past each.
constexpr Ends INT = {"-2147483648", "2147483647", "-2147483649", "2147483648", "1.5"};
constexpr Ends UNSIGNED = {"-2147483648", "4294967295", "-2147483649", "4294967296", "0x1G"};

const std::vector<Limits>& LimitCases() {
    static const std::vector<Limits> cases = {
        {{"", "play", 0}, {"play", VALUE}, INT, Argument<0>},
        {{"", "get", 0}, {"get", VALUE}, INT, Argument<0>},
        {{"", "set", 0}, {"set", VALUE, "0"}, UNSIGNED, Argument<0>},
        {{"", "set", 1}, {"set", "0", VALUE}, UNSIGNED, Argument<1>},
        {{"", "wait", 0},
         {"wait", VALUE},
         {"0", "86400", "-0.001", "86400.001", "1x"},
         WaitSeconds},
        {{"", "--fail-open", 0},
         {"--fail-open", VALUE, "status"},
         {"1", "2147483647", "0", "2147483648", "1.5"},
         FailOpen},
        {{"", "--fail-write", 0},
         {"--fail-write", VALUE, "status"},
         {"1", "2147483647", "0", "2147483648", "x"},
         FailWrite},
        {{"", "--reply-after", 0},
         {"--reply-after", VALUE, "status"},
         {"0", "2147483647", "-1", "2147483648", "x"},
         ReplyAfter},
        {{"", "--motion-ms", 0},
         {"--motion-ms", VALUE, "status"},
         {"1", "2147483647", "0", "2147483648", "x"},
         MotionMs},
        {{"", "--board-dump", 0},
         {"--board-dump", VALUE, "1"},
         {"0", "0xFFFFFF", "-1", "0x1000000", "x"},
         DumpAddress},
        {{"", "--board-dump", 1},
         {"--board-dump", "0", VALUE},
         {"1", "0x1000000", "0", "0x1000001", "x"},
         DumpLength},
        // The bytes dumped end within the board's memory, wherever they start.
        {{"", "--board-dump", 1},
         {"--board-dump", "0xFFFFFF", VALUE},
         {"1", "1", "0", "2", "x"},
         DumpLength},
        {{"serve", "--port", 0},
         {"--port", VALUE},
         {"0", "65535", "-1", "65536", "http"},
         ToolInteger<PORT>},
        {{"serve", "--motion-ms", 0},
         {"--motion-ms", VALUE},
         {"1", "2147483647", "0", "2147483648", "x"},
         ToolInteger<MOTION_MS>},
    };
    return cases;
}

long long Number(const char* text) {
    return ParseInteger(text, LLONG_MIN, LLONG_MAX).value_or(LLONG_MIN);
}

// `line` with `value` where it says VALUE.
Args With(Args line, const std::string& value) {
    for (std::string& word : line) {
        word = word == VALUE ? value : word;
    }
    return line;
}

TEST(OptionRows, TakeEachEndOfARangeAndRefuseOnePastIt) {
    for (const Limits& c : LimitCases()) {
        const std::string& command = std::get<0>(c.row);
        for (const char* end : {c.ends.low, c.ends.high}) {
            SCOPED_TRACE(Named(c.row) + " " + end);
            const Read read = ReadLine(command, With(c.line, end));
            ASSERT_TRUE(read.reading.Read()) << read.reading.complaint;
            EXPECT_EQ(c.value(read), Number(end));
        }
        for (const char* beyond : {c.ends.belowLow, c.ends.aboveHigh, c.ends.wrongKind}) {
            SCOPED_TRACE(Named(c.row) + " " + beyond);
            const Read read = ReadLine(command, With(c.line, beyond));
            EXPECT_EQ(read.reading.outcome, Reading::Outcome::Refused);
            EXPECT_NE(read.reading.complaint.find(beyond), std::string::npos)
                << read.reading.complaint;
        }
    }
}

struct Choices {
    RowName row;
    Args line;                                       // the words, VALUE where the word goes
    std::vector<std::pair<const char*, int>> words;  // each word the row takes, and its value
    std::vector<const char*> wrong;
    long long (*value)(const Read& read);
};

constexpr int V1R4 = static_cast<int>(motion::ImageFormat::V1R4);
constexpr int WORD_N = static_cast<int>(motion::ImageFormat::WordN);
constexpr int UTF16 = static_cast<int>(motion::TextEncoding::Utf16);
constexpr int ANSI = static_cast<int>(motion::TextEncoding::Ansi);

long long BoardKind(const Read& read) {
    return static_cast<int>(read.board.options.choice->kind);
}

const std::vector<Choices>& ChoiceCases() {
    static const std::vector<Choices> cases = {
        {{"", "--board", 0},
         {"--board", VALUE, "status"},
         {{"sim", static_cast<int>(BoardChoice::Kind::Simulated)},
          {"real", static_cast<int>(BoardChoice::Kind::System)}},
         {"fake", "Sim", ""},
         BoardKind},
        {{"", "servo", 0},
         {"servo", VALUE},
         {{"on", 0}, {"off", 1}},
         {"maybe", "1", "ON"},
         Argument<0>},
        {{"dump", "--format", 0},
         {"x.img", "--format", VALUE},
         {{"POSEDEF_V1R4", V1R4},
          {"V1R4", V1R4},
          {"v1r4", V1R4},
          {"POSEDEF_WORD_N", WORD_N},
          {"WORD_N", WORD_N},
          {"word_n", WORD_N}},
         {"POSEDEF_V2", "v1r5", ""},
         ToolInteger<FORMAT>},
        {{"convert", "--format", 0},
         {"x.txt", "-o", "y.txt", "--format", VALUE},
         {{"v1r4", V1R4}, {"word_n", WORD_N}, {"POSEDEF_V1R4", V1R4}, {"WORD_N", WORD_N}},
         {"v2", "word"},
         ToolInteger<FORMAT>},
        {{"convert", "--encoding", 0},
         {"x.txt", "-o", "y.txt", "--encoding", VALUE},
         {{"utf16", UTF16}, {"ansi", ANSI}},
         {"utf8", "UTF16"},
         ToolInteger<ENCODING>},
        {{"serve", "--board", 0},
         {"--board", VALUE},
         {{"sim", 0}, {"real", 1}},
         {"fake"},
         ToolInteger<BOARD>},
    };
    return cases;
}

TEST(OptionRows, ReadEachWordOfAChoiceAsItsValueAndRefuseAnyOther) {
    for (const Choices& c : ChoiceCases()) {
        const std::string& command = std::get<0>(c.row);
        for (const auto& [word, value] : c.words) {
            SCOPED_TRACE(Named(c.row) + " " + word);
            const Read read = ReadLine(command, With(c.line, word));
            ASSERT_TRUE(read.reading.Read()) << read.reading.complaint;
            EXPECT_EQ(c.value(read), value);
        }
        for (const char* word : c.wrong) {
            SCOPED_TRACE(Named(c.row) + " '" + word + "'");
            const Read read = ReadLine(command, With(c.line, word));
            EXPECT_EQ(read.reading.outcome, Reading::Outcome::Refused);
        }
    }
}

// Every value with a range or choices in the rows, each with what it shows
// and completes.
std::vector<std::pair<RowName, const ValueRule*>> CheckedValues() {
    std::vector<std::pair<RowName, const ValueRule*>> values;
    const auto add = [&](const std::string& command, const std::string& term, const Term& row) {
        for (std::size_t k = 0; k < row.values.size(); ++k) {
            if (row.values[k].kind != ValueKind::File && row.values[k].kind != ValueKind::Text) {
                values.push_back({{command, term, k}, &row.values[k]});
            }
        }
    };
    for (const Term& option : BoardOptionTerms()) {
        add("", option.name, option);
    }
    for (const BoardCommand* command : BoardCommands()) {
        for (std::size_t k = 0; k < command->arguments.size(); ++k) {
            const Term& argument = command->arguments[k];
            for (const ValueRule& rule : argument.values) {
                if (rule.kind != ValueKind::File && rule.kind != ValueKind::Text) {
                    values.push_back({{"", command->name, k}, &rule});
                }
            }
        }
    }
    for (const ToolCommand* command : ToolCommands()) {
        for (const Term& term : command->terms) {
            if (term.name != nullptr) {
                add(command->name, term.name, term);
            }
        }
    }
    return values;
}

TEST(OptionRows, HaveTheirEveryRangeAndChoiceInTheCasesAbove) {
    std::set<RowName> ranged;
    for (const Limits& c : LimitCases()) {
        ranged.insert(c.row);
    }
    for (const auto& [row, rule] : CheckedValues()) {
        if (rule->kind != ValueKind::Choice) {
            EXPECT_EQ(ranged.count(row), 1U) << Named(row) << " has a range no case checks";
            continue;
        }
        const Choices* found = nullptr;
        for (const Choices& c : ChoiceCases()) {
            found = c.row == row ? &c : found;
        }
        ASSERT_NE(found, nullptr) << Named(row) << " has choices no case checks";
        // What the help shows and the completion offers is taken.
        for (const char* shown : rule->choices) {
            bool listed = false;
            for (const auto& word : found->words) {
                listed = listed || std::string(word.first) == shown;
            }
            EXPECT_TRUE(listed) << Named(row) << ": " << shown;
        }
    }
}

// One set of messages, whichever command's value it is.
TEST(OptionRows, SayWhatIsWrongInOneWay) {
    const struct {
        const char* command;
        Args line;
        const char* complaint;
    } cases[] = {
        {"", {"--fail-write", "0", "status"}, "--fail-write K: K must be 1 or more, not '0'"},
        {"", {"--fail-open", "0", "status"}, "--fail-open K: K must be 1 or more, not '0'"},
        {"",
         {"--motion-ms", "0", "status"},
         "--motion-ms N: N must be 1 or more milliseconds, not '0'"},
        {"",
         {"--board-dump", "0x1000000", "1"},
         "--board-dump ADDR LEN: ADDR must be an integer from 0x0 to 0xFFFFFF, not '0x1000000'"},
        {"",
         {"--board-dump", "0xFFFFFF", "2"},
         "--board-dump ADDR LEN: ADDR + LEN must be 0x1000000 or less, the board's memory, not "
         "0xFFFFFF + 0x2"},
        {"", {"--board-dump", "0"}, "--board-dump needs ADDR and LEN"},
        {"", {"--board"}, "--board needs sim or real"},
        {"", {"--board", "fake", "status"}, "unknown board 'fake'; say sim or real"},
        {"", {"--trace=1", "status"}, "--trace takes no value"},
        {"", {"--zqlib=", "status"}, "--zqlib names no board library"},
        {"",
         {"--board", "sim", "--zqlib", "x.so", "status"},
         "--zqlib: the board was chosen already (--board sim)"},
        {"", {"play", "1.5"}, "play: N must be an integer, not '1.5'"},
        {"",
         {"set", "0", "seven"},
         "set: V must be an integer from -2147483648 to 4294967295, not 'seven'"},
        {"",
         {"wait", "1x"},
         "wait: SECONDS must be a number of seconds from 0 to 86400, such as 2 or 0.5, not '1x'"},
        {"", {"servo", "maybe"}, "servo: unknown power 'maybe'; say on or off"},
        {"serve",
         {"--port", "65536"},
         "serve: --port N: N must be an integer from 0 to 65535, not '65536'"},
        {"serve", {"--address="}, "serve: --address names no address"},
        {"serve", {"--port", "1", "--port", "2"}, "serve: --port is given twice"},
        {"compile", {"x.txt", "-o", ""}, "compile: -o names no file"},
        {"compile", {"x.txt", "-o"}, "compile: -o needs IMAGE"},
        {"convert",
         {"x.txt", "-o", "y.txt", "--format", "v2"},
         "convert: unknown format 'v2'; say v1r4 or word_n"},
        {"dump", {"x.img", "--format"}, "dump: --format needs FORMAT"},
    };
    for (const auto& c : cases) {
        const Read read = ReadLine(c.command, c.line);
        EXPECT_EQ(read.reading.outcome, Reading::Outcome::Refused) << c.complaint;
        EXPECT_EQ(read.reading.complaint, c.complaint);
    }
}

// A read line runs nothing and prints nothing: the help asked is the
// reading's too.
TEST(OptionRows, TellTheHelpAskedAsAReading) {
    const Read board = ReadLine("", {"set", "1", "--help"});
    EXPECT_EQ(board.reading.outcome, Reading::Outcome::Help);
    EXPECT_EQ(board.reading.topic, "set");
    const Read tool = ReadLine("dump", {"x.img", "-h"});
    EXPECT_EQ(tool.reading.outcome, Reading::Outcome::Help);
    EXPECT_EQ(tool.reading.topic, "dump");
}

}  // namespace
}  // namespace koltra2::cli
