// Offline compiling and listing through the library's own code.
#include "offline.h"

#include <algorithm>

#include "KOLTRA2_SDK.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "image_decoder.h"
#include "link/register_map.h"
#include "motionfile/motion_graph.h"
#include "utf.h"

namespace koltra2::tools {

namespace {

using compile::CompileError;
using compile::MotionFormat;
using decoder::DecodedImage;
using decoder::DecodedInstruction;
using decoder::DecodeImage;
using decoder::RenderListing;

using link::MOTION_IMAGE_BASE;

// Gives the compiler's format as the header's own enum, which lets the header stay free of
// internal types. Whatever is neither of the two known formats becomes Unknown.
ImageFormat FromLibrary(MotionFormat format) {
    switch (format) {
        case MotionFormat::V1R4:
            return ImageFormat::V1R4;
        case MotionFormat::WordN:
            return ImageFormat::WordN;
        default:
            return ImageFormat::Unknown;
    }
}

// Unknown counts as V1R4 here. ListImage avoids that by naming a format for each attempt.
int PoseWords(ImageFormat format) {
    return format == ImageFormat::WordN ? compile::WORD_N_POSE_WORDS : compile::V1R4_POSE_WORDS;
}

// Why CompileMotionFile refused a file, in the words of someone who wrote it.
std::string RefusalReason(int result, const compile::CompiledMotion& compiled,
                          const std::u16string& fileName) {
    // A file error is settled before compiled.error is looked at, and the empty name before the
    // file's status is asked for.
    if (result == KOLTRA2_ERR_FILE) {
        if (fileName.empty()) {
            return "the file name is empty";
        }
        // The reason may be empty, and then the sentence ends without a colon. With one it reads,
        // say, "the file cannot be opened: it is a directory".
        const std::string why = FileRefusalReason(fileName);
        return "the file cannot be opened" + (why.empty() ? std::string() : ": " + why);
    }
    switch (compiled.error) {
        case CompileError::TooManyNodes:
            return "the motion has more than " + std::to_string(compile::MAX_COMPILED_NODES) +
                   " nodes, the most an image can hold";
        case CompileError::BadNextIndex:
            return "a nextIndex names no node (POSEDEF_WORD_N takes -1, the following position "
                   "or the position of a node)";
        case CompileError::BadJumpIndex:
            return "a jumpIndex names no node (POSEDEF_WORD_N takes -1 or the position of a "
                   "node)";
        case CompileError::OutOfMemory:
            return "memory for the nodes or the image could not be obtained";
        // None leaves the switch, so a refusal without a compile error is put down to the first
        // line, in the words below.
        case CompileError::None:
            break;
    }
    return "the first line names no known format: it needs \"" +
           common::Utf16ToUtf8(compile::FORMAT_KEYWORD) + "\" and, in its first bracketed field, " +
           FormatName(ImageFormat::V1R4) + " or " + FormatName(ImageFormat::WordN);
}

// Decodes and renders with the same base and pose word count for both callers. An empty
// nodeEntryOffsets means a listing without node numbers.
ImageReport Report(const std::vector<std::uint8_t>& image, ImageFormat format,
                   const std::vector<std::uint32_t>& nodeEntryOffsets) {
    const DecodedImage decoded =
        DecodeImage(image.data(), image.size(), MOTION_IMAGE_BASE, PoseWords(format));
    ImageReport report;
    report.format = format;
    report.streamLength = decoded.streamLength;
    report.poseBlocks = static_cast<int>(decoded.poseBlocks.size());
    report.listing = RenderListing(decoded, image.data(), image.size(), nodeEntryOffsets);
    report.problems = decoded.problems;
    return report;
}

}  // namespace

// The names come from the compiler's own tags, so a message quotes what a motion file must
// contain.
std::string FormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::V1R4:
            return common::Utf16ToUtf8(compile::V1R4_TAG);
        case ImageFormat::WordN:
            return common::Utf16ToUtf8(compile::WORD_N_TAG);
        default:
            return "unknown format";
    }
}

// On a refusal only result, format and reason are filled in; the image, offsets and counts keep
// their defaults.
OfflineMotion CompileMotion(const std::u16string& fileName) {
    OfflineMotion motion;
    compile::CompiledMotion compiled;
    motion.result = compile::CompileMotionFile(fileName.c_str(), compiled);
    // Copied before the result is tested, so a refused file still carries whatever format the
    // compiler recorded.
    motion.format = FromLibrary(compiled.format);
    if (motion.result != KOLTRA2_OK) {
        motion.reason = RefusalReason(motion.result, compiled, fileName);
        return motion;
    }
    // The bytes and offsets are copied into vectors while compiled still holds them; the release
    // has to stay below the last use of compiled.
    motion.image.assign(compiled.image, compiled.image + compiled.length);
    // Node numbers come from the compiler's own record of where each node's
    // bytes begin.
    motion.nodeEntryOffsets.assign(compiled.entries.offsets,
                                   compiled.entries.offsets + compiled.entries.count);
    motion.nodeCount = compiled.entries.count;
    // Division rounded up: an image of exactly one chunk takes 1 transfer, one byte more takes 2,
    // and a length of 0 takes none.
    motion.transfers = (compiled.length + link::MOTION_CHUNK_SIZE - 1) / link::MOTION_CHUNK_SIZE;
    compile::ReleaseCompiledMotion(compiled);
    return motion;
}

ImageReport ListMotion(const OfflineMotion& motion) {
    // Node numbers only where each node's entry offset lands on an
    // instruction: a listing must not put a node where its bytes are not.
    const DecodedImage decoded = DecodeImage(motion.image.data(), motion.image.size(),
                                             MOTION_IMAGE_BASE, PoseWords(motion.format));
    std::vector<std::uint32_t> starts;
    for (const DecodedInstruction& instruction : decoded.instructions) {
        starts.push_back(instruction.offset);
    }
    // One offset that misses an instruction drops the numbers of all nodes, not just its own. With
    // no offsets at all the test holds and the empty list is passed on.
    const bool placed = std::all_of(
        motion.nodeEntryOffsets.begin(), motion.nodeEntryOffsets.end(), [&](std::uint32_t offset) {
            return std::find(starts.begin(), starts.end(), offset) != starts.end();
        });
    return Report(motion.image, motion.format,
                  placed ? motion.nodeEntryOffsets : std::vector<std::uint32_t>{});
}

// A named format is taken at its word and tried alone; Unknown starts the comparison below.
ImageReport ListImage(const std::vector<std::uint8_t>& image, ImageFormat format) {
    if (format != ImageFormat::Unknown) {
        return Report(image, format, {});
    }
    // The bytes do not say which format they were compiled from; the pose
    // blocks' word count does. An image without pose blocks reads the same
    // either way.
    const ImageReport v1r4 = Report(image, ImageFormat::V1R4, {});
    // V1R4 is tried first, and a reading without problems ends the search before WordN is decoded.
    if (v1r4.problems.empty()) {
        ImageReport report = v1r4;
        if (report.poseBlocks == 0) {
            report.format = ImageFormat::Unknown;
        }
        return report;
    }
    ImageReport wordN = Report(image, ImageFormat::WordN, {});
    // Both readings have been tried and V1R4 had problems. WordN wins with fewer, so 3 against 2
    // gives WordN, while a tie of 3 against 3 stays with V1R4.
    if (wordN.problems.empty() || wordN.problems.size() < v1r4.problems.size()) {
        return wordN;
    }
    return v1r4;
}

}  // namespace koltra2::tools
