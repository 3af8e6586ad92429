// What the two parsers share in taking a motion-file line apart: the fields
// in order, keyword search, and the value list of a pose.
#ifndef KOLTRA2_MOTIONFILE_LINE_FIELDS_H
#define KOLTRA2_MOTIONFILE_LINE_FIELDS_H

#include <cstdint>
#include <string_view>

#include "motionfile/fields.h"

namespace koltra2::motionfile {

// True when `keyword` stands anywhere in the line, inside a field or not.
bool HasKeyword(const TextUnit* line, std::u16string_view keyword);

// The fields of one line, taken in order from its start into the parser's
// field buffer. Once a field is missing, it and every later field of the
// line read as empty text.
class LineFields {
  public:
    LineFields(const TextUnit* line, TextUnit* field) : position_(line), field_(field) {}

    // Takes the next bracketed field; false, with the buffer empty, when
    // there is none.
    bool Next();
    // Takes the next name field, in double brackets.
    bool NextName();
    // Takes the next field and reads it as a decimal number (0 when missing).
    std::int32_t NextNumber();

    // The field just taken.
    TextUnit* Text() const { return field_; }
    // What follows the last field taken; null once a field was missing.
    const TextUnit* Rest() const { return position_; }

  private:
    const TextUnit* position_;
    TextUnit* field_;
};

// Stores a value list (items cut at ','; each item two units passed over,
// then four hexadecimal digits) into `axisValues`, item k into axis k. Stops
// after the last item or once `axisCount` values are stored, but always
// stores one. An item shorter than two units stores 0. Cuts the list in
// place.
void StoreAxisValues(TextUnit* list, std::uint16_t* axisValues, int axisCount);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_LINE_FIELDS_H
