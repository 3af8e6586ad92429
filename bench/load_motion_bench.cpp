// KOLTRA2_LoadMotion on the simulated board, with the pauses counted by the
// benchmarks' clock instead of waited for: the time measured is the host's
// work alone (the status request, reading, parsing, compiling, the copy into
// the mirror and the transfers, including the simulated board's own
// bookkeeping), to be set beside the pauses the board needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "compile/compilers.h"
#include "link/board_link.h"
#include "support/counting_clock.h"
#include "support/motion_files.h"
#include "support/pipeline.h"
#include "zqsim.h"

namespace koltra2::bench {
namespace {

// True when board memory from 0x201A00 holds the file's image.
bool BoardHoldsImage(const std::u16string& name, FileFormat format) {
    ParsedMotion parsed;
    if (!ParseMotion(name, format, parsed)) {
        return false;
    }
    std::int32_t length = 0;
    std::uint8_t* image = CompileMotion(parsed, format, &length);
    FreeParsedMotion(parsed);
    if (image == nullptr) {
        return false;
    }
    std::vector<std::uint8_t> board(static_cast<std::size_t>(length));
    zqsimReadBoard(link::MOTION_IMAGE_BASE, board.data(), board.size());
    const bool same = std::equal(board.begin(), board.end(), image);
    compile::FreeMotionImage(image);
    return same;
}

void BM_LoadMotion(benchmark::State& state, FileFormat format, FileEncoding encoding) {
    const int nodes = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        GeneratedMotionFile({format, encoding, nodes, LinkOrder::Forward});
    if (path.empty()) {
        state.SkipWithError("the motion file could not be written");
        return;
    }
    const std::u16string name = LibraryFileName(path);
    // Lists the compiler takes load; longer ones are parsed and refused.
    const std::int32_t length = CompiledLength(name, format);
    const bool loads = length >= 0;

    zqsimReset();
    ResetCountedPauses();
    std::chrono::steady_clock::duration host{};
    int result = KOLTRA2_OK;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = KOLTRA2_LoadMotion(name.c_str());
        host += std::chrono::steady_clock::now() - start;
        // The simulated board keeps a trace of every call; it is emptied
        // between loads so that it does not fill up.
        state.PauseTiming();
        zqsimClearTrace();
        state.ResumeTiming();
    }
    if (loads && (result != KOLTRA2_OK || !BoardHoldsImage(name, format))) {
        state.SkipWithError("the load did not put the image on the board");
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double hostMs = std::chrono::duration<double, std::milli>(host).count() / iterations;
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["result"] = result;
    state.counters["host_ms"] = hostMs;
    state.counters["paused_ms"] = static_cast<double>(CountedPauseMilliseconds()) / iterations;
    if (loads) {
        const auto floorMs = static_cast<double>(PauseFloorMilliseconds(length));
        state.counters["image_bytes"] = length;
        state.counters["floor_ms"] = floorMs;
        state.counters["host/floor_%"] = 100.0 * hostMs / floorMs;
    }
}

void LoadSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("nodes")->Arg(1)->Arg(16)->Arg(256)->Arg(10000);
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_LoadMotion, v1r4_utf16, FileFormat::V1R4, FileEncoding::Utf16)
    ->Apply(LoadSizes);
BENCHMARK_CAPTURE(BM_LoadMotion, v1r4_ansi, FileFormat::V1R4, FileEncoding::Ansi)->Apply(LoadSizes);
BENCHMARK_CAPTURE(BM_LoadMotion, wordn_utf16, FileFormat::WordN, FileEncoding::Utf16)
    ->Apply(LoadSizes);
BENCHMARK_CAPTURE(BM_LoadMotion, wordn_ansi, FileFormat::WordN, FileEncoding::Ansi)
    ->Apply(LoadSizes);

}  // namespace
}  // namespace koltra2::bench
