// What one line of a motion file means to the parser of its format. Each
// format's line step decides it: the keywords the line holds and those the
// parser acts on, the node the line makes or acts on, its fields as the
// parser takes and stores them, the axis count in force. The parser builds
// its list from these meanings alone, and a reader that wants to know what
// the library made of a line (the checker, the tools' views of a motion)
// asks the same step or watches the parser (parsers.h), and decides nothing
// of its own.
#ifndef KOLTRA2_MOTIONFILE_LINE_MEANING_H
#define KOLTRA2_MOTIONFILE_LINE_MEANING_H

#include <cstdint>
#include <iterator>
#include <string_view>

#include "motionfile/motion_graph.h"

namespace koltra2::motionfile {

// The keywords of a motion file. A line is searched for each anywhere in it,
// inside a field or not, and every keyword found acts. Keywords are text
// (compared by their units, never by where they lie), each view standing on a
// zero-terminated literal.
inline constexpr std::u16string_view KEYWORD_ENABLE_AXIS = u"_ENABLE_AXIS:";
inline constexpr std::u16string_view KEYWORD_MOTION_INFO = u"_MOTION_INFO:";
inline constexpr std::u16string_view KEYWORD_MIF = u"_MIF:";
inline constexpr std::u16string_view KEYWORD_VARCON = u"_VARCON:";
inline constexpr std::u16string_view KEYWORD_VARVAR = u"_VARVAR:";
inline constexpr std::u16string_view KEYWORD_OLDLOOP = u"_OLDLOOP:";
inline constexpr std::u16string_view KEYWORD_ENDMOT = u"_ENDMOT:";
inline constexpr std::u16string_view KEYWORD_STARTMOT = u"_STARTMOT:";
inline constexpr std::u16string_view KEYWORD_POSE = u"_POSE:";

// The keywords of POSEDEF_V1R4 files, in the order the parser tests them and
// a line's keywords act; POSEDEF_WORD_N files know only _ENABLE_AXIS and
// _POSE.
inline constexpr std::u16string_view V1R4_KEYWORDS[] = {
    KEYWORD_ENABLE_AXIS, KEYWORD_MOTION_INFO, KEYWORD_MIF,      KEYWORD_VARCON, KEYWORD_VARVAR,
    KEYWORD_OLDLOOP,     KEYWORD_ENDMOT,      KEYWORD_STARTMOT, KEYWORD_POSE};
inline constexpr std::u16string_view WORD_N_KEYWORDS[] = {KEYWORD_ENABLE_AXIS, KEYWORD_POSE};

// A keyword by its place in V1R4_KEYWORDS.
enum class Keyword : std::uint8_t {
    EnableAxis,
    MotionInfo,
    Mif,
    VarCon,
    VarVar,
    OldLoop,
    EndMot,
    StartMot,
    Pose
};

constexpr std::u16string_view KeywordText(Keyword keyword) {
    return V1R4_KEYWORDS[static_cast<int>(keyword)];
}

// The kind a kind line gives its node (_MIF: Mif, _POSE: Pose, ...), Pose
// for _ENABLE_AXIS and _MOTION_INFO, which give none; and the keyword that
// gives a kind.
NodeKind KindOf(Keyword keyword);
Keyword KeywordOf(NodeKind kind);

// Keywords of a line, in the order they act.
class KeywordSet {
  public:
    constexpr bool Has(Keyword keyword) const { return (bits_ & Bit(keyword)) != 0; }
    constexpr void Add(Keyword keyword) {
        bits_ = static_cast<std::uint16_t>(bits_ | Bit(keyword));
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr KeywordSet Without(KeywordSet other) const {
        KeywordSet rest;
        rest.bits_ = static_cast<std::uint16_t>(bits_ & ~other.bits_);
        return rest;
    }
    // The first to act; EnableAxis for an empty set.
    constexpr Keyword First() const {
        int k = 0;
        while (k + 1 < static_cast<int>(std::size(V1R4_KEYWORDS)) && ((bits_ >> k) & 1) == 0) {
            ++k;
        }
        return static_cast<Keyword>(k);
    }
    constexpr bool operator==(const KeywordSet&) const = default;

  private:
    static constexpr std::uint16_t Bit(Keyword keyword) {
        return static_cast<std::uint16_t>(1u << static_cast<int>(keyword));
    }
    std::uint16_t bits_ = 0;
};

// Every keyword of either format that the line holds.
KeywordSet FindKeywords(const TextUnit* line);

// The most axis values a pose line gives in each format: an _ENABLE_AXIS
// number above it is taken as the most. A POSEDEF_WORD_N pose gives one fewer
// than a node holds, so its last axis stays 0.
inline constexpr int V1R4_MAX_AXES = AXIS_COUNT;
inline constexpr int WORD_N_MAX_AXES = AXIS_COUNT - 1;

// A V1R4 flag string sets bits 0 to FLAG_CHARACTERS - 1 of a pose's flags,
// one character each; bits 30 and 31 are never changed.
inline constexpr int FLAG_CHARACTERS = 30;

// A field of the line as the parser took it. Once a field is missing, it and
// every later field of the line read as empty text.
struct LineField {
    std::u16string_view text;  // the units between its brackets, in the line
    bool present = false;
};

// A field read as a decimal number.
struct NumberField {
    LineField field;
    std::int32_t value = 0;  // as ParseDecimal reads it: 0 for a missing field
};

// What a _POSE line gives its node. Its fields are taken from the start of
// the line, whatever stands before the keyword.
struct PoseLine {
    NumberField time;
    std::uint16_t poseTime = 0;  // as stored
    LineField values;            // the value list
    // The most values the line stores: the axis count, but at least 1.
    int enabledAxes = 0;
    int items = 0;   // items of the value list, stored or not
    int stored = 0;  // values stored, axis 0 first: the items or enabledAxes, the fewer
    std::uint16_t axisValues[AXIS_COUNT] = {};  // the first `stored`, as stored
    std::u16string_view itemText[AXIS_COUNT];   // the item each came from, in the line
    // POSEDEF_V1R4: a name field after the value list is passed over, and the
    // flag string follows it. A missing flag string (or one after a name field
    // that is not closed) leaves the flags as they are.
    LineField passedName;
    LineField flags;
    std::uint32_t flagMask = 0;  // the bits the string sets or clears
    std::uint32_t flagBits = 0;  // those of them it sets
};

// The meaning of one line. Fields of a keyword the line does not hold read
// as missing.
struct LineMeaning {
    KeywordSet found;  // the keywords of its format the line holds
    // Those the parser carries out. It passes over every keyword but
    // _ENABLE_AXIS and _MOTION_INFO before the first node, and a _STARTMOT
    // after the first.
    KeywordSet acted;
    // The axis count in force for the line, its own _ENABLE_AXIS taken first,
    // and the most the format takes.
    std::int32_t axisCount = 0;
    std::int32_t mostAxes = 0;
    NumberField axisField;  // _ENABLE_AXIS: the number the count comes from
    // The file position of the node the line makes (makesNode) or whose lines
    // it belongs to (the current node, for a line with a keyword of a node);
    // -1 for a line with no keyword of a node, or before the first node.
    std::int64_t node = -1;
    bool makesNode = false;
    bool setsKind = false;
    NodeKind kind = NodeKind::Pose;  // the node's kind after the line, when setsKind
    // POSEDEF_V1R4: the keyword whose kind turns the start node into another
    // kind, so that the motion has no start node.
    bool turnsStart = false;
    Keyword turnedBy = Keyword::Pose;
    // _MOTION_INFO: the name (stored cut to NODE_NAME_UNITS - 1 units) and
    // layout[0], layout[1], layout[6] and layout[7].
    LineField name;
    NumberField layout[4];
    // The links by position: on a _MOTION_INFO line (V1R4) or a _POSE line
    // (WORD_N), with nextIndex and jumpIndex as stored.
    NumberField next;
    NumberField jump;
    std::int16_t nextIndex = 0;
    std::int16_t jumpIndex = 0;
    // _MIF, _VARCON and _VARVAR: the line's first three fields, which each
    // stores into the node's fields of its own at their widths (_MIF: mifArg1,
    // mifArg2, mifArg3; _VARCON: leftVar, operation, rightConst; _VARVAR:
    // leftVar, operation, rightVar).
    NumberField step[3];
    PoseLine pose;
};

// What a parser carries from one line to the next.
struct LineState {
    std::int32_t axisCount = 0;
    std::int64_t nodes = 0;  // nodes made; the last of them is the current node
    // POSEDEF_V1R4: the node the first _STARTMOT made the start node, -1 before
    // it; and whether it is one still (a later kind line may turn it).
    std::int64_t startNode = -1;
    bool startKept = false;
};

// The line steps: the meaning of one line of each format, in `meaning`, and
// the state it leaves. `field` is a buffer of LINE_BUFFER_UNITS units that
// receives each field in turn. The meaning's views point into `line`.
void DecodeV1R4Line(const TextUnit* line, TextUnit* field, LineState& state, LineMeaning& meaning);
void DecodeWordNLine(const TextUnit* line, TextUnit* field, LineState& state, LineMeaning& meaning);

// Where the V1R4 parser puts the start node after the last line: a default
// one in front of a file without one, or the contents of the file's start
// node exchanged with those of its first node. A POSEDEF_WORD_N list, which
// has none, keeps its nodes where they are (the default placement).
struct StartPlacement {
    bool added = false;
    std::int64_t moved = -1;  // the file's start node, when it was exchanged

    // The list position that holds the contents of the file's node.
    std::int64_t ListPosition(std::int64_t filePosition) const;
    // The file's node whose contents a list position holds; -1 for the
    // start node that the parser added.
    std::int64_t FilePosition(std::int64_t listPosition) const;
    bool operator==(const StartPlacement&) const = default;
};
StartPlacement PlaceV1R4Start(const LineState& state);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_LINE_MEANING_H
