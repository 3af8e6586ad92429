/*
 * Turns the bytes of a motion image into instructions, pose blocks and a list of structural
 * problems, and renders that result as annotated text. DecodeImage works in passes that depend on
 * each other: it walks the instruction stream to its end, then checks targets against the
 * instructions found, then reads pose blocks from where the stream ended. Faults become sentences
 * in the image's problems rather than exceptions, and whatever was decoded before a stop stays in
 * the result. RenderListing takes that result with the same bytes and sends its lines through one
 * Listing object that accumulates the text. It relies on pose blocks being stored in pose-entry
 * order, and on streamLength being 0 when the stream was not read to its end.
 */
#include "image_decoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace koltra2::decoder {

namespace {

// Board addresses take three bytes in a pose entry, so differences between them are reduced to 24
// bits as well.
constexpr std::uint32_t ADDRESS_MASK = 0xFFFFFF;
// Tied to the listing's hex column: eight bytes print as 8 * 2 digits and 7 spaces, the 23
// characters that Listing::Line pads to. A larger value would push the meanings out of line.
constexpr std::size_t BYTES_PER_LINE = 8;

// The length of the instruction that `first` begins; 0 when it begins none.
std::uint32_t InstructionLength(std::uint8_t first) {
    // The first byte of a pose entry is also its time, so the whole range shares one length. Byte
    // 0 stays outside it, which means the 0x00 that opens a pose block can't be read as an
    // instruction.
    if (first >= 1 && first <= 239) {
        return 4;
    }
    switch (first) {
        case 0xFA:
            return 4;
        case 0xFB:
            return 5;
        case 0xFC:
            return 7;
        case 0xFD:
        case 0xFE:
            return 3;
        case 0xFF:
            return 1;
        default:
            return 0;
    }
}

// Call this only for a byte to which InstructionLength gives a non-zero length: the default case
// also catches 0 and 240 to 249 and would name them pose entries.
InstructionKind KindOf(std::uint8_t first) {
    switch (first) {
        case 0xFA:
            return InstructionKind::VarVar;
        case 0xFB:
            return InstructionKind::VarCon;
        case 0xFC:
            return InstructionKind::Mif;
        case 0xFD:
            return InstructionKind::Loop;
        case 0xFE:
            return InstructionKind::Jump;
        case 0xFF:
            return InstructionKind::End;
        default:
            return InstructionKind::PoseEntry;
    }
}

// Reads two bytes, low byte first, from any alignment: 00 08 gives 0x0800. Both bytes must be
// readable. Signed operands are cast by the caller, so F0 FF becomes 0xFFF0 and then -16.
std::uint16_t Word(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// MinGW checks "printf" formats by the older Windows runtime, which lacks
// %zu; the Windows build uses MinGW's C99 printf, checked as gnu_printf.
#if defined(__MINGW32__)
std::string Format(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#elif defined(__GNUC__)
// The attribute needs a declaration of its own because GCC rejects it in this place on a
// definition. The numbers are the positions of the format string and of the first argument checked
// against it.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
// Text beyond 255 characters is cut without notice. Pieces of open length, such as node lists and
// finished meanings, are therefore joined with + outside this function.
std::string Format(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

const char* KindName(InstructionKind kind) {
    switch (kind) {
        case InstructionKind::PoseEntry:
            return "pose entry";
        case InstructionKind::VarVar:
            return "OpVarVar";
        case InstructionKind::VarCon:
            return "OpVarCon";
        case InstructionKind::Mif:
            return "OpMif";
        case InstructionKind::Loop:
            return "OpLoop";
        case InstructionKind::Jump:
            return "OpJump";
        case InstructionKind::End:
            return "OpEnd";
    }
    // Reached only by a value that is no enumerator. The switch has no default, so compilers that
    // check enum switches can point out a kind added later.
    return "?";
}

// The caller must have checked that all `length` bytes at `at` can be read, since no bounds are
// tested here. Fields that belong to other kinds keep their defaults, so a reader must look at
// `kind` or `hasTarget` first.
DecodedInstruction ReadInstruction(const std::uint8_t* at, std::uint32_t offset,
                                   std::uint32_t length, std::uint32_t base) {
    DecodedInstruction instruction;
    instruction.offset = offset;
    instruction.length = length;
    auto target = [&](std::int16_t relative) {
        instruction.hasTarget = true;
        instruction.relativeTarget = relative;
        // Computed in 64 bits so that a jump to before the image stays negative instead of
        // wrapping onto a real offset. An OpMif at 9 with length 7 and relative -16 gives 9 + 7 -
        // 16 = 0; an OpLoop at 0 with relative -10 gives -7.
        instruction.targetOffset = std::int64_t{offset} + length + relative;
    };
    instruction.kind = KindOf(at[0]);
    switch (instruction.kind) {
        case InstructionKind::VarVar:
            instruction.operation = at[1];
            instruction.leftVar = at[2];
            instruction.rightVar = at[3];
            break;
        case InstructionKind::VarCon:
            instruction.operation = at[1];
            instruction.leftVar = at[2];
            instruction.rightConst = static_cast<std::int16_t>(Word(at + 3));
            break;
        case InstructionKind::Mif:
            instruction.mifArg1 = at[1];
            instruction.mifArg2 = at[2];
            instruction.mifArg3 = Word(at + 3);
            target(static_cast<std::int16_t>(Word(at + 5)));
            break;
        case InstructionKind::Loop:
            target(static_cast<std::int16_t>(Word(at + 1)));
            break;
        case InstructionKind::Jump:
            target(static_cast<std::int16_t>(Word(at + 1)));
            break;
        case InstructionKind::End:
            break;
        case InstructionKind::PoseEntry:
            instruction.timeByte = at[0];
            instruction.poseAddress =
                static_cast<std::uint32_t>(at[1] | (at[2] << 8) | (at[3] << 16));
            // With base 0x201A00, address 0x201A12 gives 18. An address below the base wraps to a
            // large value, 0x2019FF to 0xFFFFFF, which the range check on the first pose entry or
            // the cursor check on its block then reports, unless the image is so large that the
            // offset lies inside it.
            instruction.poseOffset = (instruction.poseAddress - base) & ADDRESS_MASK;
            break;
    }
    return instruction;
}

}  // namespace

DecodedImage DecodeImage(const std::uint8_t* bytes, std::size_t length, std::uint32_t base,
                         int poseWords) {
    DecodedImage image;
    image.base = base;
    image.poseWords = poseWords;
    // Gives each problem the "offset N: " beginning that the header promises, so the texts passed
    // in must not repeat the offset of the fault itself.
    auto problem = [&image](std::uint64_t offset, const std::string& text) {
        image.problems.push_back(Format("offset %llu: ", static_cast<unsigned long long>(offset)) +
                                 text);
    };
    // The word count of a pose block is a single byte, so a count outside 0 to 255 could never
    // match. Returning here leaves streamLength at 0, and a listing then shows the bytes as not
    // decoded.
    if (poseWords < 0 || poseWords > 255) {
        problem(0, Format("a pose block cannot say %d words", poseWords));
        return image;
    }
    if (bytes == nullptr || length == 0) {
        problem(0, "the image is empty; it needs at least the final end mark");
        return image;
    }

    // The stream ends at the first pose block, which the first pose entry
    // names; without pose entries the final end mark is the image's last byte.
    std::size_t limit = length;
    bool sawPoseEntry = false;
    bool closed = false;
    bool unreadable = false;
    std::size_t offset = 0;
    // `limit` may shrink once inside the loop, when the first pose entry is read; it never grows
    // and never exceeds `length`. The order of the checks matters: the length must be known to be
    // non-zero and to fit before the next call, because ReadInstruction reads operands unchecked.
    while (offset < limit) {
        const std::uint32_t instructionLength = InstructionLength(bytes[offset]);
        if (instructionLength == 0) {
            problem(offset, Format("byte 0x%02X begins no instruction", bytes[offset]));
            unreadable = true;
            break;
        }
        if (offset + instructionLength > limit) {
            problem(offset, Format("%s of %u bytes runs past the end of the stream at %zu",
                                   KindName(KindOf(bytes[offset])), instructionLength, limit));
            unreadable = true;
            break;
        }
        DecodedInstruction instruction = ReadInstruction(
            bytes + offset, static_cast<std::uint32_t>(offset), instructionLength, base);
        // Only the first pose entry sets the limit, because its block comes first after the
        // stream. Later entries are checked against their blocks once the stream's end is known.
        if (instruction.kind == InstructionKind::PoseEntry && !sawPoseEntry) {
            sawPoseEntry = true;
            // The block must begin at or after the end of this instruction and inside the image;
            // otherwise moving the limit there would cut off bytes already read or run past the
            // buffer. When the test fails, the limit stays at the image's end and the walk goes
            // on. An offset equal to the end of this instruction passes, but leaves no room for a
            // final end mark and is reported after the loop.
            if (instruction.poseOffset >= offset + instructionLength &&
                instruction.poseOffset < length) {
                limit = instruction.poseOffset;
            } else {
                problem(offset, Format("the first pose entry points at offset %u, which is not "
                                       "after it within the image",
                                       instruction.poseOffset));
            }
        }
        offset += instructionLength;
        // `offset` has already moved past the instruction. With the first pose block at 18, an end
        // mark at 17 brings it to 18 and closes the stream, while an end mark at 12 is an ordinary
        // OpEnd and the walk continues.
        if (instruction.kind == InstructionKind::End && offset == limit) {
            instruction.finalEndMark = true;
            closed = true;
        }
        image.instructions.push_back(instruction);
    }
    if (!closed) {
        // A stop at unreadable bytes has already been reported, so a second problem for the same
        // place is held back.
        if (!unreadable) {
            problem(offset, "the stream does not end with the final end mark");
        }
        // Targets and pose blocks are left unchecked: with part of the stream unread, a valid
        // forward target would look wrong and the start of the blocks isn't established.
        return image;
    }
    // Set only once the stream is closed. RenderListing reads a non-zero value as proof that the
    // whole stream was decoded.
    image.streamLength = static_cast<std::uint32_t>(limit);

    for (const DecodedInstruction& instruction : image.instructions) {
        if (!instruction.hasTarget) {
            continue;
        }
        // A target must equal the offset of a decoded instruction, so one that falls among
        // operands, before the image or on the first pose block fails. The scan repeats for each
        // target, so the time grows with targets times instructions.
        const bool lands =
            std::any_of(image.instructions.begin(), image.instructions.end(),
                        [&](const DecodedInstruction& other) {
                            return std::int64_t{other.offset} == instruction.targetOffset;
                        });
        if (!lands) {
            problem(instruction.offset,
                    Format("the target of %s lands at %lld, which begins no instruction",
                           KindName(instruction.kind),
                           static_cast<long long>(instruction.targetOffset)));
        }
    }

    // Marker byte, count byte and two bytes per word: 64 words make 130 bytes, 62 words make 126.
    const std::size_t blockLength = 2 + 2 * static_cast<std::size_t>(poseWords);
    std::size_t cursor = image.streamLength;
    for (const DecodedInstruction& instruction : image.instructions) {
        if (instruction.kind != InstructionKind::PoseEntry) {
            continue;
        }
        // A wrong address is reported, yet the block is still read at the cursor. One bad pose
        // entry therefore doesn't shift the blocks after it.
        if (instruction.poseOffset != cursor) {
            problem(instruction.offset,
                    Format("the pose entry points at offset %u, but its pose block lies at %zu",
                           instruction.poseOffset, cursor));
        }
        // Keeps the reads below in bounds. The blocks read so far are kept, and the check for
        // trailing bytes is skipped because what remains belongs to the block that was cut short.
        if (cursor + blockLength > length) {
            problem(cursor, Format("the pose block of the pose entry at %u runs past the end of "
                                   "the image",
                                   instruction.offset));
            return image;
        }
        DecodedPoseBlock block;
        block.offset = static_cast<std::uint32_t>(cursor);
        block.marker = bytes[cursor];
        block.wordCount = bytes[cursor + 1];
        // Reads the number of words the caller asked for, not the number in the block's own count
        // byte. A wrong count byte thus yields one problem and leaves the following blocks in
        // place.
        for (int word = 0; word < poseWords; ++word) {
            block.words.push_back(Word(bytes + cursor + 2 + 2 * word));
        }
        if (block.marker != 0) {
            problem(cursor, Format("the pose block begins with 0x%02X, not 0x00", block.marker));
        }
        if (block.wordCount != poseWords) {
            problem(cursor,
                    Format("the pose block says %u words, not %d", block.wordCount, poseWords));
        }
        // One block is added per pose entry, in stream order, so block k belongs to the k-th pose
        // entry. RenderListing pairs them by that rule.
        image.poseBlocks.push_back(std::move(block));
        cursor += blockLength;
    }
    if (cursor < length) {
        problem(cursor, Format("%zu bytes follow the %s", length - cursor,
                               image.poseBlocks.empty() ? "final end mark" : "last pose block"));
    }
    return image;
}

namespace {

// Collects the listing line by line in text_. It borrows the bytes and the node offsets, so both
// must outlive it. A null byte pointer is given length 0, which lets lines still be written with
// an empty hex column.
class Listing {
  public:
    Listing(const std::uint8_t* bytes, std::size_t length,
            const std::vector<std::uint32_t>& nodeEntryOffsets)
        : bytes_(bytes),
          length_(bytes != nullptr ? length : 0),
          nodeEntryOffsets_(nodeEntryOffsets) {}

    // "node 1" or "nodes 0, 1" for the nodes whose bytes begin at `offset`;
    // empty when none does.
    std::string NodesAt(std::int64_t offset) const {
        std::vector<std::size_t> nodes;
        for (std::size_t node = 0; node < nodeEntryOffsets_.size(); ++node) {
            // Widened to 64 bits because the offset may be a target that lies before the image; a
            // negative offset then matches no node.
            if (std::int64_t{nodeEntryOffsets_[node]} == offset) {
                nodes.push_back(node);
            }
        }
        std::string text;
        for (std::size_t node : nodes) {
            text += text.empty() ? (nodes.size() == 1 ? "node " : "nodes ") : ", ";
            text += std::to_string(node);
        }
        return text;
    }

    // A `count` of 0 leaves the hex column blank, which the axis and flag lines use to show an
    // offset beside decoded values. With `headed` false no node name is put in front, so a node
    // offset that falls on pose or leftover bytes is not shown there.
    void Line(std::size_t offset, std::size_t count, const std::string& meaning,
              bool headed = true) {
        std::string hex;
        // A decoded image listed with other bytes shows only the bytes there are.
        for (std::size_t i = 0; i < count && offset + i < length_; ++i) {
            hex += Format(i == 0 ? "%02X" : " %02X", bytes_[offset + i]);
        }
        const std::string nodes = headed ? NodesAt(static_cast<std::int64_t>(offset)) : "";
        text_ += Format("%6zu  %-23s  ", offset, hex.c_str());
        // Joined outside Format so that a long node list or meaning isn't cut at its buffer size.
        text_ += nodes.empty() ? meaning : nodes + ": " + meaning;
        text_ += "\n";
    }

    // Lines of up to eight bytes from `offset` to `end`.
    void Bytes(std::size_t offset, std::size_t end, const std::string& meaning) {
        for (; offset < end; offset += BYTES_PER_LINE) {
            Line(offset, std::min(BYTES_PER_LINE, end - offset), meaning, false);
        }
    }

    void Text(const std::string& line) { text_ += line + "\n"; }
    // Moves the text out, so it must be the last call on the listing.
    std::string Take() { return std::move(text_); }

  private:
    const std::uint8_t* bytes_;
    std::size_t length_;
    const std::vector<std::uint32_t>& nodeEntryOffsets_;
    std::string text_;
};

std::string Meaning(const DecodedInstruction& instruction, const Listing& listing) {
    std::string target;
    if (instruction.hasTarget) {
        const std::uint32_t after = instruction.offset + instruction.length;
        // Widened to int before the sign is split off, so that -32768 can be negated. The sign is
        // printed as the operator: relative -16 after offset 16 reads "target 16 - 16 = 0".
        const int relative = instruction.relativeTarget;
        target = Format("target %u %c %d = %lld", after, relative < 0 ? '-' : '+',
                        relative < 0 ? -relative : relative,
                        static_cast<long long>(instruction.targetOffset));
        const std::string nodes = listing.NodesAt(instruction.targetOffset);
        if (!nodes.empty()) {
            target += ", " + nodes;
        }
    }
    switch (instruction.kind) {
        case InstructionKind::PoseEntry:
            return Format("pose entry: time %u, pose block at 0x%06X", instruction.timeByte,
                          instruction.poseAddress);
        case InstructionKind::VarVar:
            return Format("OpVarVar: operation %u, left variable %u, right variable %u",
                          instruction.operation, instruction.leftVar, instruction.rightVar);
        case InstructionKind::VarCon:
            return Format("OpVarCon: operation %u, left variable %u, constant %d",
                          instruction.operation, instruction.leftVar, instruction.rightConst);
        case InstructionKind::Mif:
            return Format("OpMif %u, %u, %u; ", instruction.mifArg1, instruction.mifArg2,
                          instruction.mifArg3) +
                   target;
        case InstructionKind::Loop:
            return "OpLoop: " + target;
        case InstructionKind::Jump:
            return "OpJump: " + target;
        case InstructionKind::End:
            return instruction.finalEndMark ? "OpEnd, final end mark" : "OpEnd";
    }
    return "";
}

}  // namespace

std::vector<int> ShownAxes(const DecodedPoseBlock& block, int enabledAxes) {
    std::vector<int> shown;
    // Stops at the axis words so that the flag words of a 64-word block aren't taken for axes 62
    // and 63, and copes with blocks shorter than 62 words.
    const int axes = std::min(static_cast<int>(block.words.size()), AXIS_WORDS);
    for (int axis = 0; axis < axes; ++axis) {
        // With enabledAxes -1 the first test never holds, which leaves the non-zero axes. With
        // words 0x0800, 0, 5 and enabledAxes 1, axes 0 and 2 are shown.
        if (axis < enabledAxes || block.words[static_cast<std::size_t>(axis)] != 0) {
            shown.push_back(axis);
        }
    }
    return shown;
}

bool HasFlags(const DecodedPoseBlock& block) {
    // Both halves must be present: a block of 63 words has room for just the low one and counts as
    // having no flags.
    return block.words.size() >= static_cast<std::size_t>(FLAGS_WORDS_END);
}

std::uint32_t Flags(const DecodedPoseBlock& block) {
    if (!HasFlags(block)) {
        return 0;
    }
    // The high half is widened before the shift, since a word with its top bit set would overflow
    // a signed int. Words 0x0005 and 0x0001 give 0x00010005.
    return block.words[AXIS_WORDS] | (std::uint32_t{block.words[AXIS_WORDS + 1]} << 16);
}

namespace {

constexpr std::size_t AXES_PER_LINE = 4;

// The axes shown, four a line, each at the offset of its word; then the
// flags as bits.
void ListPoseValues(Listing& listing, const DecodedPoseBlock& block, int enabledAxes) {
    // Word 0 follows the marker and count bytes, so axis n lies at first + 2 * n.
    const std::size_t first = block.offset + 2;
    const std::vector<int> shown = ShownAxes(block, enabledAxes);
    if (shown.empty()) {
        listing.Line(first, 0, "  every axis is 0", false);
    }
    for (std::size_t i = 0; i < shown.size(); i += AXES_PER_LINE) {
        std::string text;
        for (std::size_t j = i; j < shown.size() && j < i + AXES_PER_LINE; ++j) {
            const int axis = shown[j];
            const unsigned value = block.words[static_cast<std::size_t>(axis)];
            text += Format("%saxis %d: 0x%04X (%u)", j == i ? "  " : ", ", axis, value, value);
        }
        // The line carries the offset of its first axis alone. Shown axes may have gaps: for axes
        // 0, 1, 2, 7, 9 the second line begins with axis 9, at first + 18.
        listing.Line(first + 2 * static_cast<std::size_t>(shown[i]), 0, text, false);
    }
    if (!HasFlags(block)) {
        return;
    }
    const std::uint32_t flags = Flags(block);
    std::string bits;
    for (int bit = 0; bit < 32; ++bit) {
        if ((flags >> bit) & 1u) {
            bits += Format(bits.empty() ? "bits %d" : ", %d", bit);
        }
    }
    // The plural is written before the number of bits is known. A text without a comma names a
    // single bit, so "bits 5" becomes "bit 5"; an empty text fails the first test and is printed
    // as "no bits".
    if (bits.rfind("bits ", 0) == 0 && bits.find(',') == std::string::npos) {
        bits.replace(0, 5, "bit ");
    }
    // The flags follow the 62 axis words: for a block at 18 the words begin at 20 and the flags
    // line reads 20 + 124 = 144.
    listing.Line(first + 2 * AXIS_WORDS, 0,
                 Format("  flags 0x%08X: %s", flags, bits.empty() ? "no bits" : bits.c_str()),
                 false);
}

// What a block's header adds about the axes it does not show.
std::string HiddenAxes(const DecodedPoseBlock& block, int enabledAxes) {
    const std::vector<int> shown = ShownAxes(block, enabledAxes);
    const int axes = std::min(static_cast<int>(block.words.size()), AXIS_WORDS);
    // Nothing is added when all axes are shown, nor when none is, because ListPoseValues then
    // writes "every axis is 0" itself.
    if (shown.empty() || static_cast<int>(shown.size()) == axes) {
        return "";
    }
    const int last = shown.back();
    // The shown axes ascend without repeats, so this holds exactly when they run unbroken from
    // axis 0. With 62 axes, showing 0 to 19 gives "axes 20 to 61 are 0" and showing 0 to 60 gives
    // "axis 61 is 0"; showing 0, 1 and 5 leaves gaps and gets the general wording.
    if (last + 1 == static_cast<int>(shown.size())) {
        return last + 2 == axes ? Format("; axis %d is 0", axes - 1)
                                : Format("; axes %d to %d are 0", last + 1, axes - 1);
    }
    return "; the axes not shown are 0";
}

}  // namespace

std::string RenderListing(const DecodedImage& image, const std::uint8_t* bytes, std::size_t length,
                          const std::vector<std::uint32_t>& nodeEntryOffsets,
                          const ListingLayout& layout) {
    Listing listing(bytes, length, nodeEntryOffsets);
    // Offset of the first byte not yet listed. Instructions and blocks are stored in ascending
    // order without gaps, so after both loops the rest of the image starts here.
    std::size_t covered = 0;
    for (const DecodedInstruction& instruction : image.instructions) {
        listing.Line(instruction.offset, instruction.length, Meaning(instruction, listing));
        covered = instruction.offset + instruction.length;
    }
    std::size_t poseEntry = 0;
    for (const DecodedPoseBlock& block : image.poseBlocks) {
        // Advances to the pose entry that belongs to this block; the increment at the end of the
        // loop body steps past it so that the next block finds its own.
        while (poseEntry < image.instructions.size() &&
               image.instructions[poseEntry].kind != InstructionKind::PoseEntry) {
            ++poseEntry;
        }
        // The vector's elements are contiguous, so the distance from its first element is the
        // block's index. The loop must keep iterating by reference for this to work.
        const std::size_t index = static_cast<std::size_t>(&block - image.poseBlocks.data());
        const int enabled = index < layout.enabledAxes.size() ? layout.enabledAxes[index] : -1;
        std::string meaning = Format("pose block: %u words", block.wordCount);
        if (poseEntry < image.instructions.size()) {
            meaning += Format(", of the pose entry at %u", image.instructions[poseEntry].offset);
        }
        if (!layout.raw) {
            meaning += HiddenAxes(block, enabled);
        }
        listing.Line(block.offset, 2, meaning, false);
        const std::size_t first = block.offset + 2;
        if (!layout.raw) {
            ListPoseValues(listing, block, enabled);
        }
        // Runs only for a raw listing. Rows hold four words, and `last` is inclusive: in a block
        // of 62 words the final row starts at 60 and ends at 61, showing 4 bytes.
        for (std::size_t word = 0; layout.raw && word < block.words.size();
             word += BYTES_PER_LINE / 2) {
            const std::size_t last = std::min(block.words.size(), word + BYTES_PER_LINE / 2) - 1;
            listing.Line(first + 2 * word, 2 * (last - word + 1),
                         last == word ? Format("  word %zu", word)
                                      : Format("  words %zu to %zu", word, last),
                         false);
        }
        // Uses the words actually read rather than the block's count byte, which may disagree, so
        // no byte is skipped or listed twice.
        covered = first + 2 * block.words.size();
        ++poseEntry;
    }
    // A closed stream means these bytes follow the last block read, or are a block cut short by
    // the image's end; otherwise they begin where decoding stopped.
    if (bytes != nullptr && covered < length) {
        listing.Bytes(covered, length, image.streamLength != 0 ? "left over" : "not decoded");
    }
    for (const std::string& problem : image.problems) {
        listing.Text("problem: " + problem);
    }
    return listing.Take();
}

}  // namespace koltra2::decoder
