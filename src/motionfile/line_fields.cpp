/*
 * Takes one motion-file line apart for the line steps: a keyword search over the whole line, then
 * fields taken left to right, then a pose line's time and value list. LineFields carries a
 * position in the line and a borrowed buffer that each field overwrites, so a field's buffer text
 * must be used before the next is taken. The views handed out point into the line itself and
 * outlast the buffer's contents. The axis limits are the only state shared between calls, held in
 * atomics.
 */
#include "motionfile/line_fields.h"

#include <atomic>
#include <string>
#include <string_view>

#include "motionfile/axis_seam.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motionfile {
namespace {

// Parsers may run at the same time on different files.
std::atomic<int> mostV1R4Axes{V1R4_MAX_AXES};
std::atomic<int> mostWordNAxes{WORD_N_MAX_AXES};

struct KindKeyword {
    Keyword keyword;
    NodeKind kind;
};
constexpr KindKeyword KIND_KEYWORDS[] = {
    {Keyword::Pose, NodeKind::Pose},       {Keyword::Mif, NodeKind::Mif},
    {Keyword::VarCon, NodeKind::VarCon},   {Keyword::VarVar, NodeKind::VarVar},
    {Keyword::OldLoop, NodeKind::OldLoop}, {Keyword::StartMot, NodeKind::StartMot},
    {Keyword::EndMot, NodeKind::EndMot},
};

// A value outside 1 to AXIS_COUNT selects the format's own limit, so passing 0 restores it.
int MostOrOwn(int most, int own) {
    return most >= 1 && most <= AXIS_COUNT ? most : own;
}

}  // namespace

namespace seam {

// The two stores are separate, so a parser running meanwhile may see one new limit and one old.
void SetMostAxes(int v1r4, int wordN) {
    mostV1R4Axes.store(MostOrOwn(v1r4, V1R4_MAX_AXES));
    mostWordNAxes.store(MostOrOwn(wordN, WORD_N_MAX_AXES));
}

}  // namespace seam

std::int32_t MostV1R4Axes() {
    return mostV1R4Axes.load(std::memory_order_relaxed);
}

std::int32_t MostWordNAxes() {
    return mostWordNAxes.load(std::memory_order_relaxed);
}

NodeKind KindOf(Keyword keyword) {
    for (const KindKeyword& row : KIND_KEYWORDS) {
        if (row.keyword == keyword) {
            return row.kind;
        }
    }
    // Keywords without a row, _ENABLE_AXIS and _MOTION_INFO, end up here.
    return NodeKind::Pose;
}

Keyword KeywordOf(NodeKind kind) {
    for (const KindKeyword& row : KIND_KEYWORDS) {
        if (row.kind == kind) {
            return row.keyword;
        }
    }
    return Keyword::Pose;
}

bool HasKeyword(const TextUnit* line, std::u16string_view keyword) {
    return std::u16string_view(line).find(keyword) != std::u16string_view::npos;
}

KeywordSet FindKeywords(const TextUnit* line) {
    // Every keyword begins with '_': one pass over the line finds each
    // wherever it stands, as a search for each would.
    KeywordSet found;
    const std::u16string_view text(line);
    for (std::size_t at = text.find(u'_'); at != std::u16string_view::npos;
         at = text.find(u'_', at + 1)) {
        const std::u16string_view rest = text.substr(at);
        for (std::size_t k = 0; k < std::size(V1R4_KEYWORDS); ++k) {
            // The index becomes the Keyword, so V1R4_KEYWORDS and the enum must keep the same
            // order.
            if (rest.starts_with(V1R4_KEYWORDS[k])) {
                found.Add(static_cast<Keyword>(k));
            }
        }
    }
    return found;
}

LineField LineFields::Taken(const TextUnit* after, int closing) {
    if (after == nullptr) {
        return {};
    }
    // The field's units stand just before its closing brackets.
    const std::size_t length = std::char_traits<TextUnit>::length(field_);
    // With field text "12" and one closing bracket, after - 1 - 2 points at the '1' in the line.
    return {std::u16string_view(after - closing - length, length), true};
}

LineField LineFields::Next() {
    if (position_ == nullptr) {
        // Emptying the buffer keeps Text() and ParseDecimal from seeing the previous field again.
        field_[0] = 0;
        return {};
    }
    position_ = ExtractField(position_, field_);
    return Taken(position_, 1);
}

LineField LineFields::NextName() {
    if (position_ == nullptr) {
        field_[0] = 0;
        return {};
    }
    position_ = ExtractNameField(position_, field_);
    return Taken(position_, 2);
}

NumberField LineFields::NextNumber() {
    NumberField number;
    number.field = Next();
    number.value = ParseDecimal(field_);
    return number;
}

void ReadPoseValues(LineFields& fields, std::int32_t axisCount, PoseLine& pose) {
    pose.time = fields.NextNumber();
    // Only the low 16 bits are stored: a time of 65537 becomes 1, while pose.time keeps the full
    // value.
    pose.poseTime = static_cast<std::uint16_t>(pose.time.value);
    pose.values = fields.Next();
    pose.enabledAxes = axisCount < 1 ? 1 : axisCount;
    if (!pose.values.present) {
        // Read as empty text: one item, too short to hold digits.
        pose.axisValues[0] = 0;
        pose.stored = 1;
        pose.items = 1;
        return;
    }
    TextUnit* const list = fields.Text();
    // The buffer copy is cut up below, but an item's offset is the same in both texts, so itemText
    // can point into the uncut line.
    const TextUnit* const inLine = pose.values.text.data();
    TextUnit* item = list;
    int k = 0;
    for (;; ++k) {
        TextUnit* end = item;
        while (*end != 0 && *end != u',') {
            ++end;
        }
        // Must be noted before the next statement overwrites the comma with a zero.
        const bool last = *end == 0;
        *end = 0;
        // The digits follow two units that are passed over; an item too
        // short to have them has none, and nothing past its end is read.
        const std::ptrdiff_t length = end - item;
        pose.axisValues[k] = length >= 2 ? static_cast<std::uint16_t>(ParseHexWord(item + 2)) : 0;
        pose.itemText[k] =
            std::u16string_view(inLine + (item - list), static_cast<std::size_t>(length));
        // Tested after storing, so a count of 0 still stores one value. With a count of 2 and
        // three items, stored is 2 and the loop below raises items to 3.
        if (last || k + 1 >= axisCount || k + 1 == AXIS_COUNT) {
            pose.stored = k + 1;
            pose.items = pose.stored;
            // The items the axis count leaves unread.
            for (const TextUnit* rest = end + 1; !last; ++rest) {
                if (*rest == u',' || *rest == 0) {
                    ++pose.items;
                }
                if (*rest == 0) {
                    break;
                }
            }
            return;
        }
        item = end + 1;
    }
}

}  // namespace koltra2::motionfile
