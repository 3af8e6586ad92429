// Taking a motion-file line apart: bracketed fields, name fields in double
// brackets, hexadecimal words and decimal numbers.
#ifndef KOLTRA2_MOTIONFILE_FIELDS_H
#define KOLTRA2_MOTIONFILE_FIELDS_H

#include <cstdint>

#include "platform/platform.h"

namespace koltra2::motionfile {

using platform::TextUnit;

// The fields of a line are taken in order: the first call gets the line, each
// further call the position the previous one returned. `text` is never null;
// `out` must hold the longest field `text` can carry (a buffer as long as the
// text's own always does).

// Copies the text between the first '[' and the first ']' after it into
// `out` and returns the position after the ']'; null, with `out` empty, when
// there is no such field.
const TextUnit* ExtractField(const TextUnit* text, TextUnit* out);
// The same with "[[" and "]]": the name between the first "[[" and the first
// "]]" after it.
const TextUnit* ExtractNameField(const TextUnit* text, TextUnit* out);
// Four digits, 0-9 then A-Z (either case) counting 10 to 35, anything else 0:
// 0 to 152915. 0 when the text ends within the four units; nothing beyond the
// end is read.
int ParseHexWord(const TextUnit* text);
// Decimal text to a signed 32-bit value, as wide-text conversion to an
// integer reads it: leading Unicode white space, one optional sign, then
// digits (ASCII or fullwidth U+FF10 to U+FF19) up to the first other unit.
// 0 without digits; beyond the range, INT32_MAX or INT32_MIN.
std::int32_t ParseDecimal(const TextUnit* text);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_FIELDS_H
