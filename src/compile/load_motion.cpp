#include "compile/load_motion.h"

#include <cstring>
#include <string_view>

#include "KOLTRA2_SDK.h"
#include "link/board_link.h"
#include "link/zqlib.h"
#include "motionfile/fields.h"
#include "motionfile/motion_file.h"
#include "motionfile/parsers.h"

namespace koltra2::compile {
namespace {

using motionfile::TextUnit;

// The board takes the image in chunks of this size and needs a pause after each.
constexpr std::int32_t MOTION_CHUNK_SIZE = 250;
constexpr std::uint32_t MOTION_CHUNK_DELAY_MS = 80;

constexpr int V1R4_POSE_WORDS = 64;
constexpr int WORD_N_POSE_WORDS = 62;
constexpr int TIME_SCALE = 100;

constexpr std::u16string_view FORMAT_KEYWORD = u"_MOTION_FORMAT:";
constexpr std::u16string_view WORD_N_TAG = u"POSEDEF_WORD_N";
constexpr std::u16string_view V1R4_TAG = u"POSEDEF_V1R4";

bool Contains(const TextUnit* text, std::u16string_view word) {
    return std::u16string_view(text).find(word) != std::u16string_view::npos;
}

// The format named by the first line: its first bracketed field, wherever it
// stands, holds the tag; WORD_N is looked for first.
MotionFormat ReadFormatLine(motionfile::MotionFile file) {
    TextUnit line[motionfile::LINE_BUFFER_UNITS] = {};
    if (motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file) == 0 ||
        !Contains(line, FORMAT_KEYWORD)) {
        return MotionFormat::None;
    }
    TextUnit field[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::ExtractField(line, field);
    if (field[0] != 0 && Contains(field, WORD_N_TAG)) {
        return MotionFormat::WordN;
    }
    if (field[0] != 0 && Contains(field, V1R4_TAG)) {
        return MotionFormat::V1R4;
    }
    return MotionFormat::None;
}

}  // namespace

int CompileMotionFile(const TextUnit* name, CompiledMotion& out) {
    out = CompiledMotion{};
    if (name == nullptr || name[0] == 0) {
        return KOLTRA2_ERR_FILE;
    }
    motionfile::MotionFile file = motionfile::OpenMotionFile(name, u"r");
    if (file == nullptr) {
        return KOLTRA2_ERR_FILE;
    }
    out.format = ReadFormatLine(file);
    if (out.format == MotionFormat::None) {
        motionfile::CloseMotionFile(file);
        return KOLTRA2_ERR_FORMAT;
    }

    // The parser goes on from the second line; the file keeps the position.
    motionfile::MotionNode* last = nullptr;
    motionfile::MotionNode* other = nullptr;
    int count = 0;
    int zero = 0;
    const int parsed =
        out.format == MotionFormat::WordN
            ? motionfile::ParseMotionFileWordN(&out.nodes, &last, &other, &count, &zero, file)
            : motionfile::ParseMotionFileV1R4(&out.nodes, &last, &other, &count, file);
    motionfile::CloseMotionFile(file);
    if (parsed == 0) {
        // A list with nodes missing would load a different motion.
        out.error = CompileError::OutOfMemory;
        return KOLTRA2_ERR_FORMAT;
    }

    out.image = out.format == MotionFormat::WordN
                    ? CompileMotionWordN(link::MOTION_IMAGE_BASE, &out.length, out.nodes,
                                         WORD_N_POSE_WORDS, TIME_SCALE, &out.error)
                    : CompileMotionV1R4(link::MOTION_IMAGE_BASE, &out.length, out.nodes,
                                        V1R4_POSE_WORDS, TIME_SCALE, &out.error);
    if (out.image == nullptr) {
        motionfile::FreeMotionNodes(out.nodes);
        out.nodes = nullptr;
        out.length = 0;
        return KOLTRA2_ERR_FORMAT;
    }
    return KOLTRA2_OK;
}

void ReleaseCompiledMotion(CompiledMotion& motion) {
    FreeMotionImage(motion.image);
    motionfile::FreeMotionNodes(motion.nodes);
    motion.image = nullptr;
    motion.nodes = nullptr;
    motion.length = 0;
}

}  // namespace koltra2::compile

using namespace koltra2;

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_LoadMotion(const KOLTRA2_CHAR* fileName) {
    // Only a running motion stops a load; a failed status request does not.
    if (KOLTRA2_GetStatus() == KOLTRA2_BUSY) {
        return KOLTRA2_BUSY;
    }
    compile::CompiledMotion motion;
    const int compiled =
        compile::CompileMotionFile(reinterpret_cast<const platform::TextUnit*>(fileName), motion);
    if (compiled != KOLTRA2_OK) {
        return compiled;
    }
    if (!link::OpenLink()) {
        compile::ReleaseCompiledMotion(motion);
        return KOLTRA2_ERR_COMM;
    }

    std::memcpy(zqMemory + link::MOTION_IMAGE_BASE, motion.image,
                static_cast<std::size_t>(motion.length));
    // Every transfer is a full chunk: the last one also carries the mirror's
    // bytes after the image, as they stand.
    int result = KOLTRA2_OK;
    for (std::int32_t offset = 0; offset < motion.length; offset += compile::MOTION_CHUNK_SIZE) {
        const link::Range chunk{link::MOTION_IMAGE_BASE + static_cast<std::uint32_t>(offset),
                                compile::MOTION_CHUNK_SIZE};
        if (!link::WriteTransfer(&chunk, 1)) {
            result = KOLTRA2_ERR_COMM;
            break;
        }
        link::Pause(compile::MOTION_CHUNK_DELAY_MS);
    }

    compile::FreeMotionImage(motion.image);
    motion.image = nullptr;
    link::CloseLink();
    compile::ReleaseCompiledMotion(motion);
    return result;
}
