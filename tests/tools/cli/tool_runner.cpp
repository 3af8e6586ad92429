#include "tool_runner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

namespace koltra2::clitest {

ToolRun RunTool(const std::vector<std::string>& args, bool merged) {
    return RunTool(ToolSetup{}, args, merged);
}

namespace {

// The board's line off the text it starts.
ToolRun SplitBoardLine(ToolRun run, bool merged) {
    std::string& text = merged ? run.out : run.err;
    // For "board: simulated (P)\nkoltra2: x\n", board becomes "board: simulated (P)" and "koltra2:
    // x\n" stays. Text that does not start with the prefix is left whole.
    static const std::string BOARD = "board: ";
    if (text.rfind(BOARD, 0) == 0) {
        const std::size_t end = text.find('\n');
        run.board = text.substr(0, end);
        // Without a line feed the whole text is the board line. The case needs its own branch
        // because npos + 1 wraps to 0, which would erase nothing.
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    return run;
}

}  // namespace

ToolRun RunTool(const ToolSetup& setup, const std::vector<std::string>& args, bool merged) {
    // 0 seconds sets no deadline.
    return SplitBoardLine(StartTool(setup, args, merged, 0), merged);
}

ToolRun RunToolWithInput(const std::string& input, const std::vector<std::string>& args) {
    ToolSetup setup;
    setup.input = input;
    return RunTool(setup, args);
}

ToolRun RunToolWithin(const std::vector<std::string>& args, int seconds) {
    return SplitBoardLine(StartTool(ToolSetup{}, args, false, seconds), false);
}

std::string VendorBoardLibrary() {
    return KOLTRA2_VENDOR_ZQLIB;
}

std::string SimulatedBoardLibrary() {
    return KOLTRA2_SIM_ZQLIB;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // With the error code, a path that does not exist gives false instead of an exception.
    return std::filesystem::equivalent(a, b, error);
}

std::string SourcePath(const std::string& relative) {
    return std::string(KOLTRA2_SOURCE_DIR) + "/" + relative;
}

std::string DataPath(const std::string& relative) {
    return std::string(KOLTRA2_TEST_DATA_DIR) + "/" + relative;
}

// The directories made for one test program, removed when it ends.
class TempDirs {
  public:
    ~TempDirs() {
        for (const std::string& dir : dirs_) {
            // Errors are dropped because an exception leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
    std::string Make(const std::filesystem::path& base) {
        std::random_device random;
        for (;;) {
            const std::filesystem::path dir =
                base / ("koltra2_cli_dir_" + std::to_string(random()));
            // False means the name is already taken, so another number is drawn; other failures,
            // such as a missing base, throw. Only folders created here are recorded, so cleanup
            // removes no one else's.
            if (std::filesystem::create_directory(dir)) {
                dirs_.push_back(dir.string());
                return dirs_.back();
            }
        }
    }

  private:
    std::vector<std::string> dirs_;
};

TempDirs& MadeDirs() {
    static TempDirs dirs;
    return dirs;
}

std::string TempDir() {
    return MadeDirs().Make(std::filesystem::temp_directory_path());
}

std::string TempDirInBuildTree() {
    return MadeDirs().Make(std::filesystem::path(KOLTRA2_TOOL).parent_path());
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // Binary mode keeps CR LF as it stands on Windows. A file that cannot be opened reads as
    // empty.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string MotionOfNotes(int notes) {
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n";
    for (int i = 0; i < notes; ++i) {
        text += "# note\n";
    }
    return text +
           "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\n_STARTMOT:\n"
           "_MOTION_INFO:[[pose]][0][0][0][0][-1][-1]\n_POSE:[30][0x0800][[pose]][00]\n";
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::vector<std::uint8_t> DumpedBytes(const std::string& out, unsigned address) {
    char header[48];
    // Address 0x1F40 is looked for as "board 0x001F40, "; the comma keeps a longer address from
    // matching.
    std::snprintf(header, sizeof header, "board 0x%06X, ", address);
    std::vector<std::uint8_t> bytes;
    std::istringstream in(out);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(header, 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) {
            continue;
        }
        // The first line that is not a row ends the block. If the header never appears, the result
        // is empty.
        if (line.rfind("0x", 0) != 0) {
            break;
        }
        // The row's address is skipped up to the colon: "0x0010: 0A FF" adds 10 and 255.
        std::istringstream row(line.substr(line.find(':') + 1));
        std::string hex;
        while (row >> hex) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        }
    }
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // "a\n\nb\n" gives "a", "" and "b": blank lines count, but the last line feed starts no
    // further line.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace koltra2::clitest
