// koltra2: the SDK's command-line tool. Board commands run the SDK's calls on
// the simulated board or on a board's own library; compile, check and dump
// work on files offline, and show, graph and plot draw a motion.
#include <string>

#include "board/board_run.h"
#include "cli/command_line.h"
#include "cli/exits.h"
#include "cli/help.h"
#include "system/tool_main.h"

namespace {

using namespace koltra2::cli;

int Dispatch(const std::vector<std::string>& args) {
    if (args.empty()) {
        return UsageError("no command given");
    }
    const std::string& first = args[0];
    const Args rest(args.begin() + 1, args.end());
    if (first == "--version") {
        PrintVersion();
        return EXIT_OK;
    }
    if (first == "help") {
        const std::string topic = rest.empty() ? "" : rest[0];
        if (!PrintHelp(topic)) {
            return UsageError("no help for '" + topic + "'");
        }
        return EXIT_OK;
    }
    if (const ToolCommand* command = FindToolCommand(first)) {
        return RunToolCommand(*command, rest);
    }
    // "koltra2 --json check FILE" as well as "koltra2 check --json FILE":
    // --json may lead a board run's line, and so it may lead the line of a
    // command that takes the whole line too.
    if (first == JsonOption().name && !rest.empty()) {
        if (const ToolCommand* command = FindToolCommand(rest[0])) {
            Args words(rest.begin() + 1, rest.end());
            words.insert(words.begin(), first);
            return RunToolCommand(*command, words);
        }
    }
    return RunBoard(args);
}

}  // namespace

int koltra2::system::ToolMain(const std::vector<std::string>& args) {
    const int status = Dispatch(args);
    // Output that did not reach stdout (a full disk, a closed stream) is a
    // failure of the command, told here whatever it wrote.
    return FinishOutput(status);
}
