// Opening motion files and reading them line by line, in both encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#endif

#include "motionfile/motion_file.h"
#include "platform/platform.h"
#include "support/failing_system_calls.h"
#include "support/guarded_page.h"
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
    return motionfile::MotionFilePosition(file);
}

// Moves the position as another holder of the file would.
std::uint32_t MoveTo(MotionFile file, std::int32_t position) {
    return platform::SetFilePosition(motionfile::MotionFileHandle(file), position,
                                     platform::SeekOrigin::Begin);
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

// The same of the bytes in memory, as a reader that read the file once has them.
std::vector<LineRead> ReadMemoryLines(const Bytes& bytes, int limit, std::size_t calls) {
    MotionFile file = motionfile::OpenMotionBytes(bytes.data(), bytes.size());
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
        {"an odd last byte of UTF-16 is a unit's low half",
         {0xFF, 0xFE, 'a', 0, 'b'},
         4095,
         {{2, u"ab", 8}, {0, u"", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadFileLines(c.bytes, c.limit, c.reads.size()), c.reads);
        EXPECT_EQ(ReadMemoryLines(c.bytes, c.limit, c.reads.size()), c.reads);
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
    const std::vector<LineRead> reads = {
        {4095, text(0, 4095), 8191}, {809, text(8191, 9000), 9001}, {0, u"", 9002}};
    EXPECT_EQ(ReadFileLines(bytes, 4095, 3), reads);
    EXPECT_EQ(ReadMemoryLines(bytes, 4095, 3), reads);
}

// What a line read gives when the whole block is taken as text before it is
// cut: the reader takes no more of the block than can reach the line, and
// every line and position must come out as from the whole block.
LineRead ReadFromWholeBlock(const Bytes& file, std::uint32_t position, int limit) {
    const bool utf16 = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE;
    std::vector<std::uint8_t> block(8192, 0);
    const std::size_t got =
        position < file.size() ? std::min<std::size_t>(8190, file.size() - position) : 0;
    std::copy_n(
        file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(position, file.size())),
        got, block.begin());
    std::vector<TextUnit> text(8192, 0);
    std::uint32_t mark = 0;
    if (utf16) {
        if (block[0] == 0xFF && block[1] == 0xFE) {
            block.erase(block.begin(), block.begin() + 2);
            block.resize(8192, 0);
            mark = 2;
        }
        for (std::size_t i = 0; i < 4096; ++i) {
            const auto unit = static_cast<TextUnit>(block[2 * i] | (block[2 * i + 1] << 8));
            if (unit == 0) {
                break;
            }
            text[i] = unit;
        }
    } else {
        platform::AnsiToUtf16(reinterpret_cast<const char*>(block.data()), text.data(), 8192);
    }
    text[static_cast<std::size_t>(limit)] = 0;
    std::u16string line(text.data());
    line = line.substr(0, line.find(u'\n'));
    const auto length = static_cast<std::uint32_t>(line.size());
    std::uint32_t after = position + mark + 2 * length + 2;
    if (!utf16) {
        std::uint32_t bytes = 0;
        while (bytes < got && block[bytes] != 0x0A && block[bytes] != 0) {
            ++bytes;
        }
        after = position + bytes + 1;
    }
    return {static_cast<int>(length), line, after};
}

// Reads `file` through from the start, each call with the next limit of
// `limits` in turn, and checks every line and position against the whole
// block read anew at that position. The reader serves the lines from a
// window of the file, so files larger than the window are read with refills
// at every alignment a line can have; and the same bytes in memory, which
// need none.
void ExpectEveryLineAsFromTheWholeBlock(const Bytes& file, const std::vector<int>& limits) {
    TempDir dir;
    const auto path = dir.Write("motion.txt", file);
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "from the file");
        MotionFile opened =
            inMemory ? motionfile::OpenMotionBytes(file.data(), file.size()) : Open(path);
        ASSERT_NE(opened, nullptr);
        std::uint32_t position = 0;
        for (std::size_t call = 0; position <= file.size() + 2; ++call) {
            const int limit = limits[call % limits.size()];
            const std::vector<LineRead> read = ReadLines(opened, limit, 1);
            const LineRead expected = ReadFromWholeBlock(file, position, limit);
            ASSERT_EQ(read.front(), expected)
                << "call " << call << " from position " << position << " with limit " << limit;
            position = read.front().position;
        }
        EXPECT_EQ(CloseMotionFile(opened), 0);
    }
}

TEST(MotionFileLines, EveryLineAndPositionAsFromTheWholeBlock) {
    // Random files of both encodings: short and overlong lines, carriage
    // returns, zero units, marks inside the file, text beyond ASCII; some of
    // them several windows long.
    std::mt19937 random(8190);
    const char16_t units[] = {u'a', u'b', u'\r', u'\n', 0, 0xFEFF, 0x00E9, 0x4E2D, 0x0A0A};
    const std::uint8_t bytes[] = {'a', 'b', '\r', '\n', 0, 0xFF, 0xFE, 0x80, 0x9F, 0xE9};
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(round);
        const bool utf16 = round % 2 == 0;
        Bytes file;
        if (utf16) {
            file = {0xFF, 0xFE};
        }
        const std::size_t size = round % 8 < 2 ? 40000 + random() % 100000 : random() % 12000;
        while (file.size() < size) {
            // Runs of one symbol make long lines as well as short ones.
            const std::size_t run = random() % 4 == 0 ? random() % 5000 : 1 + random() % 8;
            const std::size_t pick = random() % (utf16 ? std::size(units) : std::size(bytes));
            for (std::size_t i = 0; i < run && file.size() < size; ++i) {
                if (utf16) {
                    file.push_back(static_cast<std::uint8_t>(units[pick] & 0xFF));
                    file.push_back(static_cast<std::uint8_t>(units[pick] >> 8));
                } else {
                    file.push_back(bytes[pick]);
                }
            }
        }
        // One limit for the whole file, as a parser reads; or the limits
        // changing from call to call.
        const int limits[] = {1, 2, 7, 300, 1024, 4095};
        std::vector<int> chosen = {limits[random() % std::size(limits)]};
        if (round % 3 == 0) {
            chosen = {1024, 4095, 1, 7, 4095};
        }
        SCOPED_TRACE(chosen.front());
        ExpectEveryLineAsFromTheWholeBlock(file, chosen);
    }
}

TEST(MotionFileLines, LinesAtTheLimitsAsFromTheWholeBlock) {
    // Lines of every length at which a cut falls (the limits, the block of
    // 8190 bytes) with each ending, in both encodings, in files several
    // windows long; the limits change from call to call so that cuts at the
    // first line's limit and at the parsers' both fall inside one file.
    const std::size_t lengths[] = {0,    1,    2,    1023, 1024, 1025, 4094, 4095, 4096,
                                   4097, 8188, 8189, 8190, 8191, 8192, 300,  17,   5};
    const char* endings[] = {"\n", "\r\n", "\r"};
    for (const bool utf16 : {false, true}) {
        for (const char* ending : endings) {
            SCOPED_TRACE(std::string(utf16 ? "UTF-16" : "ANSI") + ", ending " +
                         (ending[1] != 0      ? "CR LF"
                          : ending[0] == '\n' ? "LF"
                                              : "CR"));
            std::u16string text;
            // Twice over, the second time one unit further on, so that the
            // lines meet the window's edges at other places.
            for (int pass = 0; pass < 2; ++pass) {
                text += pass == 0 ? u"" : u"x";
                for (std::size_t length : lengths) {
                    for (std::size_t i = 0; i < length; ++i) {
                        // Mostly ASCII, with text beyond it now and then.
                        const char16_t high = utf16 ? char16_t{0x4E2D} : char16_t{0x00E9};
                        text += i % 97 == 50 ? high : static_cast<char16_t>(u'a' + i % 26);
                    }
                    for (const char* c = ending; *c != 0; ++c) {
                        text += static_cast<char16_t>(*c);
                    }
                }
            }
            Bytes file;
            if (utf16) {
                file = Utf16File(text);
            } else {
                for (char16_t unit : text) {
                    file.push_back(static_cast<std::uint8_t>(unit));
                }
            }
            ExpectEveryLineAsFromTheWholeBlock(file, {4095});
            ExpectEveryLineAsFromTheWholeBlock(file, {1024, 4095, 4095, 1});
        }
    }
}

TEST(MotionFileLines, BytesWrittenThroughTheHandleAreRead) {
    // A holder that writes over the next line and puts the position back
    // where the last read left it reads what it wrote, not the bytes read
    // before.
    TempDir dir;
    MotionFile file = Open(dir.Write("motion.txt", BytesOf("abc\ndef\nghi\n")), u"r+");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{3, u"abc", 4}}));
    EXPECT_EQ(platform::WriteFile(motionfile::MotionFileHandle(file), "XYZ", 3), 3u);
    MoveTo(file, 4);
    EXPECT_EQ(ReadLines(file, 4095, 2), (std::vector<LineRead>{{3, u"XYZ", 8}, {3, u"ghi", 12}}));
    EXPECT_EQ(CloseMotionFile(file), 0);
}

TEST(MotionFileLines, LimitsOutsideTheRangeTouchNothing) {
    TempDir dir;
    MotionFile file = Open(dir.Write("motion.txt", BytesOf("abcdef\n")));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(MoveTo(file, 3), 3u);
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

// A reader's own line buffer is cleared only as far as the last line wrote,
// yet holds after each read what a buffer cleared to the limit holds: long
// lines after short ones and the other way round, with the limit changing
// between reads as the load's first line and the parsers change it.
TEST(MotionFileLines, AKeptLineBufferHoldsWhatAClearedOneHolds) {
    const std::string longLine(3000, 'L');
    const std::string text = longLine + "\nab\n" + longLine + "\n" + longLine + "\nxyz\nq\n";
    const int limits[] = {4095, 4095, 1024, 4095, 3, 4095, 2};
    for (const Bytes& bytes :
         {BytesOf(text), Utf16File(std::u16string(text.begin(), text.end()))}) {
        TempDir dir;
        const auto path = dir.Write("motion.txt", bytes);
        MotionFile kept = Open(path);
        MotionFile cleared = Open(path);
        ASSERT_NE(kept, nullptr);
        motionfile::MotionLineBuffer buffer;
        std::vector<TextUnit> expected(motionfile::LINE_BUFFER_UNITS, 0);
        for (const int limit : limits) {
            SCOPED_TRACE(limit);
            EXPECT_EQ(ReadMotionLine(buffer, limit, kept),
                      ReadMotionLine(expected.data(), limit, cleared));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.units));
            EXPECT_EQ(Position(kept), Position(cleared));
        }
        EXPECT_EQ(CloseMotionFile(kept), 0);
        EXPECT_EQ(CloseMotionFile(cleared), 0);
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
    MoveTo(first, 18);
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
        ASSERT_EQ(MoveTo(file, 0x7FFFFFFF), 0x7FFFFFFFu);
        TextUnit line[8];
        EXPECT_EQ(ReadMotionLine(line, 4, file), 0);
        const std::uint32_t after = Position(file);
        EXPECT_GT(after, 0x7FFFFFFFu);
        EXPECT_EQ(ReadMotionLine(line, 4, file), 0);
        EXPECT_EQ(Position(file), after);
        EXPECT_EQ(CloseMotionFile(file), 0);
    }
}

TEST(MotionFileOpen, BytesInMemoryHaveNoHandleAndCloseAlone) {
    const Bytes bytes = BytesOf("ab\n");
    MotionFile file = motionfile::OpenMotionBytes(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(motionfile::MotionFileHandle(file), nullptr);
    EXPECT_EQ(Position(file), 0u);
    // Asking for the handle ends no run: the reads go on where they stood.
    EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{2, u"ab", 3}}));
    EXPECT_EQ(motionfile::MotionFileHandle(file), nullptr);
    EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{0, u"", 4}}));
    EXPECT_EQ(CloseMotionFile(file), 0);
    // No bytes read as an empty file; a size without bytes is none.
    EXPECT_EQ(ReadMemoryLines({}, 4095, 1), (std::vector<LineRead>{{0, u"", 1}}));
    EXPECT_EQ(motionfile::OpenMotionBytes(nullptr, 3), nullptr);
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
    EXPECT_EQ(platform::WriteFile(motionfile::MotionFileHandle(file), line.data(), 6), 6u);
    MoveTo(file, 0);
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

TEST(MotionFileOpen, CloseReportsAFileThePlatformCouldNotClose) {
    // The handle closed behind the record's back: the platform's close of it
    // fails, and so does the motion file's.
    TempDir dir;
    MotionFile file = Open(dir.Write("motion.txt", BytesOf("x")));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(platform::CloseFile(motionfile::MotionFileHandle(file)));
    EXPECT_EQ(CloseMotionFile(file), -1);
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

TEST(MotionFileOpen, AFailedUtf16NameIsNotReadAsItsFirstCharacter) {
    // Read as bytes, a UTF-16 name of characters below 0x100 ends after its
    // first character: a missing file must not open the file of that name.
    TempDir dir;
    WorkingDirectory inside(dir.Path());
    dir.Write("m", BytesOf("the file named m\n"));
    EXPECT_EQ(OpenMotionFile(u"missing-motion.txt", u"r"), nullptr);
    EXPECT_EQ(OpenMotionFile(u"m\u00E9", u"r"), nullptr);

    // A UTF-16 name whose first character lies at 0x100 or above is still
    // read as 8-bit text: U+6261 is the bytes 'a' 'b'.
    dir.Write("ab", BytesOf("the file named ab\n"));
    MotionFile file = OpenMotionFile(u"\u6261", u"r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{17, u"the file named ab", 18}}));
    EXPECT_EQ(CloseMotionFile(file), 0);

    // For writing, the 8-bit reading would name another file and create it.
    EXPECT_EQ(OpenMotionFile(u"\u6261/x.txt", u"w"), nullptr);
    EXPECT_EQ(OpenMotionFile(u"\u6261/x.txt", u"w+"), nullptr);
    EXPECT_EQ(OpenMotionFile(u"sub/x.txt", u"w"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("s")));
    // A name refused as UTF-16 for its length whose 8-bit reading is short.
    const AnsiName created("new.txt" + std::string(1, '\0') + std::string(1100, 'x'));
    EXPECT_EQ(OpenMotionFile(created.Units(), u"w"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("new.txt")));
}

#if defined(__linux__)
// Where a filter refuses process_vm_readv (EPERM from a container's default
// profile, ENOSYS from others), the rest of a UTF-16 name past its first
// character is still read, through the fallback: u"wave.txt" opens wave.txt,
// not the file named by its first byte, w. The name ends a page that a page
// which cannot be read follows, so that the fallback's read past it stops
// there (and no sanitizer takes that read for the program's own).
[[noreturn]] void OpenWithTheDirectReadRefused(int error) {
    if (!FailSystemCalls({SYS_process_vm_readv}, error)) {
        std::_Exit(2);
    }
    static const char16_t NAME[] = u"wave.txt";
    GuardedPage page;
    const auto* name = static_cast<const TextUnit*>(page.PlaceAtEnd(NAME, sizeof NAME));
    MotionFile file = OpenMotionFile(name, u"r");
    if (file == nullptr) {
        std::_Exit(3);
    }
    const std::vector<LineRead> lines = ReadLines(file, 4095, 1);
    CloseMotionFile(file);
    std::_Exit(lines.size() == 1 && lines[0].text == u"the file named wave.txt" ? 0 : 4);
}

TEST(MotionFileOpen, AUtf16NameIsReadWholeWhereAFilterRefusesTheDirectRead) {
    TempDir dir;
    WorkingDirectory inside(dir.Path());
    dir.Write("wave.txt", BytesOf("the file named wave.txt\n"));
    dir.Write("w", BytesOf("the file named w\n"));
    for (const int error : {EPERM, ENOSYS}) {
        SCOPED_TRACE(std::strerror(error));
        EXPECT_EXIT(OpenWithTheDirectReadRefused(error), ::testing::ExitedWithCode(0), "");
    }
}
#endif

TEST(MotionFileOpen, AShortAnsiNameFollowedByOtherBytesOpens) {
    // The bytes after the ANSI name's terminator make its UTF-16 reading run
    // past 519 units: that reading is refused, the 8-bit one still made.
    TempDir dir;
    dir.Write("short.txt", BytesOf("short name\n"));
    for (const std::size_t after : {std::size_t{1100}, std::size_t{1101}}) {
        SCOPED_TRACE(after);
        const AnsiName name(dir.Path("short.txt").string() + '\0' + std::string(after, 'x'));
        MotionFile file = OpenMotionFile(name.Units(), u"r");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadLines(file, 4095, 1), (std::vector<LineRead>{{10, u"short name", 11}}));
        EXPECT_EQ(CloseMotionFile(file), 0);
    }
    // Within its own limit of 519 units.
    const AnsiName tooLong(dir.Path().string() + "/" + std::string(600, 'x') + '\0' +
                           std::string(1100, 'x'));
    EXPECT_EQ(OpenMotionFile(tooLong.Units(), u"r"), nullptr);
}

// A name as bytes in memory: UTF-16LE units and a zero unit.
Bytes Utf16NameBytes(const std::u16string& name) {
    Bytes bytes;
    for (const char16_t unit : name) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Both readings of a name that ends at the very end of readable memory, or in
// a heap block of its own size, at even and odd addresses: nothing past the
// name's first zero byte may be read where it could fault.
TEST(MotionFileOpen, NamesAtTheEndOfReadableMemory) {
    TempDir dir;
    dir.Write("wave.txt", BytesOf("eight-bit\n"));
    // U+4E00 has a zero low byte: its name begins with a zero byte.
    dir.Write(u8"\u4E00.txt", BytesOf("wide\n"));
    const std::string folder = dir.Path().string();
    const std::u16string wideFolder = dir.Path().u16string();
    const auto eightBit = [](const std::string& name) {
        Bytes bytes = BytesOf(name);
        bytes.push_back(0);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes name;
        std::size_t slack;          // readable bytes after the name (1: odd address)
        const char16_t* firstLine;  // null: no file opens
    };
    const Case cases[] = {
        {"8-bit, odd length", eightBit(folder + "/wave.txt"), 0, u"eight-bit"},
        {"8-bit, even length", eightBit(folder + "//wave.txt"), 0, u"eight-bit"},
        {"8-bit, one byte after it", eightBit(folder + "/wave.txt"), 1, u"eight-bit"},
        {"UTF-16, even address", Utf16NameBytes(wideFolder + u"/wave.txt"), 0, u"eight-bit"},
        {"UTF-16, odd address", Utf16NameBytes(wideFolder + u"/wave.txt"), 1, u"eight-bit"},
        {"UTF-16 U+4E00 first", Utf16NameBytes(u"\u4E00.txt"), 0, u"wide"},
        {"UTF-16 U+4E00, odd address", Utf16NameBytes(wideFolder + u"/\u4E00.txt"), 1, u"wide"},
        // Where the byte after a lone zero byte can be read, it decides
        // whether the name is empty: only the guarded page says it is.
        {"empty 8-bit name", Bytes{0}, 0, nullptr},
        {"empty UTF-16 name", Bytes{0, 0}, 1, nullptr},
    };
    WorkingDirectory inside(dir.Path());
    GuardedPage page;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // On the heap, the name ends its block, after `slack` bytes of it:
        // a sanitizer sees any read past the block.
        auto heap = std::make_unique<std::uint8_t[]>(test.slack + test.name.size());
        std::memcpy(heap.get() + test.slack, test.name.data(), test.name.size());
        const void* places[] = {page.PlaceAtEnd(test.name.data(), test.name.size(), test.slack),
                                heap.get() + test.slack};
        for (const void* place : places) {
            const auto* name = static_cast<const TextUnit*>(place);
            if (test.name.size() == 1 && place == heap.get()) {
                CloseMotionFile(OpenMotionFile(name, u"r"));  // reads nothing past the block
                continue;
            }
            EXPECT_EQ(motionfile::MotionFileNameEmpty(name), test.firstLine == nullptr);
            MotionFile file = OpenMotionFile(name, u"r");
            if (test.firstLine == nullptr) {
                EXPECT_EQ(file, nullptr);
                continue;
            }
            ASSERT_NE(file, nullptr);
            const std::u16string line = test.firstLine;
            EXPECT_EQ(ReadLines(file, 4095, 1),
                      (std::vector<LineRead>{{static_cast<int>(line.size()), line,
                                              static_cast<std::uint32_t>(line.size() + 1)}}));
            EXPECT_EQ(CloseMotionFile(file), 0);
        }
    }
}

}  // namespace
}  // namespace koltra2::testing
