// Replays the seeds of every fuzz target and every input kept because it once
// found a fault (tests/fuzz/regressions/<target>/regression_<what>.bin)
// through the same property checks the fuzz targets make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "support/board_fixture.h"

namespace koltra2::testing {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const std::uint8_t*, std::size_t);

// The name is also the folder looked up under both roots and the first part of each test name. The
// check returns an empty string when the properties hold.
struct Target {
    const char* name;
    Check check;
};

const Target TARGETS[] = {
    {"motion_lines", fuzz::CheckMotionLines},
    {"fields", fuzz::CheckFields},
    {"motion_load", fuzz::CheckMotionLoad},
};

struct Input {
    // Points into TARGETS, whose static storage outlives every copy of the parameter.
    const Target* target;
    fs::path path;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Input.
void PrintTo(const Input& input, std::ostream* out) {
    *out << input.path.string();
}

std::vector<Input> Inputs() {
    std::vector<Input> inputs;
    for (const Target& target : TARGETS) {
        for (const fs::path& root :
             {fs::path(KOLTRA2_FUZZ_CORPUS_DIR), fs::path(KOLTRA2_FUZZ_REGRESSION_DIR)}) {
            const fs::path folder = root / target.name;
            // A target may lack a folder under either root; without this test directory_iterator
            // would throw while the tests are still being listed.
            if (!fs::is_directory(folder)) {
                continue;
            }
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
            // Directory order is unspecified; sorting keeps the test order stable between runs.
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                inputs.push_back({&target, file});
            }
        }
    }
    return inputs;
}

// GoogleTest needs unique names of letters, digits and underscores. The root's folder name
// separates equal file names: regressions/fields/regression_x.bin becomes
// fields_regressions_regression_x_bin. Files in one folder must therefore differ in more than
// punctuation.
std::string InputName(const ::testing::TestParamInfo<Input>& info) {
    std::string name = std::string(info.param.target->name) + "_" +
                       info.param.path.parent_path().parent_path().filename().string() + "_" +
                       info.param.path.filename().string();
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

// The board starts zeroed for every input, as a fuzz target's first one does.
class FuzzReplay : public BoardTest, public ::testing::WithParamInterface<Input> {};

TEST_P(FuzzReplay, PropertiesHold) {
    std::ifstream file(GetParam().path, std::ios::binary);
    ASSERT_TRUE(file) << GetParam().path;
    // The extra parentheses stop this from parsing as a function declaration. An empty file
    // reaches the check with size 0.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(GetParam().target->check(bytes.data(), bytes.size()), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, ::testing::ValuesIn(Inputs()), InputName);

}  // namespace
}  // namespace koltra2::testing
