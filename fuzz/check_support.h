// What the fuzz checks share: a message for a value that is not the one
// expected, and the temporary file through which an input reaches the
// library, which opens files by name only.
#ifndef KOLTRA2_FUZZ_CHECK_SUPPORT_H
#define KOLTRA2_FUZZ_CHECK_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "motionfile/motion_file.h"

namespace koltra2::fuzz {

using motionfile::TextUnit;

inline constexpr TextUnit UNWRITTEN = 0xAAAA;  // fills buffers the library must not touch

// "WHAT: got GOT, expected EXPECTED".
std::string Describe(const char* what, long long got, long long expected);

// One file per process (libFuzzer's jobs run as processes of their own),
// rewritten for every input, and removed at exit; its name as the library
// takes it.
const std::string& TempPath();
const std::u16string& TempName();
bool WriteTempFile(const std::uint8_t* data, std::size_t size);

}  // namespace koltra2::fuzz

#endif  // KOLTRA2_FUZZ_CHECK_SUPPORT_H
