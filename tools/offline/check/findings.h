// The checker's vocabulary: the findings it collects, and the checks that
// both formats make on the fields of a line (numbers, value lists, pose
// times), each weighing a field as the library reads it.
#ifndef KOLTRA2_TOOLS_OFFLINE_CHECK_FINDINGS_H
#define KOLTRA2_TOOLS_OFFLINE_CHECK_FINDINGS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "motionfile/line_fields.h"
#include "motionfile/motion_file.h"
#include "offline.h"

namespace koltra2::offline {

using motionfile::TextUnit;
using Text = std::u16string;
using LineNumber = std::int64_t;

class Findings {
  public:
    void Warn(LineNumber line, std::string message);
    void Refuse(LineNumber line, std::string message);
    bool HasError() const;
    // In line order; the findings of one line in the order they were made.
    std::vector<tools::Diagnostic> Sorted() const;

  private:
    std::vector<tools::Diagnostic> list_;
};

// One line as the library read it, and the physical line of the file it
// stands on.
struct ReadLine {
    Text text;
    LineNumber line = 0;
};

// 'text', shortened when long, for a message.
std::string Quote(std::u16string_view text);
// A keyword without its colon, for a message: "_POSE".
std::string KeywordName(const TextUnit* keyword);
// True for a line of nothing but white space.
bool IsBlankText(std::u16string_view text);

// The fields of one line, taken in order by the parsers' own reader into a
// buffer that holds any field a line can carry.
class FieldReader {
  public:
    explicit FieldReader(const Text& line);
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    bool Next() { return fields_.Next(); }
    bool NextName() { return fields_.NextName(); }
    std::u16string_view Value() const { return buffer_; }
    const TextUnit* Rest() const { return fields_.Rest(); }

  private:
    TextUnit buffer_[motionfile::LINE_BUFFER_UNITS];
    motionfile::LineFields fields_;
};

// The bits a number goes into.
enum class Width { Unsigned8, Bits16, Time16, Signed32 };

// Where a field stands, for messages.
struct LineContext {
    LineNumber line = 0;
    std::string keyword;  // "_VARCON"
};

// Reports a numeric field that is missing, not a number, or too wide for the
// bits it goes into; returns the number as the library reads it.
std::int32_t CheckNumber(Findings& findings, const LineContext& at, bool present,
                         std::u16string_view text, const std::string& what, Width width,
                         const std::string& missingNote = "");

// The axis count in force, and the _ENABLE_AXIS line that set it.
struct AxisSetting {
    int count = 0;
    LineNumber line = 0;  // 0 for none
    bool zeroReported = false;
};

// An _ENABLE_AXIS line's number, checked; the caller turns it into the
// format's axis count.
std::int32_t CheckAxisCountField(Findings& findings, const ReadLine& read);

// What a pose line's value list stores, as the parsers store it; `formatMaxAxes`
// is the most the format takes.
void CheckValueList(Findings& findings, const LineContext& at, bool present,
                    std::u16string_view list, AxisSetting& axes, int formatMaxAxes);

// A pose time beyond what the board's time byte holds.
void CheckPoseTime(Findings& findings, const LineContext& at, bool present,
                   std::u16string_view text);

}  // namespace koltra2::offline

#endif  // KOLTRA2_TOOLS_OFFLINE_CHECK_FINDINGS_H
