// The reference readings of the fuzz checks (reference_parsers.h), from the
// file formats alone. Of the library they take only its number readings
// (which the fields check holds to readings of its own), the platform's ANSI
// conversion and the format's limits: on purpose, nothing of its line, field
// or parser code.
#include "reference_parsers.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "motionfile/fields.h"
#include "platform/platform.h"

namespace koltra2::fuzz {
namespace {

using motionfile::MotionNode;
using motionfile::NodeKind;

constexpr std::uint32_t BLOCK_BYTES = 8190;  // the most one ReadMotionLine reads

bool IsAsciiSpace(TextUnit unit) {
    return unit == ' ' || (unit >= 0x09 && unit <= 0x0D);
}

bool Has(const std::u16string& line, const char16_t* keyword) {
    return line.find(keyword) != std::u16string::npos;
}

// The bracketed fields of a line in order, taken one after the other from its
// start; a field that is missing, and every one after it, reads as empty.
struct LineFields {
    std::vector<std::u16string> fields;

    explicit LineFields(const std::u16string& line) {
        for (ExpectedField field = FindField(line.c_str(), 0, false); field.found;
             field = FindField(line.c_str(), field.after, false)) {
            fields.push_back(line.substr(field.begin, field.end - field.begin));
        }
    }
    std::u16string operator[](std::size_t k) const { return k < fields.size() ? fields[k] : u""; }
    std::int32_t Number(std::size_t k) const {
        return motionfile::ParseDecimal((*this)[k].c_str());
    }
};

// The items of a value list, cut at each ','; false when an item is shorter
// than the two units passed over before its digits, a case the format leaves
// open.
bool ValueItems(const std::u16string& list, std::vector<std::u16string>& items) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = list.find(u',', from);
        items.push_back(list.substr(from, comma == std::u16string::npos ? comma : comma - from));
        if (items.back().size() < 2) {
            return false;
        }
        if (comma == std::u16string::npos) {
            return true;
        }
        from = comma + 1;
    }
}

// The value list of a pose into axisValues: one value per item, at most
// `axisCount`, at least one. False for an item shorter than two units.
bool StoreValues(const std::u16string& list, int axisCount, std::uint16_t* axisValues) {
    std::vector<std::u16string> items;
    if (!ValueItems(list, items)) {
        return false;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        axisValues[k] = static_cast<std::uint16_t>(motionfile::ParseHexWord(items[k].c_str() + 2));
        if (static_cast<int>(k) + 1 >= axisCount) {
            break;
        }
    }
    return true;
}

// A V1R4 _POSE line on `node`. False where the rules leave it open.
bool ReferenceV1R4Pose(const std::u16string& line, int axisCount, MotionNode& node) {
    const TextUnit* text = line.c_str();
    const ExpectedField time = FindField(text, 0, false);
    node.poseTime = time.found ? static_cast<std::uint16_t>(motionfile::ParseDecimal(
                                     line.substr(time.begin, time.end - time.begin).c_str()))
                               : 0;
    const ExpectedField list = time.found ? FindField(text, time.after, false) : ExpectedField{};
    if (!list.found ||
        !StoreValues(line.substr(list.begin, list.end - list.begin), axisCount, node.axisValues)) {
        return false;  // an empty or missing value list
    }
    std::size_t from = list.after;
    const std::u16string rest = line.substr(from);
    if (Has(rest, u"[[") && Has(rest, u"]]")) {
        const ExpectedField name = FindField(text, from, true);
        if (!name.found) {
            return true;  // a name field that is not closed ends the line
        }
        from = name.after;
    }
    const ExpectedField flags = FindField(text, from, false);
    if (!flags.found) {
        return true;
    }
    for (std::size_t k = 0; k < 30; ++k) {
        const TextUnit unit = k < flags.end - flags.begin ? text[flags.begin + k] : 0;
        const std::uint32_t bit = std::uint32_t{1} << k;
        node.flags = unit == '1' ? node.flags | bit : node.flags & ~bit;
        if (unit == 0 || unit == '\r' || unit == LINE_FEED) {
            break;
        }
    }
    return true;
}

}  // namespace

ExpectedLine ExpectLine(const std::uint8_t* file, std::size_t size, std::uint32_t start, int limit,
                        bool utf16) {
    // The block: up to 8190 bytes from the position, zeros after them.
    const std::size_t read = start < size ? std::min<std::size_t>(BLOCK_BYTES, size - start) : 0;
    auto byte = [&](std::size_t i) -> std::uint8_t { return i < read ? file[start + i] : 0; };
    const auto longest = static_cast<std::size_t>(limit);

    ExpectedLine expected{};
    if (utf16) {
        const std::size_t mark = byte(0) == 0xFF && byte(1) == 0xFE ? 2 : 0;
        for (std::size_t i = mark; i < read; i += 2) {
            const auto unit = static_cast<TextUnit>(byte(i) | byte(i + 1) << 8);
            if (unit == 0 || unit == LINE_FEED || expected.line.size() == longest) {
                break;
            }
            expected.line.push_back(unit);
        }
        expected.position = start + static_cast<std::uint32_t>(mark + 2 * expected.line.size() + 2);
    } else {
        // Up to the line feed or a zero byte; the rest of a line cut at the
        // limit is skipped.
        std::string bytes;
        while (bytes.size() < read && byte(bytes.size()) != 0x0A && byte(bytes.size()) != 0) {
            bytes.push_back(static_cast<char>(byte(bytes.size())));
        }
        expected.position = start + static_cast<std::uint32_t>(bytes.size() + 1);
        std::vector<TextUnit> text(bytes.size() + 1, 0);
        platform::AnsiToUtf16(bytes.c_str(), text.data(), static_cast<int>(text.size()));
        expected.line.assign(text.data());
        expected.line.resize(std::min(expected.line.size(), longest));
    }
    return expected;
}

std::vector<std::u16string> ParserLines(const std::uint8_t* data, std::size_t size) {
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    std::vector<std::u16string> lines;
    std::uint32_t position =
        ExpectLine(data, size, 0, motionfile::FIRST_LINE_LIMIT, utf16).position;
    for (;;) {
        ExpectedLine line = ExpectLine(data, size, position, MAX_LIMIT, utf16);
        if (line.line.empty()) {
            return lines;
        }
        position = line.position;
        lines.push_back(std::move(line.line));
    }
}

ExpectedField FindField(const TextUnit* text, std::size_t from, bool name) {
    const std::size_t width = name ? 2 : 1;
    auto opens = [&](std::size_t i) { return text[i] == '[' && (!name || text[i + 1] == '['); };
    auto closes = [&](std::size_t i) { return text[i] == ']' && (!name || text[i + 1] == ']'); };
    ExpectedField field;
    std::size_t i = from;
    while (text[i] != 0 && !opens(i)) {
        ++i;
    }
    if (text[i] == 0) {
        return field;
    }
    std::size_t j = i + width;
    while (text[j] != 0 && !closes(j)) {
        ++j;
    }
    if (text[j] == 0) {
        return field;
    }
    field = {true, i + width, j, j + width};
    return field;
}

int ReferenceHexWord(const TextUnit* text) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const TextUnit unit = text[i];
        if (unit == 0) {
            return 0;
        }
        int digit = 0;
        if (unit >= '0' && unit <= '9') {
            digit = unit - '0';
        } else if (unit >= 'A' && unit <= 'Z') {
            digit = unit - 'A' + 10;
        } else if (unit >= 'a' && unit <= 'z') {
            digit = unit - 'a' + 10;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::optional<std::int32_t> ReferenceDecimal(const TextUnit* text) {
    std::size_t i = 0;
    while (IsAsciiSpace(text[i])) {
        ++i;
    }
    if (text[i] >= 0x80 || (text[i] >= 0x1C && text[i] <= 0x1F)) {
        return std::nullopt;
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    while (text[i] >= '0' && text[i] <= '9') {
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 32);
        ++i;
    }
    if (text[i] >= 0x80) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

compile::MotionFormat ReferenceFormat(const std::uint8_t* data, std::size_t size) {
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const std::u16string line = ExpectLine(data, size, 0, motionfile::FIRST_LINE_LIMIT, utf16).line;
    const std::size_t open = line.find(u'[');
    const std::size_t close = open == std::u16string::npos ? open : line.find(u']', open + 1);
    if (line.find(u"_MOTION_FORMAT:") == std::u16string::npos || close == std::u16string::npos ||
        close == open + 1) {
        return compile::MotionFormat::None;
    }
    const std::u16string field = line.substr(open + 1, close - open - 1);
    if (field.find(u"POSEDEF_WORD_N") != std::u16string::npos) {
        return compile::MotionFormat::WordN;
    }
    if (field.find(u"POSEDEF_V1R4") != std::u16string::npos) {
        return compile::MotionFormat::V1R4;
    }
    return compile::MotionFormat::None;
}

bool ReferenceWordN(const std::vector<std::u16string>& lines, std::vector<MotionNode>& nodes) {
    int axisCount = 0;
    for (const std::u16string& line : lines) {
        const LineFields fields(line);
        if (Has(line, u"_ENABLE_AXIS:")) {
            axisCount = std::min(fields.Number(0), motionfile::AXIS_COUNT - 1);
        }
        if (!Has(line, u"_POSE:")) {
            continue;
        }
        MotionNode node{};
        node.poseTime = static_cast<std::uint16_t>(fields.Number(0));
        if (!StoreValues(fields[1], axisCount, node.axisValues)) {
            return false;
        }
        node.nextIndex = static_cast<std::int16_t>(fields.Number(2));
        node.jumpIndex = static_cast<std::int16_t>(fields.Number(3));
        nodes.push_back(node);
        // The parser stops at the first node past the most an image holds.
        if (nodes.size() > static_cast<std::size_t>(motionfile::MAX_MOTION_NODES)) {
            break;
        }
    }
    return true;
}

bool ReferenceV1R4(const std::vector<std::u16string>& lines,
                   std::vector<ReferenceRecord>& records) {
    int axisCount = 0;
    int current = -1;
    bool startSeen = false;
    for (const std::u16string& line : lines) {
        const LineFields fields(line);
        if (Has(line, u"_ENABLE_AXIS:")) {
            axisCount = std::min(fields.Number(0), motionfile::AXIS_COUNT);
        }
        if (Has(line, u"_MOTION_INFO:")) {
            ReferenceRecord record;
            const ExpectedField name = FindField(line.c_str(), 0, true);
            std::vector<std::int32_t> numbers;
            if (name.found) {
                if (name.end - name.begin >=
                    static_cast<std::size_t>(motionfile::NODE_NAME_UNITS)) {
                    return false;
                }
                std::copy(line.begin() + static_cast<std::ptrdiff_t>(name.begin),
                          line.begin() + static_cast<std::ptrdiff_t>(name.end), record.node.name);
                const LineFields after(line.substr(name.after));
                for (std::size_t k = 0; k < 6; ++k) {
                    numbers.push_back(after.Number(k));
                }
            }
            numbers.resize(6, 0);
            record.node.layout[0] = numbers[0];
            record.node.layout[1] = numbers[1];
            record.node.layout[6] = numbers[2];
            record.node.layout[7] = numbers[3];
            record.node.nextIndex = static_cast<std::int16_t>(numbers[4]);
            record.node.jumpIndex = static_cast<std::int16_t>(numbers[5]);
            records.push_back(record);
            current = static_cast<int>(records.size()) - 1;
        }
        if (current < 0) {
            continue;
        }
        MotionNode& node = records[static_cast<std::size_t>(current)].node;
        if (Has(line, u"_MIF:")) {
            node.kind = NodeKind::Mif;
            node.mifArg1 = static_cast<std::uint8_t>(fields.Number(0));
            node.mifArg2 = static_cast<std::uint8_t>(fields.Number(1));
            node.mifArg3 = static_cast<std::uint16_t>(fields.Number(2));
        }
        if (Has(line, u"_VARCON:")) {
            node.kind = NodeKind::VarCon;
            node.leftVar = static_cast<std::uint8_t>(fields.Number(0));
            node.operation = static_cast<std::uint8_t>(fields.Number(1));
            node.rightConst = static_cast<std::int16_t>(fields.Number(2));
        }
        if (Has(line, u"_VARVAR:")) {
            node.kind = NodeKind::VarVar;
            node.leftVar = static_cast<std::uint8_t>(fields.Number(0));
            node.operation = static_cast<std::uint8_t>(fields.Number(1));
            node.rightVar = static_cast<std::uint8_t>(fields.Number(2));
        }
        if (Has(line, u"_OLDLOOP:")) {
            node.kind = NodeKind::OldLoop;
        }
        if (Has(line, u"_ENDMOT:")) {
            node.kind = NodeKind::EndMot;
        }
        if (Has(line, u"_STARTMOT:") && !startSeen) {
            node.kind = NodeKind::StartMot;
            startSeen = true;
        }
        if (Has(line, u"_POSE:")) {
            node.kind = NodeKind::Pose;
            if (!ReferenceV1R4Pose(line, axisCount, node)) {
                return false;
            }
        }
        // The parser stops after the line that makes the first node past
        // the most an image holds.
        if (records.size() > static_cast<std::size_t>(motionfile::MAX_MOTION_NODES)) {
            break;
        }
    }

    // Links by the positions of the file.
    const int count = static_cast<int>(records.size());
    for (ReferenceRecord& record : records) {
        const int next = record.node.nextIndex;
        const int jump = record.node.jumpIndex;
        record.next = next >= 0 && next < count ? next : -1;
        record.jump = jump >= 0 && jump < count ? jump : -1;
    }
    if (!startSeen) {
        // A default start node in front, its next the first node; the others
        // move down one place and their layout over by 25.
        for (ReferenceRecord& record : records) {
            record.next = record.next < 0 ? -1 : record.next + 1;
            record.jump = record.jump < 0 ? -1 : record.jump + 1;
            for (int value : {1, 3}) {
                record.node.layout[value] = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(record.node.layout[value]) + 25u);
            }
        }
        ReferenceRecord start;
        start.node.kind = NodeKind::StartMot;
        start.node.layout[0] = 50;
        start.node.layout[1] = 10;
        start.node.layout[6] = 6;
        start.next = records.empty() ? -1 : 1;
        records.insert(records.begin(), start);
    } else if (records.front().node.kind != NodeKind::StartMot) {
        // The first start node's contents and the head's change places; the
        // links travel with the contents.
        const auto start = std::find_if(records.begin(), records.end(), [](const auto& record) {
            return record.node.kind == NodeKind::StartMot;
        });
        if (start != records.end()) {
            std::swap(*start, records.front());
        }
    }
    return true;
}

}  // namespace koltra2::fuzz
