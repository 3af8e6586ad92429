#include <algorithm>
#include <cstdint>

#include "motionfile/fields.h"
#include "motionfile/line_fields.h"
#include "motionfile/parsers.h"

namespace koltra2::motionfile {
namespace {

void StoreOut(MotionNode** out, MotionNode* value) {
    if (out != nullptr) {
        *out = value;
    }
}

void StoreOut(int* out, int value) {
    if (out != nullptr) {
        *out = value;
    }
}

}  // namespace

void DecodeWordNLine(const TextUnit* line, TextUnit* field, LineState& state,
                     LineMeaning& meaning) {
    meaning = LineMeaning{};
    // The keywords of the other format are no keywords here.
    const KeywordSet keywords = FindKeywords(line);
    if (keywords.Has(Keyword::EnableAxis)) {
        meaning.found.Add(Keyword::EnableAxis);
        meaning.acted.Add(Keyword::EnableAxis);
        LineFields fields(line, field);
        meaning.axisField = fields.NextNumber();
        // A number of 62 or more gives 61, not 62: the last axis of a pose
        // stays 0.
        meaning.mostAxes = MostWordNAxes();
        const std::int32_t count = meaning.axisField.value;
        state.axisCount = count >= meaning.mostAxes ? meaning.mostAxes : count;
    }
    meaning.axisCount = state.axisCount;
    if (keywords.Has(Keyword::Pose)) {
        meaning.found.Add(Keyword::Pose);
        meaning.acted.Add(Keyword::Pose);
        meaning.makesNode = true;
        meaning.node = state.nodes++;
        LineFields fields(line, field);
        ReadPoseValues(fields, state.axisCount, meaning.pose);
        meaning.next = fields.NextNumber();
        meaning.jump = fields.NextNumber();
        meaning.nextIndex = static_cast<std::int16_t>(meaning.next.value);
        meaning.jumpIndex = static_cast<std::int16_t>(meaning.jump.value);
    }
}

int ParseMotionFileWordN(MotionNode** head, MotionNode** last, MotionNode** first, int* count,
                         int* zero, MotionFile file, ParseObserver* observer) {
    MotionLineBuffer lineBuffer;
    const TextUnit* const line = lineBuffer.units;
    // The fields of a line are no longer than the line: a line clears no
    // more of the field buffer than the line before it could have written.
    TextUnit field[LINE_BUFFER_UNITS] = {};
    int fieldWritten = 0;
    LineState state;
    LineMeaning meaning;
    NodeList list;
    bool failed = false;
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
        DecodeWordNLine(line, field, state, meaning);
        MotionNode* node = nullptr;
        if (meaning.makesNode) {
            node = AllocateMotionNode();
            if (node == nullptr) {
                failed = true;
                break;
            }
            const PoseLine& pose = meaning.pose;
            node->poseTime = pose.poseTime;
            std::copy_n(pose.axisValues, pose.stored, node->axisValues);
            node->nextIndex = meaning.nextIndex;
            node->jumpIndex = meaning.jumpIndex;
            AppendMotionNode(list, node);
        }
        if (observer != nullptr) {
            observer->Line(std::u16string_view(line, static_cast<std::size_t>(length)), offset,
                           meaning, node);
        }
        // A list with a node past the most an image holds is refused whatever
        // follows, so the rest of the file is not read: the refusal is the
        // same for every file, and a file of any size costs no more than one
        // of that many nodes.
        if (list.count > MAX_MOTION_NODES) {
            stopped = true;
            stopOffset = observer != nullptr ? MotionFilePosition(file) : 0;
            break;
        }
    }
    if (failed) {
        // A list without some of the file's poses would load another motion.
        FreeMotionNodes(list.head);
        list = NodeList{};
    } else if (observer != nullptr) {
        observer->Finished({list.head, list.count, StartPlacement{}, stopped, state, stopOffset});
    }
    StoreOut(head, list.head);
    StoreOut(last, list.tail);
    StoreOut(first, list.head);
    StoreOut(count, list.count);
    StoreOut(zero, 0);
    return failed ? 0 : 1;
}

}  // namespace koltra2::motionfile
