#include <algorithm>
#include <cstdint>

#include "motionfile/fields.h"
#include "motionfile/line_fields.h"
#include "motionfile/parsers.h"

namespace koltra2::motionfile {
namespace {

// Where the editor puts a start node that the file did not have, and how far
// it moves the other nodes down to make room for it.
constexpr std::int32_t DEFAULT_START_LAYOUT0 = 50;
constexpr std::int32_t DEFAULT_START_LAYOUT1 = 10;
constexpr std::int32_t DEFAULT_START_LAYOUT6 = 6;
constexpr std::int32_t DEFAULT_START_SPACING = 5;

struct ParseState {
    LineState line;
    MotionNode* current = nullptr;
    NodeList list;
};

// The keywords that give the current node its kind, in the order they act:
// the last one on a line wins.
constexpr Keyword KIND_KEYWORDS[] = {Keyword::Mif,     Keyword::VarCon, Keyword::VarVar,
                                     Keyword::OldLoop, Keyword::EndMot, Keyword::StartMot,
                                     Keyword::Pose};

// Longer names are cut to what the record holds.
void CopyName(std::u16string_view text, TextUnit* name) {
    const std::size_t units = std::min<std::size_t>(text.size(), NODE_NAME_UNITS - 1);
    std::copy_n(text.data(), units, name);
    name[units] = 0;
}

// Bit k from the k-th character: '1' sets it, anything else clears it. The
// character that ends the string clears its own bit too.
void ReadFlags(const TextUnit* flagText, PoseLine& pose) {
    for (int k = 0; k < FLAG_CHARACTERS; ++k) {
        const TextUnit unit = flagText[k];
        const std::uint32_t bit = std::uint32_t{1} << k;
        pose.flagMask |= bit;
        if (unit == u'1') {
            pose.flagBits |= bit;
        }
        if (unit == 0 || unit == 0x000D || unit == 0x000A) {
            return;
        }
    }
}

void ReadPose(const TextUnit* line, TextUnit* field, std::int32_t axisCount, PoseLine& pose) {
    LineFields fields(line, field);
    ReadPoseValues(fields, axisCount, pose);
    // An optional name field stands between the value list and the flags.
    const TextUnit* rest = fields.Rest();
    if (rest != nullptr && HasKeyword(rest, u"[[") && HasKeyword(rest, u"]]")) {
        pose.passedName = fields.NextName();
        if (!pose.passedName.present) {
            return;
        }
    }
    pose.flags = fields.Next();
    if (pose.flags.present) {
        ReadFlags(fields.Text(), pose);
    }
}

// The line's node kinds in order; only the first start mark counts, as a
// motion has one start.
void ReadKinds(LineState& state, LineMeaning& meaning) {
    for (const Keyword keyword : KIND_KEYWORDS) {
        if (!meaning.found.Has(keyword)) {
            continue;
        }
        if (keyword == Keyword::StartMot) {
            if (state.startNode >= 0) {
                continue;
            }
            state.startNode = meaning.node;
            state.startKept = true;
        } else if (meaning.node == state.startNode && state.startKept) {
            meaning.turnsStart = true;
            meaning.turnedBy = keyword;
            state.startKept = false;
        }
        meaning.acted.Add(keyword);
        meaning.setsKind = true;
        meaning.kind = KindOf(keyword);
    }
}

// The meaning's fields into the records: false when a node record could not
// be allocated.
bool Apply(const LineMeaning& meaning, ParseState& state) {
    if (meaning.makesNode) {
        MotionNode* node = AllocateMotionNode();
        if (node == nullptr) {
            return false;
        }
        CopyName(meaning.name.text, node->name);
        node->layout[0] = meaning.layout[0].value;
        node->layout[1] = meaning.layout[1].value;
        node->layout[6] = meaning.layout[2].value;
        node->layout[7] = meaning.layout[3].value;
        node->nextIndex = meaning.nextIndex;
        node->jumpIndex = meaning.jumpIndex;
        AppendMotionNode(state.list, node);
        state.current = node;
    }
    MotionNode* const node = state.current;
    if (node == nullptr) {
        return true;
    }
    const KeywordSet& acted = meaning.acted;
    if (acted.Has(Keyword::Mif)) {
        node->mifArg1 = static_cast<std::uint8_t>(meaning.step[0].value);
        node->mifArg2 = static_cast<std::uint8_t>(meaning.step[1].value);
        node->mifArg3 = static_cast<std::uint16_t>(meaning.step[2].value);
    }
    if (acted.Has(Keyword::VarCon)) {
        node->leftVar = static_cast<std::uint8_t>(meaning.step[0].value);
        node->operation = static_cast<std::uint8_t>(meaning.step[1].value);
        node->rightConst = static_cast<std::int16_t>(meaning.step[2].value);
    }
    if (acted.Has(Keyword::VarVar)) {
        node->leftVar = static_cast<std::uint8_t>(meaning.step[0].value);
        node->operation = static_cast<std::uint8_t>(meaning.step[1].value);
        node->rightVar = static_cast<std::uint8_t>(meaning.step[2].value);
    }
    if (meaning.setsKind) {
        node->kind = meaning.kind;
    }
    if (acted.Has(Keyword::Pose)) {
        const PoseLine& pose = meaning.pose;
        node->poseTime = pose.poseTime;
        std::copy_n(pose.axisValues, pose.stored, node->axisValues);
        node->flags = (node->flags & ~pose.flagMask) | pose.flagBits;
    }
    return true;
}

int Fail(MotionNode* built, MotionNode** head, MotionNode** last, MotionNode** current,
         int* count) {
    FreeMotionNodes(built);
    if (head != nullptr) {
        *head = nullptr;
    }
    if (last != nullptr) {
        *last = nullptr;
    }
    if (current != nullptr) {
        *current = nullptr;
    }
    if (count != nullptr) {
        *count = 0;
    }
    return 0;
}

}  // namespace

void DecodeV1R4Line(const TextUnit* line, TextUnit* field, LineState& state, LineMeaning& meaning) {
    meaning = LineMeaning{};
    meaning.found = FindKeywords(line);
    const KeywordSet& found = meaning.found;
    if (found.Has(Keyword::EnableAxis)) {
        LineFields fields(line, field);
        meaning.axisField = fields.NextNumber();
        meaning.mostAxes = MostV1R4Axes();
        const std::int32_t count = meaning.axisField.value;
        state.axisCount = count >= meaning.mostAxes ? meaning.mostAxes : count;
        meaning.acted.Add(Keyword::EnableAxis);
    }
    meaning.axisCount = state.axisCount;
    if (found.Has(Keyword::MotionInfo)) {
        LineFields fields(line, field);
        meaning.name = fields.NextName();
        for (NumberField& layout : meaning.layout) {
            layout = fields.NextNumber();
        }
        meaning.next = fields.NextNumber();
        meaning.jump = fields.NextNumber();
        meaning.nextIndex = static_cast<std::int16_t>(meaning.next.value);
        meaning.jumpIndex = static_cast<std::int16_t>(meaning.jump.value);
        meaning.acted.Add(Keyword::MotionInfo);
        meaning.makesNode = true;
        ++state.nodes;
    }
    // Before the first node only the axis count is taken, and a line with no
    // keyword but these is done.
    if (state.nodes == 0 || found.Without(meaning.acted).Empty()) {
        meaning.node = meaning.makesNode ? state.nodes - 1 : -1;
        return;
    }
    meaning.node = state.nodes - 1;
    if (found.Has(Keyword::Mif) || found.Has(Keyword::VarCon) || found.Has(Keyword::VarVar)) {
        LineFields fields(line, field);
        for (NumberField& step : meaning.step) {
            step = fields.NextNumber();
        }
    }
    ReadKinds(state, meaning);
    if (found.Has(Keyword::Pose)) {
        ReadPose(line, field, state.axisCount, meaning.pose);
    }
}

StartPlacement PlaceV1R4Start(const LineState& state) {
    StartPlacement placement;
    placement.added = state.startNode < 0;
    // The contents of the first start node go to the head, unless it is the
    // head already or a later kind line turned it.
    if (state.startNode > 0 && state.startKept) {
        placement.moved = state.startNode;
    }
    return placement;
}

std::int64_t StartPlacement::ListPosition(std::int64_t filePosition) const {
    if (added) {
        return filePosition + 1;
    }
    if (moved > 0 && filePosition == moved) {
        return 0;
    }
    if (moved > 0 && filePosition == 0) {
        return moved;
    }
    return filePosition;
}

std::int64_t StartPlacement::FilePosition(std::int64_t listPosition) const {
    if (added) {
        return listPosition - 1;
    }
    return ListPosition(listPosition);  // an exchange undoes itself
}

int ParseMotionFileV1R4(MotionNode** head, MotionNode** last, MotionNode** current, int* count,
                        MotionFile file, ParseObserver* observer) {
    MotionLineBuffer lineBuffer;
    const TextUnit* const line = lineBuffer.units;
    // The fields of a line are no longer than the line: a line clears no
    // more of the field buffer than the line before it could have written.
    TextUnit field[LINE_BUFFER_UNITS] = {};
    int fieldWritten = 0;
    ParseState state;
    LineMeaning meaning;
    bool stopped = false;
    std::uint32_t stopOffset = 0;
    for (;;) {
        const std::uint32_t offset = observer != nullptr ? MotionFilePosition(file) : 0;
        const int length = ReadMotionLine(lineBuffer, MAX_LINE_UNITS, file);
        if (length == 0) {
            stopOffset = offset;
            break;
        }
        std::fill_n(field, fieldWritten, TextUnit{0});
        fieldWritten = length + 1;
        DecodeV1R4Line(line, field, state.line, meaning);
        if (!Apply(meaning, state)) {
            return Fail(state.list.head, head, last, current, count);
        }
        if (observer != nullptr) {
            observer->Line(std::u16string_view(line, static_cast<std::size_t>(length)), offset,
                           meaning, meaning.node >= 0 ? state.current : nullptr);
        }
        // A list with a node past the most an image holds is refused whatever
        // follows (a default start node only adds one more), so the rest of
        // the file is not read: the refusal is the same for every file, and
        // a file of any size costs no more than one of that many nodes.
        if (state.list.count > MAX_MOTION_NODES) {
            stopped = true;
            stopOffset = observer != nullptr ? MotionFilePosition(file) : 0;
            break;
        }
    }

    // Positions in the file count from the node of the first _MOTION_INFO
    // line, before any start node is put in front.
    ResolveNodeLinks(state.list.head);
    MotionNode* first = state.list.head;
    int nodes = state.list.count;
    const StartPlacement placement = PlaceV1R4Start(state.line);
    if (placement.added) {
        first = InsertDefaultStartNode(first, DEFAULT_START_LAYOUT0, DEFAULT_START_LAYOUT1,
                                       DEFAULT_START_LAYOUT6, DEFAULT_START_SPACING);
        if (first == nullptr) {
            return Fail(state.list.head, head, last, current, count);
        }
        ++nodes;
    } else if (placement.moved > 0) {
        MoveStartNodeToHead(first);
    }
    if (observer != nullptr) {
        observer->Finished({first, nodes, placement, stopped, state.line, stopOffset});
    }

    if (head != nullptr) {
        *head = first;
    }
    if (last != nullptr) {
        *last = state.list.tail;
    }
    if (current != nullptr) {
        *current = state.current;
    }
    if (count != nullptr) {
        *count = nodes;
    }
    return 1;
}

}  // namespace koltra2::motionfile
