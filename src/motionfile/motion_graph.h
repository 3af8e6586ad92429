// The motion graph: one MotionNode record per node of a motion file, in a
// list in file order. List order is image order, and the head is where the
// motion begins.
#ifndef KOLTRA2_MOTIONFILE_MOTION_GRAPH_H
#define KOLTRA2_MOTIONFILE_MOTION_GRAPH_H

#include <cstdint>

#include "motionfile/node_kind.h"
#include "platform/platform.h"

namespace koltra2::motionfile {

using platform::TextUnit;

inline constexpr int NODE_NAME_UNITS = 288;  // 287 units and a terminator
inline constexpr int AXIS_COUNT = 62;
inline constexpr int LAYOUT_VALUES = 8;
// The most nodes one motion image holds: its instructions carry node
// positions in a byte. The compilers refuse longer lists, and the parsers
// stop reading at the first node past it.
inline constexpr int MAX_MOTION_NODES = 256;

// Allocated zero-filled, so a field that no step sets reads 0 or null.
struct MotionNode {
    TextUnit name[NODE_NAME_UNITS];
    std::uint16_t poseTime;
    std::uint16_t axisValues[AXIS_COUNT];
    std::int16_t nextIndex;  // position of the node that runs next; -1 for none
    std::int16_t jumpIndex;  // position a loop or condition jumps to; -1 for none
    std::uint32_t flags;
    MotionNode* prev;                    // list order
    MotionNode* listNext;                // list order
    std::int32_t layout[LAYOUT_VALUES];  // editor values, never sent to the board
    MotionNode* next;                    // resolved from nextIndex
    MotionNode* jump;                    // resolved from jumpIndex
    NodeKind kind;
    std::uint8_t operation;
    std::uint8_t rightVar;
    std::uint8_t leftVar;
    std::int16_t rightConst;
    std::uint8_t mifArg1;
    std::uint8_t mifArg2;
    std::uint16_t mifArg3;
};

// The position a link holds for "no node".
inline constexpr std::int16_t NO_NODE = -1;

// True when `position` is that of a node in a list of `count` nodes, 0 to
// count - 1: the positions that ResolveNodeLinks turns into a pointer. Any
// other position, NO_NODE included, names no node.
bool PositionNamesNode(std::int32_t position, int count);

// A list under construction: head, tail and node count.
struct NodeList {
    MotionNode* head = nullptr;
    MotionNode* tail = nullptr;
    int count = 0;
};

// A zero-filled record, or null when memory cannot be obtained.
MotionNode* AllocateMotionNode();

// Appends `node`, a record not in any list, at the tail of `list`.
void AppendMotionNode(NodeList& list, MotionNode* node);
// Sets `next` and `jump` of every node from `nextIndex` and `jumpIndex`; a
// position that names no node leaves the pointer as it is.
void ResolveNodeLinks(MotionNode* head);
// Puts a new StartMot node in front of `head` (which may be null) and returns
// it: layout values 0, 1 and 6 as given, next and listNext the old head,
// nextIndex and jumpIndex 0. When spacing is above 0, every old node's
// layout[1] and layout[3] grow by spacing + 20 (wrapping in 32 bits). Null,
// with the list unchanged, when the record cannot be allocated.
MotionNode* InsertDefaultStartNode(MotionNode* head, std::int32_t layout0, std::int32_t layout1,
                                   std::int32_t layout6, std::int32_t spacing);
// Exchanges the contents of the head and of the first StartMot node after
// it, every field but prev and listNext: the records keep their places, and
// no next or jump is changed to follow the moved contents. Nothing changes
// when the head is the start node or there is none.
void MoveStartNodeToHead(MotionNode* head);
// Position of `node` in the list from `head`; 0 when it is not in it.
int NodeIndexOf(const MotionNode* node, const MotionNode* head);
// Frees every record of the list. Returns 1.
int FreeMotionNodes(MotionNode* head);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_MOTION_GRAPH_H
