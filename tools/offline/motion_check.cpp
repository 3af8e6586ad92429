// `koltra2 check`: a motion file read line by line with the library's own
// reader, so that every line, cut and stop falls where the library's fall, and
// each line weighed as the parser of its format takes it. Whether the library
// refuses the file is asked of the library itself.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "motionfile/fields.h"
#include "motionfile/motion_file.h"
#include "offline.h"
#include "platform/platform.h"

namespace koltra2::tools {

namespace {

using motionfile::TextUnit;
using Text = std::u16string;

// These limits go to ReadMotionLine, 1024 for the format line and 4095 for each later one.
// LINE_UNITS is one more than the larger limit, so a buffer of that size still ends in a zero when
// a line fills the limit.
constexpr int FIRST_LINE_LIMIT = 1024;
constexpr int LINE_LIMIT = 4095;
constexpr int LINE_UNITS = 4096;
constexpr int MAX_NODES = compile::MAX_COMPILED_NODES;
// The two formats cap the axis count differently. V1R4Check cuts a greater count down to 62, and
// WordNCheck turns 62 or more into 61. CheckValueList gets the same constant, to say in its
// message when the count is at the format's limit.
constexpr int V1R4_MAX_AXES = 62;
constexpr int WORDN_MAX_AXES = 61;
// The message about a flag string that is too long spells out this number as "first 30", so the
// two have to change together.
constexpr int FLAG_CHARACTERS = 30;
constexpr int QUOTE_UNITS = 40;  // the longest text quoted in a message

// --- text -------------------------------------------------------------------

std::string ToUtf8(const TextUnit* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t point = text[i];
        // A high surrogate followed by a low one makes one code point, and the extra ++i steps
        // over the second unit. For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200, plus 0x10000,
        // gives U+1F600.
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (point >= 0xD800 && point <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so the replacement
            // character stands for it and the message stays well-formed.
            point = 0xFFFD;
        }
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            // The lead byte tells how many bytes follow, and each following byte carries six bits.
            // U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            out.push_back(static_cast<char>(0xC0 | (point >> 6)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

// The text must not be null and must end in a zero unit; the zero is not counted. It measures
// field buffers and keyword literals.
std::size_t Length(const TextUnit* text) {
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// 'text', shortened when long, for a message.
std::string Quote(const Text& text) {
    // The cut counts code units, not characters: 40 units are shown whole, while 41 show the first
    // 40 followed by "...".
    const std::size_t shown = std::min<std::size_t>(text.size(), QUOTE_UNITS);
    return "'" + ToUtf8(text.data(), shown) + (shown < text.size() ? "...'" : "'");
}

// The keyword may stand anywhere in the text, not just at its start, so one line can match several
// keywords. The format checks therefore test each keyword by itself.
bool Contains(const Text& text, const char16_t* keyword) {
    return text.find(keyword) != Text::npos;
}

// Just these six ASCII characters are blank. A no-break space, for example, counts as text, so a
// line holding one is reported as a line without a keyword.
bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\v' ||
           unit == u'\f';
}

// Empty text counts as blank too, because all_of is true for an empty range.
bool IsBlankText(const Text& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return IsBlank(unit); });
}

bool IsHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

// Takes the low 16 bits, highest digit first, and pads with zeros: 2048 gives "0x0800". Bits above
// the sixteenth are dropped.
std::string Hex4(unsigned value) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.push_back(DIGITS[(value >> shift) & 0xF]);
    }
    return text;
}

// --- the file's raw bytes, to place each read on its line -------------------

class RawFile {
  public:
    // Reads the whole file into memory through a handle of its own, apart from the MotionFile that
    // the Reader uses, and closes it before returning. When the file cannot be opened, loaded_
    // stays false, and the Reader then numbers lines by counting its reads.
    bool Load(const Text& name) {
        using namespace platform;
        FileHandle file = OpenFile(name.c_str(), FILE_ACCESS_READ, FILE_SHARE_READ_ONLY,
                                   FILE_OPEN_EXISTING, FILE_ATTRIBUTES_NORMAL);
        if (file == nullptr) {
            return false;
        }
        std::uint8_t block[65536];
        for (;;) {
            const std::uint32_t got = ReadFile(file, block, sizeof block);
            if (got == 0) {
                break;
            }
            bytes_.insert(bytes_.end(), block, block + got);
        }
        CloseFile(file);
        // This has to be settled before the loop below, since Unit() and UnitAt() both depend on
        // utf16_.
        utf16_ = bytes_.size() >= 2 && bytes_[0] == 0xFF && bytes_[1] == 0xFE;
        // Stepping by whole units keeps half of a UTF-16 unit from passing as a line feed: U+010A
        // is stored as 0A 01 and is no line end. The offsets are collected in rising order, which
        // the binary search in LineAt needs.
        for (std::uint32_t offset = 0; offset < bytes_.size(); offset += Unit()) {
            if (UnitAt(offset) == 0x000A) {
                lineFeeds_.push_back(offset);
            }
        }
        loaded_ = true;
        return true;
    }

    bool Loaded() const { return loaded_; }
    bool Utf16() const { return utf16_; }
    std::uint32_t Unit() const { return utf16_ ? 2 : 1; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }

    // The code unit at a byte offset, or -1 beyond the end.
    long UnitAt(std::uint32_t offset) const {
        // A lone last byte in a UTF-16 file is no whole unit and counts as beyond the end. The
        // result is a long so that -1 differs from each unit value, 0 included.
        if (offset + Unit() > bytes_.size()) {
            return -1;
        }
        return utf16_ ? bytes_[offset] | (bytes_[offset + 1] << 8) : bytes_[offset];
    }

    // The physical line, 1 first, that holds the byte at `offset`.
    int LineAt(std::uint32_t offset) const {
        const auto before = std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), offset);
        return 1 + static_cast<int>(before - lineFeeds_.begin());
    }

    // True when a read from `offset` begins a physical line rather than going
    // on inside one (after a cut or a zero unit).
    bool StartsLine(std::uint32_t offset) const {
        if (offset == 0 || (utf16_ && offset == 2)) {
            return true;
        }
        return offset >= Unit() && UnitAt(offset - Unit()) == 0x000A;
    }

    // Units from `offset` (past a mark the reader drops) up to the line feed,
    // a zero unit or the end: how long the line stands in the file.
    std::uint32_t LineUnitsFrom(std::uint32_t offset) const {
        // Reader::Next compares this count with the length of the line it was given. A mark
        // counted here would make the line in the file look one unit longer than the line read,
        // and a cut would be reported where there is none.
        if (utf16_ && UnitAt(offset) == 0xFEFF) {
            offset += 2;
        }
        std::uint32_t units = 0;
        // The test unit > 0 ends the count both at a zero unit and at the -1 that UnitAt gives
        // beyond the end.
        for (long unit = UnitAt(offset); unit > 0 && unit != 0x000A; unit = UnitAt(offset)) {
            ++units;
            offset += Unit();
        }
        return units;
    }

    // The text from `offset` to the end, as units.
    Text TextFrom(std::uint32_t offset) const {
        Text text;
        // Unlike LineUnitsFrom, this goes on past zero units and stops just at the end, so
        // ReportEarlyStop also sees the text behind a zero.
        for (long unit = UnitAt(offset); unit >= 0; unit = UnitAt(offset)) {
            text.push_back(static_cast<char16_t>(unit));
            offset += Unit();
        }
        return text;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint32_t> lineFeeds_;
    bool utf16_ = false;
    bool loaded_ = false;
};

// --- diagnostics ------------------------------------------------------------

class Findings {
  public:
    // A warning leaves HasError false; Refuse is for what makes the library refuse the file.
    // CheckMotionFile relies on this difference to tell whether a refusal has already been
    // explained.
    void Warn(int line, std::string message) { Add(line, Severity::Warning, std::move(message)); }
    void Refuse(int line, std::string message) { Add(line, Severity::Error, std::move(message)); }
    bool HasError() const {
        return std::any_of(list_.begin(), list_.end(),
                           [](const Diagnostic& d) { return d.severity == Severity::Error; });
    }
    std::vector<Diagnostic> Sorted() const {
        std::vector<Diagnostic> sorted = list_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
        return sorted;
    }

  private:
    void Add(int line, Severity severity, std::string message) {
        list_.push_back({line, severity, std::move(message)});
    }
    std::vector<Diagnostic> list_;
};

// --- fields, taken as the parsers take them --------------------------------

// The fields of one line in order; once one is missing, it and every later
// field read as empty text.
class Fields {
  public:
    // Keeps a pointer into the caller's text and no copy, so the line must outlive this object and
    // stay unchanged while fields are taken.
    explicit Fields(const Text& line) : position_(line.c_str()) {}

    bool Next() { return Take(false); }
    bool NextName() { return Take(true); }
    const Text& Value() const { return value_; }
    // What follows the last field taken; null once a field was missing.
    const TextUnit* Rest() const { return position_; }

  private:
    // Each call goes on where the last one ended. A null position means that a field was missing;
    // it then stays null, so every later call skips the extraction, gives empty text and returns
    // false.
    bool Take(bool name) {
        // Cleared first, so that a field that is not extracted reads as empty and does not repeat
        // the field before it.
        buffer_[0] = 0;
        if (position_ != nullptr) {
            position_ = name ? motionfile::ExtractNameField(position_, buffer_)
                             : motionfile::ExtractField(position_, buffer_);
        }
        value_.assign(buffer_, Length(buffer_));
        return position_ != nullptr;
    }

    const TextUnit* position_;
    TextUnit buffer_[LINE_UNITS];
    Text value_;
};

// The range a number may have without a finding. Bits16 takes -32768 to 65535, because both the
// signed and the unsigned way of writing 16 bits fit; Time16 takes 0 to 65535, so a negative pose
// time is reported.
enum class Width { Unsigned8, Bits16, Time16, Signed32 };

// One physical line's context for messages.
struct LineContext {
    int line = 0;
    std::string keyword;  // "_VARCON", for messages
};

// Reports a numeric field that is missing, not a number, or too wide for the
// bits it goes into; returns the number as the library reads it.
std::int32_t CheckNumber(Findings& findings, const LineContext& at, bool present, const Text& text,
                         const std::string& what, Width width,
                         const std::string& missingNote = "") {
    // The value returned comes from the library's own ParseDecimal on every path. The scan below
    // just judges how the text is written and never changes that value.
    const std::int32_t value = motionfile::ParseDecimal(text.c_str());
    const std::string subject = at.keyword + ": " + what;
    // The caller's note matters for links: a missing link reads as 0, which names node 0, while
    // "no link" would be -1.
    if (!present) {
        findings.Warn(at.line, subject + " is missing; it reads as 0" + missingNote);
        return value;
    }
    // A whole number: optional blanks, an optional sign, digits, optional blanks.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    long long magnitude = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The cap keeps a long row of digits from overflowing. 1 << 40 times ten still fits in a
        // long long with ease, and it is far beyond each range below, so a capped number is still
        // reported as too large.
        magnitude = std::min<long long>(magnitude * 10 + (text[i] - u'0'), 1LL << 40);
        ++i;
    }
    const bool hasDigits = i > digitsStart;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    // A sign alone has no digits, and "12x" stops the scan at index 2 of 3; both are reported with
    // the value the library makes of them, and the range check is skipped.
    if (!hasDigits || i != text.size()) {
        findings.Warn(at.line, subject + " " + Quote(text) +
                                   " is not a whole number; it reads as " + std::to_string(value));
        return value;
    }
    // The text has passed the check of its shape, so a '-' found in it can only be its leading
    // sign.
    const long long exact = text.find(u'-') != Text::npos ? -magnitude : magnitude;
    // The default range is that of Signed32; the other widths narrow it. The bits value also picks
    // the wording and the mask of the message below.
    long long low = INT_MIN;
    long long high = INT_MAX;
    int bits = 32;
    switch (width) {
        case Width::Unsigned8:
            low = 0, high = 255, bits = 8;
            break;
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
            // Shows what is left after the cut to the field's width: 300 in 8 bits leaves 44, and
            // -1 in 8 bits leaves 255.
            const std::uint32_t mask = bits == 8 ? 0xFFu : 0xFFFFu;
            const std::uint32_t kept = static_cast<std::uint32_t>(value) & mask;
            findings.Warn(at.line, subject + " " + std::to_string(exact) + " does not fit in " +
                                       std::to_string(bits) + " bits; the library keeps its low " +
                                       std::to_string(bits) + " bits, " + std::to_string(kept));
        }
    }
    // The value is returned uncut, even after a finding that it does not fit; callers that store
    // it narrow it themselves.
    return value;
}

// --- the motion as the parser builds it ------------------------------------

enum class Kind { Pose, Mif, VarCon, VarVar, OldLoop, StartMot, EndMot };

// The phrases are worded to complete SetKind's sentence "turns the start node into ...", hence the
// articles. The return after the switch covers a value outside the enum.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Pose:
            return "a pose";
        case Kind::Mif:
            return "a condition (_MIF)";
        case Kind::VarCon:
            return "a _VARCON step";
        case Kind::VarVar:
            return "a _VARVAR step";
        case Kind::OldLoop:
            return "a loop (_OLDLOOP)";
        case Kind::StartMot:
            return "the start node";
        case Kind::EndMot:
            return "an end node (_ENDMOT)";
    }
    return "a node";
}

// A node made by _MOTION_INFO counts as a pose until a line sets another kind. The links hold 16
// signed bits, so 65535 in the file becomes -1, no link.
struct Node {
    int line = 0;
    std::int16_t nextIndex = 0;
    std::int16_t jumpIndex = 0;
    Kind kind = Kind::Pose;
};

// Replaced as a whole at each _ENABLE_AXIS line. This also clears zeroReported, so a count of 0 is
// reported once for each setting and not once for each pose. The count has no lower bound and can
// be negative.
struct AxisSetting {
    int count = 0;
    int line = 0;  // of its _ENABLE_AXIS line; 0 for none
    bool zeroReported = false;
};

std::string NodeAt(int index, const Node& node) {
    return "node " + std::to_string(index) + " (line " + std::to_string(node.line) + ")";
}

// What a pose line's value list stores, as the parsers store it.
void CheckValueList(Findings& findings, const LineContext& at, bool present, const Text& list,
                    AxisSetting& axes, int formatMaxAxes) {
    if (!present) {
        findings.Warn(at.line, at.keyword + ": the value list is missing; the first axis reads 0");
        return;
    }
    std::vector<Text> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(u',', start);
        // Each comma separates two items, even when one of them is empty: "0x0800," gives two, the
        // second empty. At least one item results even from empty text, so the first axis is
        // always checked.
        items.push_back(list.substr(start, comma == Text::npos ? Text::npos : comma - start));
        if (comma == Text::npos) {
            break;
        }
        start = comma + 1;
    }
    const int count = static_cast<int>(items.size());
    // A count of 0 or below still stores the first value, hence the max with 1. Five values with a
    // count of 3 store 3; two values with a count of 3 store 2.
    int stored = std::min(count, std::max(axes.count, 1));
    stored = std::min(stored, motionfile::AXIS_COUNT);
    // With no usable count, the surplus of values is not reported by itself, since this one
    // warning covers every pose line up to the next _ENABLE_AXIS.
    if (axes.count <= 0) {
        if (!axes.zeroReported) {
            const std::string why = axes.line == 0
                                        ? "no _ENABLE_AXIS line comes before it"
                                        : "the _ENABLE_AXIS line " + std::to_string(axes.line) +
                                              " gives " + std::to_string(axes.count);
            findings.Warn(at.line, "the axis count is 0 here (" + why +
                                       "), so this pose line and every one after it up to the "
                                       "next _ENABLE_AXIS store only their first value");
            axes.zeroReported = true;
        }
    } else if (count > axes.count) {
        // Just a surplus gets here; a list with fewer values than axes gives no finding. Five
        // values with a count of 3 report the last 2 as ignored.
        std::string axis = "the axis count is " + std::to_string(axes.count);
        if (axes.count == formatMaxAxes) {
            axis += " (the most this format takes)";
        }
        findings.Warn(at.line, at.keyword + ": the value list has " + std::to_string(count) +
                                   " values but " + axis + "; the last " +
                                   std::to_string(count - stored) + " are ignored");
    }
    for (int k = 0; k < stored; ++k) {
        const Text& item = items[static_cast<std::size_t>(k)];
        // The first two characters may be anything, since the value is read from the third on;
        // what counts is a length of exactly six and four hexadecimal digits at the end. A blank
        // beside a value breaks the length and is reported.
        const bool wellFormed = item.size() == 6 && IsHexDigit(item[2]) && IsHexDigit(item[3]) &&
                                IsHexDigit(item[4]) && IsHexDigit(item[5]);
        if (wellFormed) {
            continue;
        }
        // An item shorter than two characters has nothing at offset 2, and a pointer there would
        // lie past its end, so it is taken as 0 without calling ParseHexWord. With exactly two
        // characters the pointer is at the terminating zero.
        const unsigned reads =
            item.size() >= 2
                ? static_cast<unsigned>(motionfile::ParseHexWord(item.c_str() + 2)) & 0xFFFFu
                : 0u;
        findings.Warn(at.line, at.keyword + ": value " + std::to_string(k + 1) + " " + Quote(item) +
                                   " is not two characters and four hexadecimal digits (such as "
                                   "0x0800); it reads as " +
                                   Hex4(reads));
    }
}

void CheckPoseTime(Findings& findings, const LineContext& at, bool present, const Text& text) {
    const std::int32_t value =
        CheckNumber(findings, at, present, text, "the pose time", Width::Time16);
    // Works on the 16 bits that are stored. A time of 70000 thus gives two findings: CheckNumber
    // reports that 4464 is kept, and the check below reports the time byte 112, the low 8 bits of
    // 4464.
    const unsigned time = static_cast<std::uint16_t>(value);
    if (present && time > 239) {
        const unsigned low = time & 0xFF;
        // Worked values: 300 has the low byte 44 and gives 44; 256 has 0 and gives 1; 250 is held
        // to 239. A time above 239 can therefore come out far shorter than written.
        const unsigned byte = low == 0 ? 1 : (low > 239 ? 239 : low);
        findings.Warn(at.line, at.keyword + ": the pose time " + std::to_string(time) +
                                   " is above 239, the longest the board takes; the time byte is "
                                   "its low 8 bits held within 1 to 239: " +
                                   std::to_string(byte));
    }
}

// --- reading the file as the library does -----------------------------------

struct ReadLine {
    Text text;
    int line = 0;
};

// Wraps one pass through the file. Next is called until it returns false, and then
// ReportEarlyStop, which looks at the place where that last call stopped. The raw bytes and the
// findings are held by reference and must outlive the Reader; the file handle stays the caller's
// to close.
class Reader {
  public:
    Reader(motionfile::MotionFile file, const RawFile& raw, Findings& findings)
        : file_(file), raw_(raw), findings_(findings) {}

    // The next line as the library reads it; false where the library stops.
    bool Next(int limit, ReadLine& out) {
        // Taken before the read moves the position, so it is where this line begins. The line
        // number, the cut check and stop_ all depend on it.
        const std::uint32_t start = Position();
        // Cleared in full and one unit longer than the largest limit in use, so the text stays
        // zero-terminated. A greater line limit needs a greater LINE_UNITS.
        TextUnit buffer[LINE_UNITS] = {};
        const int length = motionfile::ReadMotionLine(buffer, limit, file_);
        ++reads_;
        out.text.assign(buffer, static_cast<std::size_t>(length));
        // Without the raw bytes the number of reads stands in for the line number. The two agree
        // as long as each physical line takes one read.
        out.line = raw_.Loaded() ? raw_.LineAt(start) : reads_;
        // Set before the test for an empty read, so after the last call it holds the place of the
        // line that ended the reading.
        stop_ = start;
        // A length of 0 ends the reading, whether at the end of the file, an empty line or a zero
        // unit. By then `out` already holds empty text and its line number, and ReportEarlyStop
        // tells the cases apart.
        if (length == 0) {
            return false;
        }
        if (raw_.Loaded()) {
            const bool continued = !raw_.StartsLine(start);
            const std::uint32_t inFile = raw_.LineUnitsFrom(start);
            // More units in the file than the read returned means that the limit cut the line. The
            // check works for a read that goes on inside a line as well, and is then worded as
            // "the rest of line".
            if (inFile > static_cast<std::uint32_t>(length)) {
                ReportCut(out.line, continued, limit, inFile);
            }
        }
        return true;
    }

    // After the last line: text the library never reads because an empty
    // line (or a zero unit) stopped it.
    void ReportEarlyStop() const {
        if (!raw_.Loaded()) {
            return;
        }
        const long unit = raw_.UnitAt(stop_);
        if (unit < 0) {
            return;  // the end of the file
        }
        // Begins one unit after the place of the stop, so the line feed, zero or mark that ended
        // the reading is not part of the text searched.
        const Text rest = raw_.TextFrom(stop_ + raw_.Unit());
        std::size_t ignored = 0;
        std::size_t begin = 0;
        // The test allows begin to equal the size, so the piece after a last line feed is looked
        // at too; it is empty and not counted. Then begin becomes size + 1 and the loop ends.
        while (begin <= rest.size()) {
            std::size_t end = rest.find(u'\n', begin);
            if (end == Text::npos) {
                end = rest.size();
            }
            const Text piece = rest.substr(begin, end - begin);
            // Pieces made up of blanks, zeros and marks lose nothing when ignored. A file that
            // just ends in empty lines therefore gets no finding.
            if (!std::all_of(piece.begin(), piece.end(),
                             [](char16_t u) { return IsBlank(u) || u == 0 || u == 0xFEFF; })) {
                ++ignored;
            }
            begin = end + 1;
        }
        if (ignored == 0) {
            return;
        }
        const int line = raw_.LineAt(stop_);
        std::string what = "line " + std::to_string(line) + " is empty";
        if (unit == 0) {
            // The unit at the stop picks the wording. A mark can appear as 0xFEFF in UTF-16 text
            // only, since a unit of 8-bit text is at most 255.
            what = "line " + std::to_string(line) + " holds a zero character";
        } else if (unit == 0xFEFF) {
            what = "line " + std::to_string(line) + " begins with a byte-order mark";
        }
        findings_.Warn(line, what + ", and the library stops reading there: the " +
                                 std::to_string(ignored) + " line(s) of text after it are ignored");
    }

  private:
    std::uint32_t Position() const { return motionfile::MotionFilePosition(file_); }

    void ReportCut(int line, bool continued, int limit, std::uint32_t inFile) const {
        std::string what =
            continued ? "the rest of line " + std::to_string(line) : "line " + std::to_string(line);
        std::string rest;
        // What becomes of the text behind the cut depends on the encoding and, for 8-bit text, on
        // the length: up to 8190 characters the rest is skipped, above that it comes back in
        // further reads. Those reads reach Next as continued lines and can be reported as cut
        // again.
        if (raw_.Utf16()) {
            rest = "the character after them is skipped and the rest is read as a line of its own";
        } else if (inFile > 8190) {
            rest = "the rest is read as further lines";
        } else {
            rest = "the rest of the line is skipped";
        }
        findings_.Warn(line, what + " has " + std::to_string(inFile) +
                                 " characters; the library reads only the first " +
                                 std::to_string(limit) + ", " + rest);
    }

    motionfile::MotionFile file_;
    const RawFile& raw_;
    Findings& findings_;
    std::uint32_t stop_ = 0;
    int reads_ = 0;
};

// --- the two formats --------------------------------------------------------

const char16_t* const V1R4_KEYWORDS[] = {u"_ENABLE_AXIS:", u"_MOTION_INFO:", u"_MIF:",
                                         u"_VARCON:",      u"_VARVAR:",      u"_OLDLOOP:",
                                         u"_ENDMOT:",      u"_STARTMOT:",    u"_POSE:"};

// WordNCheck uses this as well, to tell a line meant for the other format from one with no
// keyword. A keyword added to the list is recognised here and before the first node, but still
// needs its own branch in V1R4Check::Line.
bool HasAnyV1R4Keyword(const Text& line) {
    return std::any_of(std::begin(V1R4_KEYWORDS), std::end(V1R4_KEYWORDS),
                       [&](const char16_t* keyword) { return Contains(line, keyword); });
}

// Follows the parser's state line by line: Line is called for each line in file order and Finish
// once after the last. Field errors are reported at once; what depends on the number of nodes or
// on where the start node stands has to wait for Finish.
class V1R4Check {
  public:
    explicit V1R4Check(Findings& findings) : findings_(findings) {}

    // The keywords are tested in a fixed order and do not exclude each other. On a line that holds
    // several, each takes its fields from the start of the same line, and the last kind set stays:
    // a line with both _MIF: and _POSE: leaves a pose.
    void Line(const ReadLine& read) {
        const Text& line = read.text;
        if (!HasAnyV1R4Keyword(line)) {
            NoKeyword(read);
            return;
        }
        if (Contains(line, u"_ENABLE_AXIS:")) {
            Fields fields(line);
            const bool present = fields.Next();
            const std::int32_t count =
                CheckNumber(findings_, {read.line, "_ENABLE_AXIS"}, present, fields.Value(),
                            "the axis count", Width::Signed32);
            // Just the upper end is limited, so 70 becomes 62 while a negative count is kept and
            // treated as 0 by CheckValueList. The line number is kept for that message.
            axes_ = {std::min(count, V1R4_MAX_AXES), read.line, false};
        }
        // Runs before the kind keywords, so a kind keyword on the same line applies to the node
        // made here and not to the one before it.
        if (Contains(line, u"_MOTION_INFO:")) {
            MotionInfo(read);
        }
        // Until the first _MOTION_INFO there is no node to change, and SetKind would index the
        // list with -1. The return here is what gives SetKind its precondition.
        if (current_ < 0) {
            for (const char16_t* keyword : V1R4_KEYWORDS) {
                if (Contains(line, keyword) && Text(keyword) != u"_ENABLE_AXIS:" &&
                    Text(keyword) != u"_MOTION_INFO:") {
                    // The length less one drops the keyword's colon from the message. The break
                    // after it keeps this to one finding for a line, whatever the number of
                    // keywords in it.
                    findings_.Warn(read.line, ToUtf8(keyword, Length(keyword) - 1) +
                                                  " comes before the first node (_MOTION_INFO); "
                                                  "the library ignores the line");
                    break;
                }
            }
            return;
        }
        if (Contains(line, u"_MIF:")) {
            SetKind(Kind::Mif, read.line);
            ThreeNumbers(line, {read.line, "_MIF"}, "the first argument", Width::Unsigned8,
                         "the second argument", Width::Unsigned8, "the third argument",
                         Width::Bits16);
        }
        if (Contains(line, u"_VARCON:")) {
            SetKind(Kind::VarCon, read.line);
            ThreeNumbers(line, {read.line, "_VARCON"}, "the left variable", Width::Unsigned8,
                         "the operation", Width::Unsigned8, "the constant", Width::Bits16);
        }
        // Differs from _VARCON in its third field, which names a variable and is held to 8 bits,
        // where the constant may use 16.
        if (Contains(line, u"_VARVAR:")) {
            SetKind(Kind::VarVar, read.line);
            ThreeNumbers(line, {read.line, "_VARVAR"}, "the left variable", Width::Unsigned8,
                         "the operation", Width::Unsigned8, "the right variable", Width::Unsigned8);
        }
        if (Contains(line, u"_OLDLOOP:")) {
            SetKind(Kind::OldLoop, read.line);
        }
        if (Contains(line, u"_ENDMOT:")) {
            SetKind(Kind::EndMot, read.line);
        }
        if (Contains(line, u"_STARTMOT:")) {
            // The first _STARTMOT settles the start node for the whole file. startNode_ keeps its
            // value even if a later line gives that node another kind, so a further _STARTMOT is
            // still ignored and no start node is added.
            if (startNode_ < 0) {
                SetKind(Kind::StartMot, read.line);
                startNode_ = current_;
                startLine_ = read.line;
            } else {
                findings_.Warn(read.line, "a second _STARTMOT (the first is on line " +
                                              std::to_string(startLine_) +
                                              "); the library ignores it");
            }
        }
        if (Contains(line, u"_POSE:")) {
            SetKind(Kind::Pose, read.line);
            Pose(read);
        }
    }

    // Links may name nodes further down the file, so they can be checked only now that the number
    // of nodes is known.
    void Finish() {
        const int count = static_cast<int>(nodes_.size());
        if (count == 0) {
            findings_.Warn(1, "the file has no nodes (no _MOTION_INFO line); the motion is empty");
        }
        for (int i = 0; i < count; ++i) {
            const Node& node = nodes_[static_cast<std::size_t>(i)];
            CheckLink(i, node, node.nextIndex, "nextIndex", "the motion ends after this node");
            CheckLink(i, node, node.jumpIndex, "jumpIndex", "the node has no jump");
        }
        // Position 0 needs no move, and a start node that has since become another kind is not
        // moved either, which is why its present kind is tested too.
        if (startNode_ > 0 && nodes_[static_cast<std::size_t>(startNode_)].kind == Kind::StartMot) {
            StartNotFirst();
        }
        // The library puts a start node of its own in front of a file without one.
        const int total = count + (startNode_ < 0 ? 1 : 0);
        if (total > MAX_NODES) {
            // The place in the file of the first node that does not fit. An added start node takes
            // one place: with none in the file and exactly MAX_NODES nodes, the total is one too
            // many and this is the file's last node.
            const int first = MAX_NODES - (startNode_ < 0 ? 1 : 0);
            findings_.Refuse(nodes_[static_cast<std::size_t>(first)].line,
                             "node " + std::to_string(first) +
                                 " is one more than an image holds: " + "the motion has " +
                                 std::to_string(total) + " nodes" +
                                 (startNode_ < 0 ? " with the start node the library adds" : "") +
                                 ", at most " + std::to_string(MAX_NODES) +
                                 " fit, and the library refuses the file (KOLTRA2_ERR_FORMAT)");
        }
    }

  private:
    void NoKeyword(const ReadLine& read) {
        if (!IsBlankText(read.text)) {
            findings_.Warn(read.line, "the line holds no keyword; the library ignores it");
        }
    }

    void MotionInfo(const ReadLine& read) {
        const LineContext at{read.line, "_MOTION_INFO"};
        Fields fields(read.text);
        // Without the name, the six numbers after it are missing as well. The one finding says so
        // for all of them, and `named` keeps the calls below from adding six more.
        const bool named = fields.NextName();
        if (!named) {
            findings_.Warn(read.line,
                           "_MOTION_INFO: the name field [[...]] is missing; it and every field "
                           "after it read as empty, so all six numbers read 0");
        }
        Node node;
        node.line = read.line;
        const char* const LAYOUT[] = {"layout value 1", "layout value 2", "layout value 3",
                                      "layout value 4"};
        for (const char* what : LAYOUT) {
            const bool present = fields.Next();
            if (named) {
                CheckNumber(findings_, at, present, fields.Value(), what, Width::Signed32);
            }
        }
        bool present = fields.Next();
        // The note reminds the reader that a link left out leads to node 0 and does not mean
        // "none".
        const std::int32_t next = named ? CheckNumber(findings_, at, present, fields.Value(),
                                                      "nextIndex", Width::Bits16, ", not -1")
                                        : 0;
        present = fields.Next();
        const std::int32_t jump = named ? CheckNumber(findings_, at, present, fields.Value(),
                                                      "jumpIndex", Width::Bits16, ", not -1")
                                        : 0;
        // Narrowed to 16 signed bits: 65535 becomes -1, no link, and gets no finding, because
        // Bits16 accepts both ways of writing it.
        node.nextIndex = static_cast<std::int16_t>(next);
        node.jumpIndex = static_cast<std::int16_t>(jump);
        nodes_.push_back(node);
        // From here on the kind lines apply to this node, until the next _MOTION_INFO makes
        // another.
        current_ = static_cast<int>(nodes_.size()) - 1;
    }

    void ThreeNumbers(const Text& line, const LineContext& at, const char* first, Width w1,
                      const char* second, Width w2, const char* third, Width w3) {
        // Takes the fields strictly in order, since each Next goes on from the last. The numbers
        // returned are not kept; just the findings matter for these steps.
        Fields fields(line);
        bool present = fields.Next();
        CheckNumber(findings_, at, present, fields.Value(), first, w1);
        present = fields.Next();
        CheckNumber(findings_, at, present, fields.Value(), second, w2);
        present = fields.Next();
        CheckNumber(findings_, at, present, fields.Value(), third, w3);
    }

    void Pose(const ReadLine& read) {
        const LineContext at{read.line, "_POSE"};
        Fields fields(read.text);
        bool present = fields.Next();
        CheckPoseTime(findings_, at, present, fields.Value());
        present = fields.Next();
        CheckValueList(findings_, at, present, fields.Value(), axes_, V1R4_MAX_AXES);
        const TextUnit* rest = fields.Rest();
        if (rest != nullptr) {
            const Text after(rest);
            // A name may stand between the value list and the flags and must be stepped over, or
            // it would be taken for the flag string. NextName is tried only when both brackets are
            // there, because a failed try would make the flags after it read as missing too.
            if (Contains(after, u"[[") && Contains(after, u"]]") && !fields.NextName()) {
                return;
            }
        }
        if (!fields.Next()) {
            return;  // no flag string: the flags stay as they are
        }
        const Text& flags = fields.Value();
        if (flags.size() > static_cast<std::size_t>(FLAG_CHARACTERS)) {
            findings_.Warn(read.line, "_POSE: the flag string has " + std::to_string(flags.size()) +
                                          " characters; only the first 30 count");
        }
        // Characters past the thirtieth have been reported above and do not count, so they are not
        // tested for 0 and 1.
        const std::size_t counted = std::min<std::size_t>(flags.size(), FLAG_CHARACTERS);
        for (std::size_t k = 0; k < counted; ++k) {
            // One finding covers the whole string, which it quotes, so the loop ends at the first
            // odd character.
            if (flags[k] != u'0' && flags[k] != u'1') {
                findings_.Warn(read.line, "_POSE: the flag string " + Quote(flags) +
                                              " holds characters other than 0 and 1; each "
                                              "clears its bit");
                break;
            }
        }
    }

    // Needs a current node, which the early return in Line ensures. A node may change its kind
    // several times, and the last one stays; just the change of a start node into something else
    // is reported, since the motion then has none.
    void SetKind(Kind kind, int line) {
        Node& node = nodes_[static_cast<std::size_t>(current_)];
        if (current_ == startNode_ && node.kind == Kind::StartMot && kind != Kind::StartMot &&
            !startTurnedReported_) {
            findings_.Warn(line, std::string("this line turns the start node (line ") +
                                     std::to_string(startLine_) + ") into " + KindName(kind) +
                                     ": the motion then has no start node, the library adds "
                                     "none, and it begins at the first node");
            startTurnedReported_ = true;
        }
        node.kind = kind;
    }

    void CheckLink(int index, const Node& node, std::int16_t link, const char* what,
                   const char* consequence) {
        const int count = static_cast<int>(nodes_.size());
        // -1 stands for no link. With 10 nodes, 0 to 9 are good and 10 or -2 is reported. This is
        // a warning, because the link is merely dropped here, while WordNCheck treats such a link
        // as a refusal.
        if (link == -1 || (link >= 0 && link < count)) {
            return;
        }
        findings_.Warn(node.line, std::string("_MOTION_INFO: ") + what + " " +
                                      std::to_string(link) + " of node " + std::to_string(index) +
                                      " names no node (the nodes are 0 to " +
                                      std::to_string(count - 1) + "); " + consequence);
    }

    void StartNotFirst() {
        const Node& start = nodes_[static_cast<std::size_t>(startNode_)];
        std::vector<std::string> affected;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            // The exchange swaps contents between place 0 and the start node's place, so a link
            // that names either of the two now reaches the other's contents. Links to other places
            // are unaffected.
            if (node.nextIndex == 0 || node.nextIndex == startNode_) {
                affected.push_back("node " + std::to_string(i) + "'s next");
            }
            // The jump number is looked at for conditions and loops alone; the other kinds carry
            // one in their _MOTION_INFO line but do not jump.
            if (node.kind == Kind::Mif || node.kind == Kind::OldLoop) {
                if (node.jumpIndex == 0 || node.jumpIndex == startNode_) {
                    affected.push_back("node " + std::to_string(i) + "'s jump");
                }
            }
        }
        std::string message = "the start node is " + NodeAt(startNode_, start) +
                              ", not the first node: the library moves it to the head by "
                              "exchanging its contents with node 0's (line " +
                              std::to_string(nodes_[0].line) +
                              "), so links that named either node now lead to the other";
        if (!affected.empty()) {
            message += " (";
            // Names at most six links, to keep the message short: with seven affected, six are
            // listed and ", ...)" closes the list.
            for (std::size_t i = 0; i < affected.size() && i < 6; ++i) {
                message += (i == 0 ? "" : ", ") + affected[i];
            }
            message += affected.size() > 6 ? ", ...)" : ")";
        }
        findings_.Warn(startLine_, message);
    }

    Findings& findings_;
    std::vector<Node> nodes_;
    AxisSetting axes_;
    // Index of the node that kind lines apply to; -1 until the first _MOTION_INFO.
    int current_ = -1;
    // Index of the first node marked by _STARTMOT, or -1 for none. It is not cleared when that
    // node changes kind, so whether it is still a start node has to be read from its kind.
    int startNode_ = -1;
    int startLine_ = 0;
    bool startTurnedReported_ = false;
};

// Here a _POSE line makes a node by itself and carries its own links, so a pose's number is simply
// its order in the file. There is no current node to track, and Finish needs only the list and its
// length.
class WordNCheck {
  public:
    explicit WordNCheck(Findings& findings) : findings_(findings) {}

    void Line(const ReadLine& read) {
        const Text& line = read.text;
        const bool axis = Contains(line, u"_ENABLE_AXIS:");
        const bool pose = Contains(line, u"_POSE:");
        if (axis) {
            Fields fields(line);
            const bool present = fields.Next();
            const std::int32_t count =
                CheckNumber(findings_, {read.line, "_ENABLE_AXIS"}, present, fields.Value(),
                            "the axis count", Width::Signed32);
            // 62 and above become 61, the format's most, while 61 stays as it is. Being set before
            // the pose is looked at, the count already applies to a _POSE on the same line.
            axes_ = {count >= 62 ? WORDN_MAX_AXES : count, read.line, false};
        }
        if (pose) {
            Pose(read);
        }
        if (axis || pose) {
            return;
        }
        if (HasAnyV1R4Keyword(line)) {
            findings_.Warn(read.line,
                           "POSEDEF_WORD_N files know only _ENABLE_AXIS and _POSE; the library "
                           "ignores this line");
        } else if (!IsBlankText(line)) {
            findings_.Warn(read.line, "the line holds no keyword; the library ignores it");
        }
    }

    void Finish() {
        const int count = static_cast<int>(nodes_.size());
        if (count == 0) {
            findings_.Warn(1, "the file has no poses (no _POSE line); the motion is empty");
        }
        // Too many poses are enough for a refusal, so the links are not checked after it. The
        // finding goes to the first pose past the limit, whose index is MAX_NODES.
        if (count > MAX_NODES) {
            findings_.Refuse(nodes_[MAX_NODES].line,
                             "pose " + std::to_string(MAX_NODES) +
                                 " is one more than an image holds: the motion has " +
                                 std::to_string(count) + " poses, at most " +
                                 std::to_string(MAX_NODES) +
                                 " fit, and the library refuses the file (KOLTRA2_ERR_FORMAT)");
            return;
        }
        for (int i = 0; i < count; ++i) {
            const Node& node = nodes_[static_cast<std::size_t>(i)];
            const std::string subject = "_POSE: pose " + std::to_string(i) + "'s ";
            const std::string range = " (the poses are 0 to " + std::to_string(count - 1) + ")";
            // A next of i + 1 is accepted even on the last pose, where it names one past the end.
            // With 3 poses, pose 2 may give 3, but pose 1 giving 3 is refused.
            const bool nextNamesNode = node.nextIndex == -1 || node.nextIndex == i + 1 ||
                                       (node.nextIndex >= 0 && node.nextIndex < count);
            if (!nextNamesNode) {
                findings_.Refuse(node.line, subject + "nextIndex " +
                                                std::to_string(node.nextIndex) + " names no pose" +
                                                range +
                                                "; the library refuses the file "
                                                "(KOLTRA2_ERR_FORMAT)");
            }
            // The jump has no such exception: it is -1 or the number of a pose in the file.
            const bool jumpNamesNode =
                node.jumpIndex == -1 || (node.jumpIndex >= 0 && node.jumpIndex < count);
            if (!jumpNamesNode) {
                findings_.Refuse(node.line, subject + "jumpIndex " +
                                                std::to_string(node.jumpIndex) + " names no pose" +
                                                range +
                                                "; the library refuses the file "
                                                "(KOLTRA2_ERR_FORMAT)");
            }
        }
    }

  private:
    void Pose(const ReadLine& read) {
        const LineContext at{read.line, "_POSE"};
        Fields fields(read.text);
        bool present = fields.Next();
        CheckPoseTime(findings_, at, present, fields.Value());
        present = fields.Next();
        CheckValueList(findings_, at, present, fields.Value(), axes_, WORDN_MAX_AXES);
        Node node;
        node.line = read.line;
        // The links follow the time and the value list, in this order. A missing one reads 0 and
        // so leads to pose 0, and the cast turns 65535 into -1.
        present = fields.Next();
        node.nextIndex = static_cast<std::int16_t>(CheckNumber(
            findings_, at, present, fields.Value(), "nextIndex", Width::Bits16, ", not -1"));
        present = fields.Next();
        node.jumpIndex = static_cast<std::int16_t>(CheckNumber(
            findings_, at, present, fields.Value(), "jumpIndex", Width::Bits16, ", not -1"));
        nodes_.push_back(node);
    }

    Findings& findings_;
    std::vector<Node> nodes_;
    AxisSetting axes_;
};

// The format line, as KOLTRA2_LoadMotion reads it. Unknown when the library
// would refuse the file for it.
ImageFormat CheckFormatLine(Findings& findings, const ReadLine& first, bool read) {
    static const std::string NEEDED = "; the library refuses the file (KOLTRA2_ERR_FORMAT)";
    // When nothing could be read, the first line was empty and its text is empty as well; `read`
    // then just picks the better wording.
    if (!read || !Contains(first.text, u"_MOTION_FORMAT:")) {
        findings.Refuse(1, std::string(read ? "the first line lacks \"_MOTION_FORMAT:\""
                                            : "the first line is empty") +
                               ", so it names no format" + NEEDED);
        return ImageFormat::Unknown;
    }
    TextUnit field[LINE_UNITS] = {};
    motionfile::ExtractField(first.text.c_str(), field);
    const Text tag(field, Length(field));
    ImageFormat format = ImageFormat::Unknown;
    // The name only has to occur within the field. POSEDEF_WORD_N is looked for first, so a field
    // that contained both names would be taken as that format.
    if (Contains(tag, u"POSEDEF_WORD_N")) {
        format = ImageFormat::WordN;
    } else if (Contains(tag, u"POSEDEF_V1R4")) {
        format = ImageFormat::V1R4;
    }
    if (format == ImageFormat::Unknown) {
        findings.Refuse(1, "the first line's first field " +
                               (tag.empty() ? std::string("is empty or missing")
                                            : Quote(tag) + " names no known format") +
                               " (POSEDEF_V1R4 or POSEDEF_WORD_N)" + NEEDED);
        return format;
    }
    const std::string name = FormatName(format);
    // Containing the name is enough to load, so a field such as "POSEDEF_V1R4x" earns a warning
    // and no refusal.
    if (ToUtf8(tag.data(), tag.size()) != name) {
        findings.Warn(1, "the format field " + Quote(tag) + " is not exactly " + name +
                             "; the library takes it as " + name +
                             " because it contains that "
                             "name");
    }
    return format;
}

}  // namespace

// Gets the verdict by compiling the file, then reads the file again to explain it. The compile
// comes first, so `result` is set even when one of the early returns below is taken. The findings
// never change the result.
CheckReport CheckMotionFile(const std::u16string& fileName) {
    Findings findings;
    CheckReport report;

    // The library's own verdict, the board aside.
    compile::CompiledMotion compiled;
    report.result = compile::CompileMotionFile(fileName.c_str(), compiled);
    // Just the result is wanted, so a successful compile is released at once.
    if (report.result == KOLTRA2_OK) {
        compile::ReleaseCompiledMotion(compiled);
    }

    if (fileName.empty()) {
        findings.Refuse(0, "the file name is empty (KOLTRA2_ERR_FILE)");
        report.diagnostics = findings.Sorted();
        return report;
    }
    motionfile::MotionFile file = motionfile::OpenMotionFile(fileName.c_str(), u"r");
    if (file == nullptr) {
        findings.Refuse(0, "the file cannot be opened (KOLTRA2_ERR_FILE)");
        report.diagnostics = findings.Sorted();
        return report;
    }
    RawFile raw;
    // The return value is not needed: if the bytes cannot be read, the Reader sees this through
    // Loaded() and goes on without cut and early-stop findings.
    raw.Load(fileName);
    Reader reader(file, raw, findings);

    ReadLine line;
    const bool firstRead = reader.Next(FIRST_LINE_LIMIT, line);
    const ImageFormat format = CheckFormatLine(findings, line, firstRead);
    // Without a known format there is no parser to compare with, so the remaining lines are left
    // unread and the refusal of the first line stands alone.
    if (format != ImageFormat::Unknown) {
        V1R4Check v1r4(findings);
        WordNCheck wordN(findings);
        while (reader.Next(LINE_LIMIT, line)) {
            if (format == ImageFormat::V1R4) {
                v1r4.Line(line);
            } else {
                wordN.Line(line);
            }
        }
        // Has to follow the loop, because it looks at the place where the last Next returned
        // false.
        reader.ReportEarlyStop();
        if (format == ImageFormat::V1R4) {
            v1r4.Finish();
        } else {
            wordN.Finish();
        }
    }
    motionfile::CloseMotionFile(file);

    // Every refusal of the library shows as an error, even one this reading
    // did not foresee.
    if (report.result != KOLTRA2_OK && !findings.HasError()) {
        findings.Refuse(0,
                        "the library refuses the file (" +
                            std::string(report.result == KOLTRA2_ERR_FILE ? "KOLTRA2_ERR_FILE"
                                                                          : "KOLTRA2_ERR_FORMAT") +
                            ")");
    }
    report.diagnostics = findings.Sorted();
    return report;
}

}  // namespace koltra2::tools
