// The motion model's costs, beside the offline compile of the same file
// (256 nodes of 62 axes, the most an image holds): reading a file into its
// model (a parse, the compile for the verdict, the checker's reading), the
// model's JSON both ways, its canonical text, and a whole write (the text
// into a new file, read back through the parser and held to the model,
// flushed, renamed). Their ratios to the compile, measured in one run, say
// what the model and the writer's guarantees cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "motion.h"
#include "offline.h"

namespace koltra2::bench {
namespace {

namespace fs = std::filesystem;

class Files {
  public:
    Files() {
        std::string name = "koltra2_motion_bench_";
        name += std::to_string(std::random_device{}());
        dir_ = fs::temp_directory_path() / name;
        fs::create_directories(dir_);
        std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[62]\r\n";
        for (int node = 0; node < 256; ++node) {
            char info[96];
            std::snprintf(info, sizeof info, "_MOTION_INFO:[[pose %d]][40][%d][0][0][%d][-1]\r\n",
                          node, 10 + 50 * node, node == 255 ? -1 : node + 1);
            text += info;
            if (node == 0) {
                text += "_STARTMOT:\r\n";
                continue;
            }
            text += "_POSE:[30][";
            for (int axis = 0; axis < 62; ++axis) {
                char item[8];
                std::snprintf(item, sizeof item, "0x%04X", 0x0800 + axis + node);
                if (axis > 0) {
                    text += ',';
                }
                text += item;
            }
            text += "][[pose]][00000000]\r\n";
        }
        std::ofstream(dir_ / "motion.txt", std::ios::binary) << text;
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::u16string Motion() const { return (dir_ / "motion.txt").u16string(); }
    std::u16string Written() const { return (dir_ / "written.txt").u16string(); }

  private:
    fs::path dir_;
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void BM_CompileFile(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(motion::CompileMotion(TheFiles().Motion()).image.size());
    }
}
BENCHMARK(BM_CompileFile)->Unit(benchmark::kMicrosecond);

void BM_ReadModel(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(motion::ReadMotion(TheFiles().Motion()).motion.nodes.size());
    }
}
BENCHMARK(BM_ReadModel)->Unit(benchmark::kMicrosecond);

void BM_ModelThroughJson(benchmark::State& state) {
    const motion::Motion motion = motion::ReadMotion(TheFiles().Motion()).motion;
    for (auto _ : state) {
        motion::Motion back;
        std::string error;
        benchmark::DoNotOptimize(motion::MotionFromJson(motion::MotionToJson(motion), back, error));
    }
}
BENCHMARK(BM_ModelThroughJson)->Unit(benchmark::kMicrosecond);

void BM_CanonicalText(benchmark::State& state) {
    const motion::Motion motion = motion::ReadMotion(TheFiles().Motion()).motion;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            motion::RenderMotionText(motion, motion::TextEncoding::Ansi).bytes.size());
    }
}
BENCHMARK(BM_CanonicalText)->Unit(benchmark::kMicrosecond);

void BM_WriteChecked(benchmark::State& state) {
    const motion::Motion motion = motion::ReadMotion(TheFiles().Motion()).motion;
    for (auto _ : state) {
        if (!motion::WriteMotion(motion, TheFiles().Written()).written) {
            state.SkipWithError("the write failed");
        }
    }
}
BENCHMARK(BM_WriteChecked)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace koltra2::bench
