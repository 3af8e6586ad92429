// The properties the fuzz targets check, shared with the unit test that
// replays every input that once found a fault. Each check runs one input
// through a part of the library and returns what went wrong, or an empty
// string when every property held. Memory faults are left to the sanitizers.
#ifndef KOLTRA2_FUZZ_FUZZ_CHECKS_H
#define KOLTRA2_FUZZ_FUZZ_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace koltra2::fuzz {

// The input is a line limit (its first two bytes, a signed 16-bit value, low
// byte first) and the contents of a motion file (the rest). The file is read
// line by line with ReadMotionLine until it ends. For every call: the result
// is at most the limit and the line is that long and zero-terminated; the
// file position only moves forward, to just after the line; the line is the
// file's own text (ANSI text as the platform converts it). A limit above 4095
// leaves the position and the buffer alone. Reading ends.
std::string CheckMotionLines(const std::uint8_t* data, std::size_t size);

// The input is UTF-16LE text (up to its first zero unit). ExtractField and
// ExtractNameField, chained as the parsers chain them, return null or a
// position within the text and copy the field between its brackets;
// ParseHexWord and ParseDecimal agree with plain reference readings at every
// position of the text. The text itself stays as it was.
std::string CheckFields(const std::uint8_t* data, std::size_t size);

// The input is the contents of a motion file, loaded onto the simulated
// board. The offline compile finds the format its first line names, and
// KOLTRA2_LoadMotion gives the same result as the offline compile; every
// image that compiles is structurally sound; after a successful load board
// memory holds the image, sent in chunks of 250 bytes with a pause after each;
// a refused file sends nothing but the status request. Each parser also reads
// the file whatever its first line names, and its list must be the one the
// file's lines make by the format's rules (where those rules decide it);
// both compilers then compile that list to a sound image, or refuse it
// exactly when it is one they cannot describe.
std::string CheckMotionLoad(const std::uint8_t* data, std::size_t size);

}  // namespace koltra2::fuzz

#endif  // KOLTRA2_FUZZ_FUZZ_CHECKS_H
