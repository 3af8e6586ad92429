// CompileMotionWordN: POSEDEF_WORD_N lists, linked by positions, into images
// whose pose blocks hold the axis values alone.
#include <gtest/gtest.h>

#include "compile/compile_support.h"
#include "compile/motion_file_compile.h"

namespace koltra2::testing {
namespace {

// Compares images, streams and decoded jumps of the position-linked format with expected bytes.
// Links are plain numbers here: -1 means none, and a next of the node's own position + 1 needs no
// jump because that entry follows anyway. A node gives its pose entry, then a loop if it has a
// jump position, then a jump or an end mark where its next calls for one. One more end mark closes
// the stream, and the pose blocks follow in list order, each 126 bytes for 62 axis values without
// flags.
Bytes WordNBlock(std::uint16_t axisValue) {
    return Join({{0x00, 0x3E}, Words(62, axisValue)});
}

// The list of the 531-byte example: positions 0 to 3.
void BuildFourPoses(NodeListBuilder& list) {
    // Node 0 runs on into node 1 without a link. Node 1 loops to node 0 and then jumps over node 2
    // to node 3, which jumps back to node 2. Node 2 is given no next position, so the motion ends
    // there.
    list.AddPose(20, 0x1234).nextIndex = 1;
    MotionNode& second = list.AddPose(40, 0x0102);
    second.nextIndex = 3;
    second.jumpIndex = 0;
    list.AddPose(250, 0xABCD);
    list.AddPose(0, 0).nextIndex = 2;
}

// The stream takes 27 bytes, so the blocks lie 0x1B, 0x99, 0x117 and 0x195 past 0x201A00, 126
// apart. Node 1's loop ends at 11 and stores -11 to reach 0; its jump ends at 14 and stores +5 to
// reach node 3 at 19. The times 250 and 0 are held to 239 and 1.
const Bytes FOUR_POSES_IMAGE = Join({{0x14, 0x1B, 0x1A, 0x20},
                                     {0x28, 0x99, 0x1A, 0x20},
                                     {0xFD, 0xF5, 0xFF},
                                     {0xFE, 0x05, 0x00},
                                     {0xEF, 0x17, 0x1B, 0x20},
                                     {0xFF},
                                     {0x01, 0x95, 0x1B, 0x20},
                                     {0xFE, 0xF4, 0xFF},
                                     {0xFF},
                                     WordNBlock(0x1234),
                                     WordNBlock(0x0102),
                                     WordNBlock(0xABCD),
                                     WordNBlock(0x0000)});

TEST(WordNCompiler, LoopsAndJumpsBetweenPosesWith531Bytes) {
    NodeListBuilder list;
    BuildFourPoses(list);
    const Compiled compiled = CompileWordN(list.Head());
    ExpectSoundImage(compiled);
    ASSERT_EQ(FOUR_POSES_IMAGE.size(), 531u);
    EXPECT_EQ(compiled.length, 531);
    EXPECT_EQ(compiled.Image(), FOUR_POSES_IMAGE);
}

TEST(WordNCompiler, ReadsNeitherKindNorPointers) {
    NodeListBuilder list;
    BuildFourPoses(list);
    const NodeKind kinds[] = {NodeKind::Mif, NodeKind::EndMot, NodeKind::StartMot,
                              NodeKind::OldLoop};
    for (int i = 0; i < 4; ++i) {
        // An end node or a start node would change the stream in the pointer-linked format, and
        // these pointers run the list backwards. The image must stay as it was, because the
        // positions set by BuildFourPoses still stand.
        list[i].kind = kinds[i];
        list.Next(i, 3 - i).Jump(i, i);
    }
    const Compiled compiled = CompileWordN(list.Head());
    ExpectSoundImage(compiled);
    EXPECT_EQ(compiled.Image(), FOUR_POSES_IMAGE);
}

TEST(WordNCompiler, LinksAndLoops) {
    struct Case {
        const char* what;
        void (*build)(NodeListBuilder&);
        Bytes stream;
    };
    const Case cases[] = {
        {"an empty list", [](NodeListBuilder&) {}, {0xFF}},
        {"a last node whose next is its own position + 1 needs no link",
         [](NodeListBuilder& l) { l.AddPose(1).nextIndex = 1; },
         {0x01, 0x05, 0x1A, 0x20, 0xFF}},
        {"the same after an OpLoop",
         [](NodeListBuilder& l) {
             // Position 1 is one past the end of the list, where the closing end mark already
             // stands, so no second mark is written. The loop still goes out, from its end at 7
             // back to 0.
             MotionNode& node = l.AddPose(1);
             node.nextIndex = 1;
             node.jumpIndex = 0;
         },
         {0x01, 0x08, 0x1A, 0x20, 0xFD, 0xF9, 0xFF, 0xFF}},
        {"a node without next ends in two end marks",
         [](NodeListBuilder& l) { l.AddPose(1); },
         {0x01, 0x06, 0x1A, 0x20, 0xFF, 0xFF}},
        {"a node whose next is itself jumps back to its own entry",
         [](NodeListBuilder& l) { l.AddPose(10).nextIndex = 0; },
         {0x0A, 0x08, 0x1A, 0x20, 0xFE, 0xF9, 0xFF, 0xFF}},
        {"a node whose jump is itself loops back to its own entry",
         [](NodeListBuilder& l) {
             l.AddPose(1).nextIndex = 1;
             l.AddPose(2).jumpIndex = 1;
         },
         {0x01, 0x0D, 0x1A, 0x20, 0x02, 0x8B, 0x1A, 0x20, 0xFD, 0xF9, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeListBuilder list;
        c.build(list);
        const Compiled compiled = CompileWordN(list.Head());
        ExpectSoundImage(compiled);
        EXPECT_EQ(compiled.Stream(), c.stream);
    }
}

TEST(WordNCompiler, TimeBytesOfPoses) {
    struct Case {
        std::uint16_t poseTime;
        std::uint8_t timeByte;
    };
    for (const Case& c : {Case{0, 1}, Case{239, 239}, Case{240, 239}, Case{250, 239}, Case{256, 1},
                          Case{300, 44}, Case{496, 239}}) {
        SCOPED_TRACE(c.poseTime);
        NodeListBuilder list;
        list.AddPose(c.poseTime);
        const Compiled compiled = CompileWordN(list.Head());
        ExpectSoundImage(compiled);
        EXPECT_EQ(compiled.image.get()[0], c.timeByte);
    }
}

// The word count is the block's byte 1 and the number of axis values copied,
// never more than the 62 a node holds.
TEST(WordNCompiler, PoseBlockWordCounts) {
    NodeListBuilder list;
    MotionNode& node = list.AddPose(1);
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        node.axisValues[axis] = static_cast<std::uint16_t>(axis + 1);
    }
    const Bytes stream = {0x01, 0x06, 0x1A, 0x20, 0xFF, 0xFF};
    struct Case {
        int poseWords;
        std::uint8_t countByte;
        int copied;
    };
    // The count is cut to 8 bits for the block, while the number of values copied is held within 0
    // to 62: -5 stores 0xFB and copies none, 64 stores 0x40 and copies 62, and 318 stores 62 and
    // copies 62. The block's length follows the values copied, not the count byte.
    for (const Case& c : {Case{0, 0, 0}, Case{-5, 0xFB, 0}, Case{1, 1, 1}, Case{10, 10, 10},
                          Case{62, 62, 62}, Case{64, 64, 62}, Case{256 + 62, 62, 62}}) {
        SCOPED_TRACE(c.poseWords);
        const Compiled compiled = CompileWordN(list.Head(), c.poseWords);
        Bytes expected = Join({stream, {0x00, c.countByte}});
        for (int axis = 0; axis < c.copied; ++axis) {
            expected.push_back(static_cast<std::uint8_t>(axis + 1));
            expected.push_back(0);
        }
        EXPECT_EQ(compiled.Image(), expected);
    }
}

// 256 nodes, every target near the far end of the list.
TEST(WordNCompiler, CompilesTheLargestListExactly) {
    constexpr int COUNT = compile::MAX_COMPILED_NODES;
    NodeListBuilder list;
    for (int i = 0; i < COUNT; ++i) {
        MotionNode& node = list.AddPose(static_cast<std::uint16_t>(i + 1));
        node.jumpIndex = static_cast<std::int16_t>(COUNT - 1 - i);
        // No next here is the following position, so each node gives an entry, a loop and a jump,
        // 4 + 3 + 3 bytes. Node 0 loops to node 255 at offset 2550, and node 254 wraps round to
        // node 0.
        node.nextIndex = static_cast<std::int16_t>((i + 2) % COUNT);
    }
    const Compiled compiled = CompileWordN(list.Head());
    ExpectSoundImage(compiled);
    // The stream's 2561 bytes and 256 blocks of 126 bytes make 34817.
    EXPECT_LE(compiled.length, compile::LARGEST_IMAGE_LENGTH);
    const decoder::DecodedImage decoded = compiled.Decode();
    ASSERT_EQ(decoded.instructions.size(), 3u * COUNT + 1);
    ASSERT_EQ(decoded.poseBlocks.size(), static_cast<std::size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decoded.instructions[3 * i].offset, 10u * i);
        EXPECT_EQ(decoded.instructions[3 * i + 1].targetOffset, 10 * (COUNT - 1 - i));
        EXPECT_EQ(decoded.instructions[3 * i + 2].targetOffset, 10 * ((i + 2) % COUNT));
    }
}

// Where a node's positions lead, for the node at `position` of three, as the
// compiler follows them and the tools draw them.
TEST(WordNCompiler, WhereLinksLead) {
    using compile::LinkEnd;
    struct NextCase {
        std::int16_t nextIndex;
        int position;
        LinkEnd end;
    };
    // Position 3 lies just past the three nodes: from node 2 it is the plain run off the end of
    // the list, while from node 0 it names nothing.
    const NextCase nexts[] = {
        {-1, 0, LinkEnd::EndMark},        {1, 0, LinkEnd::Node},       {2, 1, LinkEnd::Node},
        {3, 2, LinkEnd::EndMark},         {0, 2, LinkEnd::Node},       {2, 0, LinkEnd::Node},
        {3, 0, LinkEnd::Unresolved},      {4, 2, LinkEnd::Unresolved}, {-2, 0, LinkEnd::Unresolved},
        {-32768, 1, LinkEnd::Unresolved},
    };
    for (const NextCase& c : nexts) {
        SCOPED_TRACE(::testing::Message() << "nextIndex " << c.nextIndex << " at " << c.position);
        EXPECT_EQ(compile::WordNNextEnd(c.nextIndex, c.position, 3), c.end);
    }
    // A jump has no such exception for the position past the end: 3 is unresolved whichever node
    // holds it, so WordNJumpEnd needs no position.
    const std::pair<std::int16_t, LinkEnd> jumps[] = {
        {-1, LinkEnd::None},      {0, LinkEnd::Node},        {2, LinkEnd::Node},
        {3, LinkEnd::Unresolved}, {-2, LinkEnd::Unresolved},
    };
    for (const auto& [jumpIndex, end] : jumps) {
        SCOPED_TRACE(::testing::Message() << "jumpIndex " << jumpIndex);
        EXPECT_EQ(compile::WordNJumpEnd(jumpIndex, 3), end);
    }
}

}  // namespace
}  // namespace koltra2::testing
