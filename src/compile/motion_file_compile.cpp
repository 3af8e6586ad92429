#include "compile/motion_file_compile.h"

#include "KOLTRA2_SDK.h"
#include "link/register_map.h"
#include "motionfile/fields.h"
#include "motionfile/motion_file.h"

namespace koltra2::compile {
namespace {

bool Contains(const TextUnit* text, std::u16string_view word) {
    return std::u16string_view(text).find(word) != std::u16string_view::npos;
}

MotionFormat Named(MotionFormat format, FormatLineFault why, FormatLineFault* fault) {
    if (fault != nullptr) {
        *fault = why;
    }
    return format;
}

}  // namespace

// The checks run from cheapest to most specific, and the first that fails sets the fault. The tag
// buffer is written only once the keyword has been found, so after an Empty or NoKeyword result it
// still holds what the caller put there.
MotionFormat FormatOfFirstLine(const TextUnit* line, FormatLineFault* fault, TextUnit* tag) {
    if (line == nullptr || line[0] == 0) {
        return Named(MotionFormat::None, FormatLineFault::Empty, fault);
    }
    if (!Contains(line, FORMAT_KEYWORD)) {
        return Named(MotionFormat::None, FormatLineFault::NoKeyword, fault);
    }
    // The field buffer holds any field a first line of FIRST_LINE_LIMIT units
    // can carry.
    TextUnit own[motionfile::LINE_BUFFER_UNITS] = {};
    TextUnit* const field = tag != nullptr ? tag : own;
    motionfile::ExtractField(line, field);
    // WORD_N is tested first, so a field that contains both tags gives WordN.
    if (field[0] != 0 && Contains(field, WORD_N_TAG)) {
        return Named(MotionFormat::WordN, FormatLineFault::None, fault);
    }
    if (field[0] != 0 && Contains(field, V1R4_TAG)) {
        return Named(MotionFormat::V1R4, FormatLineFault::None, fault);
    }
    return Named(MotionFormat::None, FormatLineFault::NoTag, fault);
}

namespace {

// The parse of an open motion file, which it closes.
int ParseOpenMotionFile(motionfile::MotionFile file, CompiledMotion& out,
                        motionfile::ParseObserver* observer) {
    TextUnit line[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file);
    out.format = FormatOfFirstLine(line);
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
            ? motionfile::ParseMotionFileWordN(&out.nodes, &last, &other, &count, &zero, file,
                                               observer)
            : motionfile::ParseMotionFileV1R4(&out.nodes, &last, &other, &count, file, observer);
    motionfile::CloseMotionFile(file);
    if (parsed == 0) {
        // A list with nodes missing would load a different motion.
        out.error = CompileError::OutOfMemory;
        return KOLTRA2_ERR_FORMAT;
    }
    return KOLTRA2_OK;
}

}  // namespace

int ParseMotionFile(const TextUnit* name, CompiledMotion& out,
                    motionfile::ParseObserver* observer) {
    out = CompiledMotion{};
    if (motionfile::MotionFileNameEmpty(name)) {
        return KOLTRA2_ERR_FILE;
    }
    motionfile::MotionFile file = motionfile::OpenMotionFile(name, u"r");
    if (file == nullptr) {
        return KOLTRA2_ERR_FILE;
    }
    return ParseOpenMotionFile(file, out, observer);
}

int ParseMotionBytes(const std::uint8_t* bytes, std::size_t size, CompiledMotion& out,
                     motionfile::ParseObserver* observer) {
    out = CompiledMotion{};
    motionfile::MotionFile file = motionfile::OpenMotionBytes(bytes, size);
    if (file == nullptr) {
        // No memory for the file's record: as for a node record.
        out.error = CompileError::OutOfMemory;
        return KOLTRA2_ERR_FORMAT;
    }
    return ParseOpenMotionFile(file, out, observer);
}

int CompileMotionFile(const TextUnit* name, CompiledMotion& out) {
    const int parsed = ParseMotionFile(name, out);
    if (parsed != KOLTRA2_OK) {
        return parsed;
    }
    // The compiler only reads the list, so on success the list and the image are both held, and
    // the entry offsets line up with the nodes in list order.
    out.image = CompileMotionList(out.format, out.nodes, &out.length, &out.error, &out.entries);
    if (out.image == nullptr) {
        // A refused compile gives back the list as well, while out.error keeps the compiler's
        // reason.
        motionfile::FreeMotionNodes(out.nodes);
        out.nodes = nullptr;
        out.length = 0;
        return KOLTRA2_ERR_FORMAT;
    }
    return KOLTRA2_OK;
}

// Any format other than WordN takes the V1R4 path, None included, so the caller must have settled
// the format first.
std::uint8_t* CompileMotionList(MotionFormat format, const motionfile::MotionNode* head,
                                std::int32_t* length, CompileError* error, EntryOffsets* entries) {
    return format == MotionFormat::WordN
               ? CompileMotionWordN(link::MOTION_IMAGE_BASE, length, head, WORD_N_POSE_WORDS,
                                    TIME_SCALE, error, entries)
               : CompileMotionV1R4(link::MOTION_IMAGE_BASE, length, head, V1R4_POSE_WORDS,
                                   TIME_SCALE, error, entries);
}

// The pointers are cleared so that the struct no longer refers to freed memory; format, error and
// entries keep their values. A caller that frees the image itself must null motion.image before
// calling this, as a null image is skipped.
void ReleaseCompiledMotion(CompiledMotion& motion) {
    FreeMotionImage(motion.image);
    motionfile::FreeMotionNodes(motion.nodes);
    motion.image = nullptr;
    motion.nodes = nullptr;
    motion.length = 0;
}

}  // namespace koltra2::compile
