#include <cstdint>
#include <cstring>

#include "motionfile/fields.h"
#include "motionfile/line_fields.h"
#include "motionfile/parsers.h"

namespace koltra2::motionfile {
namespace {

// A POSEDEF_WORD_N pose gives at most 61 axis values: an axis count of 62 or
// more is 61, and the last axis stays 0.
constexpr int WORD_N_MAX_AXES = AXIS_COUNT - 1;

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

int ParseMotionFileWordN(MotionNode** head, MotionNode** last, MotionNode** first, int* count,
                         int* zero, MotionFile file) {
    TextUnit line[LINE_BUFFER_UNITS] = {};
    TextUnit field[LINE_BUFFER_UNITS];
    int axisCount = 0;
    NodeList list;
    bool failed = false;
    while (!failed && ReadMotionLine(line, MAX_LINE_UNITS, file) != 0) {
        std::memset(field, 0, sizeof field);
        if (HasKeyword(line, u"_ENABLE_AXIS:")) {
            LineFields fields(line, field);
            const std::int32_t axes = fields.NextNumber();
            axisCount = axes >= AXIS_COUNT ? WORD_N_MAX_AXES : axes;
        }
        if (HasKeyword(line, u"_POSE:")) {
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
