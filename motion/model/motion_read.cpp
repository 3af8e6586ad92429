// The model of a motion from what the library reads of a file, and the
// records the library would make of a model, for its compilers.
#include <algorithm>
#include <memory>

#include "KOLTRA2_SDK.h"
#include "check/check_run.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "files.h"
#include "link/register_map.h"
#include "motion.h"
#include "motion_internal.h"
#include "motionfile/line_meaning.h"
#include "parsed_file.h"
#include "utf.h"

namespace koltra2::motion {

namespace {

// The record's layout values that a _MOTION_INFO line gives.
constexpr int LAYOUT_FIELDS[4] = {0, 1, 6, 7};

// Judges a node by its position in the library's list. With `moved` at 3, position 0 is
// MovedToHead, position 3 is MovedFromHead and the others are File.
NodeOrigin OriginOf(const motionfile::StartPlacement& placement, std::int64_t position) {
    // Tested first, so a placement that both added and moved a start node reports position 0 as
    // added.
    if (placement.added && position == 0) {
        return NodeOrigin::AddedStart;
    }
    if (placement.moved > 0 && position == 0) {
        return NodeOrigin::MovedToHead;
    }
    if (placement.moved > 0 && position == placement.moved) {
        return NodeOrigin::MovedFromHead;
    }
    return NodeOrigin::File;
}

// Turns one library record into a model node. `position` counts along the library's list, while
// the line, axis count and axis text are kept by the node's place in the file, so the placement
// has to translate between the two.
Motion::Node NodeOf(const motionfile::MotionNode& record, const ParsedFile& parsed,
                    std::int64_t position) {
    const bool wordN = parsed.format == compile::MotionFormat::WordN;
    Motion::Node node;
    // A POSEDEF_WORD_N file holds poses alone, so the record's own kind is not consulted.
    node.kind = wordN ? NodeKind::Pose : record.kind;
    node.origin = OriginOf(parsed.placement, position);
    const std::int64_t filePosition = parsed.placement.FilePosition(position);
    int axes = 0;
    const std::vector<std::u16string>* texts = nullptr;
    // A node with no place in the file, such as an added start, keeps its default line and has no
    // axes. Only the length of `nodeLines` is tested, so `nodeAxes` and `nodeAxisText` must have
    // an entry wherever it does.
    if (filePosition >= 0 && static_cast<std::size_t>(filePosition) < parsed.nodeLines.size()) {
        const auto at = static_cast<std::size_t>(filePosition);
        node.filePosition = filePosition;
        node.line = parsed.nodeLines[at];
        axes = parsed.nodeAxes[at];
        texts = &parsed.nodeAxisText[at];
    }
    if (!wordN) {
        node.name = util::Utf16ToUtf8(record.name);
        // The model packs the four values together: `node.layout[2]` comes from
        // `record.layout[6]`. BuildNodeList reverses this through the same table.
        for (int k = 0; k < 4; ++k) {
            node.layout[static_cast<std::size_t>(k)] = record.layout[LAYOUT_FIELDS[k]];
        }
    }
    switch (node.kind) {
        case NodeKind::Pose:
            node.poseTime = record.poseTime;
            // Copies only as many axes as the file's lines gave, so the length of `axisValues`
            // tells how many were written, not how many the record can hold.
            for (int axis = 0; axis < axes; ++axis) {
                node.axisValues.push_back(record.axisValues[axis]);
                // An axis without text gets an empty string, which keeps `axisText` as long as
                // `axisValues` and lets one index serve both.
                const bool given =
                    texts != nullptr && static_cast<std::size_t>(axis) < texts->size();
                node.axisText.push_back(
                    given ? util::Utf16ToUtf8((*texts)[static_cast<std::size_t>(axis)]) : "");
            }
            node.flags = wordN ? 0 : record.flags;
            break;
        case NodeKind::Mif:
            node.mifArg1 = record.mifArg1;
            node.mifArg2 = record.mifArg2;
            node.mifArg3 = record.mifArg3;
            break;
        case NodeKind::VarCon:
            node.leftVar = record.leftVar;
            node.operation = record.operation;
            node.rightConst = record.rightConst;
            break;
        case NodeKind::VarVar:
            node.leftVar = record.leftVar;
            node.operation = record.operation;
            node.rightVar = record.rightVar;
            break;
        default:
            break;
    }
    // The index numbers are kept as read for both formats. For V1R4 the links that Difference
    // compares are the positions worked out below.
    node.nextIndex = record.nextIndex;
    node.jumpIndex = record.jumpIndex;
    // V1R4 links are pointers between records and are turned into list positions here. A null
    // pointer, or a kind without such a link, leaves the optional empty.
    if (!wordN) {
        if (motionfile::KindHasNext(node.kind) && record.next != nullptr) {
            node.next = motionfile::NodeIndexOf(record.next, parsed.head);
        }
        if (motionfile::KindJumps(node.kind) && record.jump != nullptr) {
            node.jump = motionfile::NodeIndexOf(record.jump, parsed.head);
        }
    }
    return node;
}

// The 62 values a pose block holds for the node.
std::array<std::int64_t, motionfile::AXIS_COUNT> AllAxes(const Motion::Node& node) {
    // Starts at zero throughout, so axes a node does not give count as 0: a node with values 5, 7
    // compares equal to one with 5, 7, 0.
    std::array<std::int64_t, motionfile::AXIS_COUNT> values = {};
    // Values beyond AXIS_COUNT are ignored rather than written past the array.
    for (std::size_t axis = 0; axis < node.axisValues.size() && axis < values.size(); ++axis) {
        values[axis] = node.axisValues[axis];
    }
    return values;
}

// Gives "node 4" for a link to position 4, and "none" for an empty one.
std::string Shown(const std::optional<std::int64_t>& link) {
    return link ? "node " + std::to_string(*link) : "none";
}

// Empty when the values agree, which the `first` helpers take as no difference. Number("poseTime",
// 10, 12) gives "poseTime as 12, not 10", worded to follow "the library would read its".
std::string Number(const char* field, std::int64_t want, std::int64_t got) {
    return want == got ? std::string()
                       : std::string(field) + " as " + std::to_string(got) + ", not " +
                             std::to_string(want);
}

// The first of the fields of the node's kind (its pose, its step) in which
// `read` differs from `model`; empty when none does.
std::string FieldDifference(const Motion::Node& model, const Motion::Node& read, bool wordN) {
    std::string found;
    // Keeps the first non-empty text it is given. Later calls still build their text but change
    // nothing, so the order of the calls decides which field is reported.
    const auto first = [&found](const std::string& difference) {
        if (found.empty()) {
            found = difference;
        }
    };
    // Only the model's kind picks the fields, so callers must have found the kinds equal first, as
    // Difference and SameKindAndFields do.
    switch (model.kind) {
        case NodeKind::Pose: {
            first(Number("poseTime", model.poseTime, read.poseTime));
            // Both sides are widened to the full set of axes, so a differing number of trailing
            // zero axes is no difference.
            const auto want = AllAxes(model);
            const auto got = AllAxes(read);
            for (std::size_t axis = 0; axis < want.size(); ++axis) {
                first(Number(("axis " + std::to_string(axis) + "'s value").c_str(), want[axis],
                             got[axis]));
            }
            // NodeOf sets the flags of a word-N node to 0 whatever the record holds, so comparing
            // them would blame a model for something its format does not carry.
            if (!wordN) {
                first(Number("flags", model.flags, read.flags));
            }
            break;
        }
        case NodeKind::Mif:
            first(Number("mifArg1", model.mifArg1, read.mifArg1));
            first(Number("mifArg2", model.mifArg2, read.mifArg2));
            first(Number("mifArg3", model.mifArg3, read.mifArg3));
            break;
        case NodeKind::VarCon:
            first(Number("leftVar", model.leftVar, read.leftVar));
            first(Number("operation", model.operation, read.operation));
            first(Number("rightConst", model.rightConst, read.rightConst));
            break;
        case NodeKind::VarVar:
            first(Number("leftVar", model.leftVar, read.leftVar));
            first(Number("operation", model.operation, read.operation));
            first(Number("rightVar", model.rightVar, read.rightVar));
            break;
        default:
            break;
    }
    return found;
}

// The first field in which what the library read of a node differs from
// the model's node; empty when none does.
std::string Difference(const Motion::Node& model, const Motion::Node& read, bool wordN) {
    // Returns at once, because the fields of two different kinds have nothing to be compared by.
    if (model.kind != read.kind) {
        return "kind as " + NodeKindName(read.kind) + ", not " + NodeKindName(model.kind);
    }
    std::string found;
    const auto first = [&found](const std::string& difference) {
        if (found.empty()) {
            found = difference;
        }
    };
    // Names and layout are not read from word-N records, so they are compared for V1R4 alone.
    if (!wordN) {
        if (model.name != read.name) {
            first("name as '" + read.name + "', not '" + model.name + "'");
        }
        for (std::size_t k = 0; k < 4; ++k) {
            first(Number(k == 0   ? "layout[0]"
                         : k == 1 ? "layout[1]"
                         : k == 2 ? "layout[6]"
                                  : "layout[7]",
                         model.layout[k], read.layout[k]));
        }
    }
    first(FieldDifference(model, read, wordN));
    // Word-N links are compared as the raw numbers, V1R4 links as the positions they resolve to.
    if (wordN) {
        first(Number("nextIndex", model.nextIndex, read.nextIndex));
        first(Number("jumpIndex", model.jumpIndex, read.jumpIndex));
    } else {
        // A link set on a kind that cannot have one is passed over, in step with BuildNodeList,
        // which writes none for it.
        if (motionfile::KindHasNext(model.kind) && model.next != read.next) {
            first("next as " + Shown(read.next) + ", not " + Shown(model.next));
        }
        if (motionfile::KindJumps(model.kind) && model.jump != read.jump) {
            first("jump as " + Shown(read.jump) + ", not " + Shown(model.jump));
        }
    }
    return found;
}

// Why a node may read otherwise: a keyword in its name, which acts on the
// lines that carry the name.
std::string KeywordNote(const Motion::Node& node) {
    // The keywords are UTF-16, so the name is converted before the search. A keyword counts
    // anywhere within the name, with case as it stands, and the first match in the table's order
    // is the one named.
    const std::u16string name = util::Utf8ToUtf16(node.name);
    for (const std::u16string_view keyword : motionfile::V1R4_KEYWORDS) {
        if (name.find(keyword) != std::u16string::npos) {
            return " (its name holds the keyword " + util::Utf16ToUtf8(keyword) +
                   ", which the library carries out on the lines that hold the name)";
        }
    }
    return "";
}

// FNV-1a over the file's bytes, read in blocks.
FileStamp Stamp(util::InputFile& input) {
    FileStamp stamp;
    std::uint64_t digest = EMPTY_DIGEST;
    // The block size has no effect on the digest, since each block continues from the digest of
    // the one before.
    std::vector<std::uint8_t> block(65536);
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t got = input.ReadAt(offset, block.data(), block.size());
        digest = Digest(block.data(), got, digest);
        offset += got;
        // A block that comes back short is taken as the end. A file of exactly 65536 bytes
        // therefore needs a second read, which yields 0 bytes and leaves the digest as it was.
        if (got < block.size()) {
            break;
        }
    }
    stamp.known = true;
    stamp.bytes = offset;
    stamp.digest = digest;
    return stamp;
}

}  // namespace

// Can be fed a long input in pieces by passing each result as the next `digest`. A length of 0
// returns the digest unchanged, and `bytes` is then not touched.
std::uint64_t Digest(const std::uint8_t* bytes, std::size_t length, std::uint64_t digest) {
    for (std::size_t k = 0; k < length; ++k) {
        // The xor comes before the multiplication, which is what makes it FNV-1a. The product
        // wraps modulo 2 to the 64th, as unsigned arithmetic does. Any change here makes stamps
        // taken earlier stop matching.
        digest = (digest ^ bytes[k]) * 0x100000001b3u;
    }
    return digest;
}

// The inverse of ToLibraryFormat for the two known formats. Anything else becomes Unknown, which
// goes back as None.
ImageFormat FromLibraryFormat(compile::MotionFormat format) {
    switch (format) {
        case compile::MotionFormat::V1R4:
            return ImageFormat::V1R4;
        case compile::MotionFormat::WordN:
            return ImageFormat::WordN;
        default:
            return ImageFormat::Unknown;
    }
}

compile::MotionFormat ToLibraryFormat(ImageFormat format) {
    switch (format) {
        case ImageFormat::V1R4:
            return compile::MotionFormat::V1R4;
        case ImageFormat::WordN:
            return compile::MotionFormat::WordN;
        default:
            return compile::MotionFormat::None;
    }
}

// Fills in what the parse itself tells and leaves the file name, stamp, verdict and findings
// alone, so a caller may set those before or after.
void MotionFromParse(const ParsedFile& parsed, Motion& motion) {
    motion.format = FromLibraryFormat(parsed.format);
    motion.encoding = parsed.utf16 ? TextEncoding::Utf16 : TextEncoding::Ansi;
    motion.enabledAxes = parsed.enabledAxes;
    motion.readingStopped = parsed.stopped;
    // Without this, reading into a Motion already in use would append to its old nodes.
    motion.nodes.clear();
    std::int64_t position = 0;
    for (const motionfile::MotionNode* record = parsed.head; record != nullptr;
         record = record->listNext) {
        // The counter moves with the list, so a node's index in `motion.nodes` equals its list
        // position, which the links and the findings' nodes rely on.
        motion.nodes.push_back(NodeOf(*record, parsed, position++));
    }
}

// Works in two passes: the first makes and appends a record for each node, the second fills them
// in. A link may point to a later node, so the records must all exist before links are set.
bool BuildNodeList(const Motion& motion, OwnedList& list, Refusal& refusal) {
    // The copies below narrow numbers, fill fixed arrays and index `records` by link without tests
    // of their own, so this check has to come before them.
    refusal = CheckFormatRules(motion);
    if (refusal.Refused()) {
        return false;
    }
    const bool wordN = motion.format == ImageFormat::WordN;
    motionfile::NodeList nodes;
    std::vector<motionfile::MotionNode*> records;
    for (std::size_t k = 0; k < motion.nodes.size(); ++k) {
        motionfile::MotionNode* record = motionfile::AllocateMotionNode();
        if (record == nullptr) {
            refusal = {-1, "memory for the nodes could not be obtained"};
            return false;
        }
        motionfile::AppendMotionNode(nodes, record);
        // Set after each append, not once at the end, so `list` already holds the records made so
        // far when a later allocation fails.
        list.head = nodes.head;
        records.push_back(record);
    }
    for (std::size_t k = 0; k < motion.nodes.size(); ++k) {
        const Motion::Node& node = motion.nodes[k];
        motionfile::MotionNode& record = *records[k];
        record.kind = node.kind;
        const std::u16string name = util::Utf8ToUtf16(node.name);
        std::copy(name.begin(), name.end(), record.name);
        for (std::size_t f = 0; f < 4; ++f) {
            record.layout[LAYOUT_FIELDS[f]] = static_cast<std::int32_t>(node.layout[f]);
        }
        if (node.kind == NodeKind::Pose) {
            record.poseTime = static_cast<std::uint16_t>(node.poseTime);
            for (std::size_t axis = 0; axis < node.axisValues.size(); ++axis) {
                record.axisValues[axis] = static_cast<std::uint16_t>(node.axisValues[axis]);
            }
            record.flags = static_cast<std::uint32_t>(node.flags);
        }
        // The step fields are copied for each kind, not only the one they belong to, whereas the
        // pose fields above are copied for poses alone.
        record.mifArg1 = static_cast<std::uint8_t>(node.mifArg1);
        record.mifArg2 = static_cast<std::uint8_t>(node.mifArg2);
        record.mifArg3 = static_cast<std::uint16_t>(node.mifArg3);
        record.leftVar = static_cast<std::uint8_t>(node.leftVar);
        record.operation = static_cast<std::uint8_t>(node.operation);
        record.rightConst = static_cast<std::int16_t>(node.rightConst);
        record.rightVar = static_cast<std::uint8_t>(node.rightVar);
        // Word-N links stay plain numbers and no pointers are set. A number that names no pose is
        // left for the compiler to refuse, and LinkFault then words the reason.
        if (wordN) {
            record.nextIndex = static_cast<std::int16_t>(node.nextIndex);
            record.jumpIndex = static_cast<std::int16_t>(node.jumpIndex);
            continue;
        }
        // As the writer writes them: the positions of the nodes named, -1
        // for none and where the kind has no such link.
        const bool hasNext = motionfile::KindHasNext(node.kind) && node.next.has_value();
        const bool hasJump = motionfile::KindJumps(node.kind) && node.jump.has_value();
        // With `next` at 5, `nextIndex` becomes 5 and the pointer below goes to `records[5]`. The
        // two forms must agree.
        record.nextIndex = static_cast<std::int16_t>(hasNext ? *node.next : -1);
        record.jumpIndex = static_cast<std::int16_t>(hasJump ? *node.jump : -1);
        record.next = hasNext ? records[static_cast<std::size_t>(*node.next)] : nullptr;
        record.jump = hasJump ? records[static_cast<std::size_t>(*node.jump)] : nullptr;
    }
    return true;
}

// Reports only the first mismatch: the format, then the nodes both sides have, then the number of
// nodes. An empty refusal means the library would read the model back as it is.
Refusal CompareWithReading(const Motion& model, const Motion& read) {
    if (read.format != model.format) {
        // Node -1 says the refusal concerns the whole file. Nodes are not compared across formats,
        // since different fields count in each.
        return {-1, "the library would read it as " + FormatName(read.format) + ", not " +
                        FormatName(model.format)};
    }
    const bool wordN = model.format == ImageFormat::WordN;
    const std::size_t common = std::min(model.nodes.size(), read.nodes.size());
    for (std::size_t k = 0; k < common; ++k) {
        const std::string difference = Difference(model.nodes[k], read.nodes[k], wordN);
        if (!difference.empty()) {
            return {static_cast<std::int64_t>(k),
                    "the library would read its " + difference + KeywordNote(model.nodes[k])};
        }
    }
    // Reached only when the shared nodes agree. For a model of 5 nodes read as 3, the refusal is
    // on node 3, the first one missing. When more are read than the model has, it is one past the
    // model's last node.
    if (model.nodes.size() != read.nodes.size()) {
        return {static_cast<std::int64_t>(common),
                "the library would read " + std::to_string(read.nodes.size()) + " nodes, not " +
                    std::to_string(model.nodes.size())};
    }
    return {};
}

// Lists the model's nodes that read otherwise, where CompareWithReading stops at the first. A
// differing format marks them all, and nodes absent from the reading count as differing. Extra
// nodes in the reading are not listed, as they have no position in the model.
std::vector<std::int64_t> DifferingNodes(const Motion& model, const Motion& read) {
    std::vector<std::int64_t> differing;
    const bool wordN = model.format == ImageFormat::WordN;
    const bool sameFormat = read.format == model.format;
    for (std::size_t k = 0; k < model.nodes.size(); ++k) {
        if (!sameFormat || k >= read.nodes.size() ||
            !Difference(model.nodes[k], read.nodes[k], wordN).empty()) {
            differing.push_back(static_cast<std::int64_t>(k));
        }
    }
    return differing;
}

// Names, layout and links are left out of the comparison.
bool SameKindAndFields(const Motion::Node& a, const Motion::Node& b, bool wordN) {
    return a.kind == b.kind && FieldDifference(a, b, wordN).empty();
}

// Parses without compiling or checking. On failure `read` is left untouched and `failure` says
// why.
bool ReadBackBytes(const std::vector<std::uint8_t>& bytes, Motion& read, std::string& failure) {
    ParsedFile parsed;
    ParseBytes(bytes, parsed);
    if (parsed.result != KOLTRA2_OK) {
        failure = parsed.outOfMemory ? "memory for the nodes read back could not be obtained"
                                     : "the library reads no format in the file written";
        return false;
    }
    MotionFromParse(parsed, read);
    return true;
}

bool ReadBack(const std::u16string& fileName, std::uint64_t length, Motion& read,
              std::string& failure) {
    // Read once, as long as it was written, then parsed from its bytes.
    const util::WholeFile file = util::ReadWholeFile(fileName, length);
    // A file whose size is not what was written counts as unreadable, so it is not parsed and
    // blamed on the model.
    if (!file.read || file.bytes.size() != length) {
        failure = "the file written cannot be read back";
        return false;
    }
    return ReadBackBytes(file.bytes, read, failure);
}

}  // namespace koltra2::motion

namespace koltra2::motion {

namespace {

// The finding's node: the list position of the node whose lines it is on.
std::int64_t NodeOfLine(const ParsedFile& parsed, std::int64_t line, std::size_t count) {
    const auto found = parsed.nodeOfLine.find(line);
    if (found == parsed.nodeOfLine.end()) {
        return -1;
    }
    // The parse numbers nodes as the file does, but a finding needs the list's numbering, so this
    // goes the opposite way to FilePosition in NodeOf.
    const std::int64_t position = parsed.placement.ListPosition(found->second);
    // A position outside the model's nodes becomes -1, so a finding's node is either a usable
    // index or none.
    return position >= 0 && static_cast<std::size_t>(position) < count ? position : -1;
}

// The first POSEDEF_WORD_N link that names no pose: "node 3: its nextIndex
// 7 names no pose (...)"; empty when every link names one.
std::string LinkFault(const Motion& motion) {
    if (motion.format != ImageFormat::WordN) {
        return "";
    }
    const auto count = static_cast<int>(motion.nodes.size());
    // With 4 poses this reads "the poses are 0 to 3". With none the loop does not run and the text
    // goes unused.
    const std::string range = " names no pose (the poses are 0 to " + std::to_string(count - 1);
    for (int k = 0; k < count; ++k) {
        const Motion::Node& node = motion.nodes[static_cast<std::size_t>(k)];
        // Narrowed just as BuildNodeList narrows them, so the test sees the numbers the compiler
        // saw, while the message prints the model's own.
        const auto next = static_cast<std::int16_t>(node.nextIndex);
        const auto jump = static_cast<std::int16_t>(node.jumpIndex);
        const std::string at = "node " + std::to_string(k) + ": its ";
        if (compile::WordNNextEnd(next, k, count) == compile::LinkEnd::Unresolved) {
            return at + "nextIndex " + std::to_string(node.nextIndex) + range +
                   "; -1 ends the motion)";
        }
        if (compile::WordNJumpEnd(jump, count) == compile::LinkEnd::Unresolved) {
            return at + "jumpIndex " + std::to_string(node.jumpIndex) + range + "; -1 for none)";
        }
    }
    return "";
}

}  // namespace

// Only the first node is looked at: a StartMot further along the list does not count.
std::optional<std::int64_t> StartNode(const Motion& motion) {
    if (!motion.nodes.empty() && motion.format == ImageFormat::V1R4 &&
        motion.nodes.front().kind == NodeKind::StartMot) {
        return 0;
    }
    return std::nullopt;
}

std::string LeftOutText(const Motion& motion) {
    return UnreadText(motion.unread, motion.file.empty() ? "the file" : motion.file);
}

std::string UnreadText(const Unread& unread, const std::string& file) {
    // A start line of 0 or less means nothing was left unread, and callers get an empty text.
    if (unread.fromLine <= 0) {
        return "";
    }
    const std::string lines =
        unread.toLine > unread.fromLine
            ? "lines " + std::to_string(unread.fromLine) + " to " + std::to_string(unread.toLine)
            : "line " + std::to_string(unread.fromLine);
    std::string held = std::to_string(unread.textLines) +
                       (unread.textLines == 1 ? " line of text" : " lines of text");
    if (unread.nodes > 0) {
        const std::int64_t last = unread.firstNode + unread.nodes - 1;
        held += unread.nodes == 1 ? ", which hold node " + std::to_string(unread.firstNode)
                                  : ", which hold nodes " + std::to_string(unread.firstNode) +
                                        " to " + std::to_string(last);
        held += " as the file numbers them";
    }
    return lines + " of " + file + " (" + held + "): " + unread.why;
}

// Node 0 is a real node, so only a negative one drops the prefix.
std::string RefusalText(const Refusal& refusal) {
    return refusal.node >= 0 ? "node " + std::to_string(refusal.node) + ": " + refusal.reason
                             : refusal.reason;
}

std::string EncodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16 ? "utf16" : "ansi";
}

// Takes exactly the names EncodingName gives. Another spelling, such as "UTF16", yields nothing
// rather than a default.
std::optional<TextEncoding> EncodingNamed(std::string_view name) {
    if (name == "utf16") {
        return TextEncoding::Utf16;
    }
    if (name == "ansi") {
        return TextEncoding::Ansi;
    }
    return std::nullopt;
}

std::string OriginName(NodeOrigin origin) {
    switch (origin) {
        case NodeOrigin::AddedStart:
            return "added";
        case NodeOrigin::MovedToHead:
            return "movedToHead";
        case NodeOrigin::MovedFromHead:
            return "movedFromHead";
        case NodeOrigin::File:
            break;
    }
    return "file";
}

// An empty buffer still gives a known stamp of 0 bytes, which keeps an empty file apart from one
// that could not be read.
FileStamp StampBytes(const std::vector<std::uint8_t>& bytes) {
    return {true, bytes.size(), Digest(bytes.data(), bytes.size())};
}

FileStamp StampFile(const std::u16string& fileName) {
    util::InputFile input;
    if (!input.Open(fileName)) {
        // A file that cannot be opened gets a default stamp, without the `known` that Stamp sets.
        return {};
    }
    return Stamp(input);
}

namespace {

// The motion of a parse, and its verdict: the list compiled as a load
// compiles it, and the checker's reading of the file (`check` runs it on the
// compile's result), which names the line of a refusal. `fileName` names
// the file for a reason, where there is one.
template <typename Check>
void TakeReading(const ParsedFile& parsed, const std::u16string& fileName, Check check,
                 Motion& motion) {
    // Comes first because the findings below are matched against the number of nodes it fills in.
    MotionFromParse(parsed, motion);
    OfflineMotion compiled;
    compiled.verdict.result = parsed.result;
    compile::CompileError error =
        parsed.outOfMemory ? compile::CompileError::OutOfMemory : compile::CompileError::None;
    // Only a successful parse is compiled. Otherwise the verdict keeps the parse's result, and
    // `error` already tells whether memory ran out.
    if (parsed.result == KOLTRA2_OK) {
        std::int32_t length = 0;
        std::uint8_t* image =
            compile::CompileMotionList(parsed.format, parsed.head, &length, &error, nullptr);
        if (image == nullptr) {
            compiled.verdict.result = KOLTRA2_ERR_FORMAT;
        } else {
            // The image is wanted only for its length and the transfers that follow from it, so it
            // is freed here and not kept in the motion.
            compiled.verdict.imageLength = length;
            compiled.verdict.transfers = link::MotionTransfers(length);
            compile::FreeMotionImage(image);
        }
    }
    // Runs after the compile because the checker is given its final result.
    CheckRun run = check(compiled.verdict.result);
    // Must come before the loop below, which moves the findings out of `run`.
    if (compiled.verdict.result != KOLTRA2_OK) {
        ExplainRefusal(compiled, error, fileName, run);
    }
    motion.verdict = compiled.verdict;
    for (Finding& finding : run.report.findings) {
        finding.file = motion.file;
        // Findings with no line belong to the file as a whole and get node -1.
        finding.node =
            finding.line > 0 ? NodeOfLine(parsed, finding.line, motion.nodes.size()) : -1;
        motion.findings.push_back(std::move(finding));
    }
}

}  // namespace

MotionRead ReadMotion(const std::u16string& fileName, const std::string& shown,
                      const std::optional<ProfileRead>& profile) {
    MotionRead read;
    // What the file holds is taken before it is parsed: should it change
    // between the two, the stamp is the older, and a write that asks for the
    // file unchanged is refused rather than put over a change unseen.
    const FileStamp stamp = StampFile(fileName);
    ParsedFile parsed;
    ParseFile(fileName, parsed);
    read.motion.unread = UnreadPart(fileName, parsed);
    Motion& motion = read.motion;
    motion.file = shown.empty() ? util::Utf16ToWtf8(fileName) : shown;
    // Returns before the stamp is stored, so a file that cannot be read leaves `motion.stamp` as
    // it was. A file that is read but refused does not end here: its refusal is in
    // `motion.verdict`, not in `read.result`.
    if (parsed.result == KOLTRA2_ERR_FILE) {
        // The file is not opened again: its status tells why.
        read.result = KOLTRA2_ERR_FILE;
        read.reason = CannotOpenReason(fileName);
        motion.verdict.result = KOLTRA2_ERR_FILE;
        motion.verdict.reason = read.reason;
        for (Finding& finding : CheckFile(fileName, KOLTRA2_ERR_FILE).report.findings) {
            finding.file = motion.file;
            motion.findings.push_back(std::move(finding));
        }
        return read;
    }
    motion.stamp = stamp;
    // A profile passed in wins even when its `found` is false, so a caller can keep the one beside
    // the file from being looked up.
    const ProfileRead limits = profile ? *profile : ProfileBeside(fileName);
    if (limits.found) {
        motion.profile = limits.profile;
    }
    // The checker gets the same limits that were stored in `motion.profile`. Capturing by
    // reference works because TakeReading calls the check before it returns.
    TakeReading(
        parsed, fileName, [&](int result) { return CheckFile(fileName, result, &limits); }, motion);
    return read;
}

MotionRead ReadMotionBytes(const std::vector<std::uint8_t>& bytes, const std::string& shown,
                           const std::optional<ProfileRead>& profile) {
    MotionRead read;
    // Bytes already in memory have no file to fail on, so the result is settled at once and a
    // refusal shows only in the verdict.
    read.result = KOLTRA2_OK;
    ParsedFile parsed;
    ParseBytes(bytes, parsed);
    Motion& motion = read.motion;
    motion.unread = UnreadPartOfBytes(bytes, parsed);
    motion.file = shown;
    motion.stamp = StampBytes(bytes);
    // No profile is looked for here, as bytes have no folder to look beside: without one passed
    // in, `found` decides that none is stored.
    const ProfileRead limits = profile.value_or(ProfileRead{});
    if (limits.found) {
        motion.profile = limits.profile;
    }
    TakeReading(
        parsed, u"", [&](int result) { return CheckBytes(bytes, result, &limits); }, motion);
    return read;
}

// A model that breaks the format's rules fills in both `refusal` and the verdict. One that the
// compiler itself turns down leaves `refusal` empty, so callers must look at the verdict too.
CompiledModel CompileModel(const Motion& motion) {
    CompiledModel compiled;
    compiled.motion.format = motion.format;
    OwnedList list;
    if (!BuildNodeList(motion, list, compiled.refusal)) {
        compiled.motion.verdict.result = KOLTRA2_ERR_FORMAT;
        compiled.motion.verdict.reason = RefusalText(compiled.refusal);
        return compiled;
    }
    std::int32_t length = 0;
    compile::CompileError error = compile::CompileError::None;
    auto entries = std::make_unique<compile::EntryOffsets>();
    std::uint8_t* image = compile::CompileMotionList(ToLibraryFormat(motion.format), list.head,
                                                     &length, &error, entries.get());
    if (image == nullptr) {
        compiled.motion.verdict.result = KOLTRA2_ERR_FORMAT;
        // There is no file and no checker's run to draw on, so this reason cannot name a line.
        // LinkFault replaces it when a link is at fault.
        ExplainRefusal(compiled.motion, error, u"", CheckRun{});
        // The link the compiler could not follow, by its node, as the
        // checker names it on its line.
        const std::string link = LinkFault(motion);
        if (!link.empty()) {
            compiled.motion.verdict.reason = link;
        }
        return compiled;
    }
    // Copied out before the library's buffer is freed on the next line, as are the entry offsets,
    // of which only the first `count` are taken.
    compiled.motion.image.assign(image, image + length);
    compile::FreeMotionImage(image);
    compiled.motion.nodeEntryOffsets.assign(entries->offsets, entries->offsets + entries->count);
    compiled.motion.nodeCount = entries->count;
    compiled.motion.verdict.imageLength = length;
    compiled.motion.verdict.transfers = link::MotionTransfers(length);
    return compiled;
}

}  // namespace koltra2::motion
