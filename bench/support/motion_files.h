// Motion files made up for the benchmarks: N nodes whose poses give 62 axis
// values each, in either format and either encoding, linked by position as an
// editor writes them. They are written once per run into a temporary
// directory that is removed when the program ends.
#ifndef KOLTRA2_BENCH_SUPPORT_MOTION_FILES_H
#define KOLTRA2_BENCH_SUPPORT_MOTION_FILES_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace koltra2::bench {

enum class FileFormat { V1R4, WordN };
enum class FileEncoding { Utf16, Ansi };

// Which node each node runs next, by position.
enum class LinkOrder {
    // Each node runs the one after it in the file, and the last runs node 1
    // again: only the last link needs a jump in the image.
    Forward,
    // The motion runs the file backwards: node 0 runs the last node, each
    // later node the one before it, and node 1 ends the motion. No node runs
    // its successor, so every link is a jump, and every target lies behind.
    Backward,
    // Node i runs node (7919 i + 1) mod N: targets scattered over the file,
    // none of them near the node or the target before it.
    Scattered,
};

struct MotionFileShape {
    FileFormat format = FileFormat::V1R4;
    FileEncoding encoding = FileEncoding::Utf16;
    // Nodes in the parsed list. A V1R4 file begins with its start node, so it
    // holds the start node and nodes - 1 poses; a WORD_N file holds nodes
    // poses.
    int nodes = 1;
    LinkOrder links = LinkOrder::Forward;
    // Values each pose gives, 1 to 62: fewer make a file of more nodes per
    // megabyte.
    int axes = 62;
    // Lines of a few bytes without a keyword between the format line and the
    // nodes, which the parsers read and pass over: a file of any size whose
    // motion still loads.
    std::int64_t shortLines = 0;
};

inline constexpr int GENERATED_AXES = 62;
// What each short line holds, line feed included.
inline constexpr const char* SHORT_LINE = "# note\r\n";

// The position that node `i` of a list of `count` runs next; -1 for none.
int NextPosition(int i, int count, LinkOrder links);

// The file's text: ASCII, every line ending in CR LF, the format line first.
std::string MotionFileText(const MotionFileShape& shape);
// The bytes of the text in the encoding: UTF-16LE after the mark FF FE, or
// the ASCII bytes as they are.
std::vector<std::uint8_t> EncodeMotionFile(const std::string& text, FileEncoding encoding);
// Writes the file of that shape to `path`. False when it could not be written.
bool WriteMotionFile(const MotionFileShape& shape, const std::filesystem::path& path);
// A file name that tells the shape, such as "v1r4-utf16-256-forward.motion"
// (with "-axes5" and "-short1000" where they differ from none).
std::string MotionFileName(const MotionFileShape& shape);

// The file of that shape in this run's temporary directory, written on first
// use. Empty when it could not be written.
std::filesystem::path GeneratedMotionFile(const MotionFileShape& shape);

// A path as the library takes file names: zero-terminated UTF-16.
std::u16string LibraryFileName(const std::filesystem::path& path);

}  // namespace koltra2::bench

#endif  // KOLTRA2_BENCH_SUPPORT_MOTION_FILES_H
