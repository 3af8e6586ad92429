// ReadMotionLine over a large file: every line of a 10,000-node V1R4 file,
// read as the parsers read them. The lines come from the motion file's
// window, one read of it for many lines, so the cost follows the bytes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "motionfile/motion_file.h"
#include "support/motion_files.h"

namespace koltra2::bench {
namespace {

using motionfile::TextUnit;

constexpr int LARGE_FILE_NODES = 10000;

void BM_ReadMotionLine(benchmark::State& state, FileEncoding encoding) {
    const MotionFileShape shape{FileFormat::V1R4, encoding, LARGE_FILE_NODES, LinkOrder::Forward};
    const std::filesystem::path path = GeneratedMotionFile(shape);
    if (path.empty()) {
        state.SkipWithError("the motion file could not be written");
        return;
    }
    const std::u16string name = LibraryFileName(path);
    // The format line, the axis line, and two lines per node.
    const std::int64_t expectedLines = 2 + 2 * static_cast<std::int64_t>(LARGE_FILE_NODES);
    TextUnit line[motionfile::LINE_BUFFER_UNITS] = {};
    std::int64_t lines = 0;
    for (auto _ : state) {
        motionfile::MotionFile file = motionfile::OpenMotionFile(name.c_str(), u"r");
        lines = 0;
        while (motionfile::ReadMotionLine(line, motionfile::MAX_LINE_UNITS, file) != 0) {
            ++lines;
        }
        motionfile::CloseMotionFile(file);
    }
    if (lines != expectedLines) {
        state.SkipWithError("the file did not read as the lines it was written with");
        return;
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/line"] = static_cast<double>(bytes) / static_cast<double>(lines);
}

BENCHMARK_CAPTURE(BM_ReadMotionLine, utf16, FileEncoding::Utf16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadMotionLine, ansi, FileEncoding::Ansi)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace koltra2::bench
