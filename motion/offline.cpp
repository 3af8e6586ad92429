// Offline compiling and listing through the library's own code.
#include "offline.h"

#include <algorithm>

#include "KOLTRA2_SDK.h"
#include "check/check_run.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "image_decoder.h"
#include "link/register_map.h"
#include "motion.h"
#include "motionfile/motion_graph.h"
#include "parsed_file.h"
#include "utf.h"

namespace koltra2::motion {

using compile::CompileError;

// Turns motion files and images into verdicts and listings by driving the library's own compiler,
// checker and decoder. A compile copies the compiler's output into an OfflineMotion, and a refusal
// is then put into words from the compile error and what the checker found. Listing goes through
// one routine, Report, which decodes the image, ties instructions and pose blocks to nodes by byte
// offset and renders the table. The callers of Report differ in where node offsets and axis counts
// come from: the compiled motion, a second parse of its file, a model in memory, or nowhere for
// bare bytes. The compile must come first, since listing needs the offsets it records.
void ExplainRefusal(OfflineMotion& motion, compile::CompileError error,
                    const std::u16string& fileName, const CheckRun& check) {
    // An unopened file has no line to cite and no compile error to sort, so this case ends before
    // check is read. CompileMotion relies on that and passes an empty CheckRun here.
    if (motion.verdict.result == KOLTRA2_ERR_FILE) {
        motion.verdict.reason = CannotOpenReason(fileName);
        return;
    }
    switch (error) {
        case CompileError::TooManyNodes:
        case CompileError::BadNextIndex:
        case CompileError::BadJumpIndex:
            if (check.refusal.line > 0) {
                motion.verdict.line = check.refusal.line;
                motion.verdict.reason =
                    "line " + std::to_string(check.refusal.line) + ": " + check.refusal.reason;
                // The tail counts only refusals beyond the one quoted: 1 gives " (and 1 more
                // refusal after it)", 2 gives " (and 2 more refusals after it)", and 0 adds
                // nothing.
                if (check.otherRefusals > 0) {
                    motion.verdict.reason +=
                        " (and " + std::to_string(check.otherRefusals) +
                        (check.otherRefusals == 1 ? " more refusal" : " more refusals") +
                        " after it)";
                }
                return;
            }
            break;
        case CompileError::OutOfMemory:
        case CompileError::None:
            break;
    }
    switch (error) {
        case CompileError::TooManyNodes:
            motion.verdict.reason = "the motion has more than " +
                                    std::to_string(compile::MAX_COMPILED_NODES) +
                                    " nodes, the most an image can hold";
            return;
        case CompileError::BadNextIndex:
            motion.verdict.reason =
                "a nextIndex names no node (POSEDEF_WORD_N takes -1, the following position "
                "or the position of a node)";
            return;
        case CompileError::BadJumpIndex:
            motion.verdict.reason =
                "a jumpIndex names no node (POSEDEF_WORD_N takes -1 or the position of a node)";
            return;
        case CompileError::OutOfMemory:
            motion.verdict.reason = "memory for the nodes or the image could not be obtained";
            return;
        // None does not mean success here, since callers come only with a failed result. It means
        // no node or memory fault was recorded, which leaves the format line as the cause below.
        case CompileError::None:
            break;
    }
    // The format line: always the first. The checker names what it holds.
    motion.verdict.line = 1;
    motion.verdict.reason = "the first line names no known format: " +
                            (check.refusal.line == 1 ? check.refusal.reason : FormatLineNeeds());
    if (!check.encodingHint.empty()) {
        motion.verdict.reason += "; " + check.encodingHint;
    }
}

}  // namespace koltra2::motion

namespace koltra2::motion {

namespace {

using compile::CompileError;
using compile::MotionFormat;
using decoder::DecodedImage;
using decoder::DecodedInstruction;
using decoder::DecodeImage;
using decoder::RenderListing;

using link::MOTION_IMAGE_BASE;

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

// Unknown gets the POSEDEF_V1R4 word count, so an image of no stated format can still be decoded.
int PoseWords(ImageFormat format) {
    return format == ImageFormat::WordN ? compile::WORD_N_POSE_WORDS : compile::V1R4_POSE_WORDS;
}

OfflineMotion FromCompiled(int result, compile::CompiledMotion& compiled,
                           const std::u16string& fileName) {
    OfflineMotion motion;
    motion.verdict.result = result;
    motion.fileName = fileName;
    motion.format = FromLibrary(compiled.format);
    // On failure everything but the result, file name and format keeps its default: no image, no
    // node offsets, zero counts. compiled is not released on this path, and the callers go on to
    // read compiled.error from it.
    if (motion.verdict.result != KOLTRA2_OK) {
        return motion;
    }
    motion.image.assign(compiled.image, compiled.image + compiled.length);
    // Node numbers come from the compiler's own record of where each node's
    // bytes begin.
    motion.nodeEntryOffsets.assign(compiled.entries.offsets,
                                   compiled.entries.offsets + compiled.entries.count);
    motion.nodeCount = compiled.entries.count;
    motion.verdict.imageLength = compiled.length;
    motion.verdict.transfers = link::MotionTransfers(compiled.length);
    // Comes after the last read of compiled: the image and the offsets have been copied into
    // vectors by now, so motion keeps no pointer into it.
    compile::ReleaseCompiledMotion(compiled);
    return motion;
}

const char* KindName(decoder::InstructionKind kind) {
    switch (kind) {
        case decoder::InstructionKind::PoseEntry:
            return "PoseEntry";
        case decoder::InstructionKind::VarVar:
            return "OpVarVar";
        case decoder::InstructionKind::VarCon:
            return "OpVarCon";
        case decoder::InstructionKind::Mif:
            return "OpMif";
        case decoder::InstructionKind::Loop:
            return "OpLoop";
        case decoder::InstructionKind::Jump:
            return "OpJump";
        case decoder::InstructionKind::End:
            return "OpEnd";
    }
    return "";
}

// The names match the node fields, and the order is that of the instruction's bytes. Loop and Jump
// give an empty list because their target travels in relativeTarget and targetOffset instead.
std::vector<Operand> Operands(const DecodedInstruction& instruction) {
    switch (instruction.kind) {
        case decoder::InstructionKind::PoseEntry:
            return {{"time", instruction.timeByte}, {"poseAddress", instruction.poseAddress}};
        case decoder::InstructionKind::VarVar:
            return {{"operation", instruction.operation},
                    {"leftVar", instruction.leftVar},
                    {"rightVar", instruction.rightVar}};
        case decoder::InstructionKind::VarCon:
            return {{"operation", instruction.operation},
                    {"leftVar", instruction.leftVar},
                    {"rightConst", instruction.rightConst}};
        case decoder::InstructionKind::Mif:
            return {{"mifArg1", instruction.mifArg1},
                    {"mifArg2", instruction.mifArg2},
                    {"mifArg3", instruction.mifArg3}};
        case decoder::InstructionKind::Loop:
        case decoder::InstructionKind::Jump:
        case decoder::InstructionKind::End:
            break;
    }
    return {};
}

// The nodes whose bytes begin at `offset`.
std::vector<int> NodesAt(const std::vector<std::uint32_t>& nodeEntryOffsets, std::int64_t offset) {
    // Several nodes can share an offset, so the result is a list, in ascending node order. With
    // offsets {4, 4, 10}, offset 4 gives {0, 1} and offset 7 gives an empty list.
    std::vector<int> nodes;
    for (std::size_t node = 0; node < nodeEntryOffsets.size(); ++node) {
        // The comparison is made in signed 64 bits, so a jump target that lands before the image,
        // such as -6, matches no node instead of wrapping round to a large offset.
        if (std::int64_t{nodeEntryOffsets[node]} == offset) {
            nodes.push_back(static_cast<int>(node));
        }
    }
    return nodes;
}

// `nodeAxes`: the axes each node's pose enables, empty when not known.
ImageReport Report(const std::vector<std::uint8_t>& image, ImageFormat format,
                   const std::vector<std::uint32_t>& nodeEntryOffsets,
                   const std::vector<int>& nodeAxes, const ListingOptions& options) {
    const DecodedImage decoded =
        DecodeImage(image.data(), image.size(), MOTION_IMAGE_BASE, PoseWords(format));
    ImageReport report;
    report.format = format;
    report.streamLength = decoded.streamLength;
    report.poseBlocks = static_cast<int>(decoded.poseBlocks.size());
    report.problems = decoded.problems;

    // Offsets of the pose entries in stream order. The loop over pose blocks below pairs block k
    // with entry k, so this list must be complete before that loop starts.
    std::vector<std::int64_t> poseEntries;
    for (const DecodedInstruction& decodedInstruction : decoded.instructions) {
        ImageInstruction instruction;
        instruction.offset = decodedInstruction.offset;
        // Relies on the decoder giving only instructions that lie wholly within the image, as the
        // copy makes no bounds check of its own.
        const auto begin = image.begin() + decodedInstruction.offset;
        instruction.bytes.assign(begin, begin + decodedInstruction.length);
        instruction.kind = KindName(decodedInstruction.kind);
        instruction.operands = Operands(decodedInstruction);
        instruction.hasTarget = decodedInstruction.hasTarget;
        instruction.relativeTarget = decodedInstruction.relativeTarget;
        instruction.targetOffset = decodedInstruction.targetOffset;
        instruction.nodes = NodesAt(nodeEntryOffsets, decodedInstruction.offset);
        if (decodedInstruction.hasTarget) {
            instruction.targetNodes = NodesAt(nodeEntryOffsets, decodedInstruction.targetOffset);
        }
        instruction.finalEndMark = decodedInstruction.finalEndMark;
        if (decodedInstruction.kind == decoder::InstructionKind::PoseEntry) {
            poseEntries.push_back(decodedInstruction.offset);
        }
        report.instructions.push_back(std::move(instruction));
    }

    decoder::ListingLayout layout;
    layout.raw = options.raw;
    for (std::size_t k = 0; k < decoded.poseBlocks.size(); ++k) {
        const decoder::DecodedPoseBlock& decodedBlock = decoded.poseBlocks[k];
        ImagePoseBlock block;
        block.offset = decodedBlock.offset;
        block.wordCount = decodedBlock.wordCount;
        // A block beyond the last pose entry has no owner: it keeps poseEntryOffset at -1 and an
        // empty node list.
        if (k < poseEntries.size()) {
            block.poseEntryOffset = poseEntries[k];
            block.nodes = NodesAt(nodeEntryOffsets, poseEntries[k]);
        }
        // A start node that emits nothing shares its entry with the pose
        // after it, and enables no axes itself.
        if (!nodeAxes.empty()) {
            // Known axes replace the -1 that stands for "not known", even when no node is found.
            // If a start node with 0 axes and a pose with 6 share the entry, the maximum gives 6.
            // Indexing by node holds because callers pass nodeAxes either empty or exactly as long
            // as nodeEntryOffsets.
            block.enabledAxes = 0;
            for (int node : block.nodes) {
                block.enabledAxes =
                    std::max(block.enabledAxes, nodeAxes[static_cast<std::size_t>(node)]);
            }
        }
        // A block may hold fewer words than there are axes, so the copy stops at whichever count
        // is smaller. Words past the axes are left out of axisValues.
        const std::size_t axes =
            std::min(decodedBlock.words.size(), static_cast<std::size_t>(decoder::AXIS_WORDS));
        block.axisValues.assign(decodedBlock.words.begin(), decodedBlock.words.begin() + axes);
        block.shownAxes = decoder::ShownAxes(decodedBlock, block.enabledAxes);
        block.hasFlags = decoder::HasFlags(decodedBlock);
        block.flags = decoder::Flags(decodedBlock);
        // One entry is added for each block, in block order, so that the renderer can match layout
        // to the decoded blocks by index.
        layout.enabledAxes.push_back(block.enabledAxes);
        report.blocks.push_back(std::move(block));
    }
    // Rendered last, because layout needs the axis count of every block.
    report.listing = RenderListing(decoded, image.data(), image.size(), nodeEntryOffsets, layout);
    return report;
}

}  // namespace

namespace {

// Each format by the tag of its format line, and by the short names a
// person may give it.
struct FormatNames {
    ImageFormat format;
    std::u16string_view tag;
    const char* shortName;
    const char* lowerName;
};

constexpr FormatNames FORMAT_NAMES[] = {
    {ImageFormat::V1R4, compile::V1R4_TAG, "V1R4", "v1r4"},
    {ImageFormat::WordN, compile::WORD_N_TAG, "WORD_N", "word_n"},
};

}  // namespace

// Unknown has no row in the table, so it falls through to the fixed text, which FormatNamed does
// not turn back into a format.
std::string FormatName(ImageFormat format) {
    for (const FormatNames& names : FORMAT_NAMES) {
        if (names.format == format) {
            return util::Utf16ToUtf8(names.tag);
        }
    }
    return "unknown format";
}

// Matching is exact: "V1R4" and "v1r4" are both found, but a mixed spelling such as "V1r4" gives
// nullopt.
std::optional<ImageFormat> FormatNamed(std::string_view name) {
    for (const FormatNames& names : FORMAT_NAMES) {
        if (name == util::Utf16ToUtf8(names.tag) || name == names.shortName ||
            name == names.lowerName) {
            return names.format;
        }
    }
    return std::nullopt;
}

OfflineMotion CompileMotion(const std::u16string& fileName) {
    compile::CompiledMotion compiled;
    const int result = compile::CompileMotionFile(fileName.c_str(), compiled);
    OfflineMotion motion = FromCompiled(result, compiled, fileName);
    if (result != KOLTRA2_OK) {
        // Only a refusal is worth the checker's reading, to name its line; a
        // file that cannot be opened is not opened again.
        const CheckRun check =
            result == KOLTRA2_ERR_FILE ? CheckRun{} : CheckFile(fileName, result);
        ExplainRefusal(motion, compiled.error, fileName, check);
    }
    return motion;
}

CheckedMotion CompileAndCheckMotion(const std::u16string& fileName,
                                    const std::optional<ProfileRead>& profile) {
    compile::CompiledMotion compiled;
    const int result = compile::CompileMotionFile(fileName.c_str(), compiled);
    CheckedMotion checked;
    checked.motion = FromCompiled(result, compiled, fileName);
    // A profile from the caller wins outright; the one beside the file is looked up only when none
    // was given.
    const ProfileRead limits = profile ? *profile : ProfileBeside(fileName);
    // Unlike CompileMotion, this runs the checker whatever the result, since an accepted file can
    // have findings too. Passing result in ties the check to this one compile.
    CheckRun check = CheckFile(fileName, result, &limits);
    if (result != KOLTRA2_OK) {
        ExplainRefusal(checked.motion, compiled.error, fileName, check);
    }
    // The report is moved out only after ExplainRefusal has finished reading check.
    checked.check = std::move(check.report);
    return checked;
}

ImageReport ListMotion(const OfflineMotion& motion, const ListingOptions& options) {
    // Node numbers only where each node's entry offset lands on an
    // instruction: a listing must not put a node where its bytes are not.
    const DecodedImage decoded = DecodeImage(motion.image.data(), motion.image.size(),
                                             MOTION_IMAGE_BASE, PoseWords(motion.format));
    std::vector<std::uint32_t> starts;
    for (const DecodedInstruction& instruction : decoded.instructions) {
        starts.push_back(instruction.offset);
    }
    // All or nothing: with instructions at {0, 6, 12} and node offsets {0, 6, 15}, the stray 15
    // drops the numbers of all three nodes. A motion without nodes passes, as all_of holds for an
    // empty range.
    const bool placed = std::all_of(
        motion.nodeEntryOffsets.begin(), motion.nodeEntryOffsets.end(), [&](std::uint32_t offset) {
            return std::find(starts.begin(), starts.end(), offset) != starts.end();
        });
    // The axes each pose enables, from the file parsed once more; a file that
    // no longer gives the compiled list's nodes tells nothing of them.
    std::vector<int> nodeAxes;
    // The second parse is worth making only when node numbers will be shown, the compile succeeded
    // and there is a file to read.
    if (placed && motion.verdict.result == KOLTRA2_OK && !motion.fileName.empty()) {
        ParsedFile parsed;
        ParseFile(motion.fileName, parsed);
        nodeAxes = parsed.ListAxes();
        // The file may have changed since the compile. If it now gives 5 nodes against 4 offsets,
        // the axes are discarded, and the listing falls back to showing the axes that are not 0. A
        // change that keeps the node count is not noticed here.
        if (nodeAxes.size() != motion.nodeEntryOffsets.size()) {
            nodeAxes.clear();
        }
    }
    return Report(motion.image, motion.format,
                  placed ? motion.nodeEntryOffsets : std::vector<std::uint32_t>{}, nodeAxes,
                  options);
}

ImageReport ListModel(const Motion& model, const OfflineMotion& compiled,
                      const ListingOptions& options) {
    // The axes each pose enables are the model's own.
    std::vector<int> nodeAxes;
    // Nodes that are not poses contribute 0 rather than being skipped, which keeps the index into
    // nodeAxes equal to the node number.
    for (const Motion::Node& node : model.nodes) {
        nodeAxes.push_back(node.kind == NodeKind::Pose ? static_cast<int>(node.axisValues.size())
                                                       : 0);
    }
    // compiled must come from this same model. Only the node counts are compared, and a mismatch
    // drops the axis counts while the node numbers stay.
    if (nodeAxes.size() != compiled.nodeEntryOffsets.size()) {
        nodeAxes.clear();
    }
    return Report(compiled.image, compiled.format, compiled.nodeEntryOffsets, nodeAxes, options);
}

namespace {

// The first line of an open file holds the keyword; the file is closed.
bool FormatKeywordFirst(motionfile::MotionFile file) {
    if (file == nullptr) {
        return false;
    }
    motionfile::MotionLineBuffer line;
    // At most FIRST_LINE_LIMIT bounds this read, so a long first line is not taken in whole. The
    // file is closed straight after, before the line is judged, so that each path past the null
    // test closes it.
    motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file);
    motionfile::CloseMotionFile(file);
    compile::FormatLineFault fault = compile::FormatLineFault::None;
    // The format returned is ignored; only the fault matters. A line with the keyword but an
    // unknown format name still makes the function return true.
    compile::FormatOfFirstLine(line.units, &fault);
    return fault != compile::FormatLineFault::Empty && fault != compile::FormatLineFault::NoKeyword;
}

}  // namespace

// FormatKeywordFirst takes over the opened file and closes it, and a failed open reaches it as
// null and gives false.
bool FirstLineHoldsFormatKeyword(const std::u16string& fileName) {
    return FormatKeywordFirst(motionfile::OpenMotionFile(fileName.c_str(), u"r"));
}

bool FirstLineHoldsFormatKeyword(const std::vector<std::uint8_t>& head) {
    return FormatKeywordFirst(motionfile::OpenMotionBytes(head.data(), head.size()));
}

std::size_t FirstLineBytes() {
    // The mark, then the line's most units and its end, two bytes each.
    return 2 + 2 * (static_cast<std::size_t>(motionfile::FIRST_LINE_LIMIT) + 2);
}

ImageReport ListImage(const std::vector<std::uint8_t>& image, ImageFormat format,
                      const ListingOptions& options) {
    // A format named by the caller is final: it is used even when the decode reports problems, and
    // the other is not tried.
    if (format != ImageFormat::Unknown) {
        return Report(image, format, {}, {}, options);
    }
    // The bytes do not say which format they were compiled from; the pose
    // blocks' word count does. An image without pose blocks reads the same
    // either way.
    const ImageReport v1r4 = Report(image, ImageFormat::V1R4, {}, {}, options);
    if (v1r4.problems.empty()) {
        ImageReport report = v1r4;
        // Without pose blocks a sound decode proves nothing about the word count, so the format is
        // reported as Unknown rather than V1R4.
        if (report.poseBlocks == 0) {
            report.format = ImageFormat::Unknown;
        }
        return report;
    }
    ImageReport wordN = Report(image, ImageFormat::WordN, {}, {}, options);
    // When neither reading is sound, the one with fewer problems is returned: 3 for V1R4 against 2
    // for WordN picks WordN, while a tie at 2 stays with V1R4.
    if (wordN.problems.empty() || wordN.problems.size() < v1r4.problems.size()) {
        return wordN;
    }
    return v1r4;
}

}  // namespace koltra2::motion
