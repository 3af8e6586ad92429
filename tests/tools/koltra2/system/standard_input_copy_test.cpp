// The tools' copy of standard input, made as the tool makes it.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#endif

#include <string>

#include "support/temp_files.h"
#include "system/system.h"

namespace koltra2::system {
namespace {

using koltra2::testing::BytesOf;
using koltra2::testing::TempDir;

TEST(StandardInputCopy, IsReadableByItsOwnerAlone) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows files carry no mode bits: the copy lies in the user's own "
                    "temporary folder";
#else
    TempDir dir;
    const std::string input = dir.Write("input.txt", BytesOf("motion\n")).string();
    const int inputFd = open(input.c_str(), O_RDONLY);
    ASSERT_GE(inputFd, 0);
    // Standard input belongs to the whole process, so its descriptor is duplicated first; the copy
    // puts it back after fd 0 has been pointed at the file.
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    ASSERT_EQ(dup2(inputFd, STDIN_FILENO), STDIN_FILENO);
    close(inputFd);
    const char* savedTmpdir = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate getenv's pointer, and the empty optional
    // keeps an unset TMPDIR apart from one set to nothing.
    const std::optional<std::string> tmpdir =
        savedTmpdir != nullptr ? std::optional<std::string>(savedTmpdir) : std::nullopt;
    setenv("TMPDIR", dir.Path().c_str(), 1);
    // Without a umask, a file made with the default mode is open to everyone.
    const mode_t savedUmask = umask(0);

    StandardInputCopy copy;
    std::string failure;
    const bool made = copy.Make(1024, failure);

    // Umask, TMPDIR and standard input go back before the checks, since a failing ASSERT returns
    // at once and would leave them changed for later tests.
    umask(savedUmask);
    if (tmpdir) {
        setenv("TMPDIR", tmpdir->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);

    ASSERT_TRUE(made) << failure;
    EXPECT_EQ(koltra2::testing::ReadBytes(copy.Path()), BytesOf("motion\n"));
    struct stat status {};
    ASSERT_EQ(stat(copy.Path().c_str(), &status), 0);
    // The mask drops the file type bits; with the umask at 0, nothing else has narrowed the mode
    // to 0600.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
#endif
}

}  // namespace
}  // namespace koltra2::system
