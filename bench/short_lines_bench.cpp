// Loads of many short lines set beside iconv reading the same bytes, both
// timed in the same run, so the ratio holds on any machine: a line costs what
// its own length does, not what the longest line could. The file is a V1R4
// format line, 4 MB of short lines (8 MB as UTF-16) and a start node.
// Goal: a load costs at most AGAINST_ICONV_GOAL times iconv's reading.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "support/against_iconv.h"
#include "support/motion_files.h"
#include "zqsim.h"

namespace koltra2::bench {
namespace {

using Clock = std::chrono::steady_clock;

// iconv reading the file into UTF-16LE as the library's lines hold it: from
// Windows-1252 (the library's stand-in for the ANSI code page) or UTF-16LE,
// through a buffer of the size of the library's window. False on a failure.
bool IconvReadsFile(const std::filesystem::path& path, FileEncoding encoding) {
    iconv_t convert =
        iconv_open("UTF-16LE", encoding == FileEncoding::Ansi ? "WINDOWS-1252" : "UTF-16LE");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        iconv_close(convert);
        return false;
    }
    std::vector<char> in(32768);
    std::vector<char> out(2 * in.size());
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(in.data(), 1, in.size(), file);
        if (got == 0) {
            break;
        }
        char* from = in.data();
        std::size_t left = got;
        char* to = out.data();
        std::size_t room = out.size();
        // A UTF-16 unit split by the buffer's end is an odd count: the last
        // byte of a whole file of units never is.
        if (iconv(convert, &from, &left, &to, &room) == static_cast<std::size_t>(-1) && left > 1) {
            ok = false;
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    std::fclose(file);
    iconv_close(convert);
    return ok;
}

void BM_ShortLinesAgainstIconv(benchmark::State& state, FileEncoding encoding) {
    MotionFileShape shape{FileFormat::V1R4, encoding, 1, LinkOrder::Forward};
    shape.shortLines = SHORT_LINES;
    const std::filesystem::path path = GeneratedMotionFile(shape);
    if (path.empty()) {
        state.SkipWithError("the motion file could not be written");
        return;
    }
    const std::u16string name = LibraryFileName(path);
    zqsimReset();
    Clock::duration load{};
    Clock::duration iconvTime{};
    int result = KOLTRA2_OK;
    bool iconvRead = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        result = KOLTRA2_LoadMotion(name.c_str());
        const Clock::time_point loaded = Clock::now();
        iconvRead = IconvReadsFile(path, encoding) && iconvRead;
        const Clock::time_point read = Clock::now();
        load += loaded - start;
        iconvTime += read - loaded;
        state.SetIterationTime(std::chrono::duration<double>(loaded - start).count());
        state.PauseTiming();
        zqsimClearTrace();
        state.ResumeTiming();
    }
    if (result != KOLTRA2_OK || !iconvRead) {
        state.SkipWithError("the load or iconv's reading did not end as it should");
        return;
    }
    ReportAgainstIconv(state, "load", "a load", load, iconvTime, path);
}

BENCHMARK_CAPTURE(BM_ShortLinesAgainstIconv, ansi, FileEncoding::Ansi)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ShortLinesAgainstIconv, utf16, FileEncoding::Utf16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace koltra2::bench
