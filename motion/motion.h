// A motion as data: what the library reads from a motion file, node by node
// in list order, with the checker's findings and the load's verdict; its
// JSON (schema 1, docs/motion-model.md); and the writer, which puts a motion
// back into a file of either format and either encoding in one canonical
// form, refusing what the chosen format or encoding cannot hold, and never
// writing a file that the library would read otherwise.
//
// The model is read with the library's own parser, watched line by line, and
// a model is compiled with the library's own compilers; a written file is
// read back through the parser before it takes the old file's place.
//
// Like offline.h, this header shows only standard types, and the SDK's kind
// of node (motionfile/node_kind.h), which shows only standard types too.
#ifndef KOLTRA2_MOTION_MOTION_H
#define KOLTRA2_MOTION_MOTION_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "motionfile/node_kind.h"
#include "offline.h"

namespace koltra2::motion {

// The version of the model's JSON, its "schema" field.
inline constexpr int MOTION_SCHEMA = 1;

// How a motion file's text is stored: 8-bit text in the system's ANSI code
// page, or UTF-16LE beginning with the mark FF FE.
enum class TextEncoding { Ansi, Utf16 };

// What a node is, as the library's list holds it, and its links
// (motionfile::KindHasNext, motionfile::KindJumps): the SDK's own kind.
using NodeKind = motionfile::NodeKind;

// Where a node's contents came from.
enum class NodeOrigin {
    File,          // its own place in the file
    AddedStart,    // the start node the library puts in front of a file without one
    MovedToHead,   // the file's start node, whose contents the library moved to the head
    MovedFromHead  // the file's first node, whose contents went to the start node's place
};

// What a file held when it was read, to tell later whether it changed.
struct FileStamp {
    bool known = false;
    std::uint64_t bytes = 0;
    std::uint64_t digest = 0;  // FNV-1a, 64 bits, of its bytes
    bool operator==(const FileStamp&) const = default;
};

// The stamp's digest as the model's JSON gives it: 16 lowercase hexadecimal
// digits.
std::string DigestText(const FileStamp& stamp);

// What of a file the library does not read, when its reading stops early:
// at an empty line (or one that begins with a zero character or a
// byte-order mark) with text after it, or at the node past the most an
// image holds. A motion read from such a file is not all the file holds.
struct Unread {
    std::int64_t fromLine = 0;   // the first line not read, 1 first; 0 for none
    std::int64_t toLine = 0;     // the last line of text after it
    std::int64_t textLines = 0;  // the lines of text from fromLine on
    std::int64_t nodes = 0;      // the lines among them that would make a node
    std::int64_t firstNode = 0;  // the number the first of them would have had in the file
    std::string why;             // "the library's reading stops at line 40, which is empty"
    bool operator==(const Unread&) const = default;
};

struct Motion {
    struct Node {
        NodeKind kind = NodeKind::Pose;
        // POSEDEF_V1R4: the name (UTF-8) and the four layout values of the
        // _MOTION_INFO line (layout[0], [1], [6] and [7] of the library's
        // record), which are the editor's and never sent to the board.
        std::string name;
        std::array<std::int64_t, 4> layout = {};
        // Pose: the pose time as stored (16 bits) and the axis values, axis 0
        // first, as many as the node's pose lines enable (the axes after them
        // are 0); POSEDEF_V1R4 also the flags (bits 0 to 29).
        std::int64_t poseTime = 0;
        std::vector<std::int64_t> axisValues;
        std::int64_t flags = 0;
        // The control steps' fields, each kind its own: Mif mifArg1 to 3,
        // VarCon leftVar, operation, rightConst, VarVar leftVar, operation,
        // rightVar.
        std::int64_t mifArg1 = 0;
        std::int64_t mifArg2 = 0;
        std::int64_t mifArg3 = 0;
        std::int64_t leftVar = 0;
        std::int64_t operation = 0;
        std::int64_t rightConst = 0;
        std::int64_t rightVar = 0;
        // POSEDEF_V1R4 links by node number, as the library follows them:
        // next (every kind but EndMot), jump (Mif and OldLoop); none for an
        // end. POSEDEF_WORD_N links are nextIndex and jumpIndex; in a V1R4
        // node they are the numbers the file gave, kept for display.
        std::optional<std::int64_t> next;
        std::optional<std::int64_t> jump;
        std::int64_t nextIndex = -1;
        std::int64_t jumpIndex = -1;
        // Where it came from, for display; the writer does not read these.
        std::int64_t line = 0;  // the line that makes it; 0 for none
        NodeOrigin origin = NodeOrigin::File;
        std::int64_t filePosition = -1;  // its place among the file's nodes; -1 for none
        // The item each axis value was read from, as the file wrote it
        // ("0x0800"); empty where no item gave one.
        std::vector<std::string> axisText;

        bool operator==(const Node&) const = default;
    };

    ImageFormat format = ImageFormat::Unknown;
    TextEncoding encoding = TextEncoding::Ansi;
    // The most axes any _POSE line enables, as views show it.
    std::int64_t enabledAxes = 0;
    std::vector<Node> nodes;  // list order, which is image order
    // Read from a file: its name as given (UTF-8), what it held, the
    // checker's findings, the verdict, and whether reading stopped at the
    // node past the most an image holds.
    std::string file;
    FileStamp stamp;
    std::vector<Finding> findings;
    Verdict verdict;
    bool readingStopped = false;
    // The axis profile its poses are held to (read beside its file, or
    // named); a check of the motion in memory holds them to it too.
    std::optional<AxisProfile> profile;
    // What of its file the library did not read; fromLine 0 for nothing.
    Unread unread;

    bool operator==(const Motion&) const = default;
};

// The start node of a motion: node 0 when it is a StartMot node; none
// otherwise (POSEDEF_WORD_N, or a V1R4 file whose start mark was turned into
// another kind).
std::optional<std::int64_t> StartNode(const Motion& motion);

// "node 3: its poseTime 70000 ..." or the reason alone.
std::string RefusalText(const Refusal& refusal);

// What a file written from the motion leaves out of the file it was read
// from, in words: "lines 41 to 60 of wave.txt (20 lines of text, which hold
// 5 nodes): the library's reading stops at line 40, which is empty"; empty
// when the motion is all its file held.
std::string LeftOutText(const Motion& motion);

// A read: KOLTRA2_ERR_FILE with the reason when the file cannot be opened
// (the motion then holds the file's name, that verdict and the checker's
// finding alone); else KOLTRA2_OK and the motion, whose verdict says whether
// the library loads it (a file it refuses still gives what the library read
// of it).
struct MotionRead {
    int result = 0;
    std::string reason;
    Motion motion;
};
// `shown` names the file in findings; the name itself when empty. The poses
// are held to `profile`, or, when none is given, to the axis profile beside
// the file, if there is one; the motion keeps the profile found.
MotionRead ReadMotion(const std::u16string& fileName, const std::string& shown = "",
                      const std::optional<ProfileRead>& profile = std::nullopt);
// The same of the bytes a file held, which a caller read once: the model,
// its stamp, the findings and the verdict are those of a file of these bytes,
// and nothing is read (the result is KOLTRA2_OK). `shown` names the file; the
// poses are held to `profile` when it was found.
MotionRead ReadMotionBytes(const std::vector<std::uint8_t>& bytes, const std::string& shown,
                           const std::optional<ProfileRead>& profile = std::nullopt);

// The model as JSON (schema 1), and a model from JSON: false, with the reason
// naming the field, for text that is not a model of schema 1.
std::string MotionToJson(const Motion& motion);
// The checker's report alone: {"file", "verdict", "findings"}.
std::string CheckReportToJson(const Motion& motion);
bool MotionFromJson(std::string_view json, Motion& motion, std::string& error);

// The same motion in the other format: what that format cannot express is
// refused, naming the node. POSEDEF_V1R4 to POSEDEF_WORD_N drops the start
// node (which must lead to node 1) and the end nodes (links to them end the
// motion), merges each pose and the _OLDLOOP that follows it into one pose
// with a jump; conditions, variable steps, flags, a loop not right after its
// pose and 62 axes are refused. POSEDEF_WORD_N to POSEDEF_V1R4 gives a start
// node, and an _OLDLOOP after each pose that jumps. Names and layout values,
// which POSEDEF_WORD_N has not and the board never sees, are left behind;
// `namesLeft` counts the names that were not empty.
struct Conversion {
    Motion motion;
    Refusal refusal;
    int namesLeft = 0;
};
Conversion ConvertMotion(const Motion& motion, ImageFormat format);

// The motion's file in canonical form, in its own format and the given
// encoding: CR LF lines; an _ENABLE_AXIS line wherever the next pose enables
// another count; POSEDEF_V1R4 with its start node first and each node's
// _MOTION_INFO line followed by its kind line. Refused, naming the node,
// when the format or the encoding cannot hold the motion as it is.
struct MotionText {
    std::vector<std::uint8_t> bytes;
    Refusal refusal;
    std::vector<std::int64_t> nodeLines;  // the line that makes each node
};
MotionText RenderMotionText(const Motion& motion, TextEncoding encoding);

// A number field of a node, and the numbers the writer takes in it: those
// a file's field holds as they stand, read back the same.
struct FieldRange {
    const char* field;  // the model's name: "poseTime", "mifArg1", ...
    std::int64_t low;
    std::int64_t high;
};
// The ranged fields of a node of `kind` in `format`, in the order the writer
// judges them: a pose's poseTime, axisValues (each value) and, in
// POSEDEF_V1R4, flags, in POSEDEF_WORD_N nextIndex and jumpIndex; a step's
// own fields; in POSEDEF_V1R4 the next and jump of the kinds that have them
// (a node's number: the writer holds it to the motion's own nodes too) and
// the layout values. None for a kind the format holds no node of.
std::vector<FieldRange> FieldRanges(ImageFormat format, NodeKind kind);

// The motion compiled by the library's compiler, as a load would compile the
// file the writer makes of it: the image, or the refusal (the writer's, or
// the compiler's with result KOLTRA2_ERR_FORMAT and its reason).
struct CompiledModel {
    OfflineMotion motion;  // result, reason, image, node entry offsets, transfers
    Refusal refusal;       // the model cannot be put into a list of its format
};
CompiledModel CompileModel(const Motion& motion);
// Its listing, each pose block showing the axes its node enables.
ImageReport ListModel(const Motion& motion, const OfflineMotion& compiled,
                      const ListingOptions& options = {});

// Checks the motion as it stands, written nowhere: its canonical text read
// and checked as the library reads a file of those bytes. Sets the findings
// (their file is the motion's own name) and the verdict. False, with the
// refusal, when the motion cannot be written.
bool CheckMotion(Motion& motion, Refusal& refusal);

struct WriteOptions {
    std::optional<ImageFormat> format;     // the motion's own when none
    std::optional<TextEncoding> encoding;  // the motion's own when none
    // Where to keep the file being replaced, when there is one; none when empty.
    std::u16string backup;
    // Refuse when the file no longer holds what motion.stamp says it held.
    bool unchangedSinceRead = false;
    // Replace a file that is read-only (no one may write it, or this process
    // may not), which is refused unless asked.
    bool replaceReadOnly = false;
};

struct WriteResult {
    bool written = false;
    Refusal refusal;                  // the motion cannot be written so
    bool changed = false;             // refused: the file changed on disk since the motion was read
    bool readOnly = false;            // refused: the file is read-only, and replaceReadOnly not set
    std::string failure;              // the file could not be written; the old one is as it was
    int namesLeft = 0;                // names a conversion left behind
    FileStamp stamp;                  // what the file now holds
    std::vector<std::uint8_t> bytes;  // and its bytes, as they were read back
    // Written elsewhere than the file the motion was read from, when that
    // file was read only in part: what the new file leaves out of it
    // (LeftOutText). Empty otherwise.
    std::string leftOut;
    // Written back to the file it was read from: the bytes of that file
    // kept as they were, every line but those of the nodes that changed and
    // the links that had to (false: written whole, in canonical form).
    bool kept = false;
    std::string Text() const;  // the refusal or the failure, in words
};
// Writes the motion as the named file: converted first when the format
// differs, its canonical text into a temporary file in the same folder, read
// back through the library's parser and held to the motion (a difference is
// refused, naming the node), flushed, then renamed over the file; a FIFO or
// a device is written in place once the text has been read back from a
// temporary file. The file replaced is read once, for the stamp it is held
// to and the backup it is kept as. Nothing else is touched on a refusal or a
// failure.
WriteResult WriteMotion(const Motion& motion, const std::u16string& fileName,
                        const WriteOptions& options = {});

// A model from the named JSON file, of at most MOST_MODEL_BYTES: false, with
// the reason, when it cannot be read or holds no model of schema 1.
inline constexpr std::uint64_t MOST_MODEL_BYTES = std::uint64_t{64} << 20;
bool ReadMotionJson(const std::u16string& fileName, Motion& motion, std::string& error);

// What the named file holds now; `known` false when it cannot be read.
FileStamp StampFile(const std::u16string& fileName);
// What a file of these bytes holds.
FileStamp StampBytes(const std::vector<std::uint8_t>& bytes);

// Editing: the one set of rules by which a motion's nodes are added,
// removed and moved, whoever asks (the control center, Python, C, C++).
// Each keeps every link on the node it names, so that a node's number may
// change and the motion still plays as it did, except where the rule says
// otherwise. A refusal names the node (-1 for the motion as a whole) and
// leaves the motion as it was. The findings and the verdict are not made
// anew: a check does that. `enabledAxes` becomes the most axes a pose has.
//
// A node of `kind` as a new node is made to stand after node `after` (-1
// for none): a pose takes the time and the axis values of the nearest pose
// at or before `after`, or NEW_POSE_TIME and NEW_AXIS_VALUE on the motion's
// most axes (one at least), flags 0; a step's fields are 0; no name and no
// links.
inline constexpr std::int64_t NEW_POSE_TIME = 30;
// The most axis values a pose holds (the library's record holds 62).
inline constexpr std::int64_t POSE_AXES = 62;
inline constexpr std::int64_t NEW_AXIS_VALUE = 0x0800;
Motion::Node NewNode(const Motion& motion, NodeKind kind, std::int64_t after);
// Puts `node` at list position `at` (0 to the node count), the nodes from
// there on one further, and links it into the play order where it stands:
// the node before it leads to it, and it leads where that node led (at 0, to
// the node after it); a node after an end (EndMot), which leads nowhere,
// is led to by none. Its jump (jumpIndex) is the node it names in the motion
// as it is after the insertion. Its provenance is that of a new node. Refused:
// a place outside the motion, a node in front of the start node, a kind
// POSEDEF_WORD_N does not hold.
Refusal InsertNode(Motion& motion, std::int64_t at, Motion::Node node);
// InsertNode at the end.
Refusal AppendNode(Motion& motion, Motion::Node node);
// Takes the node out: a link to it leads on to the node it led to (none for
// an end), and the nodes after it are one nearer.
Refusal RemoveNode(Motion& motion, std::int64_t node);
// Moves a node in list order, to stand at `to` (its place once moved), the
// nodes between moving up or down by one: the played motion stays the same,
// as every link follows its node. Refused: a move to or from node 0, where
// the motion begins.
Refusal MoveNode(Motion& motion, std::int64_t from, std::int64_t to);
// Moves a node in play order, to play right after node `after`: the nodes
// that led to it lead where it led, it leads where `after` led, and `after`
// leads to it. Jumps to it stay on it, and no node changes its number.
// Refused: node 0, which plays first, and an `after` that is an end.
Refusal MoveNodeAfter(Motion& motion, std::int64_t node, std::int64_t after);
// Gives the node another kind: its name, layout and next stay, as does its
// jump from one kind that jumps to another and the fields the two kinds
// share (leftVar and operation of VarCon and VarVar); its new kind's other
// fields are those of a new node there. Refused: a kind POSEDEF_WORD_N does
// not hold.
Refusal ChangeNodeKind(Motion& motion, std::int64_t node, NodeKind kind);
// The poses, played in order, as a motion of `format`: POSEDEF_V1R4 a start
// node ("start") leading to the first pose, each pose to the next, and the
// last to an end node ("end"); POSEDEF_WORD_N the poses alone, the last
// ending the motion. Each pose keeps its name (V1R4), time, values and flags;
// its links are the sequence's. Refused: a node that is no pose, an unknown
// format.
Refusal SequenceMotion(ImageFormat format, std::vector<Motion::Node> poses, Motion& motion);

// An edit as a JSON object, for a caller that holds the motion as JSON:
//   {"edit": "insert", "at": N, "node": NODE} or {"edit": "insert", "at": N, "kind": KIND}
//   {"edit": "append", "node": NODE} or {"edit": "append", "kind": KIND}
//   {"edit": "remove", "node": N}
//   {"edit": "move", "node": N, "to": M}
//   {"edit": "moveAfter", "node": N, "after": M}
//   {"edit": "setKind", "node": N, "kind": KIND}
// NODE is a node of the model's JSON (docs/motion-model.md); KIND a kind's
// name, which makes a NewNode. `requestError` names the field of a request
// that is none of these; `refusal` is the rule's.
struct EditOutcome {
    std::string requestError;
    Refusal refusal;
    bool Done() const { return requestError.empty() && !refusal.Refused(); }
};
EditOutcome ApplyEdit(Motion& motion, std::string_view request);

// "ansi", "utf16"; "Pose", "Mif", ...;
// "file", "added", "movedToHead", "movedFromHead": the names the JSON uses.
std::string EncodingName(TextEncoding encoding);
std::optional<TextEncoding> EncodingNamed(std::string_view name);
std::string NodeKindName(NodeKind kind);
std::optional<NodeKind> NodeKindNamed(std::string_view name);
// The kind's keyword in a file ("_POSE", "_MIF", ...), and the kind in a
// word or two ("pose", "condition", ...), from the same table.
std::string NodeKindKeyword(NodeKind kind);
std::string NodeKindWords(NodeKind kind);
std::string OriginName(NodeOrigin origin);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_MOTION_H
