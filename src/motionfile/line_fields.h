// What the two line steps share in taking a motion-file line apart: keyword
// search, the fields in order, the pose line's time and value list, and the
// most axes a pose line gives.
#ifndef KOLTRA2_MOTIONFILE_LINE_FIELDS_H
#define KOLTRA2_MOTIONFILE_LINE_FIELDS_H

#include <cstdint>
#include <string_view>

#include "motionfile/fields.h"
#include "motionfile/line_meaning.h"

namespace koltra2::motionfile {

// True when `keyword` stands anywhere in the line, inside a field or not.
bool HasKeyword(const TextUnit* line, std::u16string_view keyword);

// The fields of one line, taken in order from its start into the parser's
// field buffer, each with its place in the line. Once a field is missing, it
// and every later field of the line read as empty text.
class LineFields {
  public:
    LineFields(const TextUnit* line, TextUnit* field) : position_(line), field_(field) {}

    // The next bracketed field.
    LineField Next();
    // The next name field, in double brackets.
    LineField NextName();
    // The next field, read as a decimal number (0 when missing).
    NumberField NextNumber();

    // The field just taken, in the parser's buffer.
    TextUnit* Text() const { return field_; }
    // What follows the last field taken; null once a field was missing.
    const TextUnit* Rest() const { return position_; }

  private:
    LineField Taken(const TextUnit* after, int closing);

    const TextUnit* position_;
    TextUnit* field_;
};

// A pose line's first two fields: its time and its value list, stored with
// `axisCount` in force. The list's items are cut at ','; each is two units
// passed over, then four hexadecimal digits, and one shorter than two units
// stores 0. Storing stops after the last item or once the axis count is
// reached, but always stores one. Leaves `fields` after the value list.
void ReadPoseValues(LineFields& fields, std::int32_t axisCount, PoseLine& pose);

// The most axis values a pose line of each format gives now: the format's
// own, unless a test has set others through the seam (axis_seam.h).
std::int32_t MostV1R4Axes();
std::int32_t MostWordNAxes();

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_LINE_FIELDS_H
