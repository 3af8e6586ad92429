// The host half of a load: a motion file opened, its format line read, the
// rest parsed and the list compiled, exactly as KOLTRA2_LoadMotion does it,
// without the board. The tools compile offline through this, and it links
// without the board library.
#ifndef KOLTRA2_COMPILE_MOTION_FILE_COMPILE_H
#define KOLTRA2_COMPILE_MOTION_FILE_COMPILE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compile/compilers.h"
#include "compile/motion_image.h"
#include "motionfile/motion_graph.h"
#include "motionfile/parsers.h"

namespace koltra2::compile {

using motionfile::TextUnit;

enum class MotionFormat { None, V1R4, WordN };

// The first line names the format: it holds FORMAT_KEYWORD anywhere, and its
// first bracketed field, wherever it stands, holds a tag. The tags are found
// as substrings, case-sensitively, WORD_N_TAG first.
inline constexpr std::u16string_view FORMAT_KEYWORD = u"_MOTION_FORMAT:";
inline constexpr std::u16string_view WORD_N_TAG = u"POSEDEF_WORD_N";
inline constexpr std::u16string_view V1R4_TAG = u"POSEDEF_V1R4";

// What each format's compile is given: the pose block's word count and the
// time scale in percent.
inline constexpr int V1R4_POSE_WORDS = 64;
inline constexpr int WORD_N_POSE_WORDS = 62;
inline constexpr int TIME_SCALE = 100;

// The longest image a load can make: the most nodes a list may have, each
// giving the most bytes a node gives in either format (its own instructions,
// a jump as its link, its pose block), and the final end mark.
namespace largest {
inline constexpr std::int32_t POSE_BLOCK_WORD = 2;
inline constexpr std::int32_t V1R4_POSE = POSE_ENTRY_LENGTH + OP_JUMP_LENGTH +
                                          POSE_BLOCK_HEADER_LENGTH +
                                          POSE_BLOCK_WORD * V1R4_POSE_WORDS;
inline constexpr std::int32_t V1R4_STEP =
    std::max({OP_VARVAR_LENGTH, OP_VARCON_LENGTH, OP_MIF_LENGTH, OP_LOOP_LENGTH}) + OP_JUMP_LENGTH;
// A POSEDEF_WORD_N pose with a jump adds an OpLoop after its entry.
inline constexpr std::int32_t WORD_N_POSE = POSE_ENTRY_LENGTH + OP_LOOP_LENGTH + OP_JUMP_LENGTH +
                                            POSE_BLOCK_HEADER_LENGTH +
                                            POSE_BLOCK_WORD * WORD_N_POSE_WORDS;
}  // namespace largest
inline constexpr std::int32_t LARGEST_IMAGE_LENGTH =
    MAX_COMPILED_NODES * std::max({largest::V1R4_POSE, largest::V1R4_STEP, largest::WORD_N_POSE}) +
    OP_END_LENGTH;

// Why a first line names no format.
enum class FormatLineFault {
    None,       // it names one
    Empty,      // the line is empty (an empty file, or a line feed first)
    NoKeyword,  // FORMAT_KEYWORD is not in it
    NoTag,      // its first field is missing or empty, or holds neither tag
};

// The format that a first line, as ReadMotionLine delivers it with the limit
// FIRST_LINE_LIMIT, names; None, with the reason through `fault` (when not
// null), when it names none. `tag`, when not null, is a buffer of
// LINE_BUFFER_UNITS units that receives the first field, the text the tags
// are looked for in, for a line that holds FORMAT_KEYWORD.
MotionFormat FormatOfFirstLine(const TextUnit* line, FormatLineFault* fault = nullptr,
                               TextUnit* tag = nullptr);

struct CompiledMotion {
    MotionFormat format = MotionFormat::None;
    motionfile::MotionNode* nodes = nullptr;  // the parsed list
    std::uint8_t* image = nullptr;            // MOTION_IMAGE_CAPACITY bytes
    std::int32_t length = 0;                  // image length in bytes
    CompileError error = CompileError::None;  // why compiling refused the list
    EntryOffsets entries;                     // where each node's bytes begin
};

// Opens, reads, parses and compiles the named motion file. Returns KOLTRA2_OK
// with `out` filled, or KOLTRA2_ERR_FILE / KOLTRA2_ERR_FORMAT with nothing
// held (out.format and out.error tell how far it got).
int CompileMotionFile(const TextUnit* name, CompiledMotion& out);
// Its first half: the file opened, its format line read and the rest parsed
// by the parser of that format, which tells `observer` (when not null) what
// it reads. KOLTRA2_OK with out.format and out.nodes set, and no image; else
// as CompileMotionFile.
int ParseMotionFile(const TextUnit* name, CompiledMotion& out,
                    motionfile::ParseObserver* observer = nullptr);
// The same of `size` bytes in memory that a file held, read as the file
// would be (OpenMotionBytes): KOLTRA2_OK or KOLTRA2_ERR_FORMAT.
int ParseMotionBytes(const std::uint8_t* bytes, std::size_t size, CompiledMotion& out,
                     motionfile::ParseObserver* observer = nullptr);
// Compiles a parsed list of the given format (V1R4 or WordN) as a load
// compiles it: at MOTION_IMAGE_BASE, with the format's pose words and the
// time scale. The image, or null with the reason through `error`; as the
// compilers in compilers.h, which the list is only read by.
std::uint8_t* CompileMotionList(MotionFormat format, const motionfile::MotionNode* head,
                                std::int32_t* length, CompileError* error, EntryOffsets* entries);
// Releases the image and the node list.
void ReleaseCompiledMotion(CompiledMotion& motion);

}  // namespace koltra2::compile

#endif  // KOLTRA2_COMPILE_MOTION_FILE_COMPILE_H
