// POSEDEF_V1R4 files into node lists, on small fixture files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "motionfile/parsers.h"
#include "node_test_support.h"
#include "support/temp_files.h"

namespace koltra2::testing {
namespace {

using motionfile::MotionFile;
using motionfile::ParseMotionFileV1R4;

MotionNode* const UNSET = reinterpret_cast<MotionNode*>(std::uintptr_t{0x1});

struct Parsed {
    int result = -1;
    MotionNode* head = UNSET;
    MotionNode* last = UNSET;
    MotionNode* current = UNSET;
    int count = -1;
    std::vector<MotionNode*> nodes;  // list order
};

std::u16string NameOf(const MotionNode* node) {
    return std::u16string(node->name);
}

// The first `n` axis values.
std::vector<int> Axes(const MotionNode* node, int n) {
    return std::vector<int>(node->axisValues, node->axisValues + n);
}

class V1R4Parser : public NodeTest {
  protected:
    Parsed ParseFile(const std::filesystem::path& path) {
        MotionFile file = OpenAfterFormatLine(path);
        Parsed parsed;
        parsed.result =
            ParseMotionFileV1R4(&parsed.head, &parsed.last, &parsed.current, &parsed.count, file);
        EXPECT_EQ(motionfile::CloseMotionFile(file), 0);
        if (parsed.head != UNSET) {
            FreeAtEnd(parsed.head);
            parsed.nodes = Nodes(parsed.head);
        }
        return parsed;
    }
    Parsed Parse(const std::string& fixture) { return ParseFile(FixturePath(fixture)); }

    // The node whose name is `name`.
    static MotionNode* Named(const Parsed& parsed, std::u16string_view name) {
        for (MotionNode* node : parsed.nodes) {
            if (NameOf(node) == name) {
                return node;
            }
        }
        ADD_FAILURE() << "no node of that name";
        return nullptr;
    }
};

TEST_F(V1R4Parser, AFileOfTheFormatLineOnlyIsOneStartNode) {
    const Parsed p = Parse("v1r4_format_line_only.txt");
    EXPECT_EQ(p.result, 1);
    ASSERT_EQ(p.nodes.size(), 1u);
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.head->kind, NodeKind::StartMot);
    EXPECT_EQ(p.head->next, nullptr);
    EXPECT_EQ(p.head->listNext, nullptr);
    EXPECT_EQ(p.last, nullptr);
    EXPECT_EQ(p.current, nullptr);
}

TEST_F(V1R4Parser, WithoutAStartMarkADefaultStartNodeLeads) {
    // The file's _STARTMOT, _POSE and _VARCON lines stand before any
    // _MOTION_INFO line and change nothing.
    const Parsed p = Parse("v1r4_default_start.txt");
    EXPECT_EQ(p.result, 1);
    ASSERT_EQ(p.nodes.size(), 3u);
    EXPECT_EQ(p.count, 3);
    ExpectChained(p.nodes);
    MotionNode* start = p.nodes[0];
    MotionNode* walk = p.nodes[1];
    MotionNode* stop = p.nodes[2];
    EXPECT_EQ(start->kind, NodeKind::StartMot);
    EXPECT_EQ(NameOf(start), u"");
    EXPECT_EQ(std::vector<int>(start->layout, start->layout + 8),
              (std::vector<int>{50, 10, 0, 0, 0, 0, 6, 0}));
    EXPECT_EQ(start->next, walk);
    EXPECT_EQ(start->jump, nullptr);
    EXPECT_EQ(start->nextIndex, 0);
    EXPECT_EQ(start->jumpIndex, 0);

    EXPECT_EQ(NameOf(walk), u"walk");
    EXPECT_EQ(std::vector<int>(walk->layout, walk->layout + 8),
              (std::vector<int>{10, 20 + 25, 0, 25, 0, 0, 30, 40}));
    EXPECT_EQ(walk->nextIndex, 1);
    EXPECT_EQ(walk->jumpIndex, -1);
    EXPECT_EQ(walk->next, stop);  // position 1 of the file, before the start node
    EXPECT_EQ(walk->jump, nullptr);
    EXPECT_EQ(walk->kind, NodeKind::Pose);
    EXPECT_EQ(walk->poseTime, 100);
    EXPECT_EQ(Axes(walk, 2), (std::vector<int>{1, 0}));  // no _ENABLE_AXIS: one value
    EXPECT_EQ(walk->flags, 6u);
    EXPECT_EQ(walk->leftVar, 0);

    EXPECT_EQ(NameOf(stop), u"stop");
    EXPECT_EQ(stop->kind, NodeKind::EndMot);
    EXPECT_EQ(stop->layout[1], 225);
    EXPECT_EQ(stop->layout[3], 25);
    EXPECT_EQ(stop->next, nullptr);
    EXPECT_EQ(p.last, stop);
    EXPECT_EQ(p.current, stop);
}

TEST_F(V1R4Parser, AStartNodeAtTheThirdPositionTradesContentsWithTheHead) {
    const Parsed p = Parse("v1r4_start_third.txt");
    ASSERT_EQ(p.nodes.size(), 3u);
    EXPECT_EQ(p.count, 3);
    ExpectChained(p.nodes);
    MotionNode* r0 = p.nodes[0];
    MotionNode* r1 = p.nodes[1];
    MotionNode* r2 = p.nodes[2];
    // Links were resolved on the file's order, then the contents moved.
    EXPECT_EQ(NameOf(r0), u"start");
    EXPECT_EQ(r0->kind, NodeKind::StartMot);
    EXPECT_EQ(r0->layout[0], 9);
    EXPECT_EQ(r0->layout[1], 10);  // no default start node, no shift
    EXPECT_EQ(r0->next, r1);
    EXPECT_EQ(NameOf(r1), u"loop");
    EXPECT_EQ(r1->kind, NodeKind::OldLoop);
    EXPECT_EQ(r1->jump, r0);  // named the first record, which now holds the start
    EXPECT_EQ(r1->jumpIndex, 0);
    EXPECT_EQ(NameOf(r2), u"first");
    EXPECT_EQ(r2->kind, NodeKind::Pose);
    EXPECT_EQ(r2->next, r1);
    EXPECT_EQ(r2->nextIndex, 1);
    EXPECT_EQ(r2->flags, 1u);
    EXPECT_EQ(p.last, r2);
    EXPECT_EQ(p.current, r2);
}

TEST_F(V1R4Parser, OnlyTheFirstStartMarkCounts) {
    const Parsed p = Parse("v1r4_second_startmot.txt");
    ASSERT_EQ(p.nodes.size(), 2u);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(NameOf(p.nodes[0]), u"a");
    EXPECT_EQ(p.nodes[0]->kind, NodeKind::StartMot);
    EXPECT_EQ(NameOf(p.nodes[1]), u"b");
    EXPECT_EQ(p.nodes[1]->kind, NodeKind::VarCon);
}

TEST_F(V1R4Parser, APoseAfterTheStartMarkLeavesNoStartNode) {
    const Parsed p = Parse("v1r4_startmot_then_pose.txt");
    ASSERT_EQ(p.nodes.size(), 2u);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(NameOf(p.nodes[0]), u"a");
    for (const MotionNode* node : p.nodes) {
        EXPECT_EQ(node->kind, NodeKind::Pose);
    }
    EXPECT_EQ(p.nodes[0]->poseTime, 5);
}

TEST_F(V1R4Parser, AxisCounts) {
    const Parsed p = Parse("v1r4_axis_counts.txt");
    struct Case {
        const char16_t* node;
        std::vector<int> axes;  // the first values; every later axis is 0
    };
    std::vector<int> sixtyTwo;
    for (int i = 1; i <= 62; ++i) {
        sixtyTwo.push_back(i);
    }
    for (const Case& c : {
             Case{u"none", {1}},
             Case{u"ten items", {1, 2, 3, 4, 5, 6, 7, 8}},
             Case{u"five items", {1, 2, 3, 4, 5}},
             Case{u"second pose", {9, 2, 3}},  // the second pose overwrites axis 0 only
             Case{u"short items", {1, 0, 0, 0, 0, 6}},
             Case{u"sixty-three items", sixtyTwo},  // 100 gives 62
             Case{u"minus three", {1}},
         }) {
        SCOPED_TRACE(std::u16string_view(c.node).size());
        const MotionNode* node = Named(p, c.node);
        ASSERT_NE(node, nullptr);
        std::vector<int> expected = c.axes;
        expected.resize(motionfile::AXIS_COUNT, 0);
        EXPECT_EQ(Axes(node, motionfile::AXIS_COUNT), expected);
    }
}

TEST_F(V1R4Parser, FlagStrings) {
    const Parsed p = Parse("v1r4_flags.txt");
    struct Case {
        const char16_t* node;
        std::uint32_t flags;
    };
    for (const Case& c : {
             Case{u"0110", 6},              // the terminator clears bit 4
             Case{u"32 ones", 0x3FFFFFFF},  // bits 30 and 31 are never set
             Case{u"11x1", 11},
             Case{u"empty", 6},              // 111, then [] clears bit 0 only
             Case{u"name after flags", 15},  // the name is taken first, no field follows
             Case{u"name before flags", 6},
             Case{u"unclosed name", 7},  // "]]" before "[[": the name is not closed
             Case{u"no flags", 7},
             Case{u"bits beyond kept", 26},  // 11111, then 01: bit 2 cleared by the end
             // "[[" without "]]" after the flags names nothing: the flags count.
             Case{u"flags then unclosed name", 6},
         }) {
        SCOPED_TRACE(std::u16string_view(c.node).size());
        const MotionNode* node = Named(p, c.node);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->flags, c.flags);
    }
}

TEST_F(V1R4Parser, MissingFieldsReadAsEmpty) {
    const Parsed p = Parse("v1r4_missing_fields.txt");
    ASSERT_EQ(p.nodes.size(), 6u);  // the default start node and five
    const MotionNode* shortLine = p.nodes[1];
    EXPECT_EQ(NameOf(shortLine), u"short");
    EXPECT_EQ(shortLine->layout[0], 1);
    EXPECT_EQ(shortLine->layout[1], 2 + 25);
    EXPECT_EQ(shortLine->layout[6], 0);
    EXPECT_EQ(shortLine->layout[7], 0);
    // A missing position reads 0, not -1: it names the file's first node.
    EXPECT_EQ(shortLine->nextIndex, 0);
    EXPECT_EQ(shortLine->jumpIndex, 0);
    EXPECT_EQ(shortLine->next, shortLine);
    EXPECT_EQ(shortLine->jump, shortLine);

    // Without a name field every later field of the line is missing too.
    const MotionNode* noName = p.nodes[2];
    EXPECT_EQ(NameOf(noName), u"");
    EXPECT_EQ(std::vector<int>(noName->layout, noName->layout + 8),
              (std::vector<int>{0, 25, 0, 25, 0, 0, 0, 0}));
    EXPECT_EQ(noName->kind, NodeKind::Mif);
    EXPECT_EQ(noName->mifArg1, 7);
    EXPECT_EQ(noName->mifArg2, 0);
    EXPECT_EQ(noName->mifArg3, 0);

    const MotionNode* cut = p.nodes[3];
    EXPECT_EQ(NameOf(cut), u"cut");
    EXPECT_EQ(cut->layout[0], 1);
    EXPECT_EQ(cut->layout[1], 25);
    // A pose without a value list stores 0 for axis 0 and keeps its flags.
    EXPECT_EQ(cut->poseTime, 5);
    EXPECT_EQ(cut->axisValues[0], 0);
    EXPECT_EQ(cut->flags, 1u);

    const MotionNode* emptyList = Named(p, u"empty list");
    ASSERT_NE(emptyList, nullptr);
    EXPECT_EQ(emptyList->poseTime, 6);
    EXPECT_EQ(emptyList->axisValues[0], 0);
    EXPECT_EQ(emptyList->flags, 1u);

    // A node that no kind line reaches is an empty pose.
    const MotionNode* bare = Named(p, u"bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->kind, NodeKind::Pose);
    EXPECT_EQ(bare->poseTime, 0);
    EXPECT_EQ(Axes(bare, motionfile::AXIS_COUNT), std::vector<int>(motionfile::AXIS_COUNT, 0));
    EXPECT_EQ(bare->flags, 0u);
}

TEST_F(V1R4Parser, NumbersKeepTheLowBitsOfTheirFields) {
    const Parsed p = Parse("v1r4_widths.txt");
    const MotionNode* widths = Named(p, u"widths");
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(widths->layout[0], INT_MAX);
    EXPECT_EQ(widths->layout[1], INT_MIN + 25);
    EXPECT_EQ(widths->layout[6], INT_MAX);  // saturated
    EXPECT_EQ(widths->layout[7], -1);
    EXPECT_EQ(widths->nextIndex, -1);  // 65535
    EXPECT_EQ(widths->next, nullptr);
    EXPECT_EQ(widths->jumpIndex, 0);  // 65536
    EXPECT_EQ(widths->jump, widths);
    EXPECT_EQ(widths->kind, NodeKind::VarCon);
    EXPECT_EQ(widths->leftVar, 44);  // 300
    EXPECT_EQ(widths->operation, 2);
    EXPECT_EQ(widths->rightConst, -5);

    const MotionNode* mif = Named(p, u"mif");
    ASSERT_NE(mif, nullptr);
    EXPECT_EQ(mif->kind, NodeKind::Mif);
    EXPECT_EQ(mif->mifArg1, 1);
    EXPECT_EQ(mif->mifArg2, 255);
    EXPECT_EQ(mif->mifArg3, 70000 - 65536);

    // A variable step keeps the fields an earlier kind line gave.
    const MotionNode* varvar = Named(p, u"varvar");
    ASSERT_NE(varvar, nullptr);
    EXPECT_EQ(varvar->kind, NodeKind::VarVar);
    EXPECT_EQ(varvar->leftVar, 44);
    EXPECT_EQ(varvar->operation, 2);
    EXPECT_EQ(varvar->rightVar, 255);
    EXPECT_EQ(varvar->rightConst, 40000 - 65536);

    const MotionNode* pose = Named(p, u"pose");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->poseTime, 1);
    const MotionNode* negative = Named(p, u"negative time");
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->poseTime, 65535);
    EXPECT_EQ(negative->axisValues[0], 65535);
}

TEST_F(V1R4Parser, EveryKeywordOfALineActs) {
    const Parsed p = Parse("v1r4_keywords_on_one_line.txt");
    ASSERT_EQ(p.nodes.size(), 6u);
    EXPECT_EQ(p.count, 6);
    // _STARTMOT then _POSE on the last line: no start node, no default one.
    for (const MotionNode* node : p.nodes) {
        EXPECT_NE(node->kind, NodeKind::StartMot);
    }
    const MotionNode* one = p.nodes[0];
    EXPECT_EQ(NameOf(one), u"one");
    EXPECT_EQ(one->kind, NodeKind::EndMot);
    EXPECT_EQ(one->next, p.nodes[1]);

    // Step fields come from the start of the line: the name field first.
    const MotionNode* two = p.nodes[1];
    EXPECT_EQ(two->kind, NodeKind::VarVar);
    EXPECT_EQ(two->layout[0], 1);
    EXPECT_EQ(two->leftVar, 0);
    EXPECT_EQ(two->operation, 1);
    EXPECT_EQ(two->rightConst, 2);
    EXPECT_EQ(two->rightVar, 2);

    // A keyword inside the name counts.
    EXPECT_EQ(NameOf(p.nodes[2]), u"my_ENDMOT:node");
    EXPECT_EQ(p.nodes[2]->kind, NodeKind::EndMot);

    const MotionNode* axes = p.nodes[3];
    EXPECT_EQ(NameOf(axes), u"axes");
    EXPECT_EQ(axes->nextIndex, -1);
    EXPECT_EQ(Axes(axes, 4), (std::vector<int>{1, 2, 3, 0}));

    const MotionNode* loop = p.nodes[4];
    EXPECT_EQ(loop->kind, NodeKind::OldLoop);
    EXPECT_EQ(loop->mifArg1, 4);
    EXPECT_EQ(loop->mifArg2, 5);
    EXPECT_EQ(loop->mifArg3, 6);

    const MotionNode* start = p.nodes[5];
    EXPECT_EQ(NameOf(start), u"start");
    EXPECT_EQ(start->kind, NodeKind::Pose);
    EXPECT_EQ(start->poseTime, 0);
    EXPECT_EQ(start->flags, 0u);
}

TEST_F(V1R4Parser, ReadsUtf16Files) {
    const Parsed p = Parse("v1r4_utf16.txt");
    ASSERT_EQ(p.nodes.size(), 2u);
    const MotionNode* node = p.nodes[1];
    EXPECT_EQ(NameOf(node), u"\u6B69\u304F \u00E9");
    EXPECT_EQ(node->layout[0], 10);
    EXPECT_EQ(node->poseTime, 100);
    EXPECT_EQ(node->axisValues[0], 0xFF);
    EXPECT_EQ(node->flags, 5u);  // the carriage return stands outside the field
}

TEST_F(V1R4Parser, AnEmptyLineEndsTheFile) {
    // A line of a carriage return alone is not empty; a bare line feed is.
    const Parsed p = Parse("v1r4_empty_line_ends.txt");
    ASSERT_EQ(p.nodes.size(), 3u);
    EXPECT_EQ(NameOf(p.nodes[1]), u"kept");
    EXPECT_EQ(NameOf(p.nodes[2]), u"after a carriage return");
}

TEST_F(V1R4Parser, LongNamesAreCutTo287Units) {
    TempDir dir;
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\n";
    const std::vector<std::size_t> lengths = {286, 287, 288, 300, 4000};
    for (std::size_t length : lengths) {
        text += "_MOTION_INFO:[[" + std::string(length, 'n') + "]][" + std::to_string(length) +
                "][0][0][0][-1][-1]\n";
    }
    const Parsed p = ParseFile(dir.Write("names.txt", BytesOf(text)));
    ASSERT_EQ(p.nodes.size(), lengths.size() + 1);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE(lengths[i]);
        const MotionNode* node = p.nodes[i + 1];
        EXPECT_EQ(NameOf(node), std::u16string(std::min<std::size_t>(lengths[i], 287), u'n'));
        EXPECT_EQ(node->layout[0], static_cast<int>(lengths[i]));  // the fields after the name
    }
}

}  // namespace
}  // namespace koltra2::testing
