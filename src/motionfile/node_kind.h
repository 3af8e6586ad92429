// What a node of a motion is, with its fixed values as the library's node
// record holds them, and the links each kind has: the one kind of node that
// the parsers, the compilers, the motion library and its views all name. It
// shows only standard types, so the motion library's face can include it.
#ifndef KOLTRA2_MOTIONFILE_NODE_KIND_H
#define KOLTRA2_MOTIONFILE_NODE_KIND_H

#include <cstdint>

namespace koltra2::motionfile {

enum class NodeKind : std::int32_t {
    Pose = 0,
    Mif = 1,
    VarCon = 2,
    VarVar = 3,
    OldLoop = 4,
    StartMot = 5,
    EndMot = 6,
};

// Every kind, in the order of their values.
inline constexpr NodeKind NODE_KINDS[] = {NodeKind::Pose,   NodeKind::Mif,     NodeKind::VarCon,
                                          NodeKind::VarVar, NodeKind::OldLoop, NodeKind::StartMot,
                                          NodeKind::EndMot};

// POSEDEF_V1R4's links: every kind but EndMot, which ends the motion, goes
// on to its next; only a condition (_MIF) and a loop (_OLDLOOP) jump.
constexpr bool KindHasNext(NodeKind kind) {
    return kind != NodeKind::EndMot;
}
constexpr bool KindJumps(NodeKind kind) {
    return kind == NodeKind::Mif || kind == NodeKind::OldLoop;
}

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_NODE_KIND_H
