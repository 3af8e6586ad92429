#include <cstdint>
#include <cstring>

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
    int axisCount = 0;
    MotionNode* current = nullptr;
    NodeList list;
    bool startSeen = false;
};

void CopyName(const TextUnit* text, TextUnit* name) {
    // Longer names are cut to what the record holds.
    int i = 0;
    for (; i < NODE_NAME_UNITS - 1 && text[i] != 0; ++i) {
        name[i] = text[i];
    }
    name[i] = 0;
}

// Bit k from the k-th character: '1' sets it, anything else clears it. The
// character that ends the string clears its own bit too.
void StoreFlags(const TextUnit* flagText, std::uint32_t& flags) {
    for (int k = 0; k < FLAG_CHARACTERS; ++k) {
        const TextUnit unit = flagText[k];
        if (unit == u'1') {
            flags |= std::uint32_t{1} << k;
        } else {
            flags &= ~(std::uint32_t{1} << k);
        }
        if (unit == 0 || unit == 0x000D || unit == 0x000A) {
            return;
        }
    }
}

void ReadPose(const TextUnit* line, TextUnit* field, int axisCount, MotionNode& node) {
    LineFields fields(line, field);
    node.poseTime = static_cast<std::uint16_t>(fields.NextNumber());
    fields.Next();
    StoreAxisValues(fields.Text(), node.axisValues, axisCount);
    // An optional name field stands between the value list and the flags.
    const TextUnit* rest = fields.Rest();
    if (rest != nullptr && HasKeyword(rest, u"[[") && HasKeyword(rest, u"]]")) {
        if (!fields.NextName()) {
            return;
        }
    }
    if (!fields.Next()) {
        return;
    }
    StoreFlags(fields.Text(), node.flags);
}

// One line; false when a node record could not be allocated.
bool ProcessLine(const TextUnit* line, TextUnit* field, ParseState& state) {
    if (HasKeyword(line, KEYWORD_ENABLE_AXIS)) {
        LineFields fields(line, field);
        state.axisCount = V1R4AxisCount(fields.NextNumber());
    }
    if (HasKeyword(line, KEYWORD_MOTION_INFO)) {
        MotionNode* node = AllocateMotionNode();
        if (node == nullptr) {
            return false;
        }
        LineFields fields(line, field);
        fields.NextName();
        CopyName(fields.Text(), node->name);
        node->layout[0] = fields.NextNumber();
        node->layout[1] = fields.NextNumber();
        node->layout[6] = fields.NextNumber();
        node->layout[7] = fields.NextNumber();
        node->nextIndex = static_cast<std::int16_t>(fields.NextNumber());
        node->jumpIndex = static_cast<std::int16_t>(fields.NextNumber());
        AppendMotionNode(state.list, node);
        state.current = node;
    }
    MotionNode* const node = state.current;
    if (node == nullptr) {
        return true;
    }
    if (HasKeyword(line, KEYWORD_MIF)) {
        node->kind = NodeKind::Mif;
        LineFields fields(line, field);
        node->mifArg1 = static_cast<std::uint8_t>(fields.NextNumber());
        node->mifArg2 = static_cast<std::uint8_t>(fields.NextNumber());
        node->mifArg3 = static_cast<std::uint16_t>(fields.NextNumber());
    }
    if (HasKeyword(line, KEYWORD_VARCON)) {
        node->kind = NodeKind::VarCon;
        LineFields fields(line, field);
        node->leftVar = static_cast<std::uint8_t>(fields.NextNumber());
        node->operation = static_cast<std::uint8_t>(fields.NextNumber());
        node->rightConst = static_cast<std::int16_t>(fields.NextNumber());
    }
    if (HasKeyword(line, KEYWORD_VARVAR)) {
        node->kind = NodeKind::VarVar;
        LineFields fields(line, field);
        node->leftVar = static_cast<std::uint8_t>(fields.NextNumber());
        node->operation = static_cast<std::uint8_t>(fields.NextNumber());
        node->rightVar = static_cast<std::uint8_t>(fields.NextNumber());
    }
    if (HasKeyword(line, KEYWORD_OLDLOOP)) {
        node->kind = NodeKind::OldLoop;
    }
    if (HasKeyword(line, KEYWORD_ENDMOT)) {
        node->kind = NodeKind::EndMot;
    }
    // Only the first start mark counts; a motion has one start.
    if (!state.startSeen && HasKeyword(line, KEYWORD_STARTMOT)) {
        node->kind = NodeKind::StartMot;
        state.startSeen = true;
    }
    if (HasKeyword(line, KEYWORD_POSE)) {
        node->kind = NodeKind::Pose;
        ReadPose(line, field, state.axisCount, *node);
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

std::int32_t V1R4AxisCount(std::int32_t field) {
    return field >= V1R4_MAX_AXES ? V1R4_MAX_AXES : field;
}

int ParseMotionFileV1R4(MotionNode** head, MotionNode** last, MotionNode** current, int* count,
                        MotionFile file) {
    TextUnit line[LINE_BUFFER_UNITS] = {};
    TextUnit field[LINE_BUFFER_UNITS];
    ParseState state;
    while (ReadMotionLine(line, MAX_LINE_UNITS, file) != 0) {
        std::memset(field, 0, sizeof field);
        if (!ProcessLine(line, field, state)) {
            return Fail(state.list.head, head, last, current, count);
        }
        // A list with a node past the most an image holds is refused whatever
        // follows (a default start node only adds one more), so the rest of
        // the file is not read: the refusal is the same for every file, and
        // a file of any size costs no more than one of that many nodes.
        if (state.list.count > MAX_MOTION_NODES) {
            break;
        }
    }

    // Positions in the file count from the node of the first _MOTION_INFO
    // line, before any start node is put in front.
    ResolveNodeLinks(state.list.head);
    MotionNode* first = state.list.head;
    int nodes = state.list.count;
    if (!state.startSeen) {
        first = InsertDefaultStartNode(first, DEFAULT_START_LAYOUT0, DEFAULT_START_LAYOUT1,
                                       DEFAULT_START_LAYOUT6, DEFAULT_START_SPACING);
        if (first == nullptr) {
            return Fail(state.list.head, head, last, current, count);
        }
        ++nodes;
    } else if (first->kind != NodeKind::StartMot) {
        MoveStartNodeToHead(first);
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
