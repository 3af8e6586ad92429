// `koltra2 check` on a motion file of one long line, beside the offline
// compile of the same file: both read the file once, in time that grows with
// its length, so their bytes per second stay flat as the line grows. (The
// checker once scanned the rest of the line at every read, and a 20 MB line
// cost it half a minute.) Both are the motion library's own
// functions, as the koltra2 tool calls them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include "KOLTRA2_SDK.h"
#include "offline.h"

namespace koltra2::bench {
namespace {

enum class Encoding { Ansi, Utf16 };

// The files of this run, in a directory of their own removed at the end.
class LongLineFiles {
  public:
    ~LongLineFiles() {
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    // A POSEDEF_V1R4 file whose third line, a line without a keyword, is
    // `megabytes` MB of the file; empty when it could not be written.
    std::filesystem::path File(Encoding encoding, int megabytes) {
        const auto key = std::make_pair(encoding, megabytes);
        const auto found = files_.find(key);
        if (found != files_.end()) {
            return found->second;
        }
        if (dir_.empty()) {
            dir_ = std::filesystem::temp_directory_path() /
                   ("koltra2_check_bench_" + std::to_string(std::random_device{}()));
            std::filesystem::create_directories(dir_);
        }
        const std::filesystem::path path =
            dir_ / ((encoding == Encoding::Utf16 ? "utf16-" : "ansi-") + std::to_string(megabytes) +
                    "mb.txt");
        const std::size_t unitBytes = encoding == Encoding::Utf16 ? 2 : 1;
        const std::string text =
            "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n" +
            std::string(static_cast<std::size_t>(megabytes) * 1000000 / unitBytes, 'x') + "\n";
        std::string bytes;
        if (encoding == Encoding::Ansi) {
            bytes = text;
        } else {
            // UTF-16LE after the mark FF FE.
            bytes.reserve(2 + 2 * text.size());
            bytes += "\xFF\xFE";
            for (char c : text) {
                bytes += c;
                bytes += '\0';
            }
        }
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            return {};
        }
        files_[key] = path;
        return path;
    }

  private:
    std::filesystem::path dir_;
    std::map<std::pair<Encoding, int>, std::filesystem::path> files_;
};

LongLineFiles& Files() {
    static LongLineFiles files;
    return files;
}

std::u16string ToolName(const std::filesystem::path& path) {
    return path.u16string();
}

// Runs `run` on the file of one long line; `run` returns the library's
// verdict and a pointer to what it made, so that the work is not dropped.
template <typename Run>
void RunOnLongLine(benchmark::State& state, Encoding encoding, Run run) {
    const std::filesystem::path path = Files().File(encoding, static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("the motion file could not be written");
        return;
    }
    const std::u16string name = ToolName(path);
    for (auto _ : state) {
        if (!run(name)) {
            state.SkipWithError("the library refuses the file");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_CheckLongLine(benchmark::State& state, Encoding encoding) {
    RunOnLongLine(state, encoding, [](const std::u16string& name) {
        const motion::CheckReport report = motion::CheckMotionFile(name);
        benchmark::DoNotOptimize(report.findings.data());
        return report.result == KOLTRA2_OK;
    });
}

void BM_CompileLongLine(benchmark::State& state, Encoding encoding) {
    RunOnLongLine(state, encoding, [](const std::u16string& name) {
        const motion::OfflineMotion motion = motion::CompileMotion(name);
        benchmark::DoNotOptimize(motion.image.data());
        return motion.verdict.result == KOLTRA2_OK;
    });
}

// Line lengths in MB of the file: 1, 4, 20.
void LineLengths(benchmark::internal::Benchmark* bench) {
    bench->ArgName("MB")->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_CheckLongLine, ansi, Encoding::Ansi)->Apply(LineLengths);
BENCHMARK_CAPTURE(BM_CompileLongLine, ansi, Encoding::Ansi)->Apply(LineLengths);
BENCHMARK_CAPTURE(BM_CheckLongLine, utf16, Encoding::Utf16)->Apply(LineLengths);
BENCHMARK_CAPTURE(BM_CompileLongLine, utf16, Encoding::Utf16)->Apply(LineLengths);

}  // namespace
}  // namespace koltra2::bench
