// Runs the built koltra2 binary as a user would: arguments in, exit status,
// stdout and stderr out.
#ifndef KOLTRA2_TESTS_TOOLS_CLI_TOOL_RUNNER_H
#define KOLTRA2_TESTS_TOOLS_CLI_TOOL_RUNNER_H

#include <cstdint>
#include <string>
#include <vector>

namespace koltra2::clitest {

struct ToolRun {
    int status = -1;  // exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
    bool timedOut = false;  // ended by force at the deadline of RunToolWithin
};

// Runs koltra2 with `args` in the source tree's root. With `merged`, stderr
// goes into `out` as well, in the order the tool wrote both.
ToolRun RunTool(const std::vector<std::string>& args, bool merged = false);
// The same, for a run that might hang: the tool is ended by force when it
// has not exited within `seconds`, so that the test fails instead.
ToolRun RunToolWithin(const std::vector<std::string>& args, int seconds);

// Paths into the source tree, and a fresh temporary directory per call.
std::string SourcePath(const std::string& relative);
std::string DataPath(const std::string& relative);  // under tests/data/
std::string TempDir();

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

// The bytes of a '--board-dump' block in the tool's stdout, from its
// "board 0x..., N bytes:" line on.
std::vector<std::uint8_t> DumpedBytes(const std::string& out, unsigned address);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace koltra2::clitest

#endif  // KOLTRA2_TESTS_TOOLS_CLI_TOOL_RUNNER_H
