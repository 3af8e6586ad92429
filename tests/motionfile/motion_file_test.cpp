// Opening motion files and reading them line by line, in both encodings.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "motionfile/motion_file.h"
#include "platform/platform.h"
#include "support/temp_files.h"

namespace koltra2::testing {
namespace {

using motionfile::CloseMotionFile;
using motionfile::MotionFile;
using motionfile::OpenMotionFile;
using motionfile::ReadMotionLine;
using motionfile::TextUnit;

struct LineRead {
    int length;
    std::u16string text;
    std::uint32_t position;  // after the call

    bool operator==(const LineRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LineRead& read) {
    out << "{" << read.length << ", \"";
    for (char16_t unit : read.text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out << static_cast<char>(unit);
        } else {
            out << "\\u" << std::hex << static_cast<int>(unit) << std::dec;
        }
    }
    return out << "\", " << read.position << "}";
}

std::uint32_t Position(MotionFile file) {
    return platform::SetFilePosition(file, 0, platform::SeekOrigin::Current);
}

MotionFile Open(const std::filesystem::path& file, const char16_t* mode = u"r") {
    return OpenMotionFile(file.u16string().c_str(), mode);
}

std::vector<LineRead> ReadLines(MotionFile file, int limit, std::size_t calls) {
    std::vector<LineRead> reads;
    std::vector<TextUnit> line(motionfile::LINE_BUFFER_UNITS + 1);
    for (std::size_t i = 0; i < calls; ++i) {
        const int length = ReadMotionLine(line.data(), limit, file);
        reads.push_back({length, std::u16string(line.data()), Position(file)});
    }
    return reads;
}

std::vector<LineRead> ReadFileLines(const Bytes& bytes, int limit, std::size_t calls) {
    TempDir dir;
    MotionFile file = Open(dir.Write("motion.txt", bytes));
    EXPECT_NE(file, nullptr);
    std::vector<LineRead> reads = ReadLines(file, limit, calls);
    EXPECT_EQ(CloseMotionFile(file), 0);
    return reads;
}

TEST(MotionFileLines, PositionsInBothEncodings) {
    struct Case {
        const char* what;
        Bytes bytes;
        int limit;
        std::vector<LineRead> reads;
    };
    const std::vector<Case> cases = {
        {"empty file, read as ANSI", {}, 4095, {{0, u"", 1}, {0, u"", 2}}},
        {"only the mark", {0xFF, 0xFE}, 4095, {{0, u"", 4}, {0, u"", 6}}},
        {"UTF-16 abc CR LF def LF",
         Utf16File(u"abc\r\ndef\n"),
         4095,
         {{4, u"abc\r", 12}, {3, u"def", 20}, {0, u"", 22}}},
        {"ANSI abc CR LF def",
         BytesOf("abc\r\ndef"),
         4095,
         {{4, u"abc\r", 5}, {3, u"def", 9}, {0, u"", 10}}},
        {"ANSI line feed alone", BytesOf("\nx"), 4095, {{0, u"", 1}, {1, u"x", 3}}},
        {"UTF-16 line feed alone", Utf16File(u"\nx"), 4095, {{0, u"", 4}, {1, u"x", 8}}},
        {"ANSI CR LF", BytesOf("\r\n"), 4095, {{1, u"\r", 2}}},
        {"UTF-16 CR LF", Utf16File(u"\r\n"), 4095, {{1, u"\r", 6}}},
        {"UTF-16 overlong line: the unit after the limit is skipped",
         Utf16File(u"abcdefg\nxy\n"),
         4,
         {{4, u"abcd", 12}, {2, u"fg", 18}, {2, u"xy", 24}, {0, u"", 26}}},
        {"ANSI overlong line: the rest of it is skipped",
         BytesOf("abcdefg\nxy\n"),
         4,
         {{4, u"abcd", 8}, {2, u"xy", 11}, {0, u"", 12}}},
        {"UTF-16 line of exactly the limit",
         Utf16File(u"abcd\nx"),
         4,
         {{4, u"abcd", 12}, {1, u"x", 16}}},
        {"ANSI line of exactly the limit", BytesOf("abcd\nx"), 4, {{4, u"abcd", 5}, {1, u"x", 7}}},
        {"limit 1, UTF-16", Utf16File(u"ab\n"), 1, {{1, u"a", 6}, {0, u"", 8}}},
        {"limit 1, ANSI", BytesOf("ab\ncd"), 1, {{1, u"a", 3}, {1, u"c", 6}}},
        {"a zero unit ends a UTF-16 line",
         {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0, 0x0A, 0},
         4095,
         {{1, u"a", 6}, {1, u"b", 10}, {0, u"", 12}}},
        {"a zero byte ends an ANSI line",
         {'a', 0, 'b', '\n'},
         4095,
         {{1, u"a", 2}, {1, u"b", 4}, {0, u"", 5}}},
        {"the mark at the start of a later line is dropped",
         Utf16File(u"ab\n\uFEFFcd\n"),
         4095,
         {{2, u"ab", 8}, {2, u"cd", 16}, {0, u"", 18}}},
        {"only one mark is dropped", Utf16File(u"\uFEFFx\n"), 4095, {{2, u"\uFEFFx", 8}}},
        {"a mark inside a line stays", Utf16File(u"a\uFEFFb\n"), 4095, {{3, u"a\uFEFFb", 10}}},
        {"FE FF is ANSI", {0xFE, 0xFF, 'a', 'b', '\n'}, 4095, {{4, u"\u00FE\u00FFab", 5}}},
        {"EF BB BF is ANSI", {0xEF, 0xBB, 0xBF, 'x', '\n'}, 4095, {{4, u"\u00EF\u00BB\u00BFx", 5}}},
        {"ANSI is Windows-1252", {0x80, 0x81, 0xE9, '\n'}, 4095, {{3, u"\u20AC\u0081\u00E9", 4}}},
        {"UTF-16 beyond Latin",
         Utf16File(u"\u65E5\U0001F600\n"),
         4095,
         {{3, u"\u65E5\U0001F600", 10}}},
        {"a file of one byte is ANSI", {'q'}, 4095, {{1, u"q", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadFileLines(c.bytes, c.limit, c.reads.size()), c.reads);
    }
}

TEST(MotionFileLines, AnAnsiLineBeyondTheBlockGoesOnInsideTheLine) {
    // 9000 bytes without a line feed: the first call reads 8190 of them and
    // moves to 8191, so the byte at 8190 is skipped.
    Bytes bytes;
    for (int i = 0; i < 9000; ++i) {
        bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
    }
    auto text = [&](int from, int to) {
        std::u16string units;
        for (int i = from; i < to; ++i) {
            units.push_back(bytes[static_cast<std::size_t>(i)]);
        }
        return units;
    };
    EXPECT_EQ(ReadFileLines(bytes, 4095, 3),
              (std::vector<LineRead>{
                  {4095, text(0, 4095), 8191}, {809, text(8191, 9000), 9001}, {0, u"", 9002}}));
}

TEST(MotionFileLines, LimitsOutsideTheRangeTouchNothing) {
    TempDir dir;
    MotionFile file = Open(dir.Write("motion.txt", BytesOf("abcdef\n")));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(platform::SetFilePosition(file, 3, platform::SeekOrigin::Begin), 3u);
    for (int limit : {4096, 5000, INT_MAX, 0, -1, INT_MIN}) {
        SCOPED_TRACE(limit);
        std::u16string line(8, u'#');
        EXPECT_EQ(ReadMotionLine(line.data(), limit, file), 0);
        EXPECT_EQ(line, u"########");
        EXPECT_EQ(Position(file), 3u);
    }
    EXPECT_EQ(CloseMotionFile(file), 0);

    std::u16string line(8, u'#');
    EXPECT_EQ(ReadMotionLine(line.data(), 4, nullptr), 0);
    EXPECT_EQ(line, u"########");
}

TEST(MotionFileLines, ClearsTheFirstLimitUnitsAndNothingBeyondTheLine) {
    for (const Bytes& bytes : {BytesOf("ab\n"), Utf16File(u"ab\n")}) {
        TempDir dir;
        MotionFile file = Open(dir.Write("motion.txt", bytes));
        std::u16string line(8, u'#');
        EXPECT_EQ(ReadMotionLine(line.data(), 5, file), 2);
        EXPECT_EQ(line, std::u16string(u"ab\0\0\0###", 8));
        EXPECT_EQ(CloseMotionFile(file), 0);
    }
}

TEST(MotionFileLines, ThePositionIsTheOnlyState) {
    // Two handles on one file read independently, and a handle goes on from
    // wherever its position was put.
    TempDir dir;
    const auto path = dir.Write("motion.txt", Utf16File(u"one\ntwo\nthree\n"));
    MotionFile first = Open(path);
    MotionFile second = Open(path);
    EXPECT_EQ(ReadLines(first, 4095, 1), (std::vector<LineRead>{{3, u"one", 10}}));
    EXPECT_EQ(ReadLines(second, 4095, 2),
              (std::vector<LineRead>{{3, u"one", 10}, {3, u"two", 18}}));
    EXPECT_EQ(ReadLines(first, 4095, 1), (std::vector<LineRead>{{3, u"two", 18}}));
    platform::SetFilePosition(first, 18, platform::SeekOrigin::Begin);
    EXPECT_EQ(ReadLines(first, 4095, 1), (std::vector<LineRead>{{5, u"three", 30}}));
    EXPECT_EQ(CloseMotionFile(first), 0);
    EXPECT_EQ(CloseMotionFile(second), 0);
}

TEST(MotionFileLines, AFileEndsForTheReaderAtTwoGibibytes) {
    // 32-bit positions are set as signed distances; past 2 GiB the position
    // could not be put back, so reading ends there instead of starting over.
    for (const Bytes& bytes : {BytesOf("abc\n"), Utf16File(u"abc\n")}) {
        TempDir dir;
        MotionFile file = Open(dir.Write("motion.txt", bytes));
        ASSERT_EQ(platform::SetFilePosition(file, 0x7FFFFFFF, platform::SeekOrigin::Begin),
                  0x7FFFFFFFu);
        TextUnit line[8];
        EXPECT_EQ(ReadMotionLine(line, 4, file), 0);
        const std::uint32_t after = Position(file);
        EXPECT_GT(after, 0x7FFFFFFFu);
        EXPECT_EQ(ReadMotionLine(line, 4, file), 0);
        EXPECT_EQ(Position(file), after);
        EXPECT_EQ(CloseMotionFile(file), 0);
    }
}

// The modes a motion file can be opened with, on an existing ANSI file.
TEST(MotionFileOpen, Modes) {
    struct Case {
        const char16_t* mode;
        bool opens;
        Bytes content;  // of the file after the open, once closed
        std::uint32_t position;
    };
    const Bytes original = BytesOf("abc\n");
    const Bytes marked = {0xFF, 0xFE};
    for (const Case& c : {
             Case{u"r", true, original, 0},
             Case{u"R", true, original, 0},
             Case{u"rt", true, original, 0},
             Case{u"rT", true, original, 0},
             Case{u"r+", true, original, 0},  // no mark over an existing file
             Case{u"R+t", true, original, 0},
             Case{u"w", true, marked, 2},
             Case{u"W", true, marked, 2},
             Case{u"wt", true, marked, 2},
             Case{u"w+", true, marked, 2},
             Case{u"rb", false, original, 0},
             Case{u"RB", false, original, 0},
             Case{u"r+b", false, original, 0},
             Case{u"wb", false, original, 0},
             Case{u"a", false, original, 0},
             Case{u"", false, original, 0},
             Case{u"+r", false, original, 0},
             Case{u" r", false, original, 0},
         }) {
        SCOPED_TRACE(std::filesystem::path(std::u16string(c.mode)).string());
        TempDir dir;
        const auto path = dir.Write("motion.txt", original);
        MotionFile file = Open(path, c.mode);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file != nullptr) {
            EXPECT_EQ(Position(file), c.position);
            EXPECT_EQ(CloseMotionFile(file), 0);
        }
        EXPECT_EQ(ReadBytes(path), c.content);
    }
}

TEST(MotionFileOpen, WriteModesCreateAUtf16File) {
    TempDir dir;
    const auto path = dir.Path("new.txt");
    MotionFile file = Open(path, u"w+");
    ASSERT_NE(file, nullptr);
    const Bytes line = {'h', 0, 'i', 0, '\n', 0};
    EXPECT_EQ(platform::WriteFile(file, line.data(), 6), 6u);
    platform::SetFilePosition(file, 0, platform::SeekOrigin::Begin);
    EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{2, u"hi", 8}}));
    EXPECT_EQ(CloseMotionFile(file), 0);
    EXPECT_EQ(ReadBytes(path), Utf16File(u"hi\n"));

    // Read modes never create a file.
    const auto missing = dir.Path("missing.txt");
    EXPECT_EQ(Open(missing, u"r"), nullptr);
    EXPECT_EQ(Open(missing, u"r+"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(MotionFileOpen, NoNameOrNoMode) {
    TempDir dir;
    const std::u16string name = dir.Write("motion.txt", BytesOf("x")).u16string();
    EXPECT_EQ(OpenMotionFile(nullptr, u"r"), nullptr);
    EXPECT_EQ(OpenMotionFile(name.c_str(), nullptr), nullptr);
    EXPECT_EQ(CloseMotionFile(nullptr), -1);
}

// A path of exactly `units` ASCII units inside `dir`, its directories made.
std::filesystem::path PathOfLength(const TempDir& dir, std::size_t units) {
    std::filesystem::path path = dir.Path();
    std::size_t left = units - path.native().size();
    while (left > 201) {
        path /= std::string(199, 'd');
        left -= 200;
    }
    std::filesystem::create_directories(path);
    return path / std::string(left - 1, 'f');
}

TEST(MotionFileOpen, NamesUpTo519UnitsAndModesUpTo63) {
    TempDir dir;
    const auto longest = PathOfLength(dir, 519);
    const auto tooLong = PathOfLength(dir, 520);
    dir.Write(longest, BytesOf("x"));
    dir.Write(tooLong, BytesOf("x"));
    ASSERT_EQ(longest.u16string().size(), 519u);
    ASSERT_EQ(tooLong.u16string().size(), 520u);

    MotionFile file = Open(longest);
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(CloseMotionFile(file), 0);
    EXPECT_EQ(Open(tooLong), nullptr);

    const std::u16string mode63 = u"r" + std::u16string(62, u't');
    file = Open(longest, mode63.c_str());
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(CloseMotionFile(file), 0);
    const std::u16string mode64 = mode63 + u"t";
    EXPECT_EQ(Open(longest, mode64.c_str()), nullptr);
}

// Zero-terminated bytes in a buffer aligned and padded for reading as UTF-16,
// as a caller that passes ANSI text in place of a UTF-16 name does.
class AnsiName {
  public:
    explicit AnsiName(const std::string& bytes) : units_(bytes.size() / 2 + 4, 0) {
        std::memcpy(units_.data(), bytes.data(), bytes.size());
    }
    const TextUnit* Units() const { return units_.data(); }

  private:
    std::vector<TextUnit> units_;
};

class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& dir)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(saved_); }

  private:
    std::filesystem::path saved_;
};

TEST(MotionFileOpen, AnAnsiNameOpensOnTheSecondAttempt) {
    TempDir dir;
    dir.Write(u8"caf\u00E9.txt", BytesOf("ansi name\n"));
    // 0xE9 is e with acute in Windows-1252.
    const AnsiName name(dir.Path().string() + "/caf\xE9.txt");
    for (const char16_t* mode : {u"r", u"r+"}) {
        MotionFile file = OpenMotionFile(name.Units(), mode);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{9, u"ansi name", 10}}));
        EXPECT_EQ(CloseMotionFile(file), 0);
    }
    // An ANSI name that converts to more than 519 units is refused.
    const AnsiName tooLong(dir.Path().string() + "/" + std::string(600, 'x'));
    EXPECT_EQ(OpenMotionFile(tooLong.Units(), u"r"), nullptr);
}

TEST(MotionFileOpen, AFailedUtf16NameIsTriedAsAnsiOnlyForReading) {
    // Read as bytes, a UTF-16 name of characters below 0x100 ends after its
    // first character.
    TempDir dir;
    WorkingDirectory inside(dir.Path());
    dir.Write("q", BytesOf("the file named q\n"));
    MotionFile file = OpenMotionFile(u"qwerty.txt", u"r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{16, u"the file named q", 17}}));
    EXPECT_EQ(CloseMotionFile(file), 0);

    // For writing, that reading would name another file and create it.
    EXPECT_EQ(OpenMotionFile(u"sub/x.txt", u"w"), nullptr);
    EXPECT_EQ(OpenMotionFile(u"sub/x.txt", u"w+"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("s")));
}

}  // namespace
}  // namespace koltra2::testing
