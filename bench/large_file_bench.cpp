// Loads of files far larger than their motion: a 100,000-node file of about
// 10 MB (refused: an image holds 256 nodes), the same with links scattered
// over it, and 10 MB or 100 MB of short lines before a 256-node motion
// (loaded), beside a load of the 256-node file alone. The parsers stop at the
// first node past 256, and a line costs what its own length does, so each
// load's time follows the bytes it must read: the 100,000-node files cost
// what 257 nodes do, and the short lines what their megabytes do. Peak memory
// is measured by bench/load_memory.sh, one process per load.
//
// The 100 MB case takes about half a minute of writing and reading; CI's
// single run leaves it out (BM_LoadHundredMegabytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "KOLTRA2_SDK.h"
#include "support/counting_clock.h"
#include "support/motion_files.h"
#include "zqsim.h"

namespace koltra2::bench {
namespace {

// About 100 bytes a node: one axis a pose.
constexpr int LARGE_FILE_NODES = 100000;
constexpr int FEW_AXES = 1;
constexpr std::int64_t SHORT_LINES_PER_MB = 1000000 / 8;  // SHORT_LINE is 8 bytes

void LoadFile(benchmark::State& state, const MotionFileShape& shape, int expected) {
    const std::filesystem::path path = GeneratedMotionFile(shape);
    if (path.empty()) {
        state.SkipWithError("the motion file could not be written");
        return;
    }
    const std::u16string name = LibraryFileName(path);
    zqsimReset();
    int result = -1;
    for (auto _ : state) {
        result = KOLTRA2_LoadMotion(name.c_str());
        state.PauseTiming();
        zqsimClearTrace();
        state.ResumeTiming();
    }
    if (result != expected) {
        state.SkipWithError("the load did not end as it should");
        return;
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["result"] = result;
}

void BM_LoadLargeFile(benchmark::State& state, MotionFileShape shape, int expected) {
    LoadFile(state, shape, expected);
}

void BM_LoadHundredMegabytes(benchmark::State& state) {
    MotionFileShape shape{FileFormat::V1R4, FileEncoding::Ansi, 256, LinkOrder::Forward};
    shape.shortLines = 100 * SHORT_LINES_PER_MB;
    LoadFile(state, shape, KOLTRA2_OK);
}

MotionFileShape Shape(int nodes, LinkOrder links, int axes, std::int64_t shortLines) {
    MotionFileShape shape{FileFormat::V1R4, FileEncoding::Ansi, nodes, links};
    shape.axes = axes;
    shape.shortLines = shortLines;
    return shape;
}

BENCHMARK_CAPTURE(BM_LoadLargeFile, nodes_256, Shape(256, LinkOrder::Forward, 62, 0), KOLTRA2_OK)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadLargeFile, nodes_100000_10MB,
                  Shape(LARGE_FILE_NODES, LinkOrder::Forward, FEW_AXES, 0), KOLTRA2_ERR_FORMAT)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadLargeFile, nodes_100000_scattered,
                  Shape(LARGE_FILE_NODES, LinkOrder::Scattered, FEW_AXES, 0), KOLTRA2_ERR_FORMAT)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadLargeFile, short_lines_10MB,
                  Shape(256, LinkOrder::Forward, 62, 10 * SHORT_LINES_PER_MB), KOLTRA2_OK)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadHundredMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace koltra2::bench
