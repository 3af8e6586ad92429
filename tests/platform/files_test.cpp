// The platform's file services, on real files in a temporary directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "support/temp_files.h"

namespace koltra2::testing {
namespace {

using namespace koltra2::platform;

// Checks opening, moving, reading, writing and closing through the platform layer, mostly by
// comparing what a call returns with what the directory holds afterwards. `Open` fixes the share
// mode and attributes so that a test varies only access and disposition, and `Position` asks a
// handle where it stands. Apart from the null-argument test, each test works in a `TempDir` of its
// own, so none depends on another's files. Tests that inspect content close the handle first and
// then read the file back by its path.
constexpr std::uint32_t READ_WRITE = FILE_ACCESS_READ | FILE_ACCESS_WRITE;

// The temporary UTF-16 string lives until the whole call has returned, so the pointer from
// `c_str()` stays valid throughout `OpenFile`.
FileHandle Open(const std::filesystem::path& file, std::uint32_t access,
                std::uint32_t disposition) {
    return OpenFile(file.u16string().c_str(), access, FILE_SHARE_READ_ONLY, disposition,
                    FILE_ATTRIBUTES_NORMAL);
}

// A move of zero from the current position changes nothing and returns the offset; on failure the
// result is `FILE_POSITION_INVALID`.
std::uint32_t Position(FileHandle file) {
    return SetFilePosition(file, 0, SeekOrigin::Current);
}

TEST(PlatformFiles, CreateAlwaysCreatesOrEmptiesWithEveryAccess) {
    TempDir dir;
    for (std::uint32_t access : {FILE_ACCESS_READ, FILE_ACCESS_WRITE, READ_WRITE}) {
        SCOPED_TRACE(access);
        // Written anew on each pass, because the pass before left it empty and the check for
        // emptying would then prove nothing.
        const auto existing = dir.Write("existing", BytesOf("old content"));
        FileHandle file = Open(existing, access, FILE_CREATE_ALWAYS);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Position(file), 0u);
        EXPECT_TRUE(CloseFile(file));
        EXPECT_EQ(ReadBytes(existing), Bytes{});

        const auto created = dir.Path("created");
        // Clears the file left by the previous pass, so that each access mode has to create it; on
        // the first pass there is nothing to remove, which is no error.
        std::filesystem::remove(created);
        file = Open(created, access, FILE_CREATE_ALWAYS);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(CloseFile(file));
        EXPECT_TRUE(std::filesystem::is_regular_file(created));
    }
}

TEST(PlatformFiles, OpenExistingOpensOnlyAnExistingRegularFile) {
    TempDir dir;
    const auto present = dir.Write("present", BytesOf("keep"));
    FileHandle file = Open(present, FILE_ACCESS_READ, FILE_OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(CloseFile(file));
    file = Open(present, READ_WRITE, FILE_OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(CloseFile(file));
    // Neither open may truncate, not even the one with write access.
    EXPECT_EQ(ReadBytes(present), BytesOf("keep"));

    const auto missing = dir.Path("missing");
    for (std::uint32_t access : {FILE_ACCESS_READ, FILE_ACCESS_WRITE, READ_WRITE}) {
        EXPECT_EQ(Open(missing, access, FILE_OPEN_EXISTING), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A directory is no file, however it is asked for.
    EXPECT_EQ(Open(dir.Path(), FILE_ACCESS_READ, FILE_OPEN_EXISTING), nullptr);
    EXPECT_EQ(Open(dir.Path(), FILE_ACCESS_WRITE, FILE_CREATE_ALWAYS), nullptr);
    EXPECT_EQ(OpenFile(u"", FILE_ACCESS_READ, FILE_SHARE_READ_ONLY, FILE_OPEN_EXISTING,
                       FILE_ATTRIBUTES_NORMAL),
              nullptr);
}

#ifndef _WIN32
// A plain POSIX open of a FIFO blocks until the other end is opened, so a regression here would
// show as a hanging test rather than a failed expectation.
TEST(PlatformFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const auto fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Open(fifo, FILE_ACCESS_READ, FILE_OPEN_EXISTING), nullptr);
    EXPECT_EQ(Open(fifo, FILE_ACCESS_WRITE, FILE_CREATE_ALWAYS), nullptr);
}

// POSIX hands out the lowest free descriptor, so with 0 closed the next open receives it. The
// handle must still differ from `nullptr`, which means failure.
TEST(PlatformFiles, DescriptorZeroIsAValidHandle) {
    TempDir dir;
    const auto file = dir.Write("zero", BytesOf("z"));
    const int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    close(0);
    FileHandle handle = Open(file, FILE_ACCESS_READ, FILE_OPEN_EXISTING);
    std::uint8_t byte = 0;
    const std::uint32_t got = ReadFile(handle, &byte, 1);
    const bool closed = CloseFile(handle);
    // Standard input is restored before any expectation runs; the results wait in locals so that a
    // failure cannot leave the process without it.
    dup2(savedInput, 0);
    close(savedInput);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(byte, 'z');
    EXPECT_TRUE(closed);
}

TEST(PlatformFiles, ANameWithAnUnpairedSurrogateIsRefused) {
    TempDir dir;
    const std::u16string base = dir.Path().u16string() + u"/";
    // The cases are a high surrogate at the end, a low one with no high before it, and a high one
    // followed by a letter. The literals are split because `b` is a hex digit and would otherwise
    // be read as part of the escape.
    for (std::u16string tail : {std::u16string(u"a\xD800"),
                                std::u16string(u"\xDC00"
                                               u"b"),
                                std::u16string(u"\xD800"
                                               u"b")}) {
        const std::u16string name = base + tail;
        EXPECT_EQ(OpenFile(name.c_str(), FILE_ACCESS_WRITE, FILE_SHARE_READ_ONLY,
                           FILE_CREATE_ALWAYS, FILE_ATTRIBUTES_NORMAL),
                  nullptr);
    }
    // Create-always would leave a file behind if a bad name were converted to some substitute
    // instead of being refused.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(PlatformFiles, ANameOfBytesThatAreNoUtf8Opens) {
    // The system's name holds the byte 0xE9; UTF-16 carries it as U+DCE9.
    TempDir dir;
    const std::string leaf = "lat\xE9.txt";
    dir.Write(leaf, BytesOf("latin"));
    const std::u16string name = dir.Path().u16string() + u"/lat\xDCE9.txt";
    FileHandle file = OpenFile(name.c_str(), FILE_ACCESS_READ, FILE_SHARE_READ_ONLY,
                               FILE_OPEN_EXISTING, FILE_ATTRIBUTES_NORMAL);
    ASSERT_NE(file, nullptr);
    char bytes[5] = {};
    EXPECT_EQ(ReadFile(file, bytes, 5), 5u);
    EXPECT_EQ(std::string(bytes, 5), "latin");
    EXPECT_TRUE(CloseFile(file));
}
#endif

TEST(PlatformFiles, NamesReachTheSystemAsTheirCharacters) {
    TempDir dir;
    // Latin, CJK and a character beyond the BMP, which UTF-16 writes as a
    // surrogate pair.
    const std::u16string leaf = u"motion-\u00E9\u65E5\u672C-\U0001F600.txt";
    const std::u16string name = dir.Path().u16string() + u"/" + leaf;
    FileHandle file = OpenFile(name.c_str(), FILE_ACCESS_WRITE, FILE_SHARE_READ_ONLY,
                               FILE_CREATE_ALWAYS, FILE_ATTRIBUTES_NORMAL);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(WriteFile(file, "x", 1), 1u);
    EXPECT_TRUE(CloseFile(file));
    // The path is built here by the standard library, not by `OpenFile`, so a wrong conversion
    // there would leave this name without its content.
    EXPECT_EQ(ReadBytes(dir.Path() / std::filesystem::path(leaf)), BytesOf("x"));
}

TEST(PlatformFiles, ReadWriteAndPositions) {
    TempDir dir;
    const auto path = dir.Path("data");
    FileHandle file = Open(path, READ_WRITE, FILE_CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(WriteFile(file, "0123456789", 10), 10u);
    EXPECT_EQ(Position(file), 10u);

    // `result` is what the move returns and `after` is the position queried next. The rows share
    // one handle and run in order: 3, then +4 gives 7, then -2 gives 5. From 5, a move of -6 would
    // land at -1, so it is refused and the position stays 5.
    struct Move {
        std::int32_t distance;
        SeekOrigin origin;
        std::uint32_t result;
        std::uint32_t after;
    };
    for (const Move& m : {Move{3, SeekOrigin::Begin, 3, 3}, Move{4, SeekOrigin::Current, 7, 7},
                          Move{-2, SeekOrigin::Current, 5, 5},
                          Move{-1, SeekOrigin::Begin, FILE_POSITION_INVALID, 5},
                          Move{-6, SeekOrigin::Current, FILE_POSITION_INVALID, 5},
                          Move{20, SeekOrigin::Begin, 20, 20},  // beyond the end is allowed
                          Move{0x7FFFFFFF, SeekOrigin::Begin, 0x7FFFFFFF, 0x7FFFFFFF},
                          Move{0x7FFFFFFF, SeekOrigin::Current, 0xFFFFFFFE, 0xFFFFFFFE},
                          Move{1, SeekOrigin::Current, FILE_POSITION_INVALID, 0xFFFFFFFE},
                          Move{0, SeekOrigin::Begin, 0, 0}}) {
        SCOPED_TRACE(m.distance);
        EXPECT_EQ(SetFilePosition(file, m.distance, m.origin), m.result);
        EXPECT_EQ(Position(file), m.after);
    }

    char buffer[8] = "-------";
    EXPECT_EQ(SetFilePosition(file, 6, SeekOrigin::Begin), 6u);
    // The moves far beyond the end did not lengthen the file: it still has 10 bytes, so a read at
    // 6 yields 4. The three dashes left show that the buffer past the returned count is untouched.
    EXPECT_EQ(ReadFile(file, buffer, 7), 4u);  // only four bytes are left
    EXPECT_EQ(std::string(buffer, 7), "6789---");
    EXPECT_EQ(Position(file), 10u);
    // At the end of the file a read returns 0, the same value as a refused read, so the count
    // alone cannot tell the two apart.
    EXPECT_EQ(ReadFile(file, buffer, 7), 0u);
    EXPECT_EQ(std::string(buffer, 7), "6789---");
    EXPECT_TRUE(CloseFile(file));
}

TEST(PlatformFiles, AccessIsWhatWasAskedFor) {
    TempDir dir;
    const auto path = dir.Write("data", BytesOf("abc"));
    FileHandle reader = Open(path, FILE_ACCESS_READ, FILE_OPEN_EXISTING);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(WriteFile(reader, "x", 1), 0u);
    EXPECT_TRUE(CloseFile(reader));

    FileHandle writer = Open(path, FILE_ACCESS_WRITE, FILE_OPEN_EXISTING);
    ASSERT_NE(writer, nullptr);
    char buffer[2] = {'-', '-'};
    EXPECT_EQ(ReadFile(writer, buffer, 2), 0u);
    EXPECT_EQ(buffer[0], '-');
    // The refused read did not move the position, so the write lands at offset 0 and turns `abc`
    // into `Xbc`; the other bytes survive because open-existing does not truncate.
    EXPECT_EQ(WriteFile(writer, "X", 1), 1u);
    EXPECT_TRUE(CloseFile(writer));
    EXPECT_EQ(ReadBytes(path), BytesOf("Xbc"));
}

TEST(PlatformFiles, NoFileDoesNothing) {
    char buffer[1] = {'-'};
    EXPECT_EQ(ReadFile(nullptr, buffer, 1), 0u);
    EXPECT_EQ(buffer[0], '-');
    EXPECT_EQ(WriteFile(nullptr, buffer, 1), 0u);
    // Failure has its own value here because 0 is a valid position, whereas reads and writes
    // report it as 0 bytes.
    EXPECT_EQ(SetFilePosition(nullptr, 0, SeekOrigin::Current), FILE_POSITION_INVALID);
    EXPECT_FALSE(CloseFile(nullptr));
    EXPECT_EQ(OpenFile(nullptr, FILE_ACCESS_READ, FILE_SHARE_READ_ONLY, FILE_OPEN_EXISTING,
                       FILE_ATTRIBUTES_NORMAL),
              nullptr);
}

}  // namespace
}  // namespace koltra2::testing
