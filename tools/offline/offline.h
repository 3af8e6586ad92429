// The library's own motion-file reading and compiling, offline, for the
// koltra2 tool: compile a motion file exactly as KOLTRA2_LoadMotion does, list
// an image, check an image's structure, and check a motion file for what the
// library accepts silently but an author almost surely did not mean.
//
// This header shows only standard types: the tool that includes it sees no
// internal header. The library behind it holds the SDK's own objects and
// exports nothing but what is declared here.
#ifndef KOLTRA2_TOOLS_SUPPORT_OFFLINE_H
#define KOLTRA2_TOOLS_SUPPORT_OFFLINE_H

#include <cstdint>
#include <string>
#include <vector>

// The helper is a shared library of its own: on Windows its interface is
// marked for export and import; elsewhere a version script exports it.
#if defined(_WIN32)
#if defined(KOLTRA2_OFFLINE_BUILD)
#define KOLTRA2_OFFLINE_API __declspec(dllexport)
#else
#define KOLTRA2_OFFLINE_API __declspec(dllimport)
#endif
#else
#define KOLTRA2_OFFLINE_API
#endif

namespace koltra2::tools {

enum class ImageFormat { Unknown, V1R4, WordN };

// "POSEDEF_V1R4", "POSEDEF_WORD_N", or "unknown format".
KOLTRA2_OFFLINE_API std::string FormatName(ImageFormat format);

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
};

// Reads, parses and compiles the named motion file (UTF-16, as the library
// takes it) through the library's own code.
KOLTRA2_OFFLINE_API OfflineMotion CompileMotion(const std::u16string& fileName);

struct ImageReport {
    ImageFormat format = ImageFormat::Unknown;
    std::uint32_t streamLength = 0;  // the instruction stream's length, 0 when unreadable
    int poseBlocks = 0;
    std::string listing;                // the annotated table
    std::vector<std::string> problems;  // structural faults; empty when sound
};

// Lists a compiled motion, with node numbers.
KOLTRA2_OFFLINE_API ImageReport ListMotion(const OfflineMotion& motion);
// Lists and checks an image known only by its bytes, lying at 0x201A00. The
// format is taken from its pose blocks' word count (64 for POSEDEF_V1R4, 62
// for POSEDEF_WORD_N) unless `format` names one.
KOLTRA2_OFFLINE_API ImageReport ListImage(const std::vector<std::uint8_t>& image,
                                          ImageFormat format = ImageFormat::Unknown);

enum class Severity { Warning, Error };

struct Diagnostic {
    int line = 0;  // 1 first; 0 for the file as a whole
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
KOLTRA2_OFFLINE_API CheckReport CheckMotionFile(const std::u16string& fileName);

}  // namespace koltra2::tools

#endif  // KOLTRA2_TOOLS_SUPPORT_OFFLINE_H
