// The host's steps of a load, one by one, as KOLTRA2_LoadMotion takes them:
// open the file, read its format line, parse the rest, close it; compile
// the list. The benchmarks time them apart.
#ifndef KOLTRA2_BENCH_SUPPORT_PIPELINE_H
#define KOLTRA2_BENCH_SUPPORT_PIPELINE_H

#include <cstdint>
#include <string>

#include "motionfile/motion_graph.h"
#include "support/motion_files.h"

namespace koltra2::bench {

struct ParsedMotion {
    motionfile::MotionNode* head = nullptr;
    int count = 0;
};

// Opens the file, reads the format line with the limit of 1024 units, hands
// the file to the parser of `format` and closes it. False when the file does
// not open or the parser fails; nothing is then held.
bool ParseMotion(const std::u16string& name, FileFormat format, ParsedMotion& out);
void FreeParsedMotion(ParsedMotion& parsed);

// Compiles the list as a load does: base 0x201A00, time scale 100, 64 pose
// words for V1R4 and 62 for WORD_N. The image (release it with
// compile::FreeMotionImage), or null when the compiler refuses the list.
std::uint8_t* CompileMotion(const ParsedMotion& parsed, FileFormat format, std::int32_t* length);

// The image length of the file's motion, or -1 when it is not compiled.
std::int32_t CompiledLength(const std::u16string& name, FileFormat format);

// Pauses the board needs to take an image of `length` bytes: 80 ms after
// each 250-byte transfer.
std::uint64_t PauseFloorMilliseconds(std::int32_t length);

}  // namespace koltra2::bench

#endif  // KOLTRA2_BENCH_SUPPORT_PIPELINE_H
