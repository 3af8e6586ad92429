// util's file services on POSIX, where a test can see modes and limits: the
// one write-then-rename keeps the old file whole when a write fails part way,
// a private temporary file is this user's alone and goes with its owner, a
// file made beside another is this user's alone until it is whole, and a
// Folder finds what lies below it without following a link, both where the
// kernel resolves the path and part by part.
#include "files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "posix/open_below.h"

namespace koltra2::util {
namespace {

namespace fs = std::filesystem;

// Runs util's file and folder calls on real directories and then looks at the disk by other means,
// such as stat, std::filesystem and plain streams, instead of relying on what the calls report. A
// typical test makes a fresh directory, acts in it, checks contents, rights and leftover entries,
// and removes it. The file size limit, the SIGXFSZ handler and TMPDIR belong to the whole process,
// so whoever changes them puts them back for the tests that follow.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The order is whatever the directory gives, so compare the result directly only where at most one
// entry is expected, as the tests here do.
std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) {
        entries.push_back(entry.path());
    }
    return entries;
}

// The random number keeps runs that share the temporary directory apart; create_directories would
// accept an existing folder without complaint.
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
    // Lowers the soft limit only. The hard limit stays as it was, so the destructor can raise the
    // soft one again without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Comes before the limit is lowered, because the default action of SIGXFSZ ends the
        // process.
        signal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Undoes the constructor in reverse: the limit is lifted first, so the signal is still ignored
    // for as long as the low limit holds.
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
    // 0640 differs from the 0600 of a private new file, so the check after the successful write
    // can tell kept rights from those of a fresh file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<std::uint8_t> bytes(4096, 0x5A);
    std::string failure;
    {
        // 1000 of the 4096 bytes fit, so the write fails after it has begun. The block ends before
        // the checks, which lifts the limit for the second write.
        const FileSizeLimit limit(1000);
        failure = WriteWholeFile(file.u16string(), bytes.data(), bytes.size());
    }
    // The system's text for EFBIG, passed on as the failure; an empty string means success.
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
    // A rename needs write access to the folder, not to the file it replaces, so the old file's
    // own rights have to be looked at for this to be refused.
    EXPECT_EQ(WriteWholeFile(file.u16string(), &byte, 1), "Permission denied");
    EXPECT_EQ(ReadText(file), "old");
    fs::remove_all(dir);
}

TEST(FilesOnPosix, APrivateTemporaryFileIsTheUsersAloneAndGoesWithItsOwner) {
    const fs::path dir = NewFolder("temporary");
    const char* before = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv gave; afterwards that pointer is
    // only compared with null.
    const std::string saved = before != nullptr ? before : "";
    // Brings the temporary file into this test's own folder, where a leftover would show among the
    // entries.
    setenv("TMPDIR", dir.c_str(), 1);
    fs::path made;
    {
        // Lives in an inner block so that its destructor has run by the time the folder is
        // checked.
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
        // Finishing does not give the file up: with no Replace after it, the destructor still
        // removes it.
        EXPECT_TRUE(file.Finish(failure)) << failure;
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(Entries(dir).empty());
    if (before != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        // A variable that was not set is removed again, since an empty TMPDIR is not the same as
        // none.
        unsetenv("TMPDIR");
    }
    fs::remove_all(dir);
}

TEST(FilesOnPosix, AReadOnlyFileIsReadOnlyToTheSuperuserToo) {
    const fs::path dir = NewFolder("rights");
    const fs::path file = dir / "image.bin";
    std::ofstream(file, std::ios::binary) << "old";
    // Shows the file writable first, so the later false can only come from the changed mode.
    EXPECT_TRUE(StatPath(file.u16string()).writable);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    const PathStatus status = StatPath(file.u16string());
    EXPECT_EQ(status.kind, PathKind::Regular);
    // Has to hold for root too, so it cannot rest on access(), which grants root writing whatever
    // the mode says.
    EXPECT_FALSE(status.writable);
    EXPECT_EQ(status.mode, 0440u);
    const std::uint8_t byte = 1;
    EXPECT_NE(WriteWholeFile(file.u16string(), &byte, 1), "");
    EXPECT_EQ(ReadText(file), "old");
    fs::remove_all(dir);
}

// What a file made beside another is, while it is written and once whole.
TEST(FilesOnPosix, AFileMadeBesideAnotherIsTheUsersAloneUntilItIsWhole) {
    const fs::path dir = NewFolder("beside");
    const fs::path file = dir / "wave.txt";
    std::ofstream(file, std::ios::binary) << "old";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    Folder folder;
    std::string failure;
    ASSERT_TRUE(folder.Open(dir.u16string(), failure)) << failure;
    // The same steps run for both ways of making the file: beside a path, and in an open Folder by
    // leaf name.
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder);
        NewFile made;
        ASSERT_TRUE(inFolder ? made.CreateIn(folder, u"wave.txt", failure)
                             : made.CreateBeside(file.u16string(), failure))
            << failure;
        // CreateIn leaves a name relative to the folder, CreateBeside a full path, so only the
        // first is joined to dir.
        const fs::path name = inFolder ? dir / fs::path(made.Name()) : fs::path(made.Name());
        // Told apart from a person's files by its name.
        EXPECT_EQ(NewFileProcess(name.filename().u16string()),
                  static_cast<std::uint64_t>(getpid()));
        struct stat facts {};
        ASSERT_EQ(stat(name.c_str(), &facts), 0);
        // 07777 takes in the set-id and sticky bits as well. The file is 0600 here although the
        // one it will replace is 0644.
        EXPECT_EQ(facts.st_mode & 07777, 0600u);
        const std::uint8_t bytes[] = {'n', 'e', 'w'};
        ASSERT_TRUE(made.Write(bytes, sizeof bytes, failure)) << failure;
        ASSERT_TRUE(made.Finish(failure)) << failure;
        ASSERT_EQ(stat(name.c_str(), &facts), 0);
        // Finish widens 0600 to the 0644 of the file to be replaced, before the rename, so the
        // final name does not pass through a time with narrower rights.
        EXPECT_EQ(facts.st_mode & 07777, 0644u);
        ASSERT_TRUE(inFolder ? made.Replace(folder, u"wave.txt", failure)
                             : made.Replace(file.u16string(), failure))
            << failure;
        EXPECT_EQ(ReadText(file), "new");
        EXPECT_EQ(Entries(dir), std::vector<fs::path>{file});
        // Puts the old content back for the second round. Writing into the existing file keeps its
        // mode, so 0644 still holds.
        std::ofstream(file, std::ios::binary) << "old";
    }
    // A new file's place taken meanwhile is not replaced.
    NewFile late;
    // late.txt does not exist yet at this point; the plain stream below makes it between Finish
    // and Replace.
    ASSERT_TRUE(late.CreateIn(folder, u"late.txt", failure)) << failure;
    ASSERT_TRUE(late.Finish(failure)) << failure;
    std::ofstream(dir / "late.txt", std::ios::binary) << "first";
    // The last argument asks for a name that is still free. Without it Replace takes the place of
    // an existing file, as in the loop above.
    EXPECT_FALSE(late.Replace(folder, u"late.txt", failure, true));
    EXPECT_EQ(failure, NAME_TAKEN);
    EXPECT_EQ(ReadText(dir / "late.txt"), "first");
    fs::remove_all(dir);
}

TEST(FileNamesOfOurOwn, AreToldApartFromAPersonsFiles) {
    // The pattern is a dot, the target's name, ".koltra2-", the process, a dash, a second number
    // and ".tmp".
    EXPECT_EQ(NewFileName(u"wave.txt", 4242, 77), u".wave.txt.koltra2-4242-77.tmp");
    // The refused rows break the pattern in one place each: no leading dot, another ending, an
    // empty or non-digit number, or no target name. The last has twenty nines, more than the
    // 18446744073709551615 that 64 bits hold, and must give 0 rather than a wrapped number.
    const struct {
        std::u16string_view name;
        // 0 when the name is not of the pattern, so 0 cannot stand for a real process.
        std::uint64_t process;
    } rows[] = {
        {u".wave.txt.koltra2-4242-77.tmp", 4242},
        {u".a.koltra2-1-0.tmp", 1},
        {u".wave.txt.4242-77.tmp", 0},  // the names before theirs were told apart
        {u"wave.txt.koltra2-4242-77.tmp", 0},
        {u".wave.txt.koltra2-4242-77.txt", 0},
        {u".wave.txt.koltra2--77.tmp", 0},
        {u".wave.txt.koltra2-4242-.tmp", 0},
        {u".wave.txt.koltra2-42x2-77.tmp", 0},
        {u".wave.txt.koltra2-4242-7y.tmp", 0},
        {u"..koltra2-4242-77.tmp", 0},
        {u".wave.txt.koltra2-99999999999999999999-1.tmp", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NewFileProcess(row.name), row.process)
            << std::string(row.name.begin(), row.name.end());
    }
}

// A folder with a folder below it, and links in the place of each.
class BelowAFolder : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        dir_ = NewFolder("below");
        fs::create_directories(dir_ / "root" / "sub" / "deeper");
        // "deeper" exists outside as well, so out/deeper would be found if the link were followed;
        // a refusal there cannot be mistaken for a missing folder.
        fs::create_directories(dir_ / "outside" / "deeper");
        std::ofstream(dir_ / "root" / "sub" / "deeper" / "in.txt") << "in";
        std::ofstream(dir_ / "root" / "file.txt") << "file";
        std::ofstream(dir_ / "outside" / "secret.txt") << "secret";
        fs::create_directory_symlink(dir_ / "outside", dir_ / "root" / "out");
        // A relative target is resolved from the link's own folder, so this one leads to root/sub.
        fs::create_directory_symlink("sub", dir_ / "root" / "in");
        fs::create_symlink(dir_ / "outside" / "secret.txt", dir_ / "root" / "sub" / "link.txt");
        std::string failure;
        ASSERT_TRUE(root_.Open((dir_ / "root").u16string(), failure)) << failure;
        // OpenFolderBelow takes a bare descriptor, so the fixture keeps one of its own next to the
        // Folder on the same directory.
        descriptor_ = open((dir_ / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    void TearDown() override {
        close(descriptor_);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    Folder root_;
    // Stays -1 if SetUp stops early. TearDown runs even then, and close(-1) merely fails with
    // EBADF.
    int descriptor_ = -1;
};

TEST_P(BelowAFolder, FindsFoldersWithoutFollowingALink) {
    // True resolves the whole path in one kernel call, false opens it part by part. Both must give
    // the same error for each row, so callers need not know which was used.
    const bool beneathCall = GetParam();
    // A link gives ELOOP wherever it stands in the path and whatever it names: sub/link.txt leads
    // to a file, yet the answer is not ENOTDIR.
    const struct {
        const char* relative;
        int error;  // 0: found
    } rows[] = {
        {"sub", 0},
        {"sub/deeper", 0},
        {"out", ELOOP},
        {"out/deeper", ELOOP},
        {"in", ELOOP},  // a link that stays inside is not followed either
        {"in/deeper", ELOOP},
        {"file.txt", ENOTDIR},
        {"file.txt/x", ENOTDIR},
        {"none", ENOENT},
        {"sub/none", ENOENT},
        {"sub/link.txt", ELOOP},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.relative);
        // The result is a descriptor or a negated errno, so "none" gives -ENOENT and errno itself
        // is not consulted.
        const int descriptor = OpenFolderBelow(descriptor_, row.relative, beneathCall);
        if (row.error == 0) {
            ASSERT_GE(descriptor, 0) << std::strerror(-descriptor);
            // A descriptor that was opened belongs to the caller.
            close(descriptor);
        } else {
            EXPECT_EQ(descriptor, -row.error) << std::strerror(-descriptor);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, BelowAFolder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             // Becomes the end of the test's name, which tells the two ways apart
                             // in a report; GoogleTest allows no spaces or dashes there.
                             return row.param ? "Openat2" : "PartByPart";
                         });

TEST_P(BelowAFolder, ReadsAndTellsWhatLiesThereALinkAsALink) {
    // Folder's own steps take the kernel's way; the fallback is the row
    // test's other half.
    Folder sub;
    ASSERT_EQ(root_.OpenBelow(u"sub", sub).kind, PathKind::Directory);
    EXPECT_EQ(sub.Path(), (dir_ / "root" / "sub").u16string());
    Folder through;
    const PathStatus out = root_.OpenBelow(u"out/deeper", through);
    // The link flag tells this refusal from a missing folder, and the Folder passed in stays
    // closed.
    EXPECT_TRUE(out.link);
    EXPECT_FALSE(through.IsOpen());
    EXPECT_EQ(root_.OpenBelow(u"none", through).kind, PathKind::Missing);
    EXPECT_EQ(root_.OpenBelow(u"file.txt", through).kind, PathKind::NotAFolder);

    const PathStatus link = sub.Status(u"link.txt");
    EXPECT_TRUE(link.link);
    // The target is a regular file, but the kind describes the link itself; Regular here would
    // mean it had been followed.
    EXPECT_EQ(link.kind, PathKind::OtherKind);
    InputFile input;
    // The target exists and can be read, so an open that followed the link would succeed.
    EXPECT_FALSE(input.Open(sub, u"link.txt"));
    EXPECT_FALSE(ReadWholeFile(sub, u"link.txt", 100).opened);
    // No name of more than one part, and none that climbs.
    EXPECT_FALSE(input.Open(root_, u"sub/deeper/in.txt"));
    // The folder outside does exist, so BadName comes from the name's form and not from a failed
    // lookup. OpenBelow takes paths of several parts; Status and the file calls take one.
    EXPECT_EQ(root_.Status(u"../outside").kind, PathKind::BadName);
    const WholeFile file = ReadWholeFile(root_, u"file.txt", 100);
    EXPECT_TRUE(file.read);
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), "file");
    EXPECT_EQ(root_.Status(u"file.txt").size, 4u);

    std::vector<std::u16string> names;
    ASSERT_TRUE(sub.Names(names));
    // Sorted because a directory lists its entries in no promised order. The link is listed as an
    // entry like the folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"deeper", u"link.txt"}));
    // A link is removed as the link; what it names stays.
    EXPECT_TRUE(sub.Remove(u"link.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "outside" / "secret.txt"));
    // This entry is a folder, which Remove does not take.
    EXPECT_FALSE(sub.Remove(u"deeper"));
}

TEST(FoldersOfOurOwn, AreTheUsersAloneAndGoWithTheirFiles) {
    const fs::path dir = NewFolder("private");
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", dir.c_str(), 1);
    fs::path made;
    {
        Folder folder;
        std::string failure;
        ASSERT_TRUE(folder.CreateTemporary("save", failure)) << failure;
        made = fs::path(folder.Path());
        EXPECT_EQ(made.parent_path(), dir);
        // rfind with position 0 matches only at the start, so 0 means the name begins with this
        // text; what follows the last dash is left open.
        EXPECT_EQ(
            made.filename().string().rfind("koltra2-save-" + std::to_string(getpid()) + "-", 0),
            0u);
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
        // Written by a plain stream and not through the Folder, so the destructor has to clear out
        // files it did not make: removing a directory that is not empty fails.
        std::ofstream(made / "wave.txt") << "copy";
    }
    EXPECT_FALSE(fs::exists(made));
    if (before != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace koltra2::util
