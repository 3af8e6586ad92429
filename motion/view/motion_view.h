// A motion as a person looks at it: the motion (motion.h) the library reads
// from a motion file, with its links, the start node, the nodes that no link
// reaches, the checker's findings placed on the nodes they concern, and the
// timeline of poses met by following next links from the start node. It is
// built with the library's own reading, parsing and compiling, so every
// node, kind, name, link and axis value is the one the library makes; a file
// the library refuses still shows what the library read of it.
//
// Like offline.h, this header shows only standard types.
#ifndef KOLTRA2_MOTION_VIEW_MOTION_VIEW_H
#define KOLTRA2_MOTION_VIEW_MOTION_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "motion.h"
#include "offline.h"

namespace koltra2::motion {

// What a node does, as the file's keyword says it.
enum class ShownKind { Pose, Condition, VarCon, VarVar, Loop, Start, End };

// How a link leaves a node, by what the board does with it.
enum class LinkKind {
    Next,       // the node that runs after this one
    Loop,       // an _OLDLOOP's target, or a POSEDEF_WORD_N pose's jump: the board's OpLoop
    Condition,  // a _MIF's target, taken when the board's condition holds
};

struct ModelLink {
    LinkKind kind = LinkKind::Next;
    int from = 0;             // position of the node the link leaves
    int to = -1;              // position of the node it leads to; -1 when it names none
    std::int32_t index = -1;  // the position the file gives (nextIndex or jumpIndex)
};

struct ModelNode {
    int position = 0;  // 0-based place in list order, which is image order
    ShownKind kind = ShownKind::Pose;
    std::string keyword;  // the file's keyword for the kind: "_POSE", "_MIF", ...
    std::string name;     // UTF-8; empty in POSEDEF_WORD_N files
    NodeOrigin origin = NodeOrigin::File;
    int filePosition = -1;       // the node's place among the file's nodes; -1 for none
    std::int64_t line = 0;       // the line that makes the node; 0 for one the library added
    std::uint16_t poseTime = 0;  // as the file gives it
    std::uint8_t timeByte = 0;   // what the board's pose entry carries for it
    std::vector<std::uint16_t> axisValues;  // the enabled axes, axis 0 first
    std::uint32_t flags = 0;                // POSEDEF_V1R4 poses
    std::string step;             // a control step's fields, in the file's order: "10, 2, 3"
    std::int32_t nextIndex = -1;  // as the list holds them
    std::int32_t jumpIndex = -1;
    bool reachable = false;            // some chain of links from the start node leads here
    std::vector<Diagnostic> findings;  // the checker's findings on the node's lines
};

// One pose met on the path from the start node.
struct TimelinePoint {
    int node = 0;                       // its position
    std::int64_t time = 0;              // pose times summed up to this pose, its own included
    std::vector<std::uint16_t> values;  // the enabled axes
};

struct Timeline {
    std::vector<int> path;  // every node met, in order, control steps included
    std::vector<TimelinePoint> points;
    int loopsBackTo = -1;  // the node met a second time, where the walk stopped; -1 for none
};

struct MotionModel {
    // What the library would return for the file (KOLTRA2_OK, KOLTRA2_ERR_FILE
    // or KOLTRA2_ERR_FORMAT), and why it refuses it; empty on KOLTRA2_OK.
    int result = 0;
    std::string reason;
    ImageFormat format = ImageFormat::Unknown;
    bool utf16 = false;              // UTF-16LE, or 8-bit text in the system's code page
    std::size_t imageLength = 0;     // 0 when the library compiles nothing
    int transfers = 0;               // write transfers that put the image on the board
    std::uint32_t pauseFloorMs = 0;  // the pauses a load of it spends at the least
    int enabledAxes = 0;             // the most axis values any pose line gives
    // The library reads no further than one node past the most an image
    // holds; true when it stopped there.
    bool readingStopped = false;
    std::vector<ModelNode> nodes;
    std::vector<ModelLink> links;  // in node order, each node's next before its jump
    Timeline timeline;
    std::vector<Diagnostic> fileFindings;  // findings that concern no single node
};

// The model of the named motion file, its motion read as ReadMotion reads
// it. A file the library cannot open gives KOLTRA2_ERR_FILE with the
// reason, and it is not opened again.
MotionModel BuildMotionModel(const std::u16string& fileName);
// The view of a motion, read from a file or held in memory: its nodes and
// findings as the motion has them, its links as the compiler of its format
// follows them.
MotionModel ViewOfMotion(const Motion& motion);

// "pose", "condition", ...: the kind in a word or two.
std::string KindName(ShownKind kind);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_VIEW_MOTION_VIEW_H
