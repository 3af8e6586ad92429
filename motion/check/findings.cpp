/*
 * Turns what a line of a motion file says into findings worded for its author. The line checks
 * read a field's raw text again, compare it with the value the line step already took from it, and
 * report where the two differ, without changing that value. Warn, Refuse and Flag all pass through
 * Add, which keeps the first findings of a code and severity and counts the rest. TakeSorted turns
 * those counts into findings and empties the list, so notes and HasError come before it. An
 * AxisSetting links the lines: CheckAxisCount replaces it, and CheckPoseValues reads it and marks
 * its zero count as told.
 */
#include "findings.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "compile/motion_file_compile.h"
#include "compile/motion_image.h"
#include "motionfile/fields.h"
#include "motionfile/motion_graph.h"
#include "one_edit.h"
#include "utf.h"

namespace koltra2::motion {

namespace {

// Counted in UTF-16 units before the conversion to UTF-8, so a quoted text can take more than 40
// bytes.
constexpr std::size_t QUOTE_UNITS = 40;  // the longest text quoted in a message

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\v' ||
           unit == u'\f';
}

bool IsHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

// Takes four bits at a time from the top, so leading zeros stay: 2048 gives 0x0800. Bits above the
// low 16 are dropped, so callers pass values that fit.
std::string Hex4(unsigned value) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.push_back(DIGITS[(value >> shift) & 0xF]);
    }
    return text;
}

// Two characters and four hexadecimal digits: a position as an author means
// it.
bool IsPosition(std::u16string_view item) {
    // The first two characters may be anything, so zz0800 passes as well as 0x0800; only the
    // length and the last four are held to a rule.
    return item.size() == 6 && IsHexDigit(item[2]) && IsHexDigit(item[3]) && IsHexDigit(item[4]) &&
           IsHexDigit(item[5]);
}

// Decimal digits alone, with a sign or not: a position written in decimal.
bool IsDecimal(std::u16string_view item) {
    // Only one sign is taken off; a second one fails the digit test below, and a sign alone leaves
    // an empty item, which is no number.
    if (!item.empty() && (item.front() == u'-' || item.front() == u'+')) {
        item.remove_prefix(1);
    }
    // The limit of nine digits keeps std::stoll in CheckValueList from overflowing. A longer run
    // of digits is reported as a bad position instead.
    return !item.empty() && item.size() <= 9 &&
           std::all_of(item.begin(), item.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool IsWordUnit(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_';
}

}  // namespace

// Scans the line from left to right and returns at once on a word that is one edit from a known
// keyword. Failing that, it returns the first word of the right shape with no suggestion. So with
// _POSE: known, "_FOO: _POS:" yields _POS: and its suggestion, not _FOO:.
KeywordTypo FindKeywordTypo(std::u16string_view line, const std::u16string_view* known,
                            std::size_t count) {
    KeywordTypo typo;
    for (std::size_t start = 0; start < line.size(); ++start) {
        // An underscore inside a longer word starts nothing: in A_POS: the one before POS follows
        // a letter and is passed over.
        if (line[start] != u'_' || (start > 0 && IsWordUnit(line[start - 1]))) {
            continue;
        }
        std::size_t end = start + 1;
        while (end < line.size() && IsWordUnit(line[end])) {
            ++end;
        }
        // Drops a lone underscore with nothing after it, and a word that ends the line or is
        // followed by something other than a colon.
        if (end == start + 1 || end >= line.size() || line[end] != u':') {
            continue;
        }
        // The length takes in the colon: for _POS: at 0, end is 4 and the word is 5 units long.
        const std::u16string_view word = line.substr(start, end + 1 - start);
        // When several known keywords are one edit away, the first in the caller's order wins.
        for (std::size_t k = 0; k < count; ++k) {
            if (util::OneEditApart(word, known[k])) {
                return {Text(word), Text(known[k])};
            }
        }
        // Only the first such word is remembered, and the scan goes on, since a later word may
        // still be near a known keyword.
        if (typo.word.empty()) {
            typo.word = Text(word);
        }
    }
    return typo;
}

std::string UnknownKeywordMessage(const KeywordTypo& typo, const std::string& format) {
    std::string message = Quote(typo.word) + " is no keyword of " + format;
    if (!typo.suggestion.empty()) {
        // The suggestion ends in a question mark, so what the library does follows as a sentence
        // of its own; without one it follows after a semicolon.
        message += "; did you mean " + util::Utf16ToUtf8(typo.suggestion) + "?";
        return message + " The library ignores the line";
    }
    return message + "; the library ignores the line";
}

// Gives at most one finding a line: none for a blank or empty line, UnknownKeyword when some word
// has a keyword's shape, NoKeyword otherwise.
void CheckLineWithoutKeyword(Findings& findings, const ReadLine& read,
                             const std::u16string_view* known, std::size_t count,
                             const std::string& format) {
    if (IsBlankText(read.text)) {
        return;
    }
    const KeywordTypo typo = FindKeywordTypo(read.text, known, count);
    if (!typo.word.empty()) {
        findings.Warn(read.line, Code::UnknownKeyword, UnknownKeywordMessage(typo, format));
        return;
    }
    findings.Warn(read.line, Code::NoKeyword, "the line holds no keyword; the library ignores it");
}

void RefuseTooManyNodes(Findings& findings, LineNumber line, const std::string& noun,
                        std::int64_t first, std::int64_t total, const std::string& note) {
    const std::string most = std::to_string(compile::MAX_COMPILED_NODES);
    // The reason stops short of the library's refusal, so that a compile can quote it by itself;
    // the message is the same clause with the refusal added.
    const std::string reason =
        noun + " " + std::to_string(first) + " is one more than an image holds: the motion has " +
        std::to_string(total) + " " + noun + "s" + note + ", at most " + most + " fit";
    findings.Refuse(line, Code::TooManyNodes,
                    reason + ", and the library refuses the file (KOLTRA2_ERR_FORMAT)", reason);
}

void Findings::Add(LineNumber line, Code code, Severity severity, std::string message) {
    // Each code has two neighbouring slots, warning then error, so a code made with both
    // severities is kept and counted apart: the code of value 3 uses slots 6 and 7. The table
    // grows only as far as the highest slot used.
    const std::size_t slot =
        2 * static_cast<std::size_t>(code) + (severity == Severity::Error ? 1 : 0);
    if (counted_.size() <= slot) {
        counted_.resize(slot + 1);
    }
    Counted& of = counted_[slot];
    ++made_;
    if (of.kept < FINDINGS_KEPT_OF_A_CODE) {
        ++of.kept;
        // Holds the number of findings made before this one, kept or not, so the very first gets
        // 0. It is pushed together with list_, and NoteSince relies on the two having the same
        // length and order.
        madeAt_.push_back(made_ - 1);
        list_.push_back({.file = {},
                         .line = line,
                         .node = -1,
                         .severity = severity,
                         .code = std::string(CodeName(code)),
                         .message = std::move(message)});
        return;
    }
    // The first finding past the kept ones names the group and seeds its lowest line. Without the
    // seed, the minimum below would stay at the initial 0.
    if (of.more == 0) {
        of.code = std::string(CodeName(code));
        of.severity = severity;
        of.first = line;
    }
    ++of.more;
    // Findings need not arrive in line order, so the range is widened at both ends rather than
    // taken from the first and last made.
    of.first = std::min(of.first, line);
    of.last = std::max(of.last, line);
}

void Findings::Warn(LineNumber line, Code code, std::string message) {
    Add(line, code, Severity::Warning, std::move(message));
}

void Findings::Refuse(LineNumber line, Code code, std::string message, std::string reason) {
    ++refusals_;
    if (line != 0) {
        if (first_.line == 0 || line < first_.line) {
            otherRefusals_ += first_.line == 0 ? 0 : 1;
            first_.line = line;
            firstOwnReason_ = !reason.empty();
            // The message is copied here because the call to Add below moves it away; made_ is
            // likewise read before Add raises it, so it is this refusal's own place in the count.
            first_.reason = firstOwnReason_ ? std::move(reason) : message;
            firstMadeAt_ = made_;
        } else {
            ++otherRefusals_;
        }
    }
    Add(line, code, Severity::Error, std::move(message));
}

// `from` is a Count() taken earlier. Since madeAt_ only rises, the walk goes back from the end and
// stops at the first older finding: with madeAt_ 0, 1, 5, 6 and `from` 5, the last two get the
// note. Findings that were only counted have no message to extend.
void Findings::NoteSince(std::size_t from, const std::string& note) {
    for (std::size_t k = list_.size(); k > 0 && madeAt_[k - 1] >= from; --k) {
        list_[k - 1].message += note;
    }
    // A first refusal whose reason was copied from its message gets the note too, so both still
    // agree; a reason of its own is left as given.
    if (first_.line != 0 && !firstOwnReason_ && firstMadeAt_ >= from) {
        first_.reason += note;
    }
}

// Leaves the refusal counts alone, so a flagged finding makes HasError true while HasRefusal and
// FirstRefusal do not see it.
void Findings::Flag(LineNumber line, Code code, std::string message) {
    Add(line, code, Severity::Error, std::move(message));
}

bool Findings::HasRefusal() const {
    return refusals_ > 0;
}

bool Findings::HasError() const {
    // Looks at the kept findings, so it must be asked before TakeSorted moves them out. HasRefusal
    // goes by its own count and still answers afterwards.
    return std::any_of(list_.begin(), list_.end(),
                       [](const Finding& d) { return d.severity == Severity::Error; });
}

std::vector<Finding> Findings::TakeSorted() {
    // The count of each code's rest, on the line of the first counted: in
    // a file of one finding a line, right after the last one kept.
    for (const Counted& of : counted_) {
        if (of.more == 0) {
            continue;
        }
        std::string message = "and " + std::to_string(of.more) + " more like it (" + of.code + ")";
        if (of.first > 0) {
            message += of.first == of.last ? ", on line " + std::to_string(of.first)
                                           : ", on lines " + std::to_string(of.first) + " to " +
                                                 std::to_string(of.last);
        }
        list_.push_back({.file = {},
                         .line = of.first,
                         .node = -1,
                         .severity = of.severity,
                         .code = of.code,
                         .message = std::move(message),
                         .more = of.more});
    }
    // Findings come mostly in line order already: a file of a finding on
    // every line is not sorted for nothing.
    const auto byLine = [](const Finding& a, const Finding& b) { return a.line < b.line; };
    if (!std::is_sorted(list_.begin(), list_.end(), byLine)) {
        // The sort must be stable: it keeps findings of one line in the order they were made, and
        // puts a count, appended last, after the kept findings of its line.
        std::stable_sort(list_.begin(), list_.end(), byLine);
    }
    // Clears the bookkeeping that belongs to the list just given away; the first refusal and the
    // refusal counts stay.
    madeAt_.clear();
    counted_.clear();
    made_ = 0;
    // A member is not moved by a plain return, so without std::move the whole list would be
    // copied.
    return std::move(list_);
}

Refusal Findings::FirstRefusal(std::size_t& others) const {
    others = otherRefusals_;
    return first_;
}

std::string Quote(std::u16string_view text) {
    // A text of 41 units shows its first 40 and then three dots inside the closing quote; one of
    // exactly 40 is shown whole.
    const std::size_t shown = std::min(text.size(), QUOTE_UNITS);
    std::string quoted(1, '\'');
    quoted += util::Utf16ToUtf8(text.substr(0, shown));
    quoted += shown < text.size() ? "...'" : "'";
    return quoted;
}

std::string KeywordName(std::u16string_view keyword) {
    std::u16string_view name = keyword;
    if (!name.empty() && name.back() == u':') {
        name.remove_suffix(1);
    }
    return util::Utf16ToUtf8(name);
}

bool IsBlankText(std::u16string_view text) {
    // True for an empty text as well, since there is no unit to fail the test.
    return std::all_of(text.begin(), text.end(), IsBlank);
}

// Makes at most one finding, in the order missing, not a number, too wide. The text is parsed
// again only to judge it; every path returns the value the line step read, whatever was reported.
std::int32_t CheckNumber(Findings& findings, const LineContext& at,
                         const motionfile::NumberField& number, const std::string& what,
                         Width width, const std::string& missingNote) {
    const std::u16string_view text = number.field.text;
    const std::int32_t value = number.value;
    const std::string subject = at.keyword + ": " + what;
    if (!number.field.present) {
        findings.Warn(at.line, Code::MissingField,
                      subject + " is missing; it reads as 0" + missingNote);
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
    long long magnitude = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // Capping at 2 to the 40th keeps a long run of digits from overflowing, and is still far
        // beyond 32 bits with either sign, so the range test below fails as it should.
        magnitude = std::min<long long>(magnitude * 10 + (text[i] - u'0'), 1LL << 40);
        ++i;
    }
    const bool hasDigits = i > digitsStart;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    // Catches an empty or blank field, a sign without digits, and anything left over: "12 3" stops
    // at the 3.
    if (!hasDigits || i != text.size()) {
        findings.Warn(at.line, Code::NotANumber,
                      subject + " " + Quote(text) + " is not a whole number; it reads as " +
                          std::to_string(value));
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
        case Width::Bits16:
            low = -32768, high = 65535, bits = 16;
            // Takes both readings of 16 bits, signed and unsigned: -1 and 65535 store the same
            // bits, and neither is reported.
            break;
        case Width::Time16:
            low = 0, high = 65535, bits = 16;
            break;
        case Width::Signed32:
            break;
    }
    if (exact < low || exact > high) {
        if (bits == 32) {
            findings.Warn(at.line, Code::Beyond32Bits,
                          subject + " " + Quote(text) +
                              " is beyond the 32-bit range; it reads as " + std::to_string(value));
        } else {
            const std::uint32_t mask = bits == 8 ? 0xFFu : 0xFFFFu;
            // Masks the number as read, not the exact one, because that is what gets stored. The
            // cast makes a negative number wrap: in 8 bits, 300 leaves 44 and -1 leaves 255.
            const std::uint32_t kept = static_cast<std::uint32_t>(value) & mask;
            findings.Warn(at.line, Code::WideField,
                          subject + " " + std::to_string(exact) + " does not fit in " +
                              std::to_string(bits) + " bits; the library keeps its low " +
                              std::to_string(bits) + " bits, " + std::to_string(kept));
        }
    }
    return value;
}

void CheckAxisCount(Findings& findings, const ReadLine& read,
                    const motionfile::LineMeaning& meaning, AxisSetting& axes) {
    CheckNumber(findings, {read.line, KeywordName(motionfile::KEYWORD_ENABLE_AXIS)},
                meaning.axisField, "the axis count", Width::Signed32);
    // Replaces the whole setting, which also clears zeroReported, so a new _ENABLE_AXIS line with
    // a zero count is reported afresh.
    axes = {meaning.axisCount, meaning.mostAxes, read.line, false};
}

namespace {

// A pose time beyond what the board's time byte holds.
void CheckPoseTime(Findings& findings, const LineContext& at, const motionfile::PoseLine& pose) {
    CheckNumber(findings, at, pose.time, "the pose time", Width::Time16);
    const std::uint16_t time = pose.poseTime;
    // Judged apart from the 16-bit check above, since a time can fit its field and still be too
    // long for the board. A missing time has already been reported and is passed over.
    if (pose.time.field.present && time > compile::MAX_TIME_BYTE) {
        findings.Warn(at.line, Code::WidePoseTime,
                      at.keyword + ": the pose time " + std::to_string(time) + " is above " +
                          std::to_string(compile::MAX_TIME_BYTE) +
                          ", the longest the board takes; the time byte is its low 8 "
                          "bits held within " +
                          std::to_string(compile::MIN_TIME_BYTE) + " to " +
                          std::to_string(compile::MAX_TIME_BYTE) + ": " +
                          std::to_string(compile::TimeByte(time, compile::TIME_SCALE)));
    }
}

// The value list's items as the line step stored them, and how many it held.
void CheckValueList(Findings& findings, const LineContext& at, const motionfile::PoseLine& pose,
                    AxisSetting& axes, LineNumber earlierPose) {
    // With no list there are no items to weigh, so neither the axis count nor the positions are
    // checked.
    if (!pose.values.present) {
        findings.Warn(at.line, Code::MissingValueList,
                      at.keyword + ": the value list is missing; the first axis reads 0");
        return;
    }
    const int count = pose.items;
    const int stored = pose.stored;
    const std::u16string_view* const items = pose.itemText;
    const std::uint16_t* const values = pose.axisValues;
    if (axes.count <= 0) {
        // Told once for each AxisSetting: the first pose line with a list speaks for those after
        // it, and later ones go straight to the checks of their items.
        if (!axes.zeroReported) {
            const std::string why = axes.line == 0
                                        ? "no _ENABLE_AXIS line comes before it"
                                        : "the _ENABLE_AXIS line " + std::to_string(axes.line) +
                                              " gives " + std::to_string(axes.count);
            findings.Warn(at.line, Code::AxisCountZero,
                          "the axis count is 0 here (" + why +
                              "), so this pose line and every one after it up to the "
                              "next _ENABLE_AXIS store only their first value");
            axes.zeroReported = true;
        }
    } else if (count > axes.count) {
        std::string axis = "the axis count is " + std::to_string(axes.count);
        if (axes.count == axes.most) {
            axis += " (the most this format takes)";
        }
        findings.Warn(at.line, Code::TooManyValues,
                      at.keyword + ": the value list has " + std::to_string(count) +
                          " values but " + axis + "; the last " + std::to_string(count - stored) +
                          " are ignored");
    } else if (count < axes.count) {
        // Axes are numbered from 0, so the first one not given has the number of values present.
        // With 4 values, an axis count of 5 names axis 4, 6 names axes 4 and 5, and 8 names axes 4
        // to 7.
        const int missing = axes.count - count;
        const std::string which = missing == 1 ? "axis " + std::to_string(count) + " is"
                                               : "axes " + std::to_string(count) +
                                                     (missing == 2 ? " and " : " to ") +
                                                     std::to_string(axes.count - 1) + " are";
        const std::string kept = earlierPose == 0 ? std::string(missing == 1 ? "stays 0" : "stay 0")
                                                  : (missing == 1 ? "keeps the value of line "
                                                                  : "keep the values of line ") +
                                                        std::to_string(earlierPose);
        findings.Warn(at.line, Code::ShortValueList,
                      at.keyword + ": the value list has " + std::to_string(count) +
                          (count == 1 ? " value" : " values") + " but the axis count is " +
                          std::to_string(axes.count) + "; " + which + " not given and " + kept);
    }
    // Counted ahead of the loop because the single decimal warning has to say how many more there
    // are. Only stored items are looked at; ignored ones have no value to quote.
    const auto decimals = std::count_if(items, items + stored, IsDecimal);
    bool decimalTold = false;
    for (int k = 0; k < stored; ++k) {
        const std::u16string_view item = items[static_cast<std::size_t>(k)];
        // Tested before the decimal form, so six digits such as 001234 pass as a position.
        if (IsPosition(item)) {
            continue;
        }
        const std::string value =
            at.keyword + ": value " + std::to_string(k + 1) + " " + Quote(item);
        if (IsDecimal(item)) {
            // One warning a list: a list in decimal is all in decimal.
            if (decimalTold) {
                continue;
            }
            decimalTold = true;
            const std::string more = decimals > 1
                                         ? " (" + std::to_string(decimals - 1) +
                                               (decimals == 2 ? " more value of the list holds"
                                                              : " more values of the list hold") +
                                               " digits alone)"
                                         : "";
            const long long number = std::stoll(util::Utf16ToUtf8(item));
            // The example is given only for numbers that four hexadecimal digits can show: 2048 in
            // decimal is 0x0800, while a negative or larger number gets none.
            const std::string example = number >= 0 && number <= 0xFFFF
                                            ? ": " + std::to_string(number) + " in decimal is " +
                                                  Hex4(static_cast<unsigned>(number))
                                            : "";
            findings.Warn(at.line, Code::DecimalPosition,
                          value +
                              " holds digits alone, but a position is two characters and "
                              "four hexadecimal digits" +
                              example + "; it reads as " + Hex4(values[k]) + more);
            continue;
        }
        if (std::any_of(item.begin(), item.end(), IsBlank)) {
            // What the value reads as once its spaces go, when that is a
            // position.
            Text bare;
            std::copy_if(item.begin(), item.end(), std::back_inserter(bare),
                         [](char16_t unit) { return !IsBlank(unit); });
            std::string fixed = "remove the space";
            // The value is spelled out only if dropping the blanks leaves a full position: "0
            // x0800" becomes 0x0800, but "0x 800" leaves five characters and just gets the advice.
            // The +2 skips the two leading characters that IsPosition has shown to be there.
            if (IsPosition(bare)) {
                fixed += ": " + Quote(bare) + " reads as " +
                         Hex4(static_cast<unsigned>(motionfile::ParseHexWord(bare.c_str() + 2)));
            }
            findings.Warn(at.line, Code::SpaceInValueList,
                          value +
                              " holds a space, which counts as one of the two characters before "
                              "the four hexadecimal digits, so it reads as " +
                              Hex4(values[k]) + "; " + fixed);
            continue;
        }
        // What is left is neither a position, nor short decimal, nor broken by a blank: 0x08, for
        // instance, or a run of ten digits.
        findings.Warn(at.line, Code::BadPosition,
                      value +
                          " is not two characters and four hexadecimal digits (such as 0x0800); "
                          "it reads as " +
                          Hex4(values[k]));
    }
}

}  // namespace

// Both arrays need an entry for each axis of the profile, as they are indexed by its axes.
void CheckAxisLimits(Findings& findings, const AxisProfile& profile, std::int64_t node,
                     const std::uint16_t* values, const LineNumber* lines, LineNumber nodeLine) {
    for (std::size_t axis = 0; axis < profile.axes.size(); ++axis) {
        const AxisLimits& limits = profile.axes[axis];
        const std::int64_t value = values[axis];
        const bool low = value < limits.lowest;
        // Both limits belong to the allowed range. A value below the lowest is never tested
        // against the highest.
        if (!low && value <= limits.highest) {
            continue;
        }
        const bool given = lines[axis] > 0;
        // An axis that no pose line set has no line of its own, so the finding goes on the node's
        // line and says why the value is 0. With a lowest of 100, such an axis is flagged even
        // though the file never mentions it.
        findings.Flag(given ? lines[axis] : nodeLine, Code::BeyondAxisLimit,
                      "node " + std::to_string(node) + "'s " + AxisCalled(&profile, axis) + " is " +
                          std::to_string(value) + " (" + Hex4(static_cast<unsigned>(value)) +
                          "), " +
                          (low ? "below its lowest, " + std::to_string(limits.lowest)
                               : "above its highest, " + std::to_string(limits.highest)) +
                          ", in the axis profile " + profile.file +
                          (given ? std::string()
                                 : ": no pose line gives it a value, so its pose block holds 0"));
    }
}

void CheckPoseValues(Findings& findings, const LineContext& at, const motionfile::PoseLine& pose,
                     AxisSetting& axes, LineNumber earlierPose) {
    // The time comes first, so its findings stand ahead of the value list's on the same line;
    // TakeSorted keeps that order.
    CheckPoseTime(findings, at, pose);
    CheckValueList(findings, at, pose, axes, earlierPose);
}

}  // namespace koltra2::motion
