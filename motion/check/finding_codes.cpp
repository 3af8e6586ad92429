/*
 * Holds the fixed table that gives each finding code its printed name and a one-sentence summary,
 * and answers two kinds of question from it. One lookup turns a single code into its name by using
 * the code's numeric value as the row index; the other hands out the whole table as a list of name
 * and summary pairs. Because the index lookup does no searching, the rows must stand in the order
 * of the enumeration, and a compile-time check stops the build when they do not. The table is
 * constant, and the list is built from it once, so callers need no setup and no order of calls.
 */
#include "finding_codes.h"

#include <cstddef>
#include <iterator>
#include <vector>

#include "offline.h"

namespace koltra2::motion {

namespace {

// One row of the table. The text members are views of string literals, which last as long as the
// program, so a row owns nothing and the whole table can be a compile-time constant.
struct CodeRow {
    // Not read by the lookups, which go by position; it is here so that the order check can
    // compare each row with its index.
    Code code;
    std::string_view name;
    std::string_view summary;
};

// One row per code, in the order of the enumeration.
constexpr CodeRow CODES[] = {
    {Code::CannotOpen, "cannot-open",
     "the library cannot open the file: no name, no such file, not a regular file, or no "
     "permission (KOLTRA2_ERR_FILE)"},
    {Code::EmptyFirstLine, "empty-first-line",
     "the first line is empty, so it names no format (KOLTRA2_ERR_FORMAT)"},
    {Code::NoFormatKeyword, "no-format-keyword",
     "the first line lacks \"_MOTION_FORMAT:\", so it names no format (KOLTRA2_ERR_FORMAT)"},
    {Code::UnknownFormat, "unknown-format",
     "the first field of the first line is missing, empty or names no known format "
     "(KOLTRA2_ERR_FORMAT)"},
    {Code::FormatNotExact, "format-not-exact",
     "the format field holds a format's name with more around it; the library takes the name"},
    {Code::LikelyEncoding, "likely-encoding",
     "the file's first bytes look like UTF-16 without its mark, UTF-16BE or UTF-8, or its 8-bit "
     "text holds UTF-8, which the library reads as 8-bit text, a character a byte"},
    {Code::CutLine, "cut-line",
     "a line longer than the library reads; the rest is skipped or read as further lines"},
    {Code::EmptyLineStops, "empty-line-stops",
     "an empty line ends the library's reading while text follows it"},
    {Code::ZeroStops, "zero-stops",
     "a zero character ends the library's reading while text follows it"},
    {Code::MarkLineStops, "mark-line-stops",
     "a line of nothing but a byte-order mark ends the library's reading while text follows it"},
    {Code::EndsAt2GiB, "ends-at-2-gib", "text past 2 GiB, where the library reads no more lines"},
    {Code::Refused, "refused",
     "the library refuses the file for a reason this reading cannot place on a line"},
    {Code::NoKeyword, "no-keyword", "a line of text without a keyword; the library ignores it"},
    {Code::UnknownKeyword, "unknown-keyword",
     "a word shaped like a keyword that the format does not know, perhaps one edit from one "
     "it does; the library ignores the line"},
    {Code::KeywordOfV1R4, "keyword-of-v1r4",
     "a POSEDEF_V1R4 keyword in a POSEDEF_WORD_N file; the library ignores the line"},
    {Code::KeywordBeforeNode, "keyword-before-node",
     "a keyword line before the first _MOTION_INFO line; the library ignores it"},
    {Code::MissingField, "missing-field", "a number's field is missing; it reads as 0"},
    {Code::NotANumber, "not-a-number",
     "a number's field is not a whole number; it reads as far as its digits go"},
    {Code::Beyond32Bits, "beyond-32-bits",
     "a number beyond the signed 32-bit range; it reads as the nearest end of it"},
    {Code::WideField, "wide-field",
     "a number too wide for the bits of its field; the library keeps its low bits"},
    {Code::MissingName, "missing-name",
     "a _MOTION_INFO line without its name field; all six numbers read 0"},
    {Code::WidePoseTime, "wide-pose-time",
     "a pose time above 239; the time byte is its low 8 bits held within 1 to 239"},
    {Code::MissingValueList, "missing-value-list",
     "a _POSE line without its value list; the first axis reads 0"},
    {Code::AxisCountZero, "axis-count-zero",
     "pose lines while the axis count is 0 or less; each stores only its first value"},
    {Code::TooManyValues, "too-many-values",
     "a value list longer than the axis count; the values past it are ignored"},
    {Code::ShortValueList, "short-value-list",
     "a value list shorter than the axis count; the axes it does not give keep their values, "
     "0 in a new node"},
    {Code::DecimalPosition, "decimal-position",
     "a position written as a decimal number; the library reads hexadecimal digits after two "
     "characters, so 2048 reads as 0x0000"},
    {Code::SpaceInValueList, "space-in-value-list",
     "a value with a space in it, such as after a comma; the space counts as one of the two "
     "characters passed over, so remove it"},
    {Code::BadPosition, "bad-position",
     "a value that is not two characters and four hexadecimal digits; it reads as shown"},
    {Code::LongFlagString, "long-flag-string",
     "a flag string of more than 30 characters; only the first 30 count"},
    {Code::BadFlagCharacter, "bad-flag-character",
     "a flag string with characters other than 0 and 1; each clears its bit"},
    {Code::NoNodes, "no-nodes", "a file without nodes; the motion is empty"},
    {Code::TooManyNodes, "too-many-nodes",
     "more nodes than an image holds (256) (KOLTRA2_ERR_FORMAT)"},
    {Code::LinkNoNode, "link-no-node",
     "a nextIndex or jumpIndex that names no node; POSEDEF_V1R4 drops the link, POSEDEF_WORD_N "
     "is refused (KOLTRA2_ERR_FORMAT)"},
    {Code::SecondStartMot, "second-startmot", "a second _STARTMOT line; the library ignores it"},
    {Code::StartTurned, "start-turned",
     "a line that turns the start node into another kind; the motion then has no start node"},
    {Code::StartNotFirst, "start-not-first",
     "a start node that is not the first node; the library exchanges it with the first, and "
     "links to either lead to the other"},
    {Code::Unreachable, "unreachable",
     "a node that no chain of links from the start reaches; the image holds it, but the board "
     "never runs it"},
    {Code::BeyondAxisLimit, "beyond-axis-limit",
     "a pose sends an axis a value outside the limits the axis profile gives it; a load refuses "
     "it unless forced"},
    {Code::BadProfile, "bad-profile",
     "the axis profile beside the motion, or the one named, cannot be read; no pose is held to "
     "its limits, and a load refuses the motion unless forced"},
};

// Evaluated by the compiler alone, through the assertion below, so it costs nothing at run time.
// It has to be constexpr, as does the table it reads.
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < std::size(CODES); ++i) {
        // Row 0 must hold CannotOpen, row 1 EmptyFirstLine, and so on. Were the rows at 1 and 2
        // exchanged, index 1 would meet NoFormatKeyword, whose value is 2, and the check would
        // fail.
        if (static_cast<std::size_t>(CODES[i].code) != i) {
            return false;
        }
    }
    // BadProfile stands here for the last code: its value is 39, so the table must have 40 rows. A
    // code added after it needs its row at the end of the table and its name in place of
    // BadProfile here.
    return static_cast<std::size_t>(Code::BadProfile) + 1 == std::size(CODES);
}
static_assert(RowsInOrder(), "one row per code, in the order of the enumeration");

}  // namespace

// Takes constant time and allocates nothing; the view returned stays valid for the whole run. The
// code must be one of the enumeration's own values, since the index is not checked against the
// table's size.
std::string_view CodeName(Code code) {
    return CODES[static_cast<std::size_t>(code)].name;
}

}  // namespace koltra2::motion

namespace koltra2::motion {

// The list keeps the table's order, so the entry at index i describes the code whose value is i.
// Every call returns the same vector, and callers hold it by reference.
const std::vector<FindingCode>& FindingCodes() {
    // The lambda runs on the first call only. The language makes the initialization of a local
    // static happen once even when several threads arrive together, so no lock is needed.
    static const std::vector<FindingCode> codes = [] {
        std::vector<FindingCode> list;
        for (const CodeRow& row : CODES) {
            // The braces fill FindingCode by position: name first, then summary. The row's code is
            // left out, as the position in the list already gives it.
            list.push_back({row.name, row.summary});
        }
        return list;
    }();
    return codes;
}

}  // namespace koltra2::motion
