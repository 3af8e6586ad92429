/*
 * Collects the messages of one check and weighs single fields of a motion line against what the
 * library makes of them. A field check first lets the library's own parser produce the value, then
 * examines the text separately to decide whether to warn, so a message can say what the field
 * reads as. The field checks only warn; the numeric ones return the parsed value so that the
 * caller can carry on. The axis setting given to the value list check is shared between pose lines
 * and remembers what was already reported.
 */
#include "findings.h"

#include <algorithm>
#include <climits>

#include "compile/motion_file_compile.h"
#include "compile/motion_image.h"
#include "motionfile/fields.h"
#include "motionfile/motion_graph.h"
#include "motionfile/parsers.h"
#include "utf.h"

namespace koltra2::offline {

namespace {

using tools::Diagnostic;
using tools::Severity;

constexpr std::size_t QUOTE_UNITS = 40;  // the longest text quoted in a message

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\v' ||
           unit == u'\f';
}

bool IsHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

// Takes the low 16 bits four at a time from the top, so leading zeros stay: 2048 gives the digits
// 0, 8, 0, 0 and reads "0x0800".
std::string Hex4(unsigned value) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.push_back(DIGITS[(value >> shift) & 0xF]);
    }
    return text;
}

}  // namespace

void Findings::Warn(LineNumber line, std::string message) {
    list_.push_back({line, Severity::Warning, std::move(message)});
}

void Findings::Refuse(LineNumber line, std::string message) {
    list_.push_back({line, Severity::Error, std::move(message)});
}

bool Findings::HasError() const {
    return std::any_of(list_.begin(), list_.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::Error; });
}

std::vector<Diagnostic> Findings::Sorted() const {
    std::vector<Diagnostic> sorted = list_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return sorted;
}

std::string Quote(std::u16string_view text) {
    const std::size_t shown = std::min(text.size(), QUOTE_UNITS);
    std::string quoted(1, '\'');
    quoted += common::Utf16ToUtf8(text.substr(0, shown));
    // A text of exactly 40 units is quoted whole; one of 41 shows 40 and the dots.
    quoted += shown < text.size() ? "...'" : "'";
    return quoted;
}

std::string KeywordName(const TextUnit* keyword) {
    std::u16string_view name(keyword);
    if (!name.empty() && name.back() == u':') {
        name.remove_suffix(1);
    }
    return common::Utf16ToUtf8(name);
}

// An empty text counts as blank too, since there is no unit in it to fail the test.
bool IsBlankText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), IsBlank);
}

// The buffer gets its terminator here so that Value() is an empty text, not stray memory, before
// the first field is taken. The field reader writes into this object's own buffer, which is why
// the class cannot be copied.
FieldReader::FieldReader(const Text& line) : fields_(line.c_str(), buffer_) {
    buffer_[0] = 0;
}

std::int32_t CheckNumber(Findings& findings, const LineContext& at, bool present,
                         std::u16string_view text, const std::string& what, Width width,
                         const std::string& missingNote) {
    const Text copy(text);
    // Parsed before any check, because every path below returns this value, whatever it reports.
    const std::int32_t value = motionfile::ParseDecimal(copy.c_str());
    const std::string subject = at.keyword + ": " + what;
    if (!present) {
        findings.Warn(at.line, subject + " is missing; it reads as 0" + missingNote);
        return value;
    }
    // A whole number: optional blanks, an optional sign, digits, optional blanks.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    // The cap at 2^40 keeps a long run of digits from overflowing: the next step reaches at most
    // ten times that plus 9, well inside 64 bits. A capped number is still far beyond 32 bits, so
    // the range test below catches it.
    long long magnitude = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        magnitude = std::min<long long>(magnitude * 10 + (text[i] - u'0'), 1LL << 40);
        ++i;
    }
    const bool hasDigits = i > digitsStart;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    // Text left over after the trailing blanks, as in "12 x", fails just as a field without digits
    // does.
    if (!hasDigits || i != text.size()) {
        findings.Warn(at.line, subject + " " + Quote(text) +
                                   " is not a whole number; it reads as " + std::to_string(value));
        return value;
    }
    const long long exact = negative ? -magnitude : magnitude;
    long long low = INT_MIN;
    long long high = INT_MAX;
    int bits = 32;
    switch (width) {
        case Width::Unsigned8:
            low = 0, high = 255, bits = 8;
            break;
        // Takes signed and unsigned spellings alike, since -1 and 65535 are the same 16 bits. A
        // pose time, below, has no negative spelling.
        case Width::Bits16:
            low = -32768, high = 65535, bits = 16;
            break;
        case Width::Time16:
            low = 0, high = 65535, bits = 16;
            break;
        case Width::Signed32:
            break;
    }
    if (exact < low || exact > high) {
        if (bits == 32) {
            findings.Warn(at.line, subject + " " + Quote(text) +
                                       " is beyond the 32-bit range; it reads as " +
                                       std::to_string(value));
        } else {
            // The kept bits come from the parsed value: 300 in 8 bits leaves 300 & 0xFF = 44, and
            // -1 as a pose time leaves 65535.
            const std::uint32_t mask = bits == 8 ? 0xFFu : 0xFFFFu;
            const std::uint32_t kept = static_cast<std::uint32_t>(value) & mask;
            findings.Warn(at.line, subject + " " + std::to_string(exact) + " does not fit in " +
                                       std::to_string(bits) + " bits; the library keeps its low " +
                                       std::to_string(bits) + " bits, " + std::to_string(kept));
        }
    }
    return value;
}

std::int32_t CheckAxisCountField(Findings& findings, const ReadLine& read) {
    FieldReader fields(read.text);
    const bool present = fields.Next();
    return CheckNumber(findings, {read.line, KeywordName(motionfile::KEYWORD_ENABLE_AXIS)}, present,
                       fields.Value(), "the axis count", Width::Signed32);
}

void CheckValueList(Findings& findings, const LineContext& at, bool present,
                    std::u16string_view list, AxisSetting& axes, int formatMaxAxes) {
    if (!present) {
        findings.Warn(at.line, at.keyword + ": the value list is missing; the first axis reads 0");
        return;
    }
    // What the parsers store, from their own reading of the list.
    Text cut(list);
    std::uint16_t values[motionfile::AXIS_COUNT] = {};
    motionfile::StoreAxisValues(cut.data(), values, axes.count);

    // Splits at every comma and keeps empty items: "a,b," gives three, the last one empty, and an
    // empty list gives one empty item. An empty item among those stored is then reported as
    // malformed.
    std::vector<std::u16string_view> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(u',', start);
        items.push_back(list.substr(start, comma == Text::npos ? Text::npos : comma - start));
        if (comma == Text::npos) {
            break;
        }
        start = comma + 1;
    }
    const int count = static_cast<int>(items.size());
    // With a count of 0 the first value is still stored, hence the floor of 1. With five items and
    // a count of 3, three are stored and the last two reported as ignored. The limit of AXIS_COUNT
    // also keeps the loop below inside the values array.
    const int stored = std::min({count, std::max(axes.count, 1), motionfile::AXIS_COUNT});
    if (axes.count <= 0) {
        if (!axes.zeroReported) {
            const std::string why = axes.line == 0
                                        ? "no _ENABLE_AXIS line comes before it"
                                        : "the _ENABLE_AXIS line " + std::to_string(axes.line) +
                                              " gives " + std::to_string(axes.count);
            findings.Warn(at.line, "the axis count is 0 here (" + why +
                                       "), so this pose line and every one after it up to the "
                                       "next _ENABLE_AXIS store only their first value");
            // Set in the caller's axis setting, so later pose lines stay quiet until an
            // _ENABLE_AXIS line puts a fresh setting in its place.
            axes.zeroReported = true;
        }
    } else if (count > axes.count) {
        std::string axis = "the axis count is " + std::to_string(axes.count);
        if (axes.count == formatMaxAxes) {
            axis += " (the most this format takes)";
        }
        findings.Warn(at.line, at.keyword + ": the value list has " + std::to_string(count) +
                                   " values but " + axis + "; the last " +
                                   std::to_string(count - stored) + " are ignored");
    }
    for (int k = 0; k < stored; ++k) {
        const std::u16string_view item = items[static_cast<std::size_t>(k)];
        // The first two characters may be anything, so "zz0800" passes, while "0x800" is one
        // character short and is reported. The length is tested first because the digits are then
        // read by fixed position.
        const bool wellFormed = item.size() == 6 && IsHexDigit(item[2]) && IsHexDigit(item[3]) &&
                                IsHexDigit(item[4]) && IsHexDigit(item[5]);
        if (!wellFormed) {
            findings.Warn(at.line, at.keyword + ": value " + std::to_string(k + 1) + " " +
                                       Quote(item) +
                                       " is not two characters and four hexadecimal digits (such "
                                       "as 0x0800); it reads as " +
                                       Hex4(values[k]));
        }
    }
}

void CheckPoseTime(Findings& findings, const LineContext& at, bool present,
                   std::u16string_view text) {
    const std::int32_t value =
        CheckNumber(findings, at, present, text, "the pose time", Width::Time16);
    // The time is cut to 16 bits before it is held against the board's limit: 70000 is first
    // reported as too wide, then goes on as 70000 - 65536 = 4464. One field can therefore get two
    // warnings.
    const auto time = static_cast<std::uint16_t>(value);
    if (present && time > compile::MAX_TIME_BYTE) {
        findings.Warn(at.line, at.keyword + ": the pose time " + std::to_string(time) +
                                   " is above " + std::to_string(compile::MAX_TIME_BYTE) +
                                   ", the longest the board takes; the time byte is its low 8 "
                                   "bits held within " +
                                   std::to_string(compile::MIN_TIME_BYTE) + " to " +
                                   std::to_string(compile::MAX_TIME_BYTE) + ": " +
                                   std::to_string(compile::TimeByte(time, compile::TIME_SCALE)));
    }
}

}  // namespace koltra2::offline
