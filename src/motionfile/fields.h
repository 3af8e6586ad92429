// Taking a motion-file line apart: bracketed fields, name fields in double
// brackets, hexadecimal words and decimal numbers.
#ifndef KOLTRA2_MOTIONFILE_FIELDS_H
#define KOLTRA2_MOTIONFILE_FIELDS_H

#include <cstdint>

#include "platform/platform.h"

namespace koltra2::motionfile {

using platform::TextUnit;

// Copies the text between the first '[' and the first ']' after it into
// `out` and returns the position after the ']'; null, with `out` empty, when
// there is no such field. `out` must hold the longest field `text` can carry.
const TextUnit* ExtractField(const TextUnit* text, TextUnit* out);
// The same with "[[" and "]]".
const TextUnit* ExtractNameField(const TextUnit* text, TextUnit* out);
// Four digits, 0-9 then A-Z (either case) counting 10 to 35, anything else 0;
// 0 when the text ends within the four units.
int ParseHexWord(const TextUnit* text);
// Decimal text to a signed 32-bit value, saturating; 0 without digits.
std::int32_t ParseDecimal(const TextUnit* text);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_FIELDS_H
