/*
 * Writes motion images byte by byte at an advancing position and later patches the fields that
 * could not be known at first. The first pass emits instructions with a node position in place of
 * each target. The second reads that position back, replaces it with a relative distance, and
 * fills each pose entry with the address of the block about to be appended. The whole stream,
 * final end mark included, must be emitted before the first pose block, because blocks go wherever
 * the write position stands.
 */
#include "compile/motion_image.h"

namespace koltra2::compile {

namespace {

// There is no bounds check here; the node limit keeps the position inside the buffer.
void EmitByte(ImageWriter& image, std::uint8_t value) {
    image.bytes[image.position] = value;
    ++image.position;
}

void EmitWord(ImageWriter& image, std::uint16_t value) {
    EmitByte(image, static_cast<std::uint8_t>(value & 0xFF));
    EmitByte(image, static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

std::uint8_t TimeByte(std::uint16_t poseTime, int timeScale) {
    // The product is formed in unsigned arithmetic and read back as signed so
    // that a scale large enough to overflow wraps as 32-bit hardware does
    // instead of being undefined.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(poseTime) *
                                                   static_cast<std::uint32_t>(timeScale));
    // The cast to a byte comes before the limits. At timeScale 100, a poseTime of 250 stays 250
    // and is lowered to 239, while 512 wraps to 0 and is raised to 1.
    const auto timeByte = static_cast<std::uint8_t>(product / 100);
    if (timeByte < MIN_TIME_BYTE) {
        return MIN_TIME_BYTE;
    }
    if (timeByte > MAX_TIME_BYTE) {
        return MAX_TIME_BYTE;
    }
    return timeByte;
}

void EmitPoseEntry(ImageWriter& image, std::uint8_t timeByte) {
    EmitByte(image, timeByte);
    EmitByte(image, 0);
    EmitByte(image, 0);
    EmitByte(image, 0);
}

// The position sits in the last byte, as in EmitMif, so the second pass can patch either kind
// knowing only where the instruction ends.
void EmitTargeted(ImageWriter& image, ImageOpcode opcode, std::uint8_t targetPosition) {
    EmitByte(image, static_cast<std::uint8_t>(opcode));
    EmitByte(image, 0);
    EmitByte(image, targetPosition);
}

void EmitMif(ImageWriter& image, std::uint8_t arg1, std::uint8_t arg2, std::uint16_t arg3,
             std::uint8_t targetPosition) {
    EmitByte(image, static_cast<std::uint8_t>(ImageOpcode::OpMif));
    EmitByte(image, arg1);
    EmitByte(image, arg2);
    EmitWord(image, arg3);
    EmitByte(image, 0);
    EmitByte(image, targetPosition);
}

void EmitVarCon(ImageWriter& image, std::uint8_t operation, std::uint8_t leftVar,
                std::int16_t rightConst) {
    EmitByte(image, static_cast<std::uint8_t>(ImageOpcode::OpVarCon));
    EmitByte(image, operation);
    EmitByte(image, leftVar);
    // The cast keeps the two's-complement bits, so -2 is stored as FE FF.
    EmitWord(image, static_cast<std::uint16_t>(rightConst));
}

void EmitVarVar(ImageWriter& image, std::uint8_t operation, std::uint8_t leftVar,
                std::uint8_t rightVar) {
    EmitByte(image, static_cast<std::uint8_t>(ImageOpcode::OpVarVar));
    EmitByte(image, operation);
    EmitByte(image, leftVar);
    EmitByte(image, rightVar);
}

std::int32_t EmitEnd(ImageWriter& image) {
    const std::int32_t offset = image.position;
    EmitByte(image, static_cast<std::uint8_t>(ImageOpcode::OpEnd));
    return offset;
}

// Read this before FillRelativeTarget, which overwrites the same byte.
std::uint8_t CarriedPosition(const ImageWriter& image, std::int32_t end) {
    return image.bytes[end - 1];
}

void FillRelativeTarget(ImageWriter& image, std::int32_t end, std::int32_t target) {
    // Distances count from the end of the instruction, and backward ones wrap to 16 bits. With end
    // 10 and target 4, the result is -6, or 0xFFFA, stored as FA at offset 8 and FF at offset 9.
    const auto relative = static_cast<std::uint16_t>(target - end);
    image.bytes[end - 2] = static_cast<std::uint8_t>(relative & 0xFF);
    image.bytes[end - 1] = static_cast<std::uint8_t>(relative >> 8);
}

// Call this just before AppendPoseBlockHeader, since the address is taken from the current write
// position. With base 0x1000 and position 0x234, the entry receives 34 12 00 after its time byte.
void FillPoseAddress(ImageWriter& image, std::int32_t entryOffset, std::uint32_t base) {
    const std::uint32_t address =
        (base + static_cast<std::uint32_t>(image.position)) & POSE_ADDRESS_MASK;
    image.bytes[entryOffset + 1] = static_cast<std::uint8_t>(address & 0xFF);
    image.bytes[entryOffset + 2] = static_cast<std::uint8_t>((address >> 8) & 0xFF);
    image.bytes[entryOffset + 3] = static_cast<std::uint8_t>(address >> 16);
}

void AppendPoseBlockHeader(ImageWriter& image, std::uint8_t wordCount) {
    EmitByte(image, 0);
    EmitByte(image, wordCount);
}

// A count of 0 or less appends nothing.
void AppendWords(ImageWriter& image, const std::uint16_t* words, int count) {
    for (int i = 0; i < count; ++i) {
        EmitWord(image, words[i]);
    }
}

void AppendDoubleWord(ImageWriter& image, std::uint32_t value) {
    EmitWord(image, static_cast<std::uint16_t>(value & 0xFFFF));
    EmitWord(image, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace koltra2::compile
