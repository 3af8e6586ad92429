// A decoder and structural checker for motion images, for tools, fuzzers and
// tests; not part of the shipped library, and written from the image format
// alone (standard C++ only), so that it checks the compilers rather than
// repeating them.
//
// An image is an instruction stream closed by the final end mark (0xFF),
// followed by one pose block per pose entry, in pose-entry order:
//
//   first byte  instruction   length  operands
//   1..239      pose entry    4       24-bit board address of its pose block
//   0xFA        OpVarVar      4       operation, left variable, right variable
//   0xFB        OpVarCon      5       operation, left variable, 16-bit constant
//   0xFC        OpMif         7       three arguments (8, 8, 16 bits), target
//   0xFD        OpLoop        3       target
//   0xFE        OpJump        3       target
//   0xFF        OpEnd         1       -
//
// A target is 16-bit two's complement, relative to the byte after its
// instruction. A pose block is 0x00, the word count, then the words; all
// values are little-endian.
//
// Usage:
//
//   DecodedImage decoded = DecodeImage(bytes, length, 0x201A00, 64);
//   if (!decoded.problems.empty()) { ... }
//   std::string text = RenderListing(decoded, bytes, length);
#ifndef KOLTRA2_IMAGE_DECODER_IMAGE_DECODER_H
#define KOLTRA2_IMAGE_DECODER_IMAGE_DECODER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace koltra2::decoder {

enum class InstructionKind { PoseEntry, VarVar, VarCon, Mif, Loop, Jump, End };

struct DecodedInstruction {
    std::uint32_t offset = 0;  // from the image's first byte
    std::uint32_t length = 0;  // in bytes, first byte included
    InstructionKind kind = InstructionKind::End;

    // Pose entry.
    std::uint8_t timeByte = 0;
    std::uint32_t poseAddress = 0;  // absolute board address, 24 bits
    std::uint32_t poseOffset = 0;   // poseAddress less the base, in 24 bits

    // OpVarVar, OpVarCon.
    std::uint8_t operation = 0;
    std::uint8_t leftVar = 0;
    std::uint8_t rightVar = 0;
    std::int16_t rightConst = 0;

    // OpMif.
    std::uint8_t mifArg1 = 0;
    std::uint8_t mifArg2 = 0;
    std::uint16_t mifArg3 = 0;

    // OpMif, OpLoop, OpJump.
    bool hasTarget = false;
    std::int16_t relativeTarget = 0;
    std::int64_t targetOffset = 0;  // offset + length + relativeTarget

    // OpEnd: the one that closes the stream.
    bool finalEndMark = false;
};

struct DecodedPoseBlock {
    std::uint32_t offset = 0;
    std::uint8_t marker = 0;     // 0 in a sound image
    std::uint8_t wordCount = 0;  // as the block's byte 1 says
    std::vector<std::uint16_t> words;
};

struct DecodedImage {
    std::uint32_t base = 0;
    int poseWords = 0;
    // Length of the instruction stream, the final end mark included; 0 when
    // the stream could not be decoded to its end.
    std::uint32_t streamLength = 0;
    std::vector<DecodedInstruction> instructions;  // in stream order
    std::vector<DecodedPoseBlock> poseBlocks;      // in image order
    // One sentence per fault, each beginning with the offset it concerns;
    // empty when the image is structurally sound.
    std::vector<std::string> problems;
};

// Decodes `length` bytes of an image that lies at board address `base`, whose
// pose blocks hold `poseWords` words each (64 for POSEDEF_V1R4, 62 for
// POSEDEF_WORD_N), and checks its structure:
//  - the stream is a sequence of whole instructions ending with the final end
//    mark, and no instruction begins with 0 or 240 to 249;
//  - the stream ends where the first pose entry's block begins (at the image's
//    end when it has no pose entry);
//  - every target lands on the first byte of an instruction of the stream;
//  - every pose entry points at its own pose block: the blocks follow the
//    final end mark in pose-entry order, back to back, each 0x00, the word
//    count poseWords, and poseWords words;
//  - nothing follows the last pose block.
// Decoding stops at the first instruction it cannot read; what was decoded up
// to there is kept.
DecodedImage DecodeImage(const std::uint8_t* bytes, std::size_t length, std::uint32_t base,
                         int poseWords);

// A pose block's words, as the format gives them: the first AXIS_WORDS are
// the axis values, axis 0 first; a block of FLAGS_WORDS_END words or more
// carries the pose's 32-bit flags in the two words after them, low half
// first (POSEDEF_V1R4's 64).
inline constexpr int AXIS_WORDS = 62;
inline constexpr int FLAGS_WORDS_END = AXIS_WORDS + 2;

// The axes of a block that a listing shows, in order: axes 0 to
// enabledAxes - 1 and every other axis that is not 0; with enabledAxes -1
// (not known), every axis that is not 0. Nothing the board is given is
// hidden.
std::vector<int> ShownAxes(const DecodedPoseBlock& block, int enabledAxes);
bool HasFlags(const DecodedPoseBlock& block);
std::uint32_t Flags(const DecodedPoseBlock& block);  // 0 without flags

struct ListingLayout {
    // Pose blocks as rows of words, eight bytes a row, instead of axis
    // values and flag bits.
    bool raw = false;
    // For each pose block, in image order, how many axes its motion file
    // enables (see ShownAxes); a block beyond the list, or with -1, shows
    // the axes that are not 0.
    std::vector<int> enabledAxes;
};

// An annotated listing of the decoded image, one line per instruction; each
// pose block as its axis values, four a line, and its flags as bits:
//
//       0  1E 12 1A 20              pose entry: time 30, pose block at 0x201A12
//       9  FC 0A 02 05 00 F0 FF     OpMif 10, 2, 5; target 16 - 16 = 0
//      18  00 40                    pose block: 64 words, of the pose entry at 0
//      20                             axis 0: 0x0800 (2048), axis 1: 0x0801 (2049), ...
//     144                             flags 0x00000005: bits 0, 2
//
// or, with `layout.raw`, as rows of eight bytes:
//
//      18  00 40                    pose block: 64 words, of the pose entry at 0
//      20  00 08 01 08 02 08 03 08    words 0 to 3
//
// `bytes` and `length` are those given to DecodeImage. Node numbers cannot be
// known from the bytes alone: when `nodeEntryOffsets` is not empty (the entry
// offset of node 0, 1, ...), each line that begins a node's bytes is headed by
// "node N:" (or "nodes N, M:"), and a target that lands on a node's entry says
// so. Bytes the decoder could not read are listed as "not decoded", and the
// problems follow at the end.
std::string RenderListing(const DecodedImage& image, const std::uint8_t* bytes, std::size_t length,
                          const std::vector<std::uint32_t>& nodeEntryOffsets = {},
                          const ListingLayout& layout = {});

}  // namespace koltra2::decoder

#endif  // KOLTRA2_IMAGE_DECODER_IMAGE_DECODER_H
