// The host side of loading: a motion file turned into an image exactly as
// KOLTRA2_LoadMotion does it, without the board. The command-line tool
// compiles offline through this.
#ifndef KOLTRA2_COMPILE_LOAD_MOTION_H
#define KOLTRA2_COMPILE_LOAD_MOTION_H

#include <cstdint>

#include "compile/compilers.h"
#include "motionfile/motion_graph.h"

namespace koltra2::compile {

enum class MotionFormat { None, V1R4, WordN };

struct CompiledMotion {
    MotionFormat format = MotionFormat::None;
    motionfile::MotionNode* nodes = nullptr;  // the parsed list
    std::uint8_t* image = nullptr;            // MOTION_IMAGE_CAPACITY bytes
    std::int32_t length = 0;                  // image length in bytes
    CompileError error = CompileError::None;  // why compiling refused the list
};

// Opens, reads, parses and compiles the named motion file. Returns KOLTRA2_OK
// with `out` filled, or KOLTRA2_ERR_FILE / KOLTRA2_ERR_FORMAT with nothing
// held (out.format and out.error tell how far it got).
int CompileMotionFile(const motionfile::TextUnit* name, CompiledMotion& out);
// Releases the image and the node list.
void ReleaseCompiledMotion(CompiledMotion& motion);

}  // namespace koltra2::compile

#endif  // KOLTRA2_COMPILE_LOAD_MOTION_H
