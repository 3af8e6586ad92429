// The library's own motion-file reading and compiling, offline, for the
// koltra2 tool: compile a motion file exactly as KOLTRA2_LoadMotion does, list
// an image, check an image's structure, check a motion file for what the
// library accepts silently but an author almost surely did not mean, and say
// why a file cannot be opened, without ever waiting on a FIFO or a device.
//
// This header shows only standard types: the tool that includes it sees no
// internal header. The library behind it holds the offline half of the
// SDK's own objects, and goes into the tool whole.
#ifndef KOLTRA2_TOOLS_OFFLINE_OFFLINE_H
#define KOLTRA2_TOOLS_OFFLINE_OFFLINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace koltra2::tools {

enum class ImageFormat { Unknown, V1R4, WordN };

// "POSEDEF_V1R4", "POSEDEF_WORD_N", or "unknown format".
std::string FormatName(ImageFormat format);

struct OfflineMotion {
    // KOLTRA2_OK, or the result KOLTRA2_LoadMotion would return for the file
    // (KOLTRA2_ERR_FILE or KOLTRA2_ERR_FORMAT; the board is never asked).
    int result = 0;
    std::string reason;  // why the library refuses the file; empty on KOLTRA2_OK
    ImageFormat format = ImageFormat::Unknown;
    std::vector<std::uint8_t> image;  // the image's bytes, its length and no more
    int nodeCount = 0;                // nodes in the compiled list, a start node included
    // The offset at which each node's bytes begin, node 0 first.
    std::vector<std::uint32_t> nodeEntryOffsets;
    int transfers = 0;  // write transfers that put the image on the board
};

// Reads, parses and compiles the named motion file (UTF-16, as the library
// takes it) through the library's own code.
OfflineMotion CompileMotion(const std::u16string& fileName);

struct ImageReport {
    ImageFormat format = ImageFormat::Unknown;
    std::uint32_t streamLength = 0;  // the instruction stream's length, 0 when unreadable
    int poseBlocks = 0;
    std::string listing;                // the annotated table
    std::vector<std::string> problems;  // structural faults; empty when sound
};

// Lists a compiled motion, with node numbers.
ImageReport ListMotion(const OfflineMotion& motion);
// Lists and checks an image known only by its bytes, lying at 0x201A00. The
// format is taken from its pose blocks' word count (64 for POSEDEF_V1R4, 62
// for POSEDEF_WORD_N) unless `format` names one.
ImageReport ListImage(const std::vector<std::uint8_t>& image,
                      ImageFormat format = ImageFormat::Unknown);

enum class Severity { Warning, Error };

struct Diagnostic {
    std::int64_t line = 0;  // 1 first; 0 for the file as a whole
    Severity severity = Severity::Warning;
    std::string message;  // UTF-8, one sentence or two, no line feed
};

struct CheckReport {
    // Result KOLTRA2_LoadMotion would give the file, the board aside.
    int result = 0;
    std::vector<Diagnostic> diagnostics;  // in line order
};

// Reads the named motion file line by line as the library does and reports
// what it accepts silently but an author almost surely did not mean, and why
// it would refuse the file. A file the library refuses has at least one error.
// Time grows with the file's length, memory only with the findings: the
// file is read forward once beside the library's reading, never held whole,
// and no more nodes are kept than an image holds.
CheckReport CheckMotionFile(const std::u16string& fileName);

// Why the library cannot open the named file (the KOLTRA2_ERR_FILE of a load),
// told from the file's status alone, so that a FIFO or a device never holds
// the caller up: the name is empty or too long for the library, there is no
// such file, it is a directory, it is a FIFO or a device and not a regular
// file, permission is denied. A clause such as "it is a directory", to follow
// "cannot open the file: ". Empty when the status forbids nothing.
std::string FileRefusalReason(const std::u16string& fileName);

// The longest image the compilers can make: the most nodes a list may have,
// each giving the most bytes a node can give in either format, and the
// final end mark.
std::size_t LargestImageLength();

struct ImageFile {
    std::vector<std::uint8_t> bytes;
    std::string refusal;  // why nothing was read; empty when the bytes are the file's
};

// Reads an image file whole. Refuses, with the reason and before reading a
// byte, what is not a regular file and what is longer than
// LargestImageLength(), so that neither a FIFO nor an endless device can hold
// the caller up or fill its memory.
ImageFile ReadImageFile(const std::u16string& fileName);

// Writes an image's bytes as the whole named file. Empty on success, else the
// reason; a FIFO that no one reads is refused at once.
std::string WriteImageFile(const std::u16string& fileName, const std::vector<std::uint8_t>& image);

}  // namespace koltra2::tools

#endif  // KOLTRA2_TOOLS_OFFLINE_OFFLINE_H
