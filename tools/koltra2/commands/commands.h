// Each command's row, given by the command's own file (commands/NAME.cpp),
// as git's builtin/ gives each of its commands; the command table
// (cli/command_table.cpp) lists them.
#ifndef KOLTRA2_TOOLS_KOLTRA2_COMMANDS_COMMANDS_H
#define KOLTRA2_TOOLS_KOLTRA2_COMMANDS_COMMANDS_H

#include "cli/command_table.h"

namespace koltra2::cli {

// The commands that take the whole command line.
const ToolCommand& CompileCommand();
const ToolCommand& CheckCommand();
const ToolCommand& DumpCommand();
const ToolCommand& ConvertCommand();
const ToolCommand& ShowCommand();
const ToolCommand& GraphCommand();
const ToolCommand& PlotCommand();
// The control center's row; its run is the server's (serve/).
const ToolCommand& ServeCommand();

// The board commands.
const BoardCommand& LoadCommand();
const BoardCommand& PlayCommand();
const BoardCommand& StopCommand();
const BoardCommand& CancelCommand();
const BoardCommand& StatusCommand();
const BoardCommand& WaitCommand();
const BoardCommand& GetCommand();
const BoardCommand& SetCommand();
const BoardCommand& ServoCommand();
const BoardCommand& InfoCommand();

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_COMMANDS_COMMANDS_H
