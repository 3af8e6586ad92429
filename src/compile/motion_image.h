// The motion image: the byte code and pose data that the board interprets from
// MOTION_IMAGE_BASE. Both compilers build it through the writers below, so the
// two formats cannot drift apart.
//
// An image is the instruction stream (closed by the final end mark) followed
// directly by one pose block per pose entry, in pose-entry order. Every value
// of more than one byte is little-endian. An instruction begins with a byte
// that tells its kind and length: 1 to 239 is a 4-byte pose entry (the byte is
// its time byte), 0xFA to 0xFF are the ImageOpcode values. 240 to 249 are never
// produced, and 0 never begins an instruction (every pose block begins with it).
#ifndef KOLTRA2_COMPILE_MOTION_IMAGE_H
#define KOLTRA2_COMPILE_MOTION_IMAGE_H

#include <cstdint>

namespace koltra2::compile {

enum class ImageOpcode : std::uint8_t {
    OpVarVar = 0xFA,  // operation, leftVar, rightVar
    OpVarCon = 0xFB,  // operation, leftVar, rightConst (16 bits)
    OpMif = 0xFC,     // mifArg1, mifArg2, mifArg3 (16 bits), relative target
    OpLoop = 0xFD,    // relative target
    OpJump = 0xFE,    // relative target
    OpEnd = 0xFF,     // ends the motion; also the final end mark of the stream
};

// Instruction lengths in bytes, first byte included.
inline constexpr std::int32_t POSE_ENTRY_LENGTH = 4;
inline constexpr std::int32_t OP_VARVAR_LENGTH = 4;
inline constexpr std::int32_t OP_VARCON_LENGTH = 5;
inline constexpr std::int32_t OP_MIF_LENGTH = 7;
inline constexpr std::int32_t OP_LOOP_LENGTH = 3;
inline constexpr std::int32_t OP_JUMP_LENGTH = 3;
inline constexpr std::int32_t OP_END_LENGTH = 1;

// A time byte stays within 1 to 239 so that it never reads as an opcode or as
// the 0 that begins a pose block.
inline constexpr std::uint8_t MIN_TIME_BYTE = 1;
inline constexpr std::uint8_t MAX_TIME_BYTE = 239;

// A pose entry holds the absolute board address of its pose block in 24 bits.
inline constexpr std::uint32_t POSE_ADDRESS_MASK = 0xFFFFFF;

// Pose blocks: 0x00, the word count, then the words.
inline constexpr std::int32_t POSE_BLOCK_HEADER_LENGTH = 2;

// The time byte of a pose, shared by both compilers: poseTime x timeScale / 100
// (signed 32-bit arithmetic, truncated toward zero), its low 8 bits, then 0
// raised to 1 and anything above 239 lowered to 239. The low 8 bits are taken
// first, so with timeScale 100 a poseTime of 256 gives 1 and 300 gives 44.
std::uint8_t TimeByte(std::uint16_t poseTime, int timeScale);

// An image under construction: the caller's zero-filled buffer and the write
// position, which at the end is the image's length. The compilers bound the
// lists they accept so that no image comes near the buffer's capacity; the
// writers do not check it again.
struct ImageWriter {
    std::uint8_t* bytes;
    std::int32_t position;
};

// First pass: instructions in stream order. Targets are left reserved; the
// instructions that have one carry the target node's position (its low 8 bits)
// in the last byte of the target field until the second pass resolves it.

// The time byte, then three bytes reserved for the pose block's address.
void EmitPoseEntry(ImageWriter& image, std::uint8_t timeByte);
// OpLoop or OpJump: the opcode, a reserved byte, the target's position.
void EmitTargeted(ImageWriter& image, ImageOpcode opcode, std::uint8_t targetPosition);
// OpMif: the opcode, the three arguments, a reserved byte, the target's position.
void EmitMif(ImageWriter& image, std::uint8_t arg1, std::uint8_t arg2, std::uint16_t arg3,
             std::uint8_t targetPosition);
// OpVarCon: the operation comes before the left variable.
void EmitVarCon(ImageWriter& image, std::uint8_t operation, std::uint8_t leftVar,
                std::int16_t rightConst);
// OpVarVar: the operation comes before the left variable.
void EmitVarVar(ImageWriter& image, std::uint8_t operation, std::uint8_t leftVar,
                std::uint8_t rightVar);
// OpEnd. Returns the offset at which it was written.
std::int32_t EmitEnd(ImageWriter& image);

// Second pass.

// The position carried by the instruction that ends at `end`.
std::uint8_t CarriedPosition(const ImageWriter& image, std::int32_t end);
// Writes target - end, cut to 16 bits, into the last two bytes of the
// instruction that ends at `end`, over the carried position.
void FillRelativeTarget(ImageWriter& image, std::int32_t end, std::int32_t target);
// Writes the address at which the next pose block will lie (base plus the write
// position, cut to 24 bits) into the pose entry at `entryOffset`.
void FillPoseAddress(ImageWriter& image, std::int32_t entryOffset, std::uint32_t base);
// Appends a pose block header: 0x00 and the word count byte.
void AppendPoseBlockHeader(ImageWriter& image, std::uint8_t wordCount);
// Appends `count` 16-bit words, each low byte first.
void AppendWords(ImageWriter& image, const std::uint16_t* words, int count);
// Appends a 32-bit value as two words, low half first.
void AppendDoubleWord(ImageWriter& image, std::uint32_t value);

}  // namespace koltra2::compile

#endif  // KOLTRA2_COMPILE_MOTION_IMAGE_H
