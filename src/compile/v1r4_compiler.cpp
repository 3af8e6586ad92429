// CompileMotionV1R4: a POSEDEF_V1R4 node list, linked by pointers, into a
// motion image with 64-word pose blocks (62 axis values and the flags).
#include "compile/compile_work.h"
#include "compile/compilers.h"
#include "compile/motion_image.h"
#include "motionfile/motion_graph.h"

namespace koltra2::compile {

namespace {

using motionfile::AXIS_COUNT;
using motionfile::NodeKind;

// The position of `node` in the list from `head`, as the carried byte holds
// it; 0 for a node that is not in the list, the same as for the head.
std::uint8_t PositionOf(const MotionNode* node, const MotionNode* head) {
    return static_cast<std::uint8_t>(motionfile::NodeIndexOf(node, head));
}

// A pointer the parser left null names no node: an end mark where the file
// wrote no position, and unresolved where it wrote one.
LinkEnd PointerEnd(const MotionNode* to, std::int16_t index) {
    if (to != nullptr) {
        return LinkEnd::Node;
    }
    return index == motionfile::NO_NODE ? LinkEnd::EndMark : LinkEnd::Unresolved;
}

bool EndsMotion(const MotionNode& node) {
    return V1R4NextEnd(node) != LinkEnd::Node;
}

// A node whose next node is not the one that follows it in the list needs an
// OpJump; otherwise the successor's bytes follow directly.
bool NeedsJump(const MotionNode& node) {
    return !EndsMotion(node) && node.next != node.listNext;
}

}  // namespace

LinkEnd V1R4NextEnd(const MotionNode& node) {
    return motionfile::KindHasNext(node.kind) ? PointerEnd(node.next, node.nextIndex)
                                              : LinkEnd::EndMark;
}

LinkEnd V1R4JumpEnd(const MotionNode& node) {
    return motionfile::KindJumps(node.kind) ? PointerEnd(node.jump, node.jumpIndex) : LinkEnd::None;
}

std::uint8_t* CompileMotionV1R4(std::uint32_t base, std::int32_t* length, const MotionNode* head,
                                int poseWords, int timeScale, CompileError* error,
                                EntryOffsets* entries) {
    if (CountNodes(head) > MAX_COMPILED_NODES) {
        return RefuseCompile(CompileError::TooManyNodes, length, error);
    }
    CompileWork work;
    if (!ObtainCompileWork(work)) {
        return RefuseCompile(CompileError::OutOfMemory, length, error);
    }
    ImageWriter image{work.image, 0};

    // First pass: the instruction stream, with each target's position carried
    // in its reserved bytes. 0 means no end mark recorded yet, so an end mark
    // at offset 0 is never the first one.
    std::uint16_t firstEndMark = 0;
    auto recordEndMark = [&firstEndMark](std::int32_t offset) {
        if (firstEndMark == 0) {
            firstEndMark = static_cast<std::uint16_t>(offset);
        }
    };
    int position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        work.entryOffsets[position] = static_cast<std::uint16_t>(image.position);
        switch (node->kind) {
            case NodeKind::Pose:
                EmitPoseEntry(image, TimeByte(node->poseTime, timeScale));
                break;
            case NodeKind::OldLoop:
                EmitTargeted(image, ImageOpcode::OpLoop, PositionOf(node->jump, head));
                break;
            case NodeKind::Mif:
                EmitMif(image, node->mifArg1, node->mifArg2, node->mifArg3,
                        PositionOf(node->jump, head));
                break;
            case NodeKind::VarCon:
                EmitVarCon(image, node->operation, node->leftVar, node->rightConst);
                break;
            case NodeKind::VarVar:
                EmitVarVar(image, node->operation, node->leftVar, node->rightVar);
                break;
            default:  // StartMot and EndMot have no entry of their own
                break;
        }
        if (EndsMotion(*node)) {
            recordEndMark(EmitEnd(image));
        } else if (NeedsJump(*node)) {
            EmitTargeted(image, ImageOpcode::OpJump, PositionOf(node->next, head));
        }
    }
    recordEndMark(EmitEnd(image));

    // Second pass: pose blocks appended in pose-entry order, every reserved
    // address and target filled from the entry offsets.
    position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        std::int32_t next = work.entryOffsets[position];
        switch (node->kind) {
            case NodeKind::Pose:
                FillPoseAddress(image, next, base);
                AppendPoseBlockHeader(image, static_cast<std::uint8_t>(poseWords));
                AppendWords(image, node->axisValues, AXIS_COUNT);
                AppendDoubleWord(image, node->flags);
                next += POSE_ENTRY_LENGTH;
                break;
            case NodeKind::OldLoop:
            case NodeKind::Mif:
                // Without a jump node the step leads to the first end mark.
                next += node->kind == NodeKind::Mif ? OP_MIF_LENGTH : OP_LOOP_LENGTH;
                FillRelativeTarget(image, next,
                                   V1R4JumpEnd(*node) == LinkEnd::Node
                                       ? work.entryOffsets[CarriedPosition(image, next)]
                                       : firstEndMark);
                break;
            case NodeKind::VarCon:
                next += OP_VARCON_LENGTH;
                break;
            case NodeKind::VarVar:
                next += OP_VARVAR_LENGTH;
                break;
            default:
                break;
        }
        if (NeedsJump(*node)) {
            next += OP_JUMP_LENGTH;
            FillRelativeTarget(image, next, work.entryOffsets[CarriedPosition(image, next)]);
        }
    }
    return FinishCompile(work, position, image.position, length, error, entries);
}

}  // namespace koltra2::compile
