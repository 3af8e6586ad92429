// POSEDEF_WORD_N files into node lists, on small fixture files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "motionfile/parsers.h"
#include "node_test_support.h"

namespace koltra2::testing {
namespace {

using motionfile::MotionFile;
using motionfile::ParseMotionFileWordN;

MotionNode* const UNSET = reinterpret_cast<MotionNode*>(std::uintptr_t{0x1});

struct Parsed {
    int result = -1;
    MotionNode* head = UNSET;
    MotionNode* last = UNSET;
    MotionNode* first = UNSET;
    int count = -1;
    int zero = -1;
    std::vector<MotionNode*> nodes;
};

std::vector<int> Axes(const MotionNode* node) {
    return std::vector<int>(node->axisValues, node->axisValues + motionfile::AXIS_COUNT);
}

// The values 1, 2, ... n, then zeros up to the last axis.
std::vector<int> Counting(int n) {
    std::vector<int> axes(motionfile::AXIS_COUNT, 0);
    for (int i = 0; i < n; ++i) {
        axes[static_cast<std::size_t>(i)] = i + 1;
    }
    return axes;
}

class WordNParser : public NodeTest {
  protected:
    Parsed Parse(const std::string& fixture) {
        MotionFile file = OpenAfterFormatLine(FixturePath(fixture));
        Parsed p;
        p.result = ParseMotionFileWordN(&p.head, &p.last, &p.first, &p.count, &p.zero, file);
        EXPECT_EQ(motionfile::CloseMotionFile(file), 0);
        if (p.head != UNSET) {
            FreeAtEnd(p.head);
            p.nodes = Nodes(p.head);
        }
        return p;
    }
};

TEST_F(WordNParser, AFileOfTheFormatLineOnlyIsAnEmptyList) {
    const Parsed p = Parse("wordn_format_line_only.txt");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.head, nullptr);
    EXPECT_EQ(p.last, nullptr);
    EXPECT_EQ(p.first, nullptr);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.zero, 0);
}

TEST_F(WordNParser, EachPoseLineIsANodeAndNothingElseCounts) {
    // The file also holds _MOTION_INFO, _MIF, _STARTMOT and _ENDMOT lines.
    const Parsed p = Parse("wordn_poses.txt");
    EXPECT_EQ(p.result, 1);
    ASSERT_EQ(p.nodes.size(), 3u);
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.zero, 0);
    EXPECT_EQ(p.first, p.head);
    EXPECT_EQ(p.last, p.nodes[2]);
    ExpectChained(p.nodes);
    struct Expected {
        int poseTime;
        int axis0;
        int nextIndex;
        int jumpIndex;
    };
    const Expected expected[] = {{100, 1, 1, -1}, {200, 3, 2, -1}, {300, 4, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MotionNode* node = p.nodes[i];
        EXPECT_EQ(node->kind, NodeKind::Pose);
        EXPECT_EQ(node->poseTime, expected[i].poseTime);
        // No _ENABLE_AXIS line: one value per pose.
        std::vector<int> axes(motionfile::AXIS_COUNT, 0);
        axes[0] = expected[i].axis0;
        EXPECT_EQ(Axes(node), axes);
        EXPECT_EQ(node->nextIndex, expected[i].nextIndex);
        EXPECT_EQ(node->jumpIndex, expected[i].jumpIndex);
        EXPECT_EQ(node->next, nullptr);
        EXPECT_EQ(node->jump, nullptr);
        EXPECT_EQ(node->name[0], 0);
        EXPECT_EQ(node->flags, 0u);  // a fifth field is no flag string here
        EXPECT_EQ(std::vector<int>(node->layout, node->layout + 8), std::vector<int>(8, 0));
    }
}

TEST_F(WordNParser, AxisCountsStopAt61) {
    const Parsed p = Parse("wordn_axis_counts.txt");
    ASSERT_EQ(p.nodes.size(), 7u);
    std::vector<int> shortItems(motionfile::AXIS_COUNT, 0);
    shortItems[0] = 1;
    shortItems[3] = 4;
    const std::vector<std::vector<int>> expected = {
        Counting(61),  // 62 gives 61: the 62nd axis stays 0
        Counting(61),  // 61
        Counting(60),  // 60
        Counting(61),  // 100
        Counting(1),   // -3: one value
        shortItems,    // items shorter than two units store 0
        Counting(2),   // _ENABLE_AXIS and _POSE on one line
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Axes(p.nodes[i]), expected[i]);
    }
    // On the shared line both take the first field: the axis count and the
    // pose time.
    EXPECT_EQ(p.nodes[6]->poseTime, 2);
    EXPECT_EQ(p.nodes[6]->nextIndex, 4);
    EXPECT_EQ(p.nodes[6]->jumpIndex, 5);
    // A pose line that ends after its value list links to position 0.
    EXPECT_EQ(p.nodes[5]->nextIndex, 0);
    EXPECT_EQ(p.nodes[5]->jumpIndex, 0);
    EXPECT_EQ(p.nodes[0]->nextIndex, -1);
}

TEST_F(WordNParser, WithoutAnAxisLineEachPoseStoresOneValue) {
    const Parsed p = Parse("wordn_no_axis_line.txt");
    ASSERT_EQ(p.nodes.size(), 1u);
    EXPECT_EQ(Axes(p.nodes[0]), Counting(1));
}

}  // namespace
}  // namespace koltra2::testing
