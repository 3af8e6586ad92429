// The copy of standard input that a command makes goes when the tool is
// interrupted while it reads, and the tool ends as the signal ends it.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

bool FolderEmpty(const std::string& folder) {
    return std::filesystem::is_empty(folder);
}

// Starts `koltra2 ARGS` in the source tree with its stdin on a pipe that
// stays open, so that the tool waits for more, and TMPDIR on `temporary`.
// Returns its pid; `input` is the pipe's end to write to.
pid_t StartReading(const std::vector<std::string>& args, const std::string& temporary, int& input) {
    int ends[2];
    if (pipe(ends) != 0) {
        return -1;
    }
    std::vector<std::string> words = {KOLTRA2_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        close(ends[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("TMPDIR", temporary.c_str(), 1);
        unsetenv("KOLTRA2_BOARD");
        if (chdir(KOLTRA2_SOURCE_DIR) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[0]);
    input = ends[1];
    return child;
}

struct Interruption {
    std::vector<std::string> args;
    int signal;
};

void PrintTo(const Interruption& c, std::ostream* out) {
    *out << c.args[0] << " - on signal " << c.signal;
}

class Interrupted : public ::testing::TestWithParam<Interruption> {};

TEST_P(Interrupted, RemovesTheCopyOfStandardInput) {
    const Interruption& c = GetParam();
    const std::string temporary = TempDir();
    int input = -1;
    const pid_t child = StartReading(c.args, temporary, input);
    ASSERT_GT(child, 0);
    // Part of a motion file, and the copy is there: the tool reads on.
    const std::string head = "_MOTION_FORMAT:[POSEDEF_V1R4]\n";
    ASSERT_EQ(write(input, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FolderEmpty(temporary) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(FolderEmpty(temporary)) << "the tool made no copy of standard input";
    kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(input);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_TRUE(FolderEmpty(temporary));
}

std::vector<Interruption> Interruptions() {
    std::vector<Interruption> cases;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const char* command : {"check", "load", "show", "dump"}) {
            cases.push_back({{command, "-"}, signal});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::ValuesIn(Interruptions()));

}  // namespace
}  // namespace koltra2::clitest
#endif
