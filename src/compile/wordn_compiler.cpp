// CompileMotionWordN: a POSEDEF_WORD_N node list, linked by positions, into a
// motion image. Every node is a pose; a jump becomes an OpLoop right after the
// pose entry, and the pose blocks carry axis values only.
#include "compile/compile_work.h"
#include "compile/compilers.h"
#include "compile/motion_image.h"

namespace koltra2::compile {

namespace {

using motionfile::AXIS_COUNT;
using motionfile::NO_NODE;
using motionfile::PositionNamesNode;

// A nextIndex of the node's own position + 1 names the successor, even after
// the last node: the final end mark then follows directly.
bool IsSuccessor(std::int16_t nextIndex, int position) {
    return nextIndex == position + 1;
}

}  // namespace

LinkEnd WordNNextEnd(std::int16_t nextIndex, int position, int count) {
    if (nextIndex == NO_NODE) {
        return LinkEnd::EndMark;
    }
    if (IsSuccessor(nextIndex, position)) {
        return nextIndex < count ? LinkEnd::Node : LinkEnd::EndMark;
    }
    return PositionNamesNode(nextIndex, count) ? LinkEnd::Node : LinkEnd::Unresolved;
}

LinkEnd WordNJumpEnd(std::int16_t jumpIndex, int count) {
    if (jumpIndex == NO_NODE) {
        return LinkEnd::None;
    }
    return PositionNamesNode(jumpIndex, count) ? LinkEnd::Node : LinkEnd::Unresolved;
}

std::uint8_t* CompileMotionWordN(std::uint32_t base, std::int32_t* length, const MotionNode* head,
                                 int poseWords, int timeScale, CompileError* error,
                                 EntryOffsets* entries) {
    const int count = CountNodes(head);
    if (count > MAX_COMPILED_NODES) {
        return RefuseCompile(CompileError::TooManyNodes, length, error);
    }
    // An index that names no node would put a target into the image that the
    // carried byte cannot resolve; such a list is refused before anything is
    // obtained or written.
    int position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        if (WordNNextEnd(node->nextIndex, position, count) == LinkEnd::Unresolved) {
            return RefuseCompile(CompileError::BadNextIndex, length, error);
        }
        if (WordNJumpEnd(node->jumpIndex, count) == LinkEnd::Unresolved) {
            return RefuseCompile(CompileError::BadJumpIndex, length, error);
        }
    }
    CompileWork work;
    if (!ObtainCompileWork(work)) {
        return RefuseCompile(CompileError::OutOfMemory, length, error);
    }
    ImageWriter image{work.image, 0};

    // First pass: pose entries, loops and links, each target's position
    // carried in its reserved bytes.
    position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        work.entryOffsets[position] = static_cast<std::uint16_t>(image.position);
        EmitPoseEntry(image, TimeByte(node->poseTime, timeScale));
        if (node->jumpIndex != NO_NODE) {
            EmitTargeted(image, ImageOpcode::OpLoop, static_cast<std::uint8_t>(node->jumpIndex));
        }
        if (node->nextIndex == NO_NODE) {
            EmitEnd(image);
        } else if (!IsSuccessor(node->nextIndex, position)) {
            EmitTargeted(image, ImageOpcode::OpJump, static_cast<std::uint8_t>(node->nextIndex));
        }
    }
    EmitEnd(image);

    // Second pass: addresses and targets filled, one pose block per node. A
    // node holds AXIS_COUNT values, and no more are ever read from it.
    const int copiedWords = poseWords < 0 ? 0 : (poseWords > AXIS_COUNT ? AXIS_COUNT : poseWords);
    position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        std::int32_t next = work.entryOffsets[position];
        FillPoseAddress(image, next, base);
        next += POSE_ENTRY_LENGTH;
        if (node->jumpIndex != NO_NODE) {
            next += OP_LOOP_LENGTH;
            FillRelativeTarget(image, next, work.entryOffsets[CarriedPosition(image, next)]);
        }
        if (node->nextIndex != NO_NODE && !IsSuccessor(node->nextIndex, position)) {
            next += OP_JUMP_LENGTH;
            FillRelativeTarget(image, next, work.entryOffsets[CarriedPosition(image, next)]);
        }
        AppendPoseBlockHeader(image, static_cast<std::uint8_t>(poseWords));
        AppendWords(image, node->axisValues, copiedWords);
    }
    return FinishCompile(work, position, image.position, length, error, entries);
}

}  // namespace koltra2::compile
