// What the benchmarks that set a reading of many short lines beside iconv's
// share: the file's size, the goal, and the report of the two times measured
// in the same run.
#ifndef KOLTRA2_BENCH_SUPPORT_AGAINST_ICONV_H
#define KOLTRA2_BENCH_SUPPORT_AGAINST_ICONV_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace koltra2::bench {

// 4 MB of short lines (8 MB as UTF-16); SHORT_LINE is 8 bytes.
inline constexpr std::int64_t SHORT_LINES = 4000000 / 8;
// The most times iconv's reading that the other reading may cost.
inline constexpr double AGAINST_ICONV_GOAL = 25.0;

// Reports `ours` and `iconv`, the totals over the run's iterations: NAME_ms
// and iconv_ms for an iteration, their ratio as NAME/iconv, the goal, and the
// file's bytes as those processed. A ratio above the goal ends the benchmark
// with an error that says "SUBJECT costs ... times iconv's reading".
inline void ReportAgainstIconv(benchmark::State& state, const std::string& name,
                               const std::string& subject, std::chrono::steady_clock::duration ours,
                               std::chrono::steady_clock::duration iconv,
                               const std::filesystem::path& file) {
    const double ratio =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(iconv).count();
    const auto iterations = static_cast<double>(state.iterations());
    state.counters[name + "_ms"] =
        std::chrono::duration<double, std::milli>(ours).count() / iterations;
    state.counters["iconv_ms"] =
        std::chrono::duration<double, std::milli>(iconv).count() / iterations;
    state.counters[name + "/iconv"] = ratio;
    state.counters["goal"] = AGAINST_ICONV_GOAL;
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(file)));
    if (ratio > AGAINST_ICONV_GOAL) {
        state.SkipWithError(
            (subject + " costs " + std::to_string(ratio) + " times iconv's reading, above the goal")
                .c_str());
    }
}

}  // namespace koltra2::bench

#endif  // KOLTRA2_BENCH_SUPPORT_AGAINST_ICONV_H
