/*
 * Holds two fixed tables of pointers to command rows and looks a row up by its exact name, giving
 * null when none matches. Each list is built on its first use and shared by later calls, and the
 * help prints commands in the same order.
 */
#include "command_table.h"

#include "commands/commands.h"

namespace koltra2::cli {

const std::vector<const ToolCommand*>& ToolCommands() {
    // Only addresses are kept, so each of these functions must return a reference to a row that
    // outlives the table.
    static const std::vector<const ToolCommand*> rows = {
        &CompileCommand(), &CheckCommand(), &DumpCommand(), &ConvertCommand(),
        &ShowCommand(),    &GraphCommand(), &PlotCommand(), &ServeCommand(),
    };
    return rows;
}

const std::vector<const BoardCommand*>& BoardCommands() {
    static const std::vector<const BoardCommand*> rows = {
        &LoadCommand(), &PlayCommand(), &StopCommand(), &CancelCommand(), &StatusCommand(),
        &WaitCommand(), &GetCommand(),  &SetCommand(),  &ServoCommand(),  &InfoCommand(),
    };
    return rows;
}

const ToolCommand* FindToolCommand(const std::string& name) {
    for (const ToolCommand* row : ToolCommands()) {
        if (name == row->name) {
            return row;
        }
    }
    return nullptr;
}

const BoardCommand* FindBoardCommand(const std::string& name) {
    for (const BoardCommand* row : BoardCommands()) {
        if (name == row->name) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace koltra2::cli
