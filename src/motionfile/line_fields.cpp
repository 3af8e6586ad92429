#include "motionfile/line_fields.h"

#include <string_view>

#include "motionfile/motion_graph.h"

namespace koltra2::motionfile {

bool HasKeyword(const TextUnit* line, std::u16string_view keyword) {
    return std::u16string_view(line).find(keyword) != std::u16string_view::npos;
}

bool LineFields::Next() {
    if (position_ == nullptr) {
        field_[0] = 0;
        return false;
    }
    position_ = ExtractField(position_, field_);
    return position_ != nullptr;
}

bool LineFields::NextName() {
    if (position_ == nullptr) {
        field_[0] = 0;
        return false;
    }
    position_ = ExtractNameField(position_, field_);
    return position_ != nullptr;
}

std::int32_t LineFields::NextNumber() {
    Next();
    return ParseDecimal(field_);
}

void StoreAxisValues(TextUnit* list, std::uint16_t* axisValues, int axisCount) {
    TextUnit* item = list;
    for (int k = 0; k < AXIS_COUNT; ++k) {
        TextUnit* end = item;
        while (*end != 0 && *end != u',') {
            ++end;
        }
        const bool last = *end == 0;
        *end = 0;
        // The digits follow two units that are passed over; an item too
        // short to have them has none, and nothing past its end is read.
        axisValues[k] = end - item >= 2 ? static_cast<std::uint16_t>(ParseHexWord(item + 2)) : 0;
        if (last || k + 1 >= axisCount) {
            return;
        }
        item = end + 1;
    }
}

}  // namespace koltra2::motionfile
