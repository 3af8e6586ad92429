#include <cstdint>
#include <cstring>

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

// A field of 62 or more gives 61, not 62: the last axis of a POSEDEF_WORD_N
// pose stays 0.
std::int32_t WordNAxisCount(std::int32_t field) {
    return field >= AXIS_COUNT ? WORD_N_MAX_AXES : field;
}

int ParseMotionFileWordN(MotionNode** head, MotionNode** last, MotionNode** first, int* count,
                         int* zero, MotionFile file) {
    TextUnit line[LINE_BUFFER_UNITS] = {};
    TextUnit field[LINE_BUFFER_UNITS];
    int axisCount = 0;
    NodeList list;
    bool failed = false;
    while (!failed && ReadMotionLine(line, MAX_LINE_UNITS, file) != 0) {
        std::memset(field, 0, sizeof field);
        if (HasKeyword(line, KEYWORD_ENABLE_AXIS)) {
            LineFields fields(line, field);
            axisCount = WordNAxisCount(fields.NextNumber());
        }
        if (HasKeyword(line, KEYWORD_POSE)) {
            MotionNode* node = AllocateMotionNode();
            if (node == nullptr) {
                failed = true;
                break;
            }
            LineFields fields(line, field);
            node->poseTime = static_cast<std::uint16_t>(fields.NextNumber());
            fields.Next();
            StoreAxisValues(fields.Text(), node->axisValues, axisCount);
            node->nextIndex = static_cast<std::int16_t>(fields.NextNumber());
            node->jumpIndex = static_cast<std::int16_t>(fields.NextNumber());
            AppendMotionNode(list, node);
        }
        // A list with a node past the most an image holds is refused whatever
        // follows, so the rest of the file is not read: the refusal is the
        // same for every file, and a file of any size costs no more than one
        // of that many nodes.
        if (list.count > MAX_MOTION_NODES) {
            break;
        }
    }
    if (failed) {
        // A list without some of the file's poses would load another motion.
        FreeMotionNodes(list.head);
        list = NodeList{};
    }
    StoreOut(head, list.head);
    StoreOut(last, list.tail);
    StoreOut(first, list.head);
    StoreOut(count, list.count);
    StoreOut(zero, 0);
    return failed ? 0 : 1;
}

}  // namespace koltra2::motionfile
