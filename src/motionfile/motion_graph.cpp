#include "motionfile/motion_graph.h"

#include <atomic>
#include <cstdlib>

#include "motionfile/allocation_seam.h"

namespace koltra2::motionfile {
namespace {

// Parsers may run at the same time on different files, so the seam's
// counters are atomic.
std::atomic<int> allocationsBeforeFailure{-1};
std::atomic<int> liveNodes{0};

bool AllocationAllowed() {
    int left = allocationsBeforeFailure.load();
    while (left >= 0) {
        if (left == 0) {
            return false;
        }
        if (allocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
            return true;
        }
    }
    return true;
}

}  // namespace

namespace seam {

void FailNodeAllocationsAfter(int successes) {
    allocationsBeforeFailure.store(successes < 0 ? -1 : successes);
}

int LiveMotionNodes() {
    return liveNodes.load();
}

}  // namespace seam

MotionNode* AllocateMotionNode() {
    if (!AllocationAllowed()) {
        return nullptr;
    }
    auto* node = static_cast<MotionNode*>(std::calloc(1, sizeof(MotionNode)));
    if (node != nullptr) {
        ++liveNodes;
    }
    return node;
}

void AppendMotionNode(NodeList& list, MotionNode* node) {
    node->prev = list.tail;
    node->listNext = nullptr;
    if (list.tail != nullptr) {
        list.tail->listNext = node;
    } else {
        list.head = node;
    }
    list.tail = node;
    ++list.count;
}

namespace {

// A node whose position in the list is known.
struct KnownPosition {
    MotionNode* node;
    int position;
};

// Where the walks of ResolveNodeLinks may start: the head, the node being
// resolved, and the last target found.
struct WalkStarts {
    KnownPosition head;
    KnownPosition current;
    KnownPosition lastTarget;
};

// The node at `position`, counted from 0 at the head; null past the tail or
// for a negative position. The walk goes along listNext from the nearest
// start at or before the position, so it ends at the node a walk from the
// head ends at, without the steps up to that start. A node found becomes the
// last target.
MotionNode* NodeAt(WalkStarts& starts, int position) {
    if (position < 0) {
        return nullptr;
    }
    KnownPosition from = starts.head;
    for (const KnownPosition& start : {starts.current, starts.lastTarget}) {
        if (start.position <= position && start.position > from.position) {
            from = start;
        }
    }
    MotionNode* node = from.node;
    for (int i = from.position; node != nullptr && i < position; ++i) {
        node = node->listNext;
    }
    if (node != nullptr) {
        starts.lastTarget = {node, position};
    }
    return node;
}

}  // namespace

// Positions are found by walking the list; there is no table of them. A file
// names mostly the node after the one being resolved, or one next to the
// last target, so each walk starts from the nearest known node rather than
// from the head, which keeps resolving such files linear.
bool PositionNamesNode(std::int32_t position, int count) {
    return position >= 0 && position < count;
}

void ResolveNodeLinks(MotionNode* head) {
    WalkStarts starts{{head, 0}, {head, 0}, {head, 0}};
    int position = 0;
    for (MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        starts.current = {node, position};
        if (node->nextIndex != NO_NODE) {
            if (MotionNode* target = NodeAt(starts, node->nextIndex)) {
                node->next = target;
            }
        }
        if (node->jumpIndex != NO_NODE) {
            if (MotionNode* target = NodeAt(starts, node->jumpIndex)) {
                node->jump = target;
            }
        }
    }
}

MotionNode* InsertDefaultStartNode(MotionNode* head, std::int32_t layout0, std::int32_t layout1,
                                   std::int32_t layout6, std::int32_t spacing) {
    MotionNode* start = AllocateMotionNode();
    if (start == nullptr) {
        return nullptr;
    }
    start->layout[0] = layout0;
    start->layout[1] = layout1;
    start->layout[6] = layout6;
    start->kind = NodeKind::StartMot;
    start->next = head;
    start->listNext = head;
    if (head != nullptr) {
        head->prev = start;
    }
    // The editor draws the other nodes further down, below the start node.
    // Layout values come from the file unchecked, so the sum wraps in 32 bits
    // rather than overflow.
    if (spacing > 0) {
        const std::uint32_t shift = static_cast<std::uint32_t>(spacing) + 20u;
        for (MotionNode* node = head; node != nullptr; node = node->listNext) {
            node->layout[1] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(node->layout[1]) + shift);
            node->layout[3] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(node->layout[3]) + shift);
        }
    }
    return start;
}

void MoveStartNodeToHead(MotionNode* head) {
    if (head == nullptr) {
        return;
    }
    MotionNode* start = head;
    while (start != nullptr && start->kind != NodeKind::StartMot) {
        start = start->listNext;
    }
    if (start == nullptr || start == head) {
        return;
    }
    // Only the contents move: every record keeps its place in the list, and
    // no pointer is changed to follow the contents.
    const MotionNode oldHead = *head;
    MotionNode* const headPrev = head->prev;
    MotionNode* const headListNext = head->listNext;
    MotionNode* const startPrev = start->prev;
    MotionNode* const startListNext = start->listNext;
    *head = *start;
    *start = oldHead;
    head->prev = headPrev;
    head->listNext = headListNext;
    start->prev = startPrev;
    start->listNext = startListNext;
}

int NodeIndexOf(const MotionNode* node, const MotionNode* head) {
    int position = 0;
    for (const MotionNode* walk = head; walk != nullptr; walk = walk->listNext, ++position) {
        if (walk == node) {
            return position;
        }
    }
    return 0;
}

int FreeMotionNodes(MotionNode* head) {
    while (head != nullptr) {
        MotionNode* const following = head->listNext;
        std::free(head);
        --liveNodes;
        head = following;
    }
    return 1;
}

}  // namespace koltra2::motionfile
