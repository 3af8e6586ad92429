// The fuzz checks' own readings of motion files: a line as ReadMotionLine
// must give it, a bracketed field and its numbers, the format the first line
// names, and the node list each format's lines make. They are written from
// the file formats rather than from the library's code, and stay independent
// of it on purpose, so that a fault in the library's reading shows as a
// broken property instead of being shared by the check.
#ifndef KOLTRA2_FUZZ_REFERENCE_PARSERS_H
#define KOLTRA2_FUZZ_REFERENCE_PARSERS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compile/motion_file_compile.h"
#include "motionfile/motion_file.h"
#include "motionfile/motion_graph.h"

namespace koltra2::fuzz {

using motionfile::TextUnit;

inline constexpr TextUnit LINE_FEED = 0x000A;
inline constexpr int MAX_LIMIT = 4095;

// What one ReadMotionLine from `start` must give: the line, and where the
// position goes. An ANSI line is converted by the platform's own conversion,
// which is not what is checked here.
struct ExpectedLine {
    std::uint32_t position;
    std::u16string line;
};

ExpectedLine ExpectLine(const std::uint8_t* file, std::size_t size, std::uint32_t start, int limit,
                        bool utf16);

// The lines a parser reads, as ReadMotionLine must give them: from the
// second line (the first is read with the limit of 1024) up to the first line
// of length 0.
std::vector<std::u16string> ParserLines(const std::uint8_t* data, std::size_t size);

struct ExpectedField {
    bool found = false;
    std::size_t begin = 0;  // first unit of the field
    std::size_t end = 0;    // first unit of the field's closing brackets
    std::size_t after = 0;  // what the call returns
};

// The field from `from` on: the first opening bracket(s), then the first
// closing bracket(s) after them.
ExpectedField FindField(const TextUnit* text, std::size_t from, bool name);

// A hexadecimal word as the format reads one: four units, letters past F
// counting on from 10 and any other unit as 0; 0 when the text ends first.
int ReferenceHexWord(const TextUnit* text);

// Decimal reading where the text leaves no doubt: ASCII white space, a sign,
// ASCII digits, and then an ASCII unit or the end. Text that other scripts'
// spaces or digits could continue is left out (nullopt): the platform's
// conversion may take those.
std::optional<std::int32_t> ReferenceDecimal(const TextUnit* text);

// The format the first line names, read from the file's bytes: the line as
// ReadMotionLine gives it with the limit of 1024, the keyword anywhere in it,
// and the tag in its first bracketed field, WORD_N looked for first.
compile::MotionFormat ReferenceFormat(const std::uint8_t* data, std::size_t size);

// The WORD_N list a file makes, node by node, read by the format's rules
// from the lines alone: a node per _POSE line, _ENABLE_AXIS setting how many
// values a pose line gives (62 or more give 61). False where the rules leave
// the outcome open.
bool ReferenceWordN(const std::vector<std::u16string>& lines,
                    std::vector<motionfile::MotionNode>& nodes);

// A V1R4 record as the format's rules make it; the links are record
// positions, -1 for none.
struct ReferenceRecord {
    motionfile::MotionNode node{};
    int next = -1;
    int jump = -1;
};

// The V1R4 list a file makes, record by record, read by the format's rules
// from the lines alone. False where the rules leave the outcome open (a value
// list item shorter than two units, a name longer than 287 units).
bool ReferenceV1R4(const std::vector<std::u16string>& lines, std::vector<ReferenceRecord>& records);

}  // namespace koltra2::fuzz

#endif  // KOLTRA2_FUZZ_REFERENCE_PARSERS_H
