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

// Where a link of a node leads as the compiler of its format follows it.
// The compilers decide by these, and so does whatever shows a node's links.
enum class LinkEnd {
    None,     // the node's step has no such link
    EndMark,  // an end mark: the end of the motion or, for a V1R4 jump, the stream's first
    Node,     // a node of the list
    // A position that names no node: POSEDEF_V1R4 reads it as EndMark, and a
    // POSEDEF_WORD_N list that holds one is refused.
    Unresolved,
};

// POSEDEF_V1R4, by the resolved pointers: a next leads to node.next, except
// from an EndMot node, which ends the motion whatever its next says; only the
// kinds that jump (motionfile::KindJumps: a condition and a loop) jump, to node.jump
// or, with none, to the stream's first end mark. A pointer left null where
// the index names a position is Unresolved.
LinkEnd V1R4NextEnd(const MotionNode& node);
LinkEnd V1R4JumpEnd(const MotionNode& node);

// POSEDEF_WORD_N, by position, for the node at `position` of a list of
// `count` nodes: a nextIndex of -1 is an end mark, one of position + 1 the
// node after it, or after the last node the final end mark, and one of a
// node's position that node; a jumpIndex of -1 is no jump, one of a node's
// position that node. Any other index is Unresolved, and the compiler refuses
// the list.
LinkEnd WordNNextEnd(std::int16_t nextIndex, int position, int count);
LinkEnd WordNJumpEnd(std::int16_t jumpIndex, int count);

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
