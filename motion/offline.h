// The library's own motion-file reading and compiling, offline, for the
// koltra2 tool: compile a motion file exactly as KOLTRA2_LoadMotion does, list
// an image, check an image's structure, check a motion file for what the
// library accepts silently but an author almost surely did not mean, and say
// why a file cannot be opened, without ever waiting on a FIFO or a device.
//
// This header shows only standard types: the tool that includes it sees no
// internal header. The library behind it holds the offline half of the
// SDK's own objects, and goes into the tool whole.
#ifndef KOLTRA2_MOTION_OFFLINE_H
#define KOLTRA2_MOTION_OFFLINE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/axis_profile.h"

namespace koltra2::motion {

enum class ImageFormat { Unknown, V1R4, WordN };

// "POSEDEF_V1R4", "POSEDEF_WORD_N", or "unknown format"; and the format a
// name gives: its tag, "V1R4" or "WORD_N", "v1r4" or "word_n". One table
// holds both ways.
std::string FormatName(ImageFormat format);
std::optional<ImageFormat> FormatNamed(std::string_view name);

// What KOLTRA2_LoadMotion would return for a file or a motion, the board
// aside: the one verdict of a compile, a read and a check.
struct Verdict {
    // KOLTRA2_OK, KOLTRA2_ERR_FILE or KOLTRA2_ERR_FORMAT.
    int result = 0;
    // Why the library refuses it, beginning with "line N: " where the
    // checker can tell the line; empty on KOLTRA2_OK.
    std::string reason;
    // The file's line the refusal concerns, 1 first; 0 when no line can be
    // told (the file cannot be opened, or the checker cannot place it).
    std::int64_t line = 0;
    std::int64_t imageLength = 0;  // the image's bytes on KOLTRA2_OK
    std::int64_t transfers = 0;    // the write transfers that put it on the board
    bool operator==(const Verdict&) const = default;
};

struct OfflineMotion {
    Verdict verdict;
    ImageFormat format = ImageFormat::Unknown;
    std::vector<std::uint8_t> image;  // the image's bytes, its length and no more
    int nodeCount = 0;                // nodes in the compiled list, a start node included
    // The offset at which each node's bytes begin, node 0 first.
    std::vector<std::uint32_t> nodeEntryOffsets;
    std::u16string fileName;  // the file compiled, which a listing reads again
};

// Reads, parses and compiles the named motion file (UTF-16, as the library
// takes it) through the library's own code. Only a refused file is read
// again, by the checker, to name the line of the refusal.
OfflineMotion CompileMotion(const std::u16string& fileName);

// True when the file's first line, as the library reads it, holds the
// keyword that names a format, whatever format it then names or fails to:
// a file without it is no motion file to the library. False when the file
// cannot be opened. For regular files: opening a FIFO waits for a writer.
bool FirstLineHoldsFormatKeyword(const std::u16string& fileName);
// The same of a file's first bytes, read by the caller: all of them, or at
// least FirstLineBytes() of a longer file, which hold whatever the library
// reads of the first line in either encoding.
bool FirstLineHoldsFormatKeyword(const std::vector<std::uint8_t>& head);
std::size_t FirstLineBytes();

// A number an instruction carries, by the name of the node field it comes
// from: "time" (the time byte) and "poseAddress" of a pose entry;
// "operation", "leftVar", "rightVar" or "rightConst" of OpVarVar and
// OpVarCon; "mifArg1", "mifArg2", "mifArg3" of OpMif.
struct Operand {
    std::string name;
    std::int64_t value = 0;
};

// One decoded instruction of the stream.
struct ImageInstruction {
    std::uint32_t offset = 0;         // from the image's first byte
    std::vector<std::uint8_t> bytes;  // its bytes, first byte included
    // "PoseEntry", "OpVarVar", "OpVarCon", "OpMif", "OpLoop", "OpJump" or
    // "OpEnd".
    std::string kind;
    std::vector<Operand> operands;  // in the order the bytes hold them
    // OpMif, OpLoop and OpJump: the relative target, and the offset it lands on.
    bool hasTarget = false;
    std::int16_t relativeTarget = 0;
    std::int64_t targetOffset = 0;
    // The nodes whose bytes begin at this instruction, and those whose bytes
    // begin where the target lands; empty for an image known by its bytes
    // alone.
    std::vector<int> nodes;
    std::vector<int> targetNodes;
    bool finalEndMark = false;  // the OpEnd that closes the stream
};

// One pose block, decoded.
struct ImagePoseBlock {
    std::uint32_t offset = 0;
    int wordCount = 0;                      // as its byte 1 says
    std::int64_t poseEntryOffset = -1;      // the pose entry it belongs to; -1 for none
    std::vector<int> nodes;                 // the nodes of that pose entry, as for an instruction
    std::vector<std::uint16_t> axisValues;  // the block's axis words, axis 0 first
    // How many axes the file enables for this pose: the axis count in force
    // at its node's _POSE lines (the most of them, and at least 1, as the
    // parser stores at least one value; 0 when no _POSE line reached the
    // node). -1 for an image known by its bytes alone.
    int enabledAxes = -1;
    // The axes the listing shows, in order: the enabled ones and any other
    // that is not 0; every axis that is not 0 when enabledAxes is -1.
    std::vector<int> shownAxes;
    bool hasFlags = false;  // POSEDEF_V1R4 blocks end with the pose's 32-bit flags
    std::uint32_t flags = 0;
};

struct ImageReport {
    ImageFormat format = ImageFormat::Unknown;
    std::uint32_t streamLength = 0;     // the instruction stream's length, 0 when unreadable
    int poseBlocks = 0;                 // how many `blocks` holds
    std::string listing;                // the annotated table
    std::vector<std::string> problems;  // structural faults; empty when sound
    std::vector<ImageInstruction> instructions;  // as far as the stream could be decoded
    std::vector<ImagePoseBlock> blocks;          // the pose blocks, in image order
};

struct ListingOptions {
    // Pose blocks as rows of words, eight bytes a row, instead of axis
    // values and flag bits.
    bool raw = false;
};

// Lists a compiled motion, with node numbers; each pose block shows the axes
// its file enables, which the file is read once more to learn.
ImageReport ListMotion(const OfflineMotion& motion, const ListingOptions& options = {});
// Lists and checks an image known only by its bytes, lying at 0x201A00. The
// format is taken from its pose blocks' word count (64 for POSEDEF_V1R4, 62
// for POSEDEF_WORD_N) unless `format` names one. Each pose block shows the
// axes that are not 0.
ImageReport ListImage(const std::vector<std::uint8_t>& image,
                      ImageFormat format = ImageFormat::Unknown,
                      const ListingOptions& options = {});

// Why the library refuses a file (the line, 1 first, where the checker can
// tell it), or why a motion cannot be written, compiled or converted (the
// node, -1 for the motion as a whole), and the reason; no refusal when the
// reason is empty.
struct Refusal {
    std::int64_t node = -1;
    std::string reason;
    std::int64_t line = 0;  // 0 for none
    bool Refused() const { return !reason.empty(); }
};

enum class Severity { Warning, Error };

// A finding of the checker: on a line of the file, and, in a motion read
// whole (ReadMotion), placed on the node whose lines it concerns.
struct Finding {
    std::string file;        // as the file was named, UTF-8; empty in a check of a file alone
    std::int64_t line = 0;   // 1 first; 0 for the file as a whole
    std::int64_t node = -1;  // the node whose lines it concerns; -1 for none
    Severity severity = Severity::Warning;
    // What was found, in a short name that stays the same from release to
    // release, such as "short-value-list"; FindingCodes() lists them all.
    std::string code;
    std::string message;  // UTF-8, one sentence or two, no line feed
    // The findings of one code past the first FINDINGS_KEPT_OF_A_CODE are
    // counted, not kept: one finding of that code and severity, on the line
    // of the first of them, says how many there are ("and 5199990 more like
    // it (missing-field), on lines 5 to 1300001") and holds their count
    // here. 0 for a finding that stands for itself.
    std::int64_t more = 0;
    // How many findings this one stands for: itself, or those it counts.
    std::int64_t Tally() const { return more > 0 ? more : 1; }
    bool operator==(const Finding&) const = default;
};

// How many findings of one code a check keeps, in the order it makes them,
// before it counts the rest: a file of a finding on every line costs no
// more memory than a file of a few.
inline constexpr std::size_t FINDINGS_KEPT_OF_A_CODE = 10;

// A code a finding may carry, and what it means, in one line.
struct FindingCode {
    std::string_view name;
    std::string_view summary;
};

// Every code of the checker, in the order its table lists them.
const std::vector<FindingCode>& FindingCodes();

struct CheckReport {
    // Result KOLTRA2_LoadMotion would give the file, the board aside.
    int result = 0;
    std::vector<Finding> findings;  // in line order
};

// Reads the named motion file line by line as the library does and reports
// what it accepts silently but an author almost surely did not mean, and why
// it would refuse the file. A file the library refuses has at least one error.
// Time grows with the file's length, memory not: the file is read forward
// once beside the library's reading, never held whole, no more nodes are
// kept than an image holds, and no more findings of a code than
// FINDINGS_KEPT_OF_A_CODE, the rest counted. Its poses are held to
// `profile`, or, when none is given, to the axis profile beside the file
// (ProfileBeside), if there is one.
CheckReport CheckMotionFile(const std::u16string& fileName,
                            const std::optional<ProfileRead>& profile = std::nullopt);

// What a load weighs before it sends anything: the file compiled as
// CompileMotion compiles it and checked as CheckMotionFile checks it, with
// the verdict of one compile. check.result is motion.result.
struct CheckedMotion {
    OfflineMotion motion;
    CheckReport check;
};
// The profile as for CheckMotionFile: an error of the profile's (a value
// beyond an axis's limits, a profile that cannot be read) leaves the
// library's verdict as it is, and the caller decides.
CheckedMotion CompileAndCheckMotion(const std::u16string& fileName,
                                    const std::optional<ProfileRead>& profile = std::nullopt);

// Why the library cannot open the named file (the KOLTRA2_ERR_FILE of a load),
// told from the file's status alone, so that a FIFO or a device never holds
// the caller up: the name is empty or too long for the library, there is no
// such file, it is a directory, it is a FIFO or a device and not a regular
// file, permission is denied. A clause such as "it is a directory", to follow
// "cannot open the file: ". Empty when the status forbids nothing.
std::string FileRefusalReason(const std::u16string& fileName);

// The longest image the compilers can make.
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

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_OFFLINE_H
