// The codes of the checker's findings: one table, each code with its stable
// name and a line that says what it means. The names are what scripts see
// (`koltra2 check --json`) and what the format reference lists, so a name,
// once given, stays.
#ifndef KOLTRA2_MOTION_CHECK_FINDING_CODES_H
#define KOLTRA2_MOTION_CHECK_FINDING_CODES_H

#include <string_view>

namespace koltra2::motion {

enum class Code {
    // The file and its reading.
    CannotOpen,
    EmptyFirstLine,
    NoFormatKeyword,
    UnknownFormat,
    FormatNotExact,
    LikelyEncoding,
    CutLine,
    EmptyLineStops,
    ZeroStops,
    MarkLineStops,
    EndsAt2GiB,
    Refused,
    // Keywords.
    NoKeyword,
    UnknownKeyword,
    KeywordOfV1R4,
    KeywordBeforeNode,
    // Fields.
    MissingField,
    NotANumber,
    Beyond32Bits,
    WideField,
    MissingName,
    WidePoseTime,
    // Value lists.
    MissingValueList,
    AxisCountZero,
    TooManyValues,
    ShortValueList,
    DecimalPosition,
    SpaceInValueList,
    BadPosition,
    // Flag strings.
    LongFlagString,
    BadFlagCharacter,
    // Nodes and links.
    NoNodes,
    TooManyNodes,
    LinkNoNode,
    SecondStartMot,
    StartTurned,
    StartNotFirst,
    Unreachable,
    // The axis profile.
    BeyondAxisLimit,
    BadProfile,
};

// The code's stable name, such as "short-value-list".
std::string_view CodeName(Code code);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_FINDING_CODES_H
