// `koltra2 load` and `koltra2 check` of many short lines set beside the iconv
// program reading the same bytes, each a process of its own, timed
// iteration by iteration in the same run, so the ratio holds on a busy
// machine as on an idle one. The file is a V1R4 format line, 4 MB of short
// lines without a keyword (8 MB as UTF-16), each of which the checker warns
// about, and a start node. The load's warnings go to stderr as they would
// on a terminal (here to /dev/null); its one transfer's pause of 80 ms is
// the board's time, not the host's, and is left out of its time.
// Goal: each costs at most AGAINST_ICONV_GOAL times iconv's reading.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/against_iconv.h"
#include "support/motion_files.h"

extern char** environ;

namespace koltra2::bench {
namespace {

// The pauses of the load's transfers: one, for the image of a start node.
constexpr auto LOAD_PAUSES = std::chrono::milliseconds(80);

using Clock = std::chrono::steady_clock;

// Runs `words` with stdin, stdout and stderr on /dev/null; true when it
// exited with `expected`. The time it took goes to `took`.
bool Run(const std::vector<std::string>& words, int expected, Clock::duration& took) {
    std::vector<char*> argv;
    std::vector<std::string> copy = words;
    for (std::string& word : copy) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int stream : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                         stream == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const bool waited = spawned == 0 && waitpid(child, &status, 0) == child;
    took = Clock::now() - start;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == expected;
}

enum class ToolCommand { Load, Check };

void BM_ToolAgainstIconv(benchmark::State& state, ToolCommand command, FileEncoding encoding) {
    MotionFileShape shape{FileFormat::V1R4, encoding, 1, LinkOrder::Forward};
    shape.shortLines = SHORT_LINES;
    const std::filesystem::path path = GeneratedMotionFile(shape);
    if (path.empty()) {
        state.SkipWithError("the motion file could not be written");
        return;
    }
    const bool load = command == ToolCommand::Load;
    // check: a warning on every short line, exit status 1.
    const std::vector<std::string> tool = {KOLTRA2_TOOL, load ? "load" : "check", path.string()};
    const std::vector<std::string> iconv = {
        "iconv", "-f",       encoding == FileEncoding::Ansi ? "WINDOWS-1252" : "UTF-16",
        "-t",    "UTF-16LE", path.string()};
    Clock::duration toolTime{};
    Clock::duration iconvTime{};
    bool ran = true;
    for (auto _ : state) {
        Clock::duration took{};
        ran = Run(tool, load ? 0 : 1, took) && ran;
        took -= load ? LOAD_PAUSES : Clock::duration{};
        toolTime += took;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        ran = Run(iconv, 0, took) && ran;
        iconvTime += took;
    }
    if (!ran) {
        state.SkipWithError("the tool or iconv did not end as it should");
        return;
    }
    ReportAgainstIconv(state, "tool", "the tool", toolTime, iconvTime, path);
}

BENCHMARK_CAPTURE(BM_ToolAgainstIconv, load_ansi, ToolCommand::Load, FileEncoding::Ansi)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ToolAgainstIconv, load_utf16, ToolCommand::Load, FileEncoding::Utf16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ToolAgainstIconv, check_ansi, ToolCommand::Check, FileEncoding::Ansi)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ToolAgainstIconv, check_utf16, ToolCommand::Check, FileEncoding::Utf16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace koltra2::bench
