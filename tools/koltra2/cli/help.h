// The help of koltra2 and of each of its commands, in one layout, made from
// the rows, with the facts it names taken from their homes.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_HELP_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_HELP_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_table.h"
#include "cli/option_rows.h"

namespace koltra2::cli {

// "set N V", "wait [SECONDS]", "check FILE...": a command and its arguments.
std::string CommandSynopsis(const char* name, const std::vector<Term>& terms);
// "compile FILE [-o IMAGE] [--listing]".
std::string ToolCommandSynopsis(const ToolCommand& command);
// "usage: koltra2 [BOARD OPTIONS] set N V [COMMAND...]"
std::string BoardCommandUsage(const BoardCommand& command);

// The help of the options among `terms`, one entry each.
std::string OptionsHelp(const std::vector<Term>& terms);
// One entry of a list of options or commands: `name`, then `help` from the
// help's one column on, its further lines indented as far.
std::string HelpEntry(const std::string& name, const std::string& help);

// A fact a help text names, "{image base}", and what it reads.
using Fact = std::pair<std::string_view, std::string>;
// `text` with the facts it names in place, each taken from its home: the
// board's, "{image base}" (0x201A00), "{chunk bytes}" (250), "{chunk pause}"
// (80, in ms), "{servo variable}" (252) and "{last variable}" (255); "{input
// MiB}", LONGEST_MOTION_INPUT; and any of `own`.
std::string WithFacts(std::string_view text, const std::vector<Fact>& own = {});

// Help texts; `command` empty for the overview. False for an unknown command.
bool PrintHelp(const std::string& command);
// The tool's version and the SDK header's it was built with.
void PrintVersion();

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_HELP_H
