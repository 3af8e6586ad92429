// The two compilers from node lists to motion images. Each returns a buffer
// of MOTION_IMAGE_CAPACITY zero-filled bytes holding the image at its start,
// and stores the image's length through `length` when it is not null. The
// caller releases the buffer with FreeMotionImage.
//
// A list that cannot be compiled into a correct image is refused: the result
// is null and `error` (when not null) says why. The image's instructions
// carry 8-bit node positions, so a list of more than 256 nodes is refused;
// so are POSEDEF_WORD_N links that name no node.
#ifndef KOLTRA2_COMPILE_COMPILERS_H
#define KOLTRA2_COMPILE_COMPILERS_H

#include <cstdint>

#include "motionfile/motion_graph.h"

namespace koltra2::compile {

using motionfile::MotionNode;

inline constexpr std::int32_t MOTION_IMAGE_CAPACITY = 1048576;
inline constexpr int MAX_COMPILED_NODES = 256;

enum class CompileError {
    None,
    TooManyNodes,   // more than MAX_COMPILED_NODES
    BadNextIndex,   // a WORD_N nextIndex naming no node
    BadJumpIndex,   // a WORD_N jumpIndex naming no node
    OutOfMemory,    // the image or the compiler's tables could not be obtained
};

std::uint8_t* CompileMotionV1R4(std::uint32_t base, std::int32_t* length, const MotionNode* head,
                                int poseWords, int timeScale, CompileError* error = nullptr);
std::uint8_t* CompileMotionWordN(std::uint32_t base, std::int32_t* length, const MotionNode* head,
                                 int poseWords, int timeScale, CompileError* error = nullptr);
void FreeMotionImage(std::uint8_t* image);

}  // namespace koltra2::compile

#endif  // KOLTRA2_COMPILE_COMPILERS_H
