/*
 * Builds help and version text from the command rows and prints it to standard output. PrintHelp
 * picks the overview, a board command's page or a tool command's page; the synopsis functions
 * render arguments and options, and HelpEntry lays out the lists in two columns. WithFacts stands
 * apart: it puts constants in place of a text's placeholders, and PrintHelp does not call it, so a
 * row's help must already hold its final text.
 */
#include "help.h"

#include <cstdio>
#include <string>

#include "KOLTRA2_SDK.h"
#include "board/board_facts.h"
#include "board/board_options.h"
#include "cli/input_operand.h"
#include "system/output.h"

namespace koltra2::cli {

namespace {

// Where the help of every option and command starts, in every list.
constexpr std::size_t HELP_COLUMN = 23;

const char* const OVERVIEW_USAGE =
    "usage: koltra2 [BOARD OPTIONS] COMMAND [ARGS]... [COMMAND [ARGS]...]...\n";

// The raw string opens with a newline, which leaves a blank line after the usage lines.
const char* const OVERVIEW_HEAD = R"(
Drives the KOLTRA2 board through the SDK's calls, on the simulated board
unless asked for a board's own library, and compiles, checks, lists and
converts motion files offline. Every board run says on stderr which board
library it drives: 'board: simulated (PATH)' or 'board: zqlib (PATH)'.

Board commands run in one process, in the order given, on one board; each
prints its result code by name (and a value where it has one):
)";

const char* const OVERVIEW_BOARD_OPTIONS =
    R"(The first command whose call fails ends the run.

Board options (anywhere among the board commands). KOLTRA2_BOARD, when set to
sim, real or the path of a board library, chooses the board for a run that
does not. The simulated board's own options need its back door: with a
board's own library they are refused. A load runs the checker first (as
'koltra2 check' does) and prints its warnings on stderr before it sends
anything.
)";

const char* const OVERVIEW_OFFLINE = R"(
Offline commands (no board):
)";

const char* const OVERVIEW_TAIL = R"(
Options take their value as '--opt VALUE' or '--opt=VALUE'. '--' ends the
options, so that a file named '-x' can be given after it. A file named '-'
is standard input, which is copied into a private temporary file first
(the library opens files by name only) and removed after; '-o -' is
standard output. Numbers are decimal or 0x-prefixed hexadecimal.
'koltra2 COMMAND --help' describes one command.

Exit status: 0 success; 1 a command failed (the reason is on stderr);
64 the command line could not be understood, or asks the board library for
what it lacks. check: 0 clean, 1 warnings, 2 the library would refuse a file.
)";

// Joins the fixed texts and the generated lists in reading order, so a row added to either table
// shows up with no edit here. Tool commands appear twice: with their options in the usage, then
// with their summary in the offline list.
std::string Overview() {
    std::string text = OVERVIEW_USAGE;
    for (const ToolCommand* command : ToolCommands()) {
        text += "       koltra2 " + ToolCommandSynopsis(*command) + "\n";
    }
    text += "       koltra2 --version\n";
    text += OVERVIEW_HEAD;
    for (const BoardCommand* row : BoardCommands()) {
        text += HelpEntry(CommandSynopsis(row->name, row->arguments), row->summary);
    }
    text += OVERVIEW_BOARD_OPTIONS;
    text += OptionsHelp(BoardOptionTerms());
    text += OVERVIEW_OFFLINE;
    for (const ToolCommand* command : ToolCommands()) {
        text += HelpEntry(CommandSynopsis(command->name, command->terms), command->summary);
    }
    text += OVERVIEW_TAIL;
    return text;
}

}  // namespace

std::string CommandSynopsis(const char* name, const std::vector<Term>& terms) {
    std::string synopsis = name;
    for (const Term& term : terms) {
        // A null name marks a positional argument. Options are left out, so 'check FILE...' comes
        // from a term that is shown as FILE and may be given several times.
        if (term.name == nullptr) {
            synopsis += ' ';
            synopsis += Shown(term) + (term.several ? "..." : "");
        }
    }
    return synopsis;
}

std::string ToolCommandSynopsis(const ToolCommand& command) {
    std::string synopsis = CommandSynopsis(command.name, command.terms);
    for (const Term& option : command.terms) {
        if (option.name != nullptr) {
            // The short alias is preferred where there is one, so a row from OutputOption shown as
            // IMAGE reads ' [-o IMAGE]'. An optional value brings brackets of its own from Shown.
            synopsis += std::string(" [") + (option.alias != nullptr ? option.alias : option.name);
            if (!option.values.empty()) {
                synopsis += ' ';
                synopsis += Shown(option);
            }
            synopsis += ']';
        }
    }
    return synopsis;
}

std::string BoardCommandUsage(const BoardCommand& command) {
    return std::string("usage: koltra2 [BOARD OPTIONS] ") +
           CommandSynopsis(command.name, command.arguments) + " [COMMAND...]";
}

std::string HelpEntry(const std::string& name, const std::string& help) {
    std::string entry = "  " + name;
    // At least one space must part name and help. A name of 20 characters makes an entry of 22 and
    // gets one space; one of 21 makes 23, so its help moves to the next line.
    if (entry.size() + 1 > HELP_COLUMN) {
        entry += "\n";
        entry.append(HELP_COLUMN, ' ');
    } else {
        entry.append(HELP_COLUMN - entry.size(), ' ');
    }
    for (const char c : help) {
        entry += c;
        // A help text that ends in a newline would leave a line of blanks after it, so an entry's
        // text should end without one.
        if (c == '\n') {
            entry.append(HELP_COLUMN, ' ');
        }
    }
    return entry + "\n";
}

std::string OptionsHelp(const std::vector<Term>& terms) {
    std::string text;
    for (const Term& option : terms) {
        if (option.name == nullptr) {
            continue;
        }
        // For example, '-o, --output IMAGE' is 18 characters, 20 with the indent, so HelpEntry
        // adds three spaces.
        std::string name = option.alias != nullptr ? std::string(option.alias) + ", " + option.name
                                                   : std::string(option.name);
        if (!option.values.empty()) {
            name += ' ';
            name += Shown(option);
        }
        text += HelpEntry(name, option.help);
    }
    return text;
}

std::string WithFacts(std::string_view text, const std::vector<Fact>& own) {
    static const std::vector<Fact> BOARD = {
        {"{image base}", HexNumber(cli::MOTION_IMAGE_BASE)},
        {"{chunk bytes}", std::to_string(cli::MOTION_CHUNK_SIZE)},
        {"{chunk pause}", std::to_string(cli::MOTION_CHUNK_DELAY_MS)},
        {"{servo variable}", std::to_string(cli::SERVO_POWER_VARIABLE)},
        {"{last variable}", std::to_string(cli::VARIABLE_COUNT - 1)},
        {"{input MiB}", std::to_string(LONGEST_MOTION_INPUT >> 20)},
    };
    std::string out(text);
    // Board facts go first, then the caller's, so a board placeholder inside one of the caller's
    // values is left as it stands. A placeholder that neither list names stays in the text.
    for (const std::vector<Fact>* facts : {&BOARD, &own}) {
        for (const auto& [name, value] : *facts) {
            // The search resumes after the inserted value; a value holding its own placeholder
            // would otherwise be replaced for ever.
            for (std::size_t at = out.find(name); at != std::string::npos;
                 at = out.find(name, at + value.size())) {
                out.replace(at, name.size(), value);
            }
        }
    }
    return out;
}

bool PrintHelp(const std::string& command) {
    if (command.empty()) {
        system::PrintRaw(stdout, Overview());
        return true;
    }
    // Board commands are looked up first, so a name in both tables would get the board page.
    if (const BoardCommand* row = FindBoardCommand(command)) {
        system::PrintRaw(stdout, BoardCommandUsage(*row) + "\n\n" + row->help);
        return true;
    }
    const ToolCommand* row = FindToolCommand(command);
    if (row == nullptr) {
        return false;
    }
    system::PrintRaw(stdout, "usage: koltra2 " + ToolCommandSynopsis(*row) + "\n\n" + row->help +
                                 "\nOptions:\n" + OptionsHelp(row->terms));
    return true;
}

void PrintVersion() {
    system::PrintRaw(stdout, std::string("koltra2 ") + KOLTRA2_VERSION +
                                 "\nbuilt with KOLTRA2_SDK.h " + KOLTRA2_SDK_VERSION_STRING + "\n");
}

}  // namespace koltra2::cli
