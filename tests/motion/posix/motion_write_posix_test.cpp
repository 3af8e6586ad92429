// A write that fails part way, as a full disk makes it fail: the file being
// replaced keeps its bytes, and nothing of the new one is left beside it.
// The system's limit on a file's size stands in for the full disk, which
// the tool's own test gives with a small tmpfs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "motion.h"
#include "support/failing_system_calls.h"

namespace koltra2::motion {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files may grow to `bytes` while this lives; a write past it fails with
// EFBIG rather than the signal the system would send.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, signal_);
    }

  private:
    rlimit saved_{};
    void (*signal_)(int) = SIG_DFL;
};

TEST(MotionWriteOnPosix, AWriteThatFailsPartWayLeavesTheOldFileAsItWas) {
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("koltra2_motion_full_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path file = dir / "motion.txt";
    const std::string old = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
    std::ofstream(file, std::ios::binary) << old;

    Motion motion;
    motion.format = ImageFormat::WordN;
    Motion::Node pose;
    pose.axisValues.assign(61, 0x0800);
    motion.nodes.assign(8, pose);
    WriteResult result;
    {
        const FileSizeLimit limit(200);
        result = WriteMotion(motion, file.u16string());
    }
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.refusal.Refused());
    EXPECT_NE(result.failure.find("cannot write it: File too large"), std::string::npos)
        << result.failure;
    EXPECT_EQ(ReadText(file), old);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        left.push_back(entry.path());
    }
    EXPECT_EQ(left, std::vector<fs::path>{file});
    // With room, the same write goes through.
    EXPECT_TRUE(WriteMotion(motion, file.u16string()).written);
    fs::remove_all(dir);
}

#if defined(__linux__)
// A write whose failure shows only when its data goes to the disk (EIO from
// fsync: NFS, a quota, a failing disk, a full disk told late) fails the
// write: the new file never takes the old one's place. Exits 0 when so.
[[noreturn]] void WriteWithTheSyncFailing(const fs::path& file, const Motion& motion) {
    if (!koltra2::testing::FailSystemCalls({SYS_fsync, SYS_fdatasync}, EIO)) {
        std::_Exit(2);
    }
    const WriteResult result = WriteMotion(motion, file.u16string());
    if (result.written || result.refusal.Refused()) {
        std::_Exit(3);
    }
    std::_Exit(result.failure.find("Input/output error") != std::string::npos ? 0 : 4);
}

TEST(MotionWriteOnPosix, AWriteThatFailsOnlyAtTheSyncLeavesTheOldFileAsItWas) {
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("koltra2_motion_sync_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path file = dir / "motion.txt";
    const std::string old = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
    std::ofstream(file, std::ios::binary) << old;
    Motion motion;
    motion.format = ImageFormat::WordN;
    Motion::Node pose;
    pose.axisValues.assign(2, 0x0800);
    motion.nodes.assign(3, pose);
    EXPECT_EXIT(WriteWithTheSyncFailing(file, motion), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadText(file), old);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        left.push_back(entry.path());
    }
    EXPECT_EQ(left, std::vector<fs::path>{file});
    EXPECT_TRUE(WriteMotion(motion, file.u16string()).written);
    fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace koltra2::motion
