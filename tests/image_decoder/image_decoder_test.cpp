// The image decoder: what it reads from sound images, each structural fault it
// reports, and the listing it renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image_decoder.h"

namespace koltra2::decoder {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Address that offset 0 of each image stands for. A pose entry holds a little-endian address, so
// the bytes 12 1A 20 give 0x201A12, which is offset 18 in the image.
constexpr std::uint32_t BASE = 0x201A00;

// The parts keep their order, so a part's offset is the sum of the sizes before it. The pose
// addresses written into the images below depend on these sums.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A pose block of `count` words, word k holding first + k.
Bytes Block(int count, std::uint16_t first = 0) {
    // A block takes 2 + 2 * count bytes: a zero byte, the word count in one byte, then the words,
    // low byte first. Block(2) is 00 02 00 00 01 00.
    Bytes block = {0x00, static_cast<std::uint8_t>(count)};
    for (int k = 0; k < count; ++k) {
        const auto word = static_cast<std::uint16_t>(first + k);
        block.push_back(static_cast<std::uint8_t>(word & 0xFF));
        block.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return block;
}

// Raw layout lists the words of a pose block as hex bytes; the default layout lists them as axis
// values and flag bits.
ListingLayout RawLayout() {
    ListingLayout layout;
    layout.raw = true;
    return layout;
}

// poseWords is the word count each pose block must state; a block that states another is reported
// as a problem.
DecodedImage Decode(const Bytes& bytes, int poseWords) {
    return DecodeImage(bytes.data(), bytes.size(), BASE, poseWords);
}

// Pose, condition back to it, end: the first image of the format's examples,
// with flags 5 in the last two words.
Bytes StepsImage() {
    // Word k starts out as 0x0800 + k. The last four bytes are words 62 and 63, which become 5 and
    // 0.
    Bytes block = Block(64, 0x0800);
    block[block.size() - 4] = 0x05;
    block[block.size() - 3] = 0x00;
    block[block.size() - 2] = 0x00;
    block[block.size() - 1] = 0x00;
    // The stream takes 4 + 5 + 7 + 1 + 1 = 18 bytes, so the pose block lies at offset 18, the 0x12
    // in the pose entry. Changing the length of an instruction means changing that byte and the
    // jump distance of the condition too.
    return Join({{0x1E, 0x12, 0x1A, 0x20},
                 {0xFB, 0x01, 0x0A, 0xFF, 0xFF},
                 {0xFC, 0x0A, 0x02, 0x05, 0x00, 0xF0, 0xFF},
                 {0xFF},
                 {0xFF},
                 block});
}

TEST(ImageDecoder, ReadsEveryInstructionOfASoundImage) {
    const Bytes bytes = StepsImage();
    const DecodedImage image = Decode(bytes, 64);
    EXPECT_TRUE(image.problems.empty());
    EXPECT_EQ(image.streamLength, 18u);
    ASSERT_EQ(image.instructions.size(), 5u);

    const DecodedInstruction& pose = image.instructions[0];
    EXPECT_EQ(pose.kind, InstructionKind::PoseEntry);
    EXPECT_EQ(pose.timeByte, 30);
    EXPECT_EQ(pose.poseAddress, 0x201A12u);
    EXPECT_EQ(pose.poseOffset, 18u);

    const DecodedInstruction& varCon = image.instructions[1];
    EXPECT_EQ(varCon.kind, InstructionKind::VarCon);
    EXPECT_EQ(varCon.offset, 4u);
    EXPECT_EQ(varCon.length, 5u);
    EXPECT_EQ(varCon.operation, 1);
    EXPECT_EQ(varCon.leftVar, 10);
    // The constant is a signed 16-bit word, so FF FF reads as -1 and not 65535.
    EXPECT_EQ(varCon.rightConst, -1);

    const DecodedInstruction& mif = image.instructions[2];
    EXPECT_EQ(mif.kind, InstructionKind::Mif);
    EXPECT_EQ(mif.mifArg1, 10);
    EXPECT_EQ(mif.mifArg2, 2);
    EXPECT_EQ(mif.mifArg3, 5);
    EXPECT_TRUE(mif.hasTarget);
    // A relative target counts from the end of its instruction. This one starts at 9 and is 7
    // bytes long, so F0 FF, which is -16, leads from 16 back to 0.
    EXPECT_EQ(mif.relativeTarget, -16);
    EXPECT_EQ(mif.targetOffset, 0);

    // An end mark alone does not end the stream: the first FF is an ordinary OpEnd, and only the
    // last one before the pose block is the final end mark.
    EXPECT_FALSE(image.instructions[3].finalEndMark);
    EXPECT_TRUE(image.instructions[4].finalEndMark);

    ASSERT_EQ(image.poseBlocks.size(), 1u);
    EXPECT_EQ(image.poseBlocks[0].offset, 18u);
    EXPECT_EQ(image.poseBlocks[0].wordCount, 64);
    ASSERT_EQ(image.poseBlocks[0].words.size(), 64u);
    // Word 61 is the last one StepsImage leaves alone: 0x0800 + 61 = 0x083D.
    EXPECT_EQ(image.poseBlocks[0].words[61], 0x083D);
    EXPECT_EQ(image.poseBlocks[0].words[62], 5);
}

TEST(ImageDecoder, ImagesWithoutPoseEntriesEndAtTheFinalEndMark) {
    // With no pose block to bound the stream, it runs to the end of the bytes. In the third image
    // the jump at 4 ends at 7 and goes back 7 to offset 0, so its target is sound as well.
    for (const Bytes& bytes :
         {Bytes{0xFF}, Bytes{0xFF, 0xFF}, Bytes{0xFA, 1, 2, 3, 0xFE, 0xF9, 0xFF, 0xFF}}) {
        const DecodedImage image = Decode(bytes, 62);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(image.problems.empty()) << image.problems.front();
        EXPECT_EQ(image.streamLength, bytes.size());
        EXPECT_TRUE(image.instructions.back().finalEndMark);
    }
}

TEST(ImageDecoder, ReportsEachStructuralFault) {
    // Five stream bytes put the block at offset 5, and the whole image is 11 bytes long. The cases
    // that edit a copy of it count on these offsets.
    const Bytes onePose = Join({{0x05, 0x05, 0x1A, 0x20, 0xFF}, Block(2)});
    // The stream takes 9 bytes and each block 6, so the blocks lie at 9 and 15 (0x0F) and the
    // image ends at 21.
    const Bytes twoPoses =
        Join({{0x05, 0x09, 0x1A, 0x20, 0x06, 0x0F, 0x1A, 0x20, 0xFF}, Block(2), Block(2)});
    struct Case {
        const char* what;
        Bytes bytes;
        std::string problem;
    };
    // Bad targets are worked out from the end of the three-byte jump. FD 01 00 at 0 gives 3 + 1 =
    // 4, inside the instruction at 3; FE 00 80 at 0 gives 3 - 32768 = -32765; FE 01 00 at 4 gives
    // 7 + 1 = 8, where the pose block begins.
    const Case cases[] = {
        {"no bytes", {}, "offset 0: the image is empty"},
        {"a zero first byte", {0x00, 0xFF}, "offset 0: byte 0x00 begins no instruction"},
        {"a byte from 240 to 249",
         {0xFA, 1, 2, 3, 0xF9, 0xFF},
         "offset 4: byte 0xF9 begins no instruction"},
        {"a cut instruction", {0xFF, 0xFC, 1, 2}, "offset 1: OpMif of 7 bytes runs past"},
        {"no final end mark", {0xFA, 1, 2, 3}, "offset 4: the stream does not end with"},
        {"a target inside an instruction",
         {0xFD, 0x01, 0x00, 0xFA, 1, 2, 3, 0xFF},
         "offset 0: the target of OpLoop lands at 4, which begins no instruction"},
        {"a target before the image",
         {0xFE, 0x00, 0x80, 0xFF},
         "offset 0: the target of OpJump lands at -32765"},
        {"a target at the pose blocks",
         Join({{0x05, 0x08, 0x1A, 0x20, 0xFE, 0x01, 0x00, 0xFF}, Block(2)}),
         "offset 4: the target of OpJump lands at 8"},
        {"a first pose entry pointing into the stream",
         {0x05, 0x00, 0x1A, 0x20, 0xFF},
         "offset 0: the first pose entry points at offset 0"},
        {"a stream that ends without end mark before the first block",
         Join({{0x05, 0x04, 0x1A, 0x20}, Block(2)}), "offset 4: the stream does not end with"},
        {"blocks out of pose-entry order",
         Join({{0x05, 0x09, 0x1A, 0x20, 0x06, 0x09, 0x1A, 0x20, 0xFF}, Block(2), Block(2)}),
         "offset 4: the pose entry points at offset 9, but its pose block lies at 15"},
        {"a block that does not begin with 0",
         [&] {
             Bytes b = onePose;
             // Offset 5 is the zero byte that opens the pose block.
             b[5] = 0x01;
             return b;
         }(),
         "offset 5: the pose block begins with 0x01, not 0x00"},
        {"a block with another word count",
         [&] {
             Bytes b = onePose;
             // Offset 6 is the count byte. The words stay as they are, so only the stated count
             // disagrees with the 2 that Decode asks for.
             b[6] = 3;
             return b;
         }(),
         "offset 5: the pose block says 3 words, not 2"},
        {"a cut pose block", Bytes(twoPoses.begin(), twoPoses.end() - 1),
         "offset 15: the pose block of the pose entry at 4 runs past the end of the image"},
        {"bytes after the last block", Join({onePose, {0x00}}),
         "offset 11: 1 bytes follow the last pose block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage image = Decode(c.bytes, 2);
        ASSERT_FALSE(image.problems.empty());
        // rfind from position 0 matches only at the start, so a case may give just the beginning
        // of the message. Only the first problem is compared; a fault may lead to more.
        EXPECT_EQ(image.problems.front().rfind(c.problem, 0), 0u) << image.problems.front();
    }
    // The unedited images must decode without problems, or the cases built from them could fail
    // for another reason than the one they name.
    EXPECT_TRUE(Decode(onePose, 2).problems.empty());
    EXPECT_TRUE(Decode(twoPoses, 2).problems.empty());
    // A count of 300 does not fit the single count byte, and the block here holds 2 words.
    EXPECT_FALSE(DecodeImage(onePose.data(), onePose.size(), BASE, 300).problems.empty());
}

TEST(ImageDecoder, ListsInstructionsBlocksAndNodes) {
    const Bytes bytes =
        Join({{0x1E, 0x09, 0x1A, 0x20, 0xFD, 0xF9, 0xFF, 0xFF, 0xFF}, Block(5, 0x1234)});
    const DecodedImage image = Decode(bytes, 5);
    ASSERT_TRUE(image.problems.empty());
    // The list {0, 0, 7} gives each node's offset by index: nodes 0 and 1 share offset 0 and node
    // 2 lies at 7. Nodes are named both at their own line and where a jump targets them. Raw rows
    // hold four words, so the rows after the header at 9 begin at 11 and 19.
    EXPECT_EQ(RenderListing(image, bytes.data(), bytes.size(), {0, 0, 7}, RawLayout()),
              "     0  1E 09 1A 20              nodes 0, 1: pose entry: time 30, pose block "
              "at 0x201A09\n"
              "     4  FD F9 FF                 OpLoop: target 7 - 7 = 0, nodes 0, 1\n"
              "     7  FF                       node 2: OpEnd\n"
              "     8  FF                       OpEnd, final end mark\n"
              "     9  00 05                    pose block: 5 words, of the pose entry at 0\n"
              "    11  34 12 35 12 36 12 37 12    words 0 to 3\n"
              "    19  38 12                      word 4\n");
}

TEST(ImageDecoder, ShowsTheEnabledAxesAndEveryOtherThatIsNotZero) {
    // Builds a decoded block directly, without image bytes; only the words are filled in.
    auto block = [](std::size_t words, std::vector<std::pair<std::size_t, std::uint16_t>> set) {
        DecodedPoseBlock decoded;
        decoded.words.assign(words, 0);
        for (const auto& [axis, value] : set) {
            decoded.words[axis] = value;
        }
        return decoded;
    };
    // Axes are words 0 to 61; words 62 and 63 hold flags and must not show up as axes.
    std::vector<int> all(62);
    for (int axis = 0; axis < 62; ++axis) {
        all[static_cast<std::size_t>(axis)] = axis;
    }
    struct Row {
        const char* what;
        DecodedPoseBlock block;
        int enabled;
        std::vector<int> shown;
    };
    // An enabled count of -1 means not known, and then only axes that are not 0 are shown.
    // Otherwise the first `enabled` axes are shown whatever they hold, plus any later one that is
    // not 0, and never more than the block has.
    const Row ROWS[] = {
        {"not known, all 0", block(64, {}), -1, {}},
        {"not known", block(64, {{1, 5}, {61, 7}}), -1, {1, 61}},
        {"the flags are no axes", block(64, {{62, 1}, {63, 1}}), -1, {}},
        {"none enabled, one not 0", block(62, {{61, 7}}), 0, {61}},
        {"three enabled", block(62, {}), 3, {0, 1, 2}},
        {"three enabled and one beyond", block(64, {{40, 9}}), 3, {0, 1, 2, 40}},
        {"all enabled", block(64, {}), 62, all},
        {"more enabled than the block holds", block(5, {}), 10, {0, 1, 2, 3, 4}},
    };
    for (const Row& row : ROWS) {
        EXPECT_EQ(ShownAxes(row.block, row.enabled), row.shown) << row.what;
    }
    // Word 62 is the low half and word 63 the high half: 0x8000 shifted up by 16, with 0x0001
    // below it, gives 0x80000001.
    EXPECT_EQ(Flags(block(64, {{62, 0x0001}, {63, 0x8000}})), 0x80000001u);
    // A block of 62 words has no flags, so its last word, an axis, must not leak into them.
    EXPECT_EQ(Flags(block(62, {{61, 0xFFFF}})), 0u);
    EXPECT_FALSE(HasFlags(block(62, {})));
}

TEST(ImageDecoder, ListsPoseBlocksAsAxisValuesAndFlagBits) {
    Bytes block = Block(64, 0);
    // Block numbers its words, so they are cleared here; the two header bytes stay.
    std::fill(block.begin() + 2, block.end(), std::uint8_t{0});
    // Axis n begins at byte 2 + 2 * n of the block, low byte first, so 00 08 is 0x0800. The flags
    // begin at 2 + 2 * 62.
    block[2] = 0x00, block[3] = 0x08;  // axis 0
    block[2 + 10] = 0x01;              // axis 5
    block[2 + 124] = 0x01;             // flags, low half
    block[2 + 127] = 0x80;             // flags, high half
    const Bytes bytes = Join({{0x1E, 0x06, 0x1A, 0x20, 0xFF, 0xFF}, block});
    const DecodedImage image = Decode(bytes, 64);
    ASSERT_TRUE(image.problems.empty());
    ListingLayout layout;
    // With two axes enabled, axis 1 is listed although it is 0, while axis 5 is listed only
    // because it is not. The flags row is at 6 + 2 + 124 = 132.
    layout.enabledAxes = {2};
    EXPECT_EQ(RenderListing(image, bytes.data(), bytes.size(), {}, layout),
              "     0  1E 06 1A 20              pose entry: time 30, pose block at 0x201A06\n"
              "     4  FF                       OpEnd\n"
              "     5  FF                       OpEnd, final end mark\n"
              "     6  00 40                    pose block: 64 words, of the pose entry at 0; "
              "the axes not shown are 0\n"
              "     8                             axis 0: 0x0800 (2048), axis 1: 0x0000 (0), "
              "axis 5: 0x0001 (1)\n"
              "   132                             flags 0x80000001: bits 0, 31\n");
}

TEST(ImageDecoder, ListsTheStepsImageAndItsProblems) {
    const Bytes bytes = StepsImage();
    // Called without nodes or a layout, so this also covers the default arguments.
    const std::string listing = RenderListing(Decode(bytes, 64), bytes.data(), bytes.size());
    EXPECT_NE(listing.find("     0  1E 12 1A 20              pose entry: time 30, pose block "
                           "at 0x201A12\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("     4  FB 01 0A FF FF           OpVarCon: operation 1, left "
                           "variable 10, constant -1\n"),
              std::string::npos);
    EXPECT_NE(listing.find("     9  FC 0A 02 05 00 F0 FF     OpMif 10, 2, 5; target 16 - 16 "
                           "= 0\n"),
              std::string::npos);
    EXPECT_NE(listing.find("    18  00 40                    pose block: 64 words"),
              std::string::npos);

    // Decoding stops at F5, since its length is unknown. The two FF after it are therefore listed
    // as not decoded instead of as end marks, and the problem comes after the listing.
    const Bytes broken = {0xFA, 1, 2, 3, 0xF5, 0xFF, 0xFF};
    EXPECT_EQ(RenderListing(Decode(broken, 64), broken.data(), broken.size()),
              "     0  FA 01 02 03              OpVarVar: operation 1, left variable 2, right "
              "variable 3\n"
              "     4  F5 FF FF                 not decoded\n"
              "problem: offset 4: byte 0xF5 begins no instruction\n");
}

}  // namespace
}  // namespace koltra2::decoder
