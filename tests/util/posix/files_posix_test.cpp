// util's file services on POSIX, where a test can see modes and limits: the
// one write-then-rename keeps the old file whole when a write fails part way,
// and a private temporary file is this user's alone and goes with its owner.
#include "files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace koltra2::util {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) {
        entries.push_back(entry.path());
    }
    return entries;
}

fs::path NewFolder(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("koltra2_util_" + name + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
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

TEST(FilesOnPosix, AWholeFileWriteThatFailsPartWayLeavesTheOldFileAndNothingBeside) {
    const fs::path dir = NewFolder("whole");
    const fs::path file = dir / "image.bin";
    std::ofstream(file, std::ios::binary) << "old";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<std::uint8_t> bytes(4096, 0x5A);
    std::string failure;
    {
        const FileSizeLimit limit(1000);
        failure = WriteWholeFile(file.u16string(), bytes.data(), bytes.size());
    }
    EXPECT_EQ(failure, "File too large");
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_EQ(Entries(dir), std::vector<fs::path>{file});
    // With room it goes through, and the file keeps its access rights.
    EXPECT_EQ(WriteWholeFile(file.u16string(), bytes.data(), bytes.size()), "");
    EXPECT_EQ(ReadText(file), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(dir), std::vector<fs::path>{file});
    fs::remove_all(dir);
}

TEST(FilesOnPosix, AReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    const fs::path dir = NewFolder("readonly");
    const fs::path file = dir / "image.bin";
    std::ofstream(file, std::ios::binary) << "old";
    fs::permissions(file, fs::perms::owner_read);
    const std::uint8_t byte = 1;
    EXPECT_EQ(WriteWholeFile(file.u16string(), &byte, 1), "Permission denied");
    EXPECT_EQ(ReadText(file), "old");
    fs::remove_all(dir);
}

TEST(FilesOnPosix, APrivateTemporaryFileIsTheUsersAloneAndGoesWithItsOwner) {
    const fs::path dir = NewFolder("temporary");
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", dir.c_str(), 1);
    fs::path made;
    {
        NewFile file;
        std::string failure;
        ASSERT_TRUE(file.CreateTemporary(failure)) << failure;
        made = fs::path(file.Name());
        EXPECT_EQ(made.parent_path(), dir);
        struct stat facts {};
        ASSERT_EQ(stat(made.c_str(), &facts), 0);
        EXPECT_EQ(facts.st_mode & 0777, 0600u);
        const std::uint8_t byte = 1;
        EXPECT_TRUE(file.Write(&byte, 1, failure)) << failure;
        EXPECT_TRUE(file.Finish(failure)) << failure;
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(Entries(dir).empty());
    if (before != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace koltra2::util
