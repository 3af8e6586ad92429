// Runs the built koltra2 binary as a user would: arguments in, exit status,
// stdout and stderr out.
#ifndef KOLTRA2_TESTS_TOOLS_CLI_TOOL_RUNNER_H
#define KOLTRA2_TESTS_TOOLS_CLI_TOOL_RUNNER_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace koltra2::clitest {

struct ToolRun {
    int status = -1;  // exit status; -1 when the tool did not exit normally
    std::string out;
    std::string outBytes;  // stdout's bytes as written, where `out` has Windows' CR LF as LF
    std::string err;
    // The line that names the board library a board run drives, which the
    // tool prints first on stderr ("board: simulated (PATH)"), split off
    // `err` (off `out` when merged); empty when it printed none.
    std::string board;
    bool timedOut = false;  // ended by force at the deadline of RunToolWithin
};

// How the tool is started: its program file, and the environment variables
// set for it (nothing: the variable is removed).
struct ToolSetup {
    std::string program = KOLTRA2_TOOL;
    // A board chosen in the tests' own environment must not choose theirs.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
        {"KOLTRA2_BOARD", std::nullopt}};
    // The board library file the system's loader finds first for this
    // setup, when it arranged one.
    std::string systemBoardLibrary;
    // What the tool reads on stdin; nothing: an empty stream.
    std::optional<std::string> input;
    // The folder it runs in; empty: the source tree's root.
    std::string folder;
    // POSIX only. The file stdout goes to, such as /dev/full, rather than
    // being collected; nothing: collected.
    std::optional<std::string> output;
    // Standard streams (0, 1, 2) the tool is started without.
    std::vector<int> closed;
    // The most bytes a file the tool writes may hold (RLIMIT_FSIZE); a
    // write beyond fails with EFBIG.
    std::optional<unsigned long> fileSizeLimit;
    // Linux only. fsync and fdatasync fail in the tool with this error
    // (EIO: a write that the disk, NFS or a quota refuses only when the data
    // goes to it), through a seccomp filter; nothing: they work.
    std::optional<int> syncFailure;
};

// Runs koltra2 with `args` in the source tree's root. With `merged`, stderr
// goes into `out` as well, in the order the tool wrote both. Stdin is empty
// unless the setup gives it.
ToolRun RunTool(const std::vector<std::string>& args, bool merged = false);
ToolRun RunTool(const ToolSetup& setup, const std::vector<std::string>& args, bool merged = false);

// koltra2 with `input` on its stdin.
ToolRun RunToolWithInput(const std::string& input, const std::vector<std::string>& args);

// A koltra2 for which the system's loader finds the vendor's stand-in board
// library before the simulated board: on Linux through LD_LIBRARY_PATH, on
// Windows as a copy of the tool and of the SDK beside a copy of it.
ToolSetup SystemFindsVendorBoard();

// The vendor's stand-in board library and the simulated board, as built.
std::string VendorBoardLibrary();
std::string SimulatedBoardLibrary();

// True when both paths name the same file.
bool SameFile(const std::string& a, const std::string& b);

// The same, for a run that might hang: the tool is ended by force when it
// has not exited within `seconds`, so that the test fails instead.
ToolRun RunToolWithin(const std::vector<std::string>& args, int seconds);

// Paths into the source tree, and a fresh temporary directory per call.
std::string SourcePath(const std::string& relative);
std::string DataPath(const std::string& relative);  // under tests/data/
std::string TempDir();
// The same beside the tool: where a tool run under Wine from it still finds
// the build tree by the build's own paths, which name no drive.
std::string TempDirInBuildTree();

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
// A loadable V1R4 motion of one pose whose first `notes` lines after its
// head are notes, each a finding of the same code.
std::string MotionOfNotes(int notes);

// The bytes of a '--board-dump' block in the tool's stdout, from its
// "board 0x..., N bytes:" line on.
std::vector<std::uint8_t> DumpedBytes(const std::string& out, unsigned address);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

// Starts the program of `setup` and collects what it wrote, untouched
// (run_tool_posix.cpp, run_tool_win32.cpp); with `seconds` above 0, ends it
// by force at that deadline.
ToolRun StartTool(const ToolSetup& setup, const std::vector<std::string>& args, bool merged,
                  int seconds);

}  // namespace koltra2::clitest

#endif  // KOLTRA2_TESTS_TOOLS_CLI_TOOL_RUNNER_H
