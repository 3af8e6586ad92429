// The two compilers from node lists to motion images (see motion_image.h for
// the format). Each works in two passes over the list, which it only reads:
// the first emits the instruction stream in list order and records each node's
// entry offset, the second appends one pose block per pose entry and fills in
// the pose addresses and relative targets.
//
// On success each returns a buffer of MOTION_IMAGE_CAPACITY bytes holding the
// image at its start, every byte after the image 0; it stores the image's
// length through `length`, CompileError::None through `error` and the entry
// offset of every node through `entries`, each when not null. The caller
// releases the buffer with FreeMotionImage.
//
// A list that cannot be compiled into a correct image is refused, before
// anything is obtained or written: the image's instructions carry 8-bit node
// positions, so a list of more than MAX_COMPILED_NODES nodes is refused, and so
// are POSEDEF_WORD_N indices that name no node. When the image or the entry
// offsets cannot be obtained, whatever was obtained is released. A refused
// compile returns null, stores 0 through `length` and the reason through
// `error`, each when not null.
#ifndef KOLTRA2_COMPILE_COMPILERS_H
#define KOLTRA2_COMPILE_COMPILERS_H

#include <cstdint>

#include "motionfile/motion_graph.h"

namespace koltra2::compile {

using motionfile::MotionNode;

inline constexpr std::int32_t MOTION_IMAGE_CAPACITY = 1048576;
inline constexpr int MAX_COMPILED_NODES = motionfile::MAX_MOTION_NODES;

enum class CompileError {
    None,
    TooManyNodes,  // more than MAX_COMPILED_NODES
    BadNextIndex,  // a WORD_N nextIndex that is not -1, the node's position + 1 or a position
    BadJumpIndex,  // a WORD_N jumpIndex that is not -1 or a position
    OutOfMemory,   // the image or the compiler's tables could not be obtained
};

// The offset at which each node's bytes begin, node by node in list order, as
// the first pass records it. A node that emits nothing has the entry offset
// of the node after it.
struct EntryOffsets {
    int count = 0;
    std::uint16_t offsets[MAX_COMPILED_NODES] = {};
};

// The links a POSEDEF_WORD_N node of a list of `count` nodes, at `position`,
// may carry: a nextIndex of -1 (no next node), of position + 1 (the node
// after it, even after the last node) or of the position of a node; a
// jumpIndex of -1 (no jump) or of the position of a node. The compiler
// refuses a list with any other.
bool WordNNextIndexNamesNode(std::int16_t nextIndex, int position, int count);
bool WordNJumpIndexNamesNode(std::int16_t jumpIndex, int count);

// POSEDEF_V1R4: follows `next` and `jump`, never nextIndex or jumpIndex. `base`
// is the board address of the image (pose entries hold base + offset, cut to 24
// bits); the low 8 bits of `poseWords` become byte 1 of every pose block, which
// always holds the 62 axis values and the 32-bit flags. `timeScale` is the
// percentage applied to every poseTime.
std::uint8_t* CompileMotionV1R4(std::uint32_t base, std::int32_t* length, const MotionNode* head,
                                int poseWords, int timeScale, CompileError* error = nullptr,
                                EntryOffsets* entries = nullptr);

// POSEDEF_WORD_N: every node is a pose, whatever its kind; follows nextIndex
// and jumpIndex, never the pointers. `poseWords` is byte 1 of every pose block
// and the number of axis values copied into it (none when 0 or less, never
// more than the 62 a node holds).
std::uint8_t* CompileMotionWordN(std::uint32_t base, std::int32_t* length, const MotionNode* head,
                                 int poseWords, int timeScale, CompileError* error = nullptr,
                                 EntryOffsets* entries = nullptr);

// Releases an image from either compiler; null releases nothing.
void FreeMotionImage(std::uint8_t* image);

}  // namespace koltra2::compile

#endif  // KOLTRA2_COMPILE_COMPILERS_H
