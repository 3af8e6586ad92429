// The property of reading lines (CheckMotionLines): every ReadMotionLine of
// a file against the reference reading of the same bytes.
#include <algorithm>
#include <memory>

#include "check_support.h"
#include "fuzz_checks.h"
#include "reference_parsers.h"

namespace koltra2::fuzz {
namespace {

std::uint32_t Position(motionfile::MotionFile file) {
    return motionfile::MotionFilePosition(file);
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

}  // namespace koltra2::fuzz
