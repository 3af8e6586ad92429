// Every motion file the project holds: the examples, the test data and the
// fuzz corpus of the load, for the suites that go over all of them.
#ifndef KOLTRA2_TESTS_MOTION_PROJECT_MOTION_FILES_H
#define KOLTRA2_TESTS_MOTION_PROJECT_MOTION_FILES_H

#include <filesystem>
#include <vector>

namespace koltra2::motion {

inline std::vector<std::filesystem::path> ProjectMotionFiles() {
    const std::filesystem::path root(KOLTRA2_SOURCE_DIR);
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& dir :
         {root / "examples", root / "tests/data", root / "fuzz/corpus/motion_load"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() &&
                (dir.filename() == "motion_load" || entry.path().extension() == ".txt")) {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

}  // namespace koltra2::motion

#endif  // KOLTRA2_TESTS_MOTION_PROJECT_MOTION_FILES_H
