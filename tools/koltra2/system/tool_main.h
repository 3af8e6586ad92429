// The entry of a tool: the platform's own main (tool_main_posix.cpp or
// tool_main_win32.cpp, built into the program) takes the command line in
// the system's text and hands it on as UTF-8.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SYSTEM_TOOL_MAIN_H
#define KOLTRA2_TOOLS_KOLTRA2_SYSTEM_TOOL_MAIN_H

#include <string>
#include <vector>

namespace koltra2::system {

// The tool's own work: its arguments, the program's name left out, in
// UTF-8. Returns the exit status.
int ToolMain(const std::vector<std::string>& arguments);

}  // namespace koltra2::system

#endif  // KOLTRA2_TOOLS_KOLTRA2_SYSTEM_TOOL_MAIN_H
