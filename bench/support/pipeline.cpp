/*
 * Takes a motion file through the library's own parsers and compilers, one step per call.
 * ParseMotion yields a node list that the caller holds until FreeParsedMotion, and CompileMotion
 * turns it into a separate image. CompiledLength chains these steps and keeps only the length,
 * from which PauseFloorMilliseconds works out the board's pause time.
 */
#include "support/pipeline.h"

#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "link/register_map.h"
#include "motionfile/motion_file.h"
#include "motionfile/parsers.h"

namespace koltra2::bench {
namespace {

using compile::TIME_SCALE;
using compile::V1R4_POSE_WORDS;
using compile::WORD_N_POSE_WORDS;
using motionfile::MotionNode;
using motionfile::TextUnit;

}  // namespace

bool ParseMotion(const std::u16string& name, FileFormat format, ParsedMotion& out) {
    // Overwrites the old list pointer without freeing it, so release a list still held in `out`
    // first.
    out = {};
    motionfile::MotionFile file = motionfile::OpenMotionFile(name.c_str(), u"r");
    if (file == nullptr) {
        return false;
    }
    TextUnit line[motionfile::LINE_BUFFER_UNITS] = {};
    // Moves the position past the format line; its text is not looked at, since the caller names
    // the format.
    motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file);
    MotionNode* head = nullptr;
    MotionNode* last = nullptr;
    MotionNode* other = nullptr;
    int count = 0;
    int zero = 0;
    const int parsed =
        format == FileFormat::V1R4
            ? motionfile::ParseMotionFileV1R4(&head, &last, &other, &count, file)
            : motionfile::ParseMotionFileWordN(&head, &last, &other, &count, &zero, file);
    motionfile::CloseMotionFile(file);
    if (parsed != 1) {
        // `out` is still empty here, so nodes left by a failed parse must be freed now.
        motionfile::FreeMotionNodes(head);
        return false;
    }
    out.head = head;
    out.count = count;
    return true;
}

void FreeParsedMotion(ParsedMotion& parsed) {
    motionfile::FreeMotionNodes(parsed.head);
    // Clears the freed pointer, so a second call does not release the same nodes again.
    parsed = {};
}

std::uint8_t* CompileMotion(const ParsedMotion& parsed, FileFormat format, std::int32_t* length) {
    return format == FileFormat::V1R4
               ? compile::CompileMotionV1R4(link::MOTION_IMAGE_BASE, length, parsed.head,
                                            V1R4_POSE_WORDS, TIME_SCALE)
               : compile::CompileMotionWordN(link::MOTION_IMAGE_BASE, length, parsed.head,
                                             WORD_N_POSE_WORDS, TIME_SCALE);
}

std::int32_t CompiledLength(const std::u16string& name, FileFormat format) {
    ParsedMotion parsed;
    if (!ParseMotion(name, format, parsed)) {
        return -1;
    }
    std::int32_t length = 0;
    std::uint8_t* image = CompileMotion(parsed, format, &length);
    // Comes before the null check so that a refused list is released too.
    FreeParsedMotion(parsed);
    if (image == nullptr) {
        return -1;
    }
    compile::FreeMotionImage(image);
    return length;
}

std::uint64_t PauseFloorMilliseconds(std::int32_t length) {
    // A part-filled last transfer counts whole: 600 bytes take 3 transfers, so 240 ms.
    return static_cast<std::uint64_t>(link::MotionPauseFloorMs(link::MotionTransfers(length)));
}

}  // namespace koltra2::bench
