// Which board library a board run of koltra2 drives: the simulated board
// unless asked for a board's own, named once on stderr before any result;
// a board's own library runs the calls, and what needs the simulated board's
// back door is refused there before any call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

// The PATH of "board: KIND (PATH)", and the KIND.
std::string BoardPath(const std::string& line) {
    const std::size_t open = line.find(" (");
    if (open == std::string::npos || line.empty() || line.back() != ')') {
        return "";
    }
    return line.substr(open + 2, line.size() - open - 3);
}

std::string BoardKind(const std::string& line) {
    const std::string prefix = "board: ";
    const std::size_t open = line.find(" (");
    if (line.rfind(prefix, 0) != 0 || open == std::string::npos) {
        return "";
    }
    return line.substr(prefix.size(), open - prefix.size());
}

void ExpectSimulatedBoard(const ToolRun& run) {
    EXPECT_EQ(BoardKind(run.board), "simulated") << run.board;
    EXPECT_TRUE(SameFile(BoardPath(run.board), SimulatedBoardLibrary())) << run.board;
}

// The vendor's library as built, or the one the setup put where the system
// finds it.
void ExpectVendorBoard(const ToolRun& run, const ToolSetup& setup) {
    EXPECT_EQ(BoardKind(run.board), "zqlib") << run.board;
    const std::string& expected =
        setup.systemBoardLibrary.empty() ? VendorBoardLibrary() : setup.systemBoardLibrary;
    EXPECT_TRUE(SameFile(BoardPath(run.board), expected)) << run.board;
}

ToolSetup WithVariable(ToolSetup setup, const std::string& name, const std::string& value) {
    setup.environment.emplace_back(name, value);
    return setup;
}

TEST(BoardChoice, TheDefaultIsTheSimulatedBoardNamedOnceBeforeAnyResult) {
    // One stream shows the order: the board's line comes first, and once.
    const ToolRun run = RunTool({"set", "1", "2", "status"}, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "set 1 2: KOLTRA2_OK\nstatus: KOLTRA2_OK\n");
    ExpectSimulatedBoard(run);
}

TEST(BoardChoice, OnlyBoardRunsNameTheBoard) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"status", "--help"},
          std::vector<std::string>{"--version"},
          std::vector<std::string>{"compile", "examples/wave.txt"},
          std::vector<std::string>{"status", "fly"}}) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.board, "") << args[0];
        EXPECT_EQ(run.err.find("board: "), std::string::npos) << run.err;
    }
}

TEST(BoardChoice, SimulatedBoardChosenByOptionOrEnvironment) {
    const ToolRun byOption = RunTool({"--board", "sim", "status"});
    EXPECT_EQ(byOption.status, 0) << byOption.err;
    ExpectSimulatedBoard(byOption);

    const ToolRun byEnvironment = RunTool(WithVariable({}, "KOLTRA2_BOARD", "sim"), {"status"});
    EXPECT_EQ(byEnvironment.status, 0) << byEnvironment.err;
    ExpectSimulatedBoard(byEnvironment);

    // The command line outweighs the environment.
    const ToolRun overridden = RunTool(WithVariable({}, "KOLTRA2_BOARD", VendorBoardLibrary()),
                                       {"--board", "sim", "status"});
    EXPECT_EQ(overridden.status, 0) << overridden.err;
    ExpectSimulatedBoard(overridden);

    // Set but empty, the variable chooses nothing: the default.
    const ToolRun emptied = RunTool(WithVariable({}, "KOLTRA2_BOARD", ""), {"status"});
    EXPECT_EQ(emptied.status, 0) << emptied.err;
    ExpectSimulatedBoard(emptied);
}

// A board's own library, chosen each way a person can choose it.
struct VendorCase {
    const char* name;
    ToolSetup setup;
    std::vector<std::string> choice;
};

void PrintTo(const VendorCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<VendorCase> VendorCases() {
    return {
        {"board real", SystemFindsVendorBoard(), {"--board", "real"}},
        {"KOLTRA2_BOARD real", WithVariable(SystemFindsVendorBoard(), "KOLTRA2_BOARD", "real"), {}},
        {"zqlib path", ToolSetup{}, {"--zqlib", VendorBoardLibrary()}},
        {"KOLTRA2_BOARD path", WithVariable({}, "KOLTRA2_BOARD", VendorBoardLibrary()), {}},
    };
}

class VendorBoard : public ::testing::TestWithParam<VendorCase> {
  protected:
    // The setup, with the vendor's library writing its log of calls.
    ToolSetup Logged() {
        log_ = TempDir() + "/vendor.log";
        return WithVariable(GetParam().setup, "KOLTRA2_VENDOR_ZQLIB_LOG", log_);
    }
    std::vector<std::string> Args(const std::vector<std::string>& words) const {
        std::vector<std::string> args = GetParam().choice;
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }
    // The log's lines, each ending in a line feed alone.
    std::string Log() const {
        std::string log;
        for (const std::string& line : Lines(Text(log_))) {
            log += (line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1)) +
                   "\n";
        }
        return log;
    }
    static std::string Text(const std::string& path) {
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

  private:
    std::string log_;
};

TEST_P(VendorBoard, RunsTheCallsAndSaysSo) {
    const ToolRun run =
        RunTool(Logged(), Args({"set", "10", "-5", "get", "10", "play", "1", "status", "info"}));
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectVendorBoard(run, GetParam().setup);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 8U) << run.out;
    EXPECT_EQ(lines[0], "set 10 -5: KOLTRA2_OK");
    EXPECT_EQ(lines[1], "get 10: -5 (0xFFFB)");
    EXPECT_EQ(lines[2], "play 1: KOLTRA2_OK");
    EXPECT_EQ(lines[3], "status: KOLTRA2_BUSY");
    EXPECT_EQ(lines[6], "info: board library " + BoardPath(run.board));
    EXPECT_EQ(lines[7], "info: simulated board: no");
    // Its own log shows that it, not the simulated board, took the calls.
    const std::string log = Log();
    EXPECT_NE(log.find("zqOpen 6498 4096 256 511\n"), std::string::npos) << log;
    EXPECT_NE(log.find("zqWritePush 0x200814 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("zqWritePush 0x200080 4\n"), std::string::npos) << log;
}

TEST_P(VendorBoard, RefusesWhatNeedsTheBackDoorBeforeAnyCall) {
    for (const std::vector<std::string>& option :
         {std::vector<std::string>{"--trace"}, std::vector<std::string>{"--fail-open"},
          std::vector<std::string>{"--fail-open", "2"},
          std::vector<std::string>{"--fail-write", "1"},
          std::vector<std::string>{"--reply-after", "1"}, std::vector<std::string>{"--no-reply"},
          std::vector<std::string>{"--board-dump", "0", "1"},
          std::vector<std::string>{"--motion-ms", "300"}}) {
        std::vector<std::string> words = {"status"};
        words.insert(words.end(), option.begin(), option.end());
        const ToolRun run = RunTool(Logged(), Args(words));
        EXPECT_EQ(run.status, 64) << option[0];
        EXPECT_EQ(run.out, "") << option[0];
        ExpectVendorBoard(run, GetParam().setup);
        ASSERT_EQ(Lines(run.err).size(), 1U) << run.err;
        EXPECT_EQ(run.err.rfind("koltra2: " + option[0] + " needs the simulated board's zqsim", 0),
                  0U)
            << run.err;
        EXPECT_NE(run.err.find("the board library " + BoardPath(run.board) + " lacks"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(Log(), "") << option[0];
    }
}

// Without the simulated board's events the tool knows only what the call
// promises: a number outside the variable table sends nothing and reads 0.
TEST_P(VendorBoard, TellsAVariableOutsideTheTableByItsNumber) {
    for (const char* number : {"256", "-1"}) {
        const ToolRun run = RunTool(Logged(), Args({"get", "255", "get", number}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "get 255: 0 (0x0000)\nget " + std::string(number) + ": 0 (0x0000)\n");
        EXPECT_EQ(run.err, "koltra2: get " + std::string(number) +
                               ": nothing was sent: variable numbers run from 0 to 255, and the "
                               "call returns 0 for any other\n");
        // Only get 255 opened the link.
        const std::string log = Log();
        EXPECT_EQ(log.find("zqOpen"), log.rfind("zqOpen")) << log;
    }
}

TEST_P(VendorBoard, WaitsForAMotionThatDoesNotEnd) {
    const ToolRun run = RunTool(Logged(), Args({"play", "1", "wait", "0.3"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "play 1: KOLTRA2_OK\nwait 0.3: KOLTRA2_BUSY\n");
    EXPECT_EQ(run.err, "koltra2: wait 0.3: KOLTRA2_BUSY: the motion still runs after 0.3 s\n");
}

TEST_P(VendorBoard, PacesTheLoadProgressByTheBoardsPause) {
    const ToolRun run = RunTool(Logged(), Args({"--progress", "load", "examples/wave.txt"}));
    EXPECT_EQ(run.status, 0) << run.err;
    // How many steps show depends on the time each took; the last is the whole.
    const std::string last = "\rload examples/wave.txt: 3/3 transfers, 0.0 s left \n";
    ASSERT_GE(run.err.size(), last.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
    EXPECT_EQ(run.err.find("4/3"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Choices, VendorBoard, ::testing::ValuesIn(VendorCases()),
                         [](const ::testing::TestParamInfo<VendorCase>& param) {
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

TEST(BoardChoice, RealBoardIsNeverTheSimulatedOne) {
    // Without the vendor's library where the system looks, it finds the
    // simulated board, which the build keeps where the SDK finds it.
    const ToolRun runs[] = {RunTool({"--board", "real", "status"}),
                            RunTool(WithVariable({}, "KOLTRA2_BOARD", "real"), {"status"})};
    for (const ToolRun& run : runs) {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.board, "");
        ASSERT_EQ(Lines(run.err).size(), 1U) << run.err;
        EXPECT_NE(run.err.find("real: the board library the system finds for the SDK is the "
                               "simulated board ("),
                  std::string::npos)
            << run.err;
    }
}

TEST(BoardChoice, ABoardLibraryThatCannotBeLoadedEndsTheRunBeforeAnyCall) {
    const ToolRun run = RunTool({"--zqlib", "tests/data/tool/missing_zqlib", "status"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.board, "");
    EXPECT_NE(run.err.find("koltra2: cannot load the board library "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("missing_zqlib (--zqlib)"), std::string::npos) << run.err;
}

// A bare file name is a file in the current folder, as any relative path
// is, and not a name for the system's loader to search its path for.
TEST(BoardChoice, ABareZqlibNameIsTheFileInTheCurrentFolder) {
    const std::filesystem::path vendor = VendorBoardLibrary();
    ToolSetup setup;
    setup.folder = vendor.parent_path().string();
#if !defined(_WIN32)
    // Where the system's loader looks first, the simulated board of that name
    // (on Windows it lies beside the tool, where the loader looks first).
    setup.environment.emplace_back(
        "LD_LIBRARY_PATH", std::filesystem::path(SimulatedBoardLibrary()).parent_path().string());
#endif
    const ToolRun run = RunTool(setup, {"--zqlib", vendor.filename().string(), "info"});
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectVendorBoard(run, ToolSetup{});
}

TEST(BoardChoice, IsMadeOnce) {
    const ToolRun run = RunTool({"--board", "sim", "--zqlib", VendorBoardLibrary(), "status"});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("koltra2: --zqlib: the board was chosen already (--board sim)", 0), 0U)
        << run.err;
}

TEST(Info, NamesTheSdkAndTheSimulatedBoard) {
    const ToolRun run = RunTool({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectSimulatedBoard(run);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4U) << run.out;
    // As the library's file carries it: its name on Linux, its version
    // resource on Windows.
    EXPECT_EQ(lines[0], std::string("info: SDK version ") + KOLTRA2_VERSION);
    const std::string sdk = "info: SDK library ";
    ASSERT_EQ(lines[1].rfind(sdk, 0), 0U) << lines[1];
    EXPECT_TRUE(SameFile(lines[1].substr(sdk.size()), KOLTRA2_SDK_LIBRARY)) << lines[1];
    EXPECT_EQ(lines[2], "info: board library " + BoardPath(run.board));
    EXPECT_EQ(lines[3], "info: simulated board: yes");
}

TEST(Version, NamesTheToolsVersionAndTheHeadersAndLoadsNothing) {
    const ToolRun run = RunTool({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("koltra2 ") + KOLTRA2_VERSION + "\nbuilt with KOLTRA2_SDK.h " +
                           KOLTRA2_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace koltra2::clitest
