// The node list and its operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "motionfile/motion_graph.h"
#include "node_test_support.h"

namespace koltra2::testing {
namespace {

using motionfile::AllocateMotionNode;
using motionfile::AppendMotionNode;
using motionfile::FreeMotionNodes;
using motionfile::InsertDefaultStartNode;
using motionfile::MoveStartNodeToHead;
using motionfile::NodeIndexOf;
using motionfile::NodeList;
using motionfile::ResolveNodeLinks;

// Exercises the motion-node list functions directly on hand-built records, with no file read. The
// fixture owns one list: MakeList fills it, a test changes the records or the head, and TearDown
// frees whatever the head then leads to before the base class compares live-record counts. A test
// that puts a new node in front must therefore store it as the head, and one that frees the list
// early must reset it. Records kept outside the list are freed by the test itself. The derived
// fixture adds a fixed three-node graph for the start-node exchange.
class MotionGraph : public NodeTest {
  protected:
    // A list of `count` fresh records, freed at the end of the test.
    std::vector<MotionNode*> MakeList(int count) {
        for (int i = 0; i < count; ++i) {
            MotionNode* node = AllocateMotionNode();
            // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns
            // a value.
            EXPECT_NE(node, nullptr);
            AppendMotionNode(list_, node);
        }
        // Walks from the head, so records from an earlier call would be returned too; callers that
        // rebuild must empty the list first.
        return Nodes(list_.head);
    }
    NodeList& List() { return list_; }
    void TearDown() override {
        // Has to run before the base TearDown, which would otherwise count these records as lost.
        FreeMotionNodes(list_.head);
        NodeTest::TearDown();
    }

  private:
    NodeList list_;
};

TEST_F(MotionGraph, RecordsAreZeroFilled) {
    MotionNode* node = AllocateMotionNode();
    ASSERT_NE(node, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(node);
    // Compares the whole record, padding included, not just its named fields.
    EXPECT_TRUE(
        std::all_of(bytes, bytes + sizeof(MotionNode), [](unsigned char b) { return b == 0; }));
    // Pose is the kind with value zero, so a record whose kind is never set counts as a pose.
    EXPECT_EQ(node->kind, NodeKind::Pose);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(FreeMotionNodes(node), 1);
}

TEST_F(MotionGraph, AppendKeepsHeadTailCountAndChain) {
    const std::vector<MotionNode*> nodes = MakeList(3);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(List().head, nodes[0]);
    EXPECT_EQ(List().tail, nodes[2]);
    EXPECT_EQ(List().count, 3);
    ExpectChained(nodes);
}

TEST_F(MotionGraph, ResolveNodeLinks) {
    struct Case {
        std::vector<int> nextIndex;
        std::vector<int> jumpIndex;
        std::vector<int> next;  // position the pointer leads to, -1 for null
        std::vector<int> jump;
    };
    // Positions count from 0 at the head. In the second case of three nodes, 3 is past the tail
    // and -2 is negative, so both leave null, while 0 leads to the head.
    for (const Case& c : {
             Case{{1, 2, -1}, {-1, -1, -1}, {1, 2, -1}, {-1, -1, -1}},
             Case{{3, -2, 0}, {2, 1, 1}, {-1, -1, 0}, {2, 1, 1}},   // past the tail, below -1
             Case{{0, 1, 2}, {-1, -1, 2}, {0, 1, 2}, {-1, -1, 2}},  // its own position
             Case{{-32768, 32767, 2}, {0, 0, 0}, {-1, -1, 2}, {0, 0, 0}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.nextIndex));
        FreeMotionNodes(List().head);
        // Without this reset the next append would work on a freed tail, and TearDown would free
        // the old head again.
        List() = NodeList{};
        const std::vector<MotionNode*> nodes = MakeList(3);
        for (std::size_t i = 0; i < 3; ++i) {
            nodes[i]->nextIndex = static_cast<std::int16_t>(c.nextIndex[i]);
            nodes[i]->jumpIndex = static_cast<std::int16_t>(c.jumpIndex[i]);
        }
        ResolveNodeLinks(List().head);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(nodes[i]->next, c.next[i] < 0 ? nullptr : nodes[c.next[i]]);
            EXPECT_EQ(nodes[i]->jump, c.jump[i] < 0 ? nullptr : nodes[c.jump[i]]);
        }
        // Resolving sets next and jump only; the list order in prev and listNext must survive it.
        ExpectChained(nodes);
    }
}

TEST_F(MotionGraph, ResolveKeepsAPointerThatNoPositionNames) {
    const std::vector<MotionNode*> nodes = MakeList(2);
    // Position 5 does not exist in a list of two, so the pointer set by hand stays. The nulls in
    // the cases above thus come from the zero-filled records, not from resolving.
    nodes[0]->nextIndex = 5;
    nodes[0]->next = nodes[1];
    nodes[0]->jumpIndex = -1;
    nodes[0]->jump = nodes[0];
    ResolveNodeLinks(List().head);
    EXPECT_EQ(nodes[0]->next, nodes[1]);
    EXPECT_EQ(nodes[0]->jump, nodes[0]);
    ResolveNodeLinks(nullptr);
}

TEST_F(MotionGraph, NodeIndexOf) {
    const std::vector<MotionNode*> nodes = MakeList(3);
    MotionNode* other = AllocateMotionNode();
    EXPECT_EQ(NodeIndexOf(nodes[0], List().head), 0);
    EXPECT_EQ(NodeIndexOf(nodes[1], List().head), 1);
    EXPECT_EQ(NodeIndexOf(nodes[2], List().head), 2);
    // 0 is also the answer for null, for a node outside the list and for an empty list, so a
    // caller must tell these from the head by other means.
    EXPECT_EQ(NodeIndexOf(nullptr, List().head), 0);
    EXPECT_EQ(NodeIndexOf(other, List().head), 0);
    EXPECT_EQ(NodeIndexOf(nodes[1], nullptr), 0);
    // Never appended, so TearDown would not reach it.
    FreeMotionNodes(other);
}

TEST_F(MotionGraph, InsertDefaultStartNodeInFront) {
    const std::vector<MotionNode*> nodes = MakeList(2);
    nodes[0]->layout[1] = 100;
    nodes[1]->layout[1] = 200;
    nodes[1]->layout[5] = 7;
    MotionNode* start = InsertDefaultStartNode(List().head, 50, 10, 6, 5);
    ASSERT_NE(start, nullptr);
    // The function returns the new head without touching the NodeList, so storing it here lets
    // TearDown free the new node as well.
    List().head = start;
    ExpectChained({start, nodes[0], nodes[1]});
    EXPECT_EQ(std::vector<std::int32_t>(start->layout, start->layout + 8),
              (std::vector<std::int32_t>{50, 10, 0, 0, 0, 0, 6, 0}));
    EXPECT_EQ(start->kind, NodeKind::StartMot);
    EXPECT_EQ(start->next, nodes[0]);
    EXPECT_EQ(start->jump, nullptr);
    // Still 0 although next leads to the record now at position 1. Indexes keep the numbering from
    // before the insertion, so resolving again afterwards would link the start node to itself.
    EXPECT_EQ(start->nextIndex, 0);
    EXPECT_EQ(start->jumpIndex, 0);
    EXPECT_EQ(start->name[0], 0);
    // The shift is the spacing plus 20: 5 + 20 = 25 is added to layout[1] and layout[3] of each
    // existing node, giving 100 + 25 = 125 here.
    EXPECT_EQ(nodes[0]->layout[1], 125);
    EXPECT_EQ(nodes[0]->layout[3], 25);
    EXPECT_EQ(nodes[1]->layout[1], 225);
    EXPECT_EQ(nodes[1]->layout[3], 25);
    EXPECT_EQ(nodes[1]->layout[5], 7);
}

TEST_F(MotionGraph, InsertDefaultStartNodeSpacing) {
    struct Case {
        std::int32_t spacing;
        std::int32_t layout1;
        std::int32_t after;
    };
    // A spacing of 0 or less shifts nothing; 1 shifts by 21, so 100 becomes 121. With 5, INT_MAX +
    // 25 wraps round to INT_MIN + 24.
    for (const Case& c : {Case{0, 100, 100}, Case{-5, 100, 100}, Case{1, 100, 121},
                          Case{5, INT_MAX, INT_MIN + 24}}) {  // wraps like the 32-bit sum
        SCOPED_TRACE(c.spacing);
        MotionNode* node = AllocateMotionNode();
        node->layout[1] = c.layout1;
        MotionNode* start = InsertDefaultStartNode(node, 1, 2, 3, c.spacing);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(node->layout[1], c.after);
        EXPECT_EQ(start->layout[1], 2);
        // Frees both records, since the given node now follows the start node.
        FreeMotionNodes(start);
    }
}

TEST_F(MotionGraph, InsertDefaultStartNodeOnAnEmptyList) {
    MotionNode* start = InsertDefaultStartNode(nullptr, 50, 10, 6, 5);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, NodeKind::StartMot);
    EXPECT_EQ(start->next, nullptr);
    EXPECT_EQ(start->listNext, nullptr);
    EXPECT_EQ(start->prev, nullptr);
    List().head = start;
}

TEST_F(MotionGraph, InsertDefaultStartNodeWithoutMemoryChangesNothing) {
    const std::vector<MotionNode*> nodes = MakeList(2);
    nodes[0]->layout[1] = 100;
    // Set after MakeList, whose own allocations would fail otherwise. The base TearDown lifts the
    // limit again.
    motionfile::seam::FailNodeAllocationsAfter(0);
    EXPECT_EQ(InsertDefaultStartNode(List().head, 50, 10, 6, 5), nullptr);
    // The allocation must come before any shift, or a failure would leave the nodes moved with no
    // start node.
    EXPECT_EQ(nodes[0]->layout[1], 100);
    EXPECT_EQ(nodes[0]->layout[3], 0);
    ExpectChained(nodes);
}

TEST_F(MotionGraph, AllocationSeamFailsAfterTheGivenCount) {
    motionfile::seam::FailNodeAllocationsAfter(2);
    MotionNode* first = AllocateMotionNode();
    MotionNode* second = AllocateMotionNode();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(AllocateMotionNode(), nullptr);
    // Once the two successes are used up, failure lasts until the limit is changed; -1 removes it.
    EXPECT_EQ(AllocateMotionNode(), nullptr);
    motionfile::seam::FailNodeAllocationsAfter(-1);
    MotionNode* third = AllocateMotionNode();
    EXPECT_NE(third, nullptr);
    // These were never chained together, so each needs its own call.
    for (MotionNode* node : {first, second, third}) {
        FreeMotionNodes(node);
    }
}

// Records R0, R1, R2 holding A, B and S; A's next is R1, B's next is null and
// its jump R0, S's next is R1 or R0.
class MoveStartNode : public MotionGraph {
  protected:
    void Build(int startNext) {
        nodes_ = MakeList(3);
        MotionNode* a = nodes_[0];
        MotionNode* b = nodes_[1];
        MotionNode* s = nodes_[2];
        // Four bytes are one UTF-16 unit and its terminator.
        std::memcpy(a->name, u"A", 4);
        std::memcpy(b->name, u"B", 4);
        std::memcpy(s->name, u"S", 4);
        a->next = nodes_[1];
        a->nextIndex = 1;
        a->layout[0] = 11;
        a->axisValues[3] = 0x1111;
        b->kind = NodeKind::OldLoop;
        b->jump = nodes_[0];
        b->jumpIndex = 0;
        s->kind = NodeKind::StartMot;
        // Pointer and index are set to agree by hand, as resolving would leave them.
        s->next = nodes_[startNext];
        s->nextIndex = static_cast<std::int16_t>(startNext);
        s->layout[0] = 33;
    }
    std::vector<MotionNode*> nodes_;
};

TEST_F(MoveStartNode, ExchangesContentsOfHeadAndStartKeepingPlaces) {
    Build(1);
    MoveStartNodeToHead(List().head);
    MotionNode* r0 = nodes_[0];
    MotionNode* r1 = nodes_[1];
    MotionNode* r2 = nodes_[2];
    // Only contents trade places; prev and listNext stay with their records.
    ExpectChained(nodes_);
    EXPECT_EQ(std::u16string(r0->name), u"S");
    EXPECT_EQ(r0->kind, NodeKind::StartMot);
    EXPECT_EQ(r0->next, r1);
    EXPECT_EQ(r0->nextIndex, 1);
    EXPECT_EQ(r0->layout[0], 33);
    EXPECT_EQ(std::u16string(r1->name), u"B");
    EXPECT_EQ(r1->jump, r0);  // now leads to the start node's contents
    EXPECT_EQ(r1->next, nullptr);
    EXPECT_EQ(std::u16string(r2->name), u"A");
    EXPECT_EQ(r2->kind, NodeKind::Pose);
    // The link travelled with A's contents from R0 to R2 and still leads to the same record.
    EXPECT_EQ(r2->next, r1);
    EXPECT_EQ(r2->nextIndex, 1);
    EXPECT_EQ(r2->layout[0], 11);
    EXPECT_EQ(r2->axisValues[3], 0x1111);
}

TEST_F(MoveStartNode, AStartThatLedToTheHeadNowLeadsToItself) {
    Build(0);
    MoveStartNodeToHead(List().head);
    ExpectChained(nodes_);
    EXPECT_EQ(std::u16string(nodes_[0]->name), u"S");
    // Links name records, not contents. S pointed to R0 and its contents now sit in R0, so the
    // unchanged pointer leads back to its own record.
    EXPECT_EQ(nodes_[0]->next, nodes_[0]);
    EXPECT_EQ(std::u16string(nodes_[2]->name), u"A");
    EXPECT_EQ(nodes_[2]->next, nodes_[1]);
}

TEST_F(MotionGraph, MoveStartNodeWithTheStartAtTheHeadOrNoneChangesNothing) {
    for (int startAt : {0, -1}) {
        SCOPED_TRACE(startAt);
        FreeMotionNodes(List().head);
        List() = NodeList{};
        const std::vector<MotionNode*> nodes = MakeList(3);
        for (std::size_t i = 0; i < 3; ++i) {
            nodes[i]->layout[0] = static_cast<std::int32_t>(i);
            // A kind other than StartMot, so that the -1 pass has no start node at all.
            nodes[i]->kind = NodeKind::EndMot;
        }
        if (startAt == 0) {
            nodes[0]->kind = NodeKind::StartMot;
            // A second start node further on must not be exchanged with a head that is already
            // one.
            nodes[2]->kind = NodeKind::StartMot;
        }
        std::vector<unsigned char> before(3 * sizeof(MotionNode));
        for (std::size_t i = 0; i < 3; ++i) {
            std::memcpy(&before[i * sizeof(MotionNode)], nodes[i], sizeof(MotionNode));
        }
        MoveStartNodeToHead(List().head);
        for (std::size_t i = 0; i < 3; ++i) {
            // Comparing raw bytes also covers the links and fields this test never sets.
            EXPECT_EQ(std::memcmp(nodes[i], &before[i * sizeof(MotionNode)], sizeof(MotionNode)), 0)
                << i;
        }
    }
    MoveStartNodeToHead(nullptr);
}

TEST_F(MotionGraph, FreeMotionNodes) {
    // Later counts are measured against this value, so the test does not depend on it being zero.
    const int live = motionfile::seam::LiveMotionNodes();
    EXPECT_EQ(FreeMotionNodes(nullptr), 1);
    EXPECT_EQ(motionfile::seam::LiveMotionNodes(), live);
    MakeList(4);
    EXPECT_EQ(motionfile::seam::LiveMotionNodes(), live + 4);
    EXPECT_EQ(FreeMotionNodes(List().head), 1);
    // The records are already gone; a stale head would be freed a second time in TearDown.
    List() = NodeList{};
    EXPECT_EQ(motionfile::seam::LiveMotionNodes(), live);
}

}  // namespace
}  // namespace koltra2::testing
