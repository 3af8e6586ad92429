// CompileMotionV1R4: POSEDEF_V1R4 lists, linked by pointers, into images with
// 64-word pose blocks.
#include <gtest/gtest.h>

#include "compile/compile_support.h"
#include "compile/motion_file_compile.h"

namespace koltra2::testing {
namespace {

// 0x00, the word count, the 62 axis values and the flags.
Bytes V1R4Block(std::uint16_t axisValue, std::uint32_t flags) {
    // The count byte 0x40 stands for 64 words: 62 axis values and two words of flags, low byte
    // first. With the two leading bytes a block takes 2 + 124 + 4 = 130 bytes, which is also the
    // distance between pose addresses in the tests below.
    return Join({{0x00, 0x40},
                 Words(AXIS_COUNT, axisValue),
                 {static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(flags >> 8),
                  static_cast<std::uint8_t>(flags >> 16), static_cast<std::uint8_t>(flags >> 24)}});
}

// In a chained list each step runs on into the next, so no jumps are needed and the start node
// adds no bytes. The stream is 4 + 5 + 7 + 1 bytes plus the final end mark, 18 in all; the pose
// address is therefore 0x201A00 + 0x12, and the image 18 + 130 = 148 bytes.
TEST(V1R4Compiler, StepsBetweenPosesWith148Bytes) {
    NodeListBuilder list;
    list.Add(NodeKind::StartMot);
    MotionNode& pose = list.AddPose(30);
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        // A different low byte for each axis shows a swapped or skipped axis, and the fixed high
        // byte 0x08 shows the byte order.
        pose.axisValues[axis] = static_cast<std::uint16_t>(0x0800 + axis);
    }
    pose.flags = 5;
    MotionNode& varCon = list.Add(NodeKind::VarCon);
    // The image stores the operation ahead of the variable, so this step reads 0xFB, 0x01, 0x0A,
    // and -1 becomes the word 0xFF, 0xFF.
    varCon.leftVar = 10;
    varCon.operation = 1;
    varCon.rightConst = -1;
    MotionNode& mif = list.Add(NodeKind::Mif);
    mif.mifArg1 = 10;
    mif.mifArg2 = 2;
    mif.mifArg3 = 5;
    list.Add(NodeKind::EndMot);
    // The condition, node 3, jumps to the pose at offset 0. Its own bytes end at 16, so the target
    // is stored as -16, which is 0xF0, 0xFF.
    list.Chain().Jump(3, 1);

    const Compiled compiled = CompileV1R4(list.Head());
    ExpectSoundImage(compiled);
    Bytes block = {0x00, 0x40};
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        block.push_back(static_cast<std::uint8_t>(axis));
        block.push_back(0x08);
    }
    const Bytes expected = Join({{0x1E, 0x12, 0x1A, 0x20},
                                 {0xFB, 0x01, 0x0A, 0xFF, 0xFF},
                                 {0xFC, 0x0A, 0x02, 0x05, 0x00, 0xF0, 0xFF},
                                 {0xFF},
                                 {0xFF},
                                 block,
                                 {0x05, 0x00, 0x00, 0x00}});
    ASSERT_EQ(expected.size(), 148u);
    EXPECT_EQ(compiled.length, 148);
    EXPECT_EQ(compiled.Image(), expected);
}

TEST(V1R4Compiler, JumpsLoopsAndTheFirstEndMarkWith290Bytes) {
    NodeListBuilder list;
    list.Add(NodeKind::StartMot);
    // 300 is cut to its low byte, 44 or 0x2C. This pose has no next, so its end mark at offset 7
    // is the first in the stream.
    list.AddPose(300, 0x0100);
    list.AddPose(20, 0x0200).flags = 0x80000001u;
    list.Add(NodeKind::OldLoop);
    MotionNode& varVar = list.Add(NodeKind::VarVar);
    varVar.leftVar = 3;
    varVar.operation = 2;
    varVar.rightVar = 4;
    MotionNode& mif = list.Add(NodeKind::Mif);
    mif.mifArg1 = 7;
    mif.mifArg2 = 1;
    mif.mifArg3 = 0x1234;
    // The start node's jump goes from its end at 3 by +5 to node 2 at 8. Node 5 has no jump node,
    // so its condition leads to the first end mark: from 26, -19 gives 7. Its next is node 1,
    // reached from 29 by -26 at offset 3. Entries and blocks still come out in list order, not in
    // the order the links run.
    list.Next(0, 2).Next(2, 3).Jump(3, 2).Next(3, 4).Next(4, 5).Next(5, 1);

    const Compiled compiled = CompileV1R4(list.Head());
    ExpectSoundImage(compiled);
    const Bytes expected = Join({{0xFE, 0x05, 0x00},
                                 {0x2C, 0x1E, 0x1A, 0x20},
                                 {0xFF},
                                 {0x14, 0xA0, 0x1A, 0x20},
                                 {0xFD, 0xF9, 0xFF},
                                 {0xFA, 0x02, 0x03, 0x04},
                                 {0xFC, 0x07, 0x01, 0x34, 0x12, 0xED, 0xFF},
                                 {0xFE, 0xE6, 0xFF},
                                 {0xFF},
                                 V1R4Block(0x0100, 0),
                                 V1R4Block(0x0200, 0x80000001u)});
    ASSERT_EQ(expected.size(), 290u);
    EXPECT_EQ(compiled.length, 290);
    EXPECT_EQ(compiled.Image(), expected);
}

// Streams of small lists; the pose blocks follow them and are checked by the
// decoder.
TEST(V1R4Compiler, StartAndEndMarks) {
    // Each expected stream closes with one end mark that belongs to no node; for an empty list
    // that mark is the whole stream.
    struct Case {
        const char* what;
        void (*build)(NodeListBuilder&);
        Bytes stream;
    };
    const Case cases[] = {
        {"an empty list", [](NodeListBuilder&) {}, {0xFF}},
        {"a start node alone", [](NodeListBuilder& l) { l.Add(NodeKind::StartMot); }, {0xFF, 0xFF}},
        {"a start node followed by its next node: it emits nothing",
         [](NodeListBuilder& l) {
             l.Add(NodeKind::StartMot);
             l.AddPose(5);
             l.Next(0, 1);
         },
         {0x05, 0x06, 0x1A, 0x20, 0xFF, 0xFF}},
        {"a start node without next: an end mark at 0 is not the first end mark",
         [](NodeListBuilder& l) {
             // The start node's own end mark sits at 0, yet the loop without a jump node passes it
             // over: from its end at 8 it stores 0, which leads to the end node's mark at 8.
             l.Add(NodeKind::StartMot);
             l.AddPose(5);
             l.Add(NodeKind::OldLoop);
             l.Add(NodeKind::EndMot);
             l.Next(1, 2).Next(2, 3);
         },
         {0xFF, 0x05, 0x0A, 0x1A, 0x20, 0xFD, 0x00, 0x00, 0xFF, 0xFF}},
        {"a condition without jump node goes to the first end mark, here the final one",
         [](NodeListBuilder& l) {
             // The one end mark is the final one at 10, so the condition, which ends at 7, stores
             // +3. The jump back to node 0 ends at 10 and stores -10, or 0xF6, 0xFF.
             l.Add(NodeKind::Mif).mifArg1 = 1;
             l.Next(0, 0);
         },
         {0xFC, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0xFE, 0xF6, 0xFF, 0xFF}},
        {"an end node emits only its end mark, whatever its next",
         [](NodeListBuilder& l) {
             l.Add(NodeKind::EndMot);
             l.AddPose(2);
             l.Add(NodeKind::EndMot);
             l.Next(0, 1).Next(2, 0);
         },
         {0xFF, 0x02, 0x08, 0x1A, 0x20, 0xFF, 0xFF, 0xFF}},
        {"a pose whose next is itself jumps back to its own entry",
         [](NodeListBuilder& l) {
             l.AddPose(10);
             l.Next(0, 0);
         },
         {0x0A, 0x08, 0x1A, 0x20, 0xFE, 0xF9, 0xFF, 0xFF}},
        {"loop and condition steps that jump to themselves",
         [](NodeListBuilder& l) {
             l.Add(NodeKind::OldLoop);
             l.Add(NodeKind::Mif);
             l.Chain().Jump(0, 0).Jump(1, 1);
         },
         {0xFD, 0xFD, 0xFF, 0xFC, 0x00, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0xFF}},
        {"a forward jump past a variable step",
         [](NodeListBuilder& l) {
             // Pose 0 jumps from its end at 7 over the five bytes of node 1 to the end mark at 12.
             l.AddPose(1);
             l.Add(NodeKind::VarCon).rightConst = 0x1234;
             l.Add(NodeKind::EndMot);
             l.Next(0, 2).Next(1, 2);
         },
         {0x01, 0x0E, 0x1A, 0x20, 0xFE, 0x05, 0x00, 0xFB, 0x00, 0x00, 0x34, 0x12, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeListBuilder list;
        c.build(list);
        const Compiled compiled = CompileV1R4(list.Head());
        ExpectSoundImage(compiled);
        EXPECT_EQ(compiled.Stream(), c.stream);
    }
}

TEST(V1R4Compiler, TimeBytesOfPoses) {
    struct Case {
        std::uint16_t poseTime;
        std::uint8_t timeByte;
    };
    for (const Case& c : {Case{0, 1}, Case{239, 239}, Case{240, 239}, Case{256, 1}, Case{300, 44},
                          Case{496, 239}}) {
        SCOPED_TRACE(c.poseTime);
        NodeListBuilder list;
        list.AddPose(c.poseTime);
        const Compiled compiled = CompileV1R4(list.Head());
        ExpectSoundImage(compiled);
        EXPECT_EQ(compiled.image.get()[0], c.timeByte);
    }
    NodeListBuilder list;
    list.AddPose(300);
    // The scale is applied before the cut to 8 bits: 300 at 50 is 150, whereas cutting first would
    // give 44 and then 22.
    EXPECT_EQ(CompileV1R4(list.Head(), V1R4_WORDS, 50).image.get()[0], 150);
}

TEST(V1R4Compiler, FollowsPointersNotIndices) {
    NodeListBuilder list;
    list.AddPose(1);
    list.AddPose(2);
    list.Next(0, 1);
    // These positions contradict the pointers: 999 and 7 name no node of the list, and node 1
    // claims node 0 as its next while its pointer is null. The null pointer decides, so node 1
    // gets an end mark and no jump back.
    list[0].nextIndex = 999;
    list[0].jumpIndex = 7;
    list[1].nextIndex = 0;
    const Compiled compiled = CompileV1R4(list.Head());
    ExpectSoundImage(compiled);
    EXPECT_EQ(compiled.Stream(),
              (Bytes{0x01, 0x0A, 0x1A, 0x20, 0x02, 0x8C, 0x1A, 0x20, 0xFF, 0xFF}));
}

TEST(V1R4Compiler, PoseBlocksHoldAxesAndFlagsWhateverTheWordCount) {
    NodeListBuilder list;
    list.AddPose(1, 0xBEEF).flags = 0x12345678u;
    // Only the low 8 bits of the word count reach the block.
    const Compiled compiled = CompileV1R4(list.Head(), 256 + V1R4_WORDS);
    ExpectSoundImage(compiled);
    EXPECT_EQ(compiled.Image(),
              Join({{0x01, 0x06, 0x1A, 0x20, 0xFF, 0xFF}, V1R4Block(0xBEEF, 0x12345678u)}));
    // The block keeps its 130 bytes, with all axes and flags, even for a count of 2. The count
    // byte lies at offset 7, behind the six stream bytes and the block's leading zero.
    const Compiled other = CompileV1R4(list.Head(), 2);
    EXPECT_EQ(other.length, 6 + 130);
    EXPECT_EQ(other.image.get()[7], 2);
}

TEST(V1R4Compiler, PoseAddressesAreBasePlusOffsetCutTo24Bits) {
    NodeListBuilder list;
    list.AddPose(1);
    list.AddPose(1);
    list.Chain();
    const Compiled compiled = CompileV1R4(list.Head(), V1R4_WORDS, 100, 0x01FFFF80);
    ExpectSoundImage(compiled);
    // A stream of 10 bytes: the blocks lie at 0x1FFFF8A and 0x1FFFF8A + 130.
    EXPECT_EQ(compiled.Stream(),
              (Bytes{0x01, 0x8A, 0xFF, 0xFF, 0x01, 0x0C, 0x00, 0x00, 0xFF, 0xFF}));
}

// 256 nodes of 10 bytes each, every target near the far end of the list: each
// carried position is resolved to the node it names.
TEST(V1R4Compiler, CompilesTheLargestListExactly) {
    constexpr int COUNT = compile::MAX_COMPILED_NODES;
    NodeListBuilder list;
    for (int i = 0; i < COUNT; ++i) {
        list.Add(NodeKind::Mif).mifArg1 = static_cast<std::uint8_t>(i);
    }
    for (int i = 0; i < COUNT; ++i) {
        // The node i + 2 is never the one that follows, so each 7-byte condition needs a 3-byte
        // jump after it. For i = 0 the targets are nodes 255 and 2, at offsets 2550 and 20. With
        // no poses there are no blocks, and the image is this stream plus its final end mark.
        list.Jump(i, COUNT - 1 - i).Next(i, (i + 2) % COUNT);
    }
    const Compiled compiled = CompileV1R4(list.Head());
    ExpectSoundImage(compiled);
    ASSERT_EQ(compiled.length, 10 * COUNT + 1);
    const decoder::DecodedImage decoded = compiled.Decode();
    ASSERT_EQ(decoded.instructions.size(), 2u * COUNT + 1);
    for (int i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(i);
        const decoder::DecodedInstruction& mif = decoded.instructions[2 * i];
        const decoder::DecodedInstruction& jump = decoded.instructions[2 * i + 1];
        EXPECT_EQ(mif.kind, decoder::InstructionKind::Mif);
        EXPECT_EQ(mif.targetOffset, 10 * (COUNT - 1 - i));
        EXPECT_EQ(jump.kind, decoder::InstructionKind::Jump);
        EXPECT_EQ(jump.targetOffset, 10 * ((i + 2) % COUNT));
    }
}

// Where a node's links lead, as the compiler follows them and the tools draw
// them: node 0 of two, of each kind, with its pointers and positions.
TEST(V1R4Compiler, WhereLinksLead) {
    using compile::LinkEnd;
    // For a kind that uses the link, a set pointer leads to a node whatever the position says.
    // With a null pointer, -1 means that there is no link, and any other position is a link left
    // unresolved. Of the kinds listed, conditions and loops alone have a jump end other than None.
    struct Case {
        const char* what;
        NodeKind kind;
        bool next;  // next and jump point at node 1 when set, else null
        std::int16_t nextIndex;
        bool jump;
        std::int16_t jumpIndex;
        LinkEnd nextEnd;
        LinkEnd jumpEnd;
    };
    const Case cases[] = {
        {"a pose's next", NodeKind::Pose, true, 1, true, 1, LinkEnd::Node, LinkEnd::None},
        {"no next, no position", NodeKind::Pose, false, -1, false, -1, LinkEnd::EndMark,
         LinkEnd::None},
        {"no next for a position", NodeKind::Pose, false, 7, false, 7, LinkEnd::Unresolved,
         LinkEnd::None},
        {"an end node ends whatever its next", NodeKind::EndMot, true, 1, true, 1, LinkEnd::EndMark,
         LinkEnd::None},
        {"a condition's jump", NodeKind::Mif, true, 1, true, 1, LinkEnd::Node, LinkEnd::Node},
        {"a condition without a jump node", NodeKind::Mif, true, 1, false, -1, LinkEnd::Node,
         LinkEnd::EndMark},
        {"a condition's jump for a position", NodeKind::Mif, true, 1, false, 9, LinkEnd::Node,
         LinkEnd::Unresolved},
        {"a loop's jump", NodeKind::OldLoop, false, -1, true, 0, LinkEnd::EndMark, LinkEnd::Node},
        {"a loop without a jump node", NodeKind::OldLoop, true, 1, false, 5, LinkEnd::Node,
         LinkEnd::Unresolved},
        {"a _VARCON step does not jump", NodeKind::VarCon, true, 1, true, 1, LinkEnd::Node,
         LinkEnd::None},
        {"a _VARVAR step", NodeKind::VarVar, true, 1, true, 1, LinkEnd::Node, LinkEnd::None},
        {"the start node", NodeKind::StartMot, true, 1, true, 1, LinkEnd::Node, LinkEnd::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeListBuilder list;
        MotionNode& node = list.Add(c.kind);
        list.AddPose(1);
        list.Next(0, c.next ? 1 : -1).Jump(0, c.jump ? 1 : -1);
        // Next and Jump set the pointers and these two lines the positions, so that a case can
        // make them disagree. The reference to node 0 is used after a second node was added, so
        // the builder must keep its nodes in place.
        node.nextIndex = c.nextIndex;
        node.jumpIndex = c.jumpIndex;
        EXPECT_EQ(compile::V1R4NextEnd(node), c.nextEnd);
        EXPECT_EQ(compile::V1R4JumpEnd(node), c.jumpEnd);
    }
}

// A pose whose next is not the node after it gives the most bytes a node
// gives: a load makes no longer image than 256 of them.
TEST(V1R4Compiler, PosesThatAllJumpMakeTheLargestImage) {
    constexpr int COUNT = compile::MAX_COMPILED_NODES;
    NodeListBuilder list;
    for (int i = 0; i < COUNT; ++i) {
        list.AddPose(1, 0x0101);
    }
    for (int i = 0; i < COUNT; ++i) {
        // Each pose takes 4 bytes for its entry, 3 for the jump and 130 for its block: 256 x 137
        // plus the final end mark is 35073. A condition with a jump has more stream bytes, 10, but
        // no block.
        list.Next(i, (i + 2) % COUNT);
    }
    const Compiled compiled = CompileV1R4(list.Head());
    ExpectSoundImage(compiled);
    EXPECT_EQ(compiled.length, compile::LARGEST_IMAGE_LENGTH);
}

}  // namespace
}  // namespace koltra2::testing
