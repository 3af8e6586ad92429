// The fuzz targets' property checks. They read motion files, fields and
// images with readings of their own, written from the file and image formats
// rather than from the library's code, and deliberately restate the board's
// facts (the image's place, the chunk size, the pose words), so that a fault
// in the library's reading or constants shows as a broken property instead of
// being shared by the check.
#include "fuzz_checks.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "image_decoder.h"
#include "motionfile/fields.h"
#include "motionfile/motion_file.h"
#include "motionfile/parsers.h"
#include "platform/platform.h"
#include "support/sdk_text.h"
#include "support/test_clock.h"
#include "zqlib.h"
#include "zqsim.h"

namespace koltra2::fuzz {
namespace {

using motionfile::TextUnit;

constexpr TextUnit LINE_FEED = 0x000A;
constexpr int MAX_LIMIT = 4095;
constexpr std::uint32_t BLOCK_BYTES = 8190;  // the most one ReadMotionLine reads
constexpr TextUnit UNWRITTEN = 0xAAAA;       // fills buffers the library must not touch

std::string Describe(const char* what, long long got, long long expected) {
    return std::string(what) + ": got " + std::to_string(got) + ", expected " +
           std::to_string(expected);
}

// One file per process (libFuzzer's jobs run as processes of their own),
// rewritten for every input.
const std::string& TempPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("koltra2_fuzz_" + std::to_string(static_cast<long long>(::getpid())) + ".mot"))
            .string();
    // Registered once the path stands, so the file goes before the path does.
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

const std::u16string& TempName() {
    static const std::u16string name(TempPath().begin(), TempPath().end());
    return name;
}

bool WriteTempFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(TempPath().c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// ---------------------------------------------------------------- lines

std::uint32_t Position(motionfile::MotionFile file) {
    return motionfile::MotionFilePosition(file);
}

// What one ReadMotionLine from `start` must give: the line, and where the
// position goes. An ANSI line is converted by the platform's own conversion,
// which is not what is checked here.
struct ExpectedLine {
    std::uint32_t position;
    std::u16string line;
};

ExpectedLine ExpectLine(const std::uint8_t* file, std::size_t size, std::uint32_t start, int limit,
                        bool utf16) {
    // The block: up to 8190 bytes from the position, zeros after them.
    const std::size_t read = start < size ? std::min<std::size_t>(BLOCK_BYTES, size - start) : 0;
    auto byte = [&](std::size_t i) -> std::uint8_t { return i < read ? file[start + i] : 0; };
    const auto longest = static_cast<std::size_t>(limit);

    ExpectedLine expected{};
    if (utf16) {
        const std::size_t mark = byte(0) == 0xFF && byte(1) == 0xFE ? 2 : 0;
        for (std::size_t i = mark; i < read; i += 2) {
            const auto unit = static_cast<TextUnit>(byte(i) | byte(i + 1) << 8);
            if (unit == 0 || unit == LINE_FEED || expected.line.size() == longest) {
                break;
            }
            expected.line.push_back(unit);
        }
        expected.position = start + static_cast<std::uint32_t>(mark + 2 * expected.line.size() + 2);
    } else {
        // Up to the line feed or a zero byte; the rest of a line cut at the
        // limit is skipped.
        std::string bytes;
        while (bytes.size() < read && byte(bytes.size()) != 0x0A && byte(bytes.size()) != 0) {
            bytes.push_back(static_cast<char>(byte(bytes.size())));
        }
        expected.position = start + static_cast<std::uint32_t>(bytes.size() + 1);
        std::vector<TextUnit> text(bytes.size() + 1, 0);
        platform::AnsiToUtf16(bytes.c_str(), text.data(), static_cast<int>(text.size()));
        expected.line.assign(text.data());
        expected.line.resize(std::min(expected.line.size(), longest));
    }
    return expected;
}

// A limit outside 1 to 4095: one call, which reads nothing. Above 4095 it
// must leave the position and the caller's buffer exactly as they were.
std::string CheckOutOfRangeLimit(motionfile::MotionFile file, int limit) {
    const std::size_t capacity = static_cast<std::size_t>(std::max(limit, 0)) + 1;
    const std::unique_ptr<TextUnit[]> line(new TextUnit[capacity]);
    std::fill(line.get(), line.get() + capacity, UNWRITTEN);
    const std::uint32_t before = Position(file);
    const int length = motionfile::ReadMotionLine(line.get(), limit, file);
    if (length != 0) {
        return Describe("result for an out-of-range limit", length, 0);
    }
    if (limit > MAX_LIMIT) {
        if (Position(file) != before) {
            return Describe("position after a limit above 4095", Position(file), before);
        }
        if (std::any_of(line.get(), line.get() + capacity,
                        [](TextUnit unit) { return unit != UNWRITTEN; })) {
            return "a limit above 4095 wrote into the line buffer";
        }
    }
    return {};
}

std::string CheckEveryLine(motionfile::MotionFile file, int limit, const std::uint8_t* data,
                           std::size_t size) {
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    // The caller's buffer is exactly limit + 1 units, so any write beyond it
    // is caught by the address sanitizer.
    const auto capacity = static_cast<std::size_t>(limit) + 1;
    const std::unique_ptr<TextUnit[]> line(new TextUnit[capacity]);
    // Every call moves the position by at least one byte, so the file ends
    // within size + 1 calls; one more reads past its end.
    for (std::size_t call = 0; call <= size + 2; ++call) {
        const std::string at = " (call " + std::to_string(call) + ")";
        const std::uint32_t start = Position(file);
        std::fill(line.get(), line.get() + capacity, UNWRITTEN);
        const int length = motionfile::ReadMotionLine(line.get(), limit, file);
        const std::uint32_t end = Position(file);
        const ExpectedLine expected = ExpectLine(data, size, start, limit, utf16);

        if (length < 0 || length > limit) {
            return Describe("line length beyond the limit", length, limit) + at;
        }
        const auto units = static_cast<std::size_t>(length);
        if (line[units] != 0) {
            return "the line is not zero-terminated at its length" + at;
        }
        for (std::size_t i = 0; i < units; ++i) {
            if (line[i] == 0 || line[i] == LINE_FEED) {
                return "the line holds a zero unit or a line feed" + at;
            }
        }
        for (std::size_t i = units + 1; i < static_cast<std::size_t>(limit); ++i) {
            if (line[i] != 0) {
                return "the line buffer is not cleared up to the limit" + at;
            }
        }
        if (end <= start) {
            return Describe("the position did not move forward", end, start) + at;
        }
        if (end != expected.position) {
            return Describe("position after the line", end, expected.position) + at;
        }
        if (std::u16string(line.get(), units) != expected.line) {
            return "the line is not the file's text" + at;
        }
        if (start >= size) {
            return {};  // that call read past the end: reading has ended
        }
    }
    return "reading does not end";
}

// ---------------------------------------------------------------- fields

struct ExpectedField {
    bool found = false;
    std::size_t begin = 0;  // first unit of the field
    std::size_t end = 0;    // first unit of the field's closing brackets
    std::size_t after = 0;  // what the call returns
};

// The field from `from` on: the first opening bracket(s), then the first
// closing bracket(s) after them.
ExpectedField FindField(const TextUnit* text, std::size_t from, bool name) {
    const std::size_t width = name ? 2 : 1;
    auto opens = [&](std::size_t i) { return text[i] == '[' && (!name || text[i + 1] == '['); };
    auto closes = [&](std::size_t i) { return text[i] == ']' && (!name || text[i + 1] == ']'); };
    ExpectedField field;
    std::size_t i = from;
    while (text[i] != 0 && !opens(i)) {
        ++i;
    }
    if (text[i] == 0) {
        return field;
    }
    std::size_t j = i + width;
    while (text[j] != 0 && !closes(j)) {
        ++j;
    }
    if (text[j] == 0) {
        return field;
    }
    field = {true, i + width, j, j + width};
    return field;
}

int ReferenceHexWord(const TextUnit* text) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const TextUnit unit = text[i];
        if (unit == 0) {
            return 0;
        }
        int digit = 0;
        if (unit >= '0' && unit <= '9') {
            digit = unit - '0';
        } else if (unit >= 'A' && unit <= 'Z') {
            digit = unit - 'A' + 10;
        } else if (unit >= 'a' && unit <= 'z') {
            digit = unit - 'a' + 10;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool IsAsciiSpace(TextUnit unit) {
    return unit == ' ' || (unit >= 0x09 && unit <= 0x0D);
}

// Decimal reading where the text leaves no doubt: ASCII white space, a sign,
// ASCII digits, and then an ASCII unit or the end. Text that other scripts'
// spaces or digits could continue is left out (nullopt): the platform's
// conversion may take those.
std::optional<std::int32_t> ReferenceDecimal(const TextUnit* text) {
    std::size_t i = 0;
    while (IsAsciiSpace(text[i])) {
        ++i;
    }
    if (text[i] >= 0x80 || (text[i] >= 0x1C && text[i] <= 0x1F)) {
        return std::nullopt;
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    while (text[i] >= '0' && text[i] <= '9') {
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
        ++i;
    }
    if (text[i] >= 0x80) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::string CheckNumbersAt(const TextUnit* text, const std::string& where) {
    const int hex = motionfile::ParseHexWord(text);
    if (hex < 0 || hex > 152915 || hex != ReferenceHexWord(text)) {
        return Describe(("ParseHexWord" + where).c_str(), hex, ReferenceHexWord(text));
    }
    const std::int32_t decimal = motionfile::ParseDecimal(text);
    const std::optional<std::int32_t> reference = ReferenceDecimal(text);
    if (reference && decimal != *reference) {
        return Describe(("ParseDecimal" + where).c_str(), decimal, *reference);
    }
    return {};
}

// Chains field calls from the start of the text as the parsers do; `pattern`
// says, call by call, whether a name field is taken.
std::string CheckFieldChain(const TextUnit* text, std::size_t length, unsigned pattern) {
    const std::unique_ptr<TextUnit[]> out(new TextUnit[length + 1]);
    std::size_t from = 0;
    for (unsigned call = 0;; ++call) {
        const bool name = ((pattern >> (call % 16)) & 1) != 0;
        const char* which = name ? "ExtractNameField" : "ExtractField";
        const std::string at = std::string(" in ") + which + " call " + std::to_string(call);
        const ExpectedField expected = FindField(text, from, name);
        std::fill(out.get(), out.get() + length + 1, UNWRITTEN);
        const TextUnit* after = name ? motionfile::ExtractNameField(text + from, out.get())
                                     : motionfile::ExtractField(text + from, out.get());
        if (after == nullptr) {
            if (expected.found) {
                return "null for a field that is there" + at;
            }
            return out[0] == 0 ? std::string() : "out is not empty after null" + at;
        }
        if (after < text || after > text + length) {
            return "the position lies outside the text" + at;
        }
        if (!expected.found) {
            return "a field where there is none" + at;
        }
        if (after != text + expected.after) {
            return Describe(("position" + at).c_str(), after - text,
                            static_cast<long long>(expected.after));
        }
        const std::size_t units = expected.end - expected.begin;
        if (!std::equal(out.get(), out.get() + units, text + expected.begin) || out[units] != 0) {
            return "out is not the field's text" + at;
        }
        std::string numbers = CheckNumbersAt(out.get(), " of the field" + at);
        if (numbers.empty() && units >= 2) {
            numbers = CheckNumbersAt(out.get() + 2, " of the field's third unit" + at);
        }
        if (!numbers.empty()) {
            return numbers;
        }
        from = expected.after;
    }
}

// ---------------------------------------------------------------- loading

using compile::CompileError;
using motionfile::MotionNode;
using motionfile::NodeKind;

constexpr std::uint32_t MOTION_IMAGE_BASE = 0x201A00;
constexpr std::size_t MOTION_CHUNK_SIZE = 250;
constexpr int TIME_SCALE = 100;
constexpr int V1R4_POSE_WORDS = 64;
constexpr int WORD_N_POSE_WORDS = 62;
// Board memory a load may reach: the largest image of 256 nodes, rounded up
// to whole chunks, with room to spare.
constexpr std::size_t MOTION_AREA_BYTES = 40 * 1024;

// The board as a fuzz input finds it: strict, the motion area zero in board
// memory and in the mirror, no trace, no pauses. Only the first input pays
// for resetting the whole board.
void PrepareBoard() {
    static const bool reset = [] {
        zqsimReset();
        zqsimSetStrict(1);
        return true;
    }();
    (void)reset;
    static const std::vector<std::uint8_t> zeros(MOTION_AREA_BYTES, 0);
    zqsimWriteBoard(MOTION_IMAGE_BASE, zeros.data(), zeros.size());
    std::fill(zqMemory + MOTION_IMAGE_BASE, zqMemory + MOTION_IMAGE_BASE + MOTION_AREA_BYTES, 0);
    zqsimClearTrace();
    testing::ClearPauses();
}

std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < zqsimTraceCount(); ++i) {
        lines.emplace_back(zqsimTraceLine(i));
    }
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(prefix, 0) == 0;
    }));
}

std::string CheckImage(const std::uint8_t* image, std::int32_t length, int poseWords,
                       const char* what) {
    if (length < 1 || length > compile::MOTION_IMAGE_CAPACITY) {
        return Describe((std::string(what) + ": image length").c_str(), length, 1);
    }
    const decoder::DecodedImage decoded =
        decoder::DecodeImage(image, static_cast<std::size_t>(length), MOTION_IMAGE_BASE, poseWords);
    if (!decoded.problems.empty()) {
        return std::string(what) + ": unsound image: " + decoded.problems.front();
    }
    return {};
}

// The list a parser hands over: a chain from the head along listNext with
// prev pointing back, `count` records, and every next and jump null or a
// record of the list. `tail` receives the last record.
std::string CheckList(const MotionNode* head, int count, const MotionNode*& tail,
                      const char* what) {
    std::set<const MotionNode*> records;
    tail = nullptr;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext) {
        if (node->prev != tail || !records.insert(node).second) {
            return std::string(what) + ": the list's prev and listNext do not agree";
        }
        tail = node;
    }
    if (static_cast<int>(records.size()) != count) {
        return Describe((std::string(what) + ": node count").c_str(), count,
                        static_cast<long long>(records.size()));
    }
    for (const MotionNode* node : records) {
        if ((node->next != nullptr && records.count(node->next) == 0) ||
            (node->jump != nullptr && records.count(node->jump) == 0)) {
            return std::string(what) + ": a link leads out of the list";
        }
    }
    return {};
}

// What the WORD_N compiler accepts: every nextIndex -1, the node's own
// position + 1 or a position of the list; every jumpIndex -1 or a position.
struct WordNIndices {
    bool badNext = false;
    bool badJump = false;
};

WordNIndices CheckWordNIndices(const MotionNode* head, int count) {
    WordNIndices found;
    int position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        const int next = node->nextIndex;
        const int jump = node->jumpIndex;
        found.badNext =
            found.badNext || (next != -1 && next != position + 1 && (next < 0 || next >= count));
        found.badJump = found.badJump || (jump != -1 && (jump < 0 || jump >= count));
    }
    return found;
}

// Both compilers on one parsed list: each gives a sound image, or refuses
// the list exactly when the list is one it cannot describe, and says why.
std::string CheckCompilers(const MotionNode* head, int count, const char* parsed) {
    const bool tooMany = count > compile::MAX_COMPILED_NODES;
    const WordNIndices indices = CheckWordNIndices(head, count);
    for (const bool v1r4 : {true, false}) {
        const std::string what =
            std::string(parsed) + (v1r4 ? " list, V1R4 compiler" : " list, WORD_N compiler");
        std::int32_t length = -1;
        CompileError error = CompileError::OutOfMemory;
        std::uint8_t* image =
            v1r4 ? compile::CompileMotionV1R4(MOTION_IMAGE_BASE, &length, head, V1R4_POSE_WORDS,
                                              TIME_SCALE, &error)
                 : compile::CompileMotionWordN(MOTION_IMAGE_BASE, &length, head, WORD_N_POSE_WORDS,
                                               TIME_SCALE, &error);
        const bool refusable = tooMany || (!v1r4 && (indices.badNext || indices.badJump));
        bool rightReason = error == CompileError::TooManyNodes;
        if (!tooMany) {
            rightReason = (error == CompileError::BadNextIndex && indices.badNext) ||
                          (error == CompileError::BadJumpIndex && indices.badJump);
        }
        std::string failure;
        if (image == nullptr && (!refusable || !rightReason || length != 0)) {
            failure = what + ": refused for a reason the list does not show";
        } else if (image != nullptr && refusable) {
            failure = what + ": compiled a list it cannot describe";
        } else if (image != nullptr && error != CompileError::None) {
            failure = what + ": an image and an error";
        } else if (image != nullptr) {
            failure =
                CheckImage(image, length, v1r4 ? V1R4_POSE_WORDS : WORD_N_POSE_WORDS, what.c_str());
        }
        compile::FreeMotionImage(image);
        if (!failure.empty()) {
            return failure;
        }
    }
    return {};
}

// The lines a parser reads, as ReadMotionLine must give them: from the
// second line (the first is read with the limit of 1024) up to the first line
// of length 0.
std::vector<std::u16string> ParserLines(const std::uint8_t* data, std::size_t size) {
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    std::vector<std::u16string> lines;
    std::uint32_t position =
        ExpectLine(data, size, 0, motionfile::FIRST_LINE_LIMIT, utf16).position;
    for (;;) {
        ExpectedLine line = ExpectLine(data, size, position, MAX_LIMIT, utf16);
        if (line.line.empty()) {
            return lines;
        }
        position = line.position;
        lines.push_back(std::move(line.line));
    }
}

bool Has(const std::u16string& line, const char16_t* keyword) {
    return line.find(keyword) != std::u16string::npos;
}

// The bracketed fields of a line in order, taken one after the other from its
// start; a field that is missing, and every one after it, reads as empty.
struct LineFields {
    std::vector<std::u16string> fields;

    explicit LineFields(const std::u16string& line) {
        for (ExpectedField field = FindField(line.c_str(), 0, false); field.found;
             field = FindField(line.c_str(), field.after, false)) {
            fields.push_back(line.substr(field.begin, field.end - field.begin));
        }
    }
    std::u16string operator[](std::size_t k) const { return k < fields.size() ? fields[k] : u""; }
    std::int32_t Number(std::size_t k) const {
        return motionfile::ParseDecimal((*this)[k].c_str());
    }
};

// The items of a value list, cut at each ','; false when an item is shorter
// than the two units passed over before its digits, a case the format leaves
// open.
bool ValueItems(const std::u16string& list, std::vector<std::u16string>& items) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = list.find(u',', from);
        items.push_back(list.substr(from, comma == std::u16string::npos ? comma : comma - from));
        if (items.back().size() < 2) {
            return false;
        }
        if (comma == std::u16string::npos) {
            return true;
        }
        from = comma + 1;
    }
}

// The value list of a pose into axisValues: one value per item, at most
// `axisCount`, at least one. False for an item shorter than two units.
bool StoreValues(const std::u16string& list, int axisCount, std::uint16_t* axisValues) {
    std::vector<std::u16string> items;
    if (!ValueItems(list, items)) {
        return false;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        axisValues[k] = static_cast<std::uint16_t>(motionfile::ParseHexWord(items[k].c_str() + 2));
        if (static_cast<int>(k) + 1 >= axisCount) {
            break;
        }
    }
    return true;
}

// The WORD_N list a file makes, node by node, read by the format's rules
// from the lines alone: a node per _POSE line, _ENABLE_AXIS setting how many
// values a pose line gives (62 or more give 61). False where the rules leave
// the outcome open.
bool ReferenceWordN(const std::vector<std::u16string>& lines, std::vector<MotionNode>& nodes) {
    int axisCount = 0;
    for (const std::u16string& line : lines) {
        const LineFields fields(line);
        if (Has(line, u"_ENABLE_AXIS:")) {
            axisCount = std::min(fields.Number(0), motionfile::AXIS_COUNT - 1);
        }
        if (!Has(line, u"_POSE:")) {
            continue;
        }
        MotionNode node{};
        node.poseTime = static_cast<std::uint16_t>(fields.Number(0));
        if (!StoreValues(fields[1], axisCount, node.axisValues)) {
            return false;
        }
        node.nextIndex = static_cast<std::int16_t>(fields.Number(2));
        node.jumpIndex = static_cast<std::int16_t>(fields.Number(3));
        nodes.push_back(node);
        // The parser stops at the first node past the most an image holds.
        if (nodes.size() > static_cast<std::size_t>(motionfile::MAX_MOTION_NODES)) {
            break;
        }
    }
    return true;
}

std::string CompareWordN(const MotionNode* head, const std::vector<MotionNode>& expected) {
    std::size_t position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        const std::string at = "WORD_N parser: node " + std::to_string(position);
        if (position >= expected.size()) {
            return at + " is one the file does not make";
        }
        const MotionNode& want = expected[position];
        if (node->kind != NodeKind::Pose || node->name[0] != 0 || node->flags != 0 ||
            node->next != nullptr || node->jump != nullptr ||
            std::any_of(std::begin(node->layout), std::end(node->layout),
                        [](std::int32_t value) { return value != 0; })) {
            return at + " carries more than a pose";
        }
        if (node->poseTime != want.poseTime ||
            !std::equal(std::begin(node->axisValues), std::end(node->axisValues),
                        std::begin(want.axisValues))) {
            return at + ": pose differs from the file";
        }
        if (node->nextIndex != want.nextIndex || node->jumpIndex != want.jumpIndex) {
            return at + ": links differ from the file";
        }
    }
    return position == expected.size() ? std::string() : "WORD_N parser: nodes missing";
}

// A V1R4 record as the format's rules make it; the links are record
// positions, -1 for none.
struct ReferenceRecord {
    MotionNode node{};
    int next = -1;
    int jump = -1;
};

// A V1R4 _POSE line on `node`. False where the rules leave it open.
bool ReferenceV1R4Pose(const std::u16string& line, int axisCount, MotionNode& node) {
    const TextUnit* text = line.c_str();
    const ExpectedField time = FindField(text, 0, false);
    node.poseTime = time.found ? static_cast<std::uint16_t>(motionfile::ParseDecimal(
                                     line.substr(time.begin, time.end - time.begin).c_str()))
                               : 0;
    const ExpectedField list = time.found ? FindField(text, time.after, false) : ExpectedField{};
    if (!list.found ||
        !StoreValues(line.substr(list.begin, list.end - list.begin), axisCount, node.axisValues)) {
        return false;  // an empty or missing value list
    }
    std::size_t from = list.after;
    const std::u16string rest = line.substr(from);
    if (Has(rest, u"[[") && Has(rest, u"]]")) {
        const ExpectedField name = FindField(text, from, true);
        if (!name.found) {
            return true;  // a name field that is not closed ends the line
        }
        from = name.after;
    }
    const ExpectedField flags = FindField(text, from, false);
    if (!flags.found) {
        return true;
    }
    for (std::size_t k = 0; k < 30; ++k) {
        const TextUnit unit = k < flags.end - flags.begin ? text[flags.begin + k] : 0;
        const std::uint32_t bit = std::uint32_t{1} << k;
        node.flags = unit == '1' ? node.flags | bit : node.flags & ~bit;
        if (unit == 0 || unit == '\r' || unit == LINE_FEED) {
            break;
        }
    }
    return true;
}

// The V1R4 list a file makes, record by record, read by the format's rules
// from the lines alone. False where the rules leave the outcome open (a value
// list item shorter than two units, a name longer than 287 units).
bool ReferenceV1R4(const std::vector<std::u16string>& lines,
                   std::vector<ReferenceRecord>& records) {
    int axisCount = 0;
    int current = -1;
    bool startSeen = false;
    for (const std::u16string& line : lines) {
        const LineFields fields(line);
        if (Has(line, u"_ENABLE_AXIS:")) {
            axisCount = std::min(fields.Number(0), motionfile::AXIS_COUNT);
        }
        if (Has(line, u"_MOTION_INFO:")) {
            ReferenceRecord record;
            const ExpectedField name = FindField(line.c_str(), 0, true);
            std::vector<std::int32_t> numbers;
            if (name.found) {
                if (name.end - name.begin >=
                    static_cast<std::size_t>(motionfile::NODE_NAME_UNITS)) {
                    return false;
                }
                std::copy(line.begin() + static_cast<std::ptrdiff_t>(name.begin),
                          line.begin() + static_cast<std::ptrdiff_t>(name.end), record.node.name);
                const LineFields after(line.substr(name.after));
                for (std::size_t k = 0; k < 6; ++k) {
                    numbers.push_back(after.Number(k));
                }
            }
            numbers.resize(6, 0);
            record.node.layout[0] = numbers[0];
            record.node.layout[1] = numbers[1];
            record.node.layout[6] = numbers[2];
            record.node.layout[7] = numbers[3];
            record.node.nextIndex = static_cast<std::int16_t>(numbers[4]);
            record.node.jumpIndex = static_cast<std::int16_t>(numbers[5]);
            records.push_back(record);
            current = static_cast<int>(records.size()) - 1;
        }
        if (current < 0) {
            continue;
        }
        MotionNode& node = records[static_cast<std::size_t>(current)].node;
        if (Has(line, u"_MIF:")) {
            node.kind = NodeKind::Mif;
            node.mifArg1 = static_cast<std::uint8_t>(fields.Number(0));
            node.mifArg2 = static_cast<std::uint8_t>(fields.Number(1));
            node.mifArg3 = static_cast<std::uint16_t>(fields.Number(2));
        }
        if (Has(line, u"_VARCON:")) {
            node.kind = NodeKind::VarCon;
            node.leftVar = static_cast<std::uint8_t>(fields.Number(0));
            node.operation = static_cast<std::uint8_t>(fields.Number(1));
            node.rightConst = static_cast<std::int16_t>(fields.Number(2));
        }
        if (Has(line, u"_VARVAR:")) {
            node.kind = NodeKind::VarVar;
            node.leftVar = static_cast<std::uint8_t>(fields.Number(0));
            node.operation = static_cast<std::uint8_t>(fields.Number(1));
            node.rightVar = static_cast<std::uint8_t>(fields.Number(2));
        }
        if (Has(line, u"_OLDLOOP:")) {
            node.kind = NodeKind::OldLoop;
        }
        if (Has(line, u"_ENDMOT:")) {
            node.kind = NodeKind::EndMot;
        }
        if (Has(line, u"_STARTMOT:") && !startSeen) {
            node.kind = NodeKind::StartMot;
            startSeen = true;
        }
        if (Has(line, u"_POSE:")) {
            node.kind = NodeKind::Pose;
            if (!ReferenceV1R4Pose(line, axisCount, node)) {
                return false;
            }
        }
        // The parser stops after the line that makes the first node past
        // the most an image holds.
        if (records.size() > static_cast<std::size_t>(motionfile::MAX_MOTION_NODES)) {
            break;
        }
    }

    // Links by the positions of the file.
    const int count = static_cast<int>(records.size());
    for (ReferenceRecord& record : records) {
        const int next = record.node.nextIndex;
        const int jump = record.node.jumpIndex;
        record.next = next >= 0 && next < count ? next : -1;
        record.jump = jump >= 0 && jump < count ? jump : -1;
    }
    if (!startSeen) {
        // A default start node in front, its next the first node; the others
        // move down one place and their layout over by 25.
        for (ReferenceRecord& record : records) {
            record.next = record.next < 0 ? -1 : record.next + 1;
            record.jump = record.jump < 0 ? -1 : record.jump + 1;
            for (int value : {1, 3}) {
                record.node.layout[value] = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(record.node.layout[value]) + 25u);
            }
        }
        ReferenceRecord start;
        start.node.kind = NodeKind::StartMot;
        start.node.layout[0] = 50;
        start.node.layout[1] = 10;
        start.node.layout[6] = 6;
        start.next = records.empty() ? -1 : 1;
        records.insert(records.begin(), start);
    } else if (records.front().node.kind != NodeKind::StartMot) {
        // The first start node's contents and the head's change places; the
        // links travel with the contents.
        const auto start = std::find_if(records.begin(), records.end(), [](const auto& record) {
            return record.node.kind == NodeKind::StartMot;
        });
        if (start != records.end()) {
            std::swap(*start, records.front());
        }
    }
    return true;
}

std::string CompareV1R4(const MotionNode* head, const std::vector<ReferenceRecord>& expected) {
    std::vector<const MotionNode*> records;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext) {
        records.push_back(node);
    }
    if (records.size() != expected.size()) {
        return Describe("V1R4 parser: node count", static_cast<long long>(records.size()),
                        static_cast<long long>(expected.size()));
    }
    auto position = [&](const MotionNode* node) {
        const auto found = std::find(records.begin(), records.end(), node);
        return node == nullptr ? -1 : static_cast<int>(found - records.begin());
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MotionNode& got = *records[i];
        const MotionNode& want = expected[i].node;
        const std::string at = "V1R4 parser: node " + std::to_string(i);
        if (got.kind != want.kind) {
            return Describe((at + ": kind").c_str(), static_cast<int>(got.kind),
                            static_cast<int>(want.kind));
        }
        if (std::u16string(got.name) != std::u16string(want.name)) {
            return at + ": name differs from the file";
        }
        if (!std::equal(std::begin(got.layout), std::end(got.layout), std::begin(want.layout))) {
            return at + ": layout differs from the file";
        }
        if (got.nextIndex != want.nextIndex || got.jumpIndex != want.jumpIndex ||
            position(got.next) != expected[i].next || position(got.jump) != expected[i].jump) {
            return at + ": links differ from the file";
        }
        if (got.poseTime != want.poseTime || got.flags != want.flags ||
            !std::equal(std::begin(got.axisValues), std::end(got.axisValues),
                        std::begin(want.axisValues))) {
            return at + ": pose differs from the file";
        }
        if (got.operation != want.operation || got.leftVar != want.leftVar ||
            got.rightVar != want.rightVar || got.rightConst != want.rightConst ||
            got.mifArg1 != want.mifArg1 || got.mifArg2 != want.mifArg2 ||
            got.mifArg3 != want.mifArg3) {
            return at + ": step fields differ from the file";
        }
    }
    return {};
}

// Each parser on the file from its second line, whatever its first line
// names, checked against what the lines make, and both compilers on each list.
std::string CheckEveryParse(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::u16string> lines = ParserLines(data, size);
    for (const bool v1r4 : {true, false}) {
        const char* what = v1r4 ? "V1R4 parser" : "WORD_N parser";
        motionfile::MotionFile file = motionfile::OpenMotionFile(TempName().c_str(), u"r");
        if (file == nullptr) {
            return "OpenMotionFile failed on " + TempPath();
        }
        TextUnit line[motionfile::LINE_BUFFER_UNITS] = {};
        motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file);
        MotionNode* head = nullptr;
        MotionNode* last = nullptr;
        MotionNode* other = nullptr;
        int count = -1;
        int zero = -1;
        const int parsed =
            v1r4 ? motionfile::ParseMotionFileV1R4(&head, &last, &other, &count, file)
                 : motionfile::ParseMotionFileWordN(&head, &last, &other, &count, &zero, file);
        motionfile::CloseMotionFile(file);

        std::string failure;
        if (parsed != 1) {
            failure = std::string(what) + " failed";
        } else if (!v1r4 && (other != head || zero != 0)) {
            failure = std::string(what) + ": first or zero out is wrong";
        }
        const MotionNode* tail = nullptr;
        if (failure.empty()) {
            failure = CheckList(head, count, tail, what);
        }
        // The V1R4 last out is the node of the last _MOTION_INFO line, which
        // is the tail unless the file has none.
        if (failure.empty() && last != tail && (!v1r4 || last != nullptr)) {
            failure = std::string(what) + ": the last out is not the tail";
        }
        if (failure.empty() && v1r4) {
            // At most one start node, and that one at the head.
            for (const MotionNode* node = head; node != nullptr; node = node->listNext) {
                if (node != head && node->kind == NodeKind::StartMot) {
                    failure = std::string(what) + ": a start node that is not the head";
                }
            }
        }
        std::vector<ReferenceRecord> records;
        if (failure.empty() && v1r4 && ReferenceV1R4(lines, records)) {
            failure = CompareV1R4(head, records);
        }
        std::vector<MotionNode> poses;
        if (failure.empty() && !v1r4 && ReferenceWordN(lines, poses)) {
            failure = CompareWordN(head, poses);
        }
        if (failure.empty()) {
            failure = CheckCompilers(head, count, v1r4 ? "V1R4" : "WORD_N");
        }
        motionfile::FreeMotionNodes(head);
        if (!failure.empty()) {
            return failure;
        }
    }
    return {};
}

// The format the first line names, read from the file's bytes: the line as
// ReadMotionLine gives it with the limit of 1024, the keyword anywhere in it,
// and the tag in its first bracketed field, WORD_N looked for first.
compile::MotionFormat ReferenceFormat(const std::uint8_t* data, std::size_t size) {
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const std::u16string line = ExpectLine(data, size, 0, motionfile::FIRST_LINE_LIMIT, utf16).line;
    const std::size_t open = line.find(u'[');
    const std::size_t close = open == std::u16string::npos ? open : line.find(u']', open + 1);
    if (line.find(u"_MOTION_FORMAT:") == std::u16string::npos || close == std::u16string::npos ||
        close == open + 1) {
        return compile::MotionFormat::None;
    }
    const std::u16string field = line.substr(open + 1, close - open - 1);
    if (field.find(u"POSEDEF_WORD_N") != std::u16string::npos) {
        return compile::MotionFormat::WordN;
    }
    if (field.find(u"POSEDEF_V1R4") != std::u16string::npos) {
        return compile::MotionFormat::V1R4;
    }
    return compile::MotionFormat::None;
}

// KOLTRA2_LoadMotion against the offline compile of the same file.
std::string CheckLoad(int compiled, const compile::CompiledMotion& offline) {
    const int violations = zqsimViolations();
    const int loaded = KOLTRA2_LoadMotion(testing::SdkText(TempName()));
    const std::vector<std::string> trace = TraceLines();
    if (loaded != compiled) {
        return Describe("KOLTRA2_LoadMotion and the offline compile disagree", loaded, compiled);
    }
    if (zqsimViolations() != violations || zqsimLinkOpen() != 0) {
        return "the load broke the order of the link or left it open";
    }
    std::vector<std::uint8_t> board(MOTION_AREA_BYTES);
    zqsimReadBoard(MOTION_IMAGE_BASE, board.data(), board.size());
    if (compiled != KOLTRA2_OK) {
        // Only the status request went to the board.
        if (Count(trace, "zqOpen(") != 1 || Count(trace, "zqWriteExec(") != 1 || trace.empty() ||
            trace.back() != "zqClose()" || !testing::RecordedPauses().empty()) {
            return "a refused file sent more than the status request";
        }
        if (std::any_of(board.begin(), board.end(), [](std::uint8_t b) { return b != 0; })) {
            return "a refused file changed the motion area";
        }
        return {};
    }
    const auto length = static_cast<std::size_t>(offline.length);
    const int chunks = static_cast<int>((length + MOTION_CHUNK_SIZE - 1) / MOTION_CHUNK_SIZE);
    // After the status link, one link of one 250-byte transfer per chunk.
    if (Count(trace, "zqOpen(") != 2 || Count(trace, "zqWriteExec() -> 1") != chunks + 1) {
        return "the load's links and transfers are not the status and one per chunk";
    }
    const auto own = std::find(trace.begin() + 1, trace.end(), trace.front());
    std::vector<std::string> pushes;
    std::copy_if(own, trace.end(), std::back_inserter(pushes),
                 [](const std::string& line) { return line.rfind("zqWritePush(", 0) == 0; });
    for (std::size_t k = 0; k < pushes.size(); ++k) {
        char expected[48];
        std::snprintf(expected, sizeof expected, "zqWritePush(0x%X, 250)",
                      MOTION_IMAGE_BASE + static_cast<std::uint32_t>(k * MOTION_CHUNK_SIZE));
        if (pushes[k].rfind(expected, 0) != 0) {
            return "chunk " + std::to_string(k) +
                   " is not 250 bytes at its place: " + pushes[k].substr(0, 40);
        }
    }
    if (pushes.size() != static_cast<std::size_t>(chunks)) {
        return Describe("chunks sent", static_cast<long long>(pushes.size()), chunks);
    }
    if (testing::RecordedPauses() !=
        std::vector<std::uint32_t>(static_cast<std::size_t>(chunks), 80)) {
        return "the load's pauses are not 80 ms after each chunk";
    }
    if (length > board.size() ||
        !std::equal(offline.image, offline.image + length, board.begin())) {
        return "board memory after the load is not the image";
    }
    return {};
}

}  // namespace

std::string CheckMotionLines(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return {};
    }
    const int limit = static_cast<std::int16_t>(data[0] | data[1] << 8);
    const std::uint8_t* contents = data + 2;
    const std::size_t length = size - 2;
    if (!WriteTempFile(contents, length)) {
        return "cannot write " + TempPath();
    }
    motionfile::MotionFile file = motionfile::OpenMotionFile(TempName().c_str(), u"r");
    if (file == nullptr) {
        return "OpenMotionFile failed on " + TempPath();
    }
    const std::string failure = limit < 1 || limit > MAX_LIMIT
                                    ? CheckOutOfRangeLimit(file, limit)
                                    : CheckEveryLine(file, limit, contents, length);
    if (motionfile::CloseMotionFile(file) != 0) {
        return "CloseMotionFile failed";
    }
    return failure;
}

std::string CheckFields(const std::uint8_t* data, std::size_t size) {
    std::vector<TextUnit> units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<TextUnit>(data[i] | data[i + 1] << 8);
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    // The text in a buffer of exactly its length and terminator, so a read
    // past the terminator is caught.
    const std::size_t length = units.size();
    const std::unique_ptr<TextUnit[]> text(new TextUnit[length + 1]);
    std::copy(units.begin(), units.end(), text.get());
    text[length] = 0;

    const unsigned mixed = length > 0 ? text[0] : 0;
    for (unsigned pattern : {0u, 0xFFFFu, mixed}) {
        std::string failure = CheckFieldChain(text.get(), length, pattern);
        if (!failure.empty()) {
            return failure;
        }
    }
    for (std::size_t i = 0; i <= length; ++i) {
        std::string failure = CheckNumbersAt(text.get() + i, " at unit " + std::to_string(i));
        if (!failure.empty()) {
            return failure;
        }
    }
    if (!std::equal(units.begin(), units.end(), text.get()) || text[length] != 0) {
        return "the text was changed";
    }
    return {};
}

std::string CheckMotionLoad(const std::uint8_t* data, std::size_t size) {
    PrepareBoard();
    if (!WriteTempFile(data, size)) {
        return "cannot write " + TempPath();
    }
    compile::CompiledMotion offline;
    const int compiled = compile::CompileMotionFile(TempName().c_str(), offline);
    std::string failure;
    const compile::MotionFormat format = ReferenceFormat(data, size);
    if (offline.format != format ||
        (format == compile::MotionFormat::None && compiled != KOLTRA2_ERR_FORMAT)) {
        failure = Describe("the format the first line names", static_cast<int>(offline.format),
                           static_cast<int>(format));
    } else if (compiled == KOLTRA2_OK) {
        failure = CheckImage(
            offline.image, offline.length,
            offline.format == compile::MotionFormat::V1R4 ? V1R4_POSE_WORDS : WORD_N_POSE_WORDS,
            "offline compile");
    } else if (compiled != KOLTRA2_ERR_FORMAT || offline.image != nullptr ||
               offline.nodes != nullptr) {
        failure = Describe("offline compile of a file that exists", compiled, KOLTRA2_ERR_FORMAT);
    }
    if (failure.empty()) {
        failure = CheckLoad(compiled, offline);
    }
    if (compiled == KOLTRA2_OK) {
        compile::ReleaseCompiledMotion(offline);
    }
    if (failure.empty()) {
        failure = CheckEveryParse(data, size);
    }
    return failure;
}

}  // namespace koltra2::fuzz
