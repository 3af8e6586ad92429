// A motion as a person looks at it: the motion (motion.h) the library reads
// from a motion file, with its links, the nodes that no link reaches from
// the start node, the checker's findings placed on the nodes they concern,
// and the timeline of poses met by following next links from the start
// node. It holds the one Motion and adds only what follows from it; every
// node, kind, name, link and axis value is the one the library makes, and a
// file the library refuses still shows what the library read of it.
//
// Like motion.h, this header shows only standard types.
#ifndef KOLTRA2_MOTION_VIEW_MOTION_VIEW_H
#define KOLTRA2_MOTION_VIEW_MOTION_VIEW_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "motion.h"

namespace koltra2::motion {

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

// One pose met on the path from the start node.
struct TimelinePoint {
    int node = 0;                       // its position
    std::int64_t time = 0;              // pose times summed up to this pose, its own included
    std::vector<std::uint16_t> values;  // the enabled axes
    // With an axis profile that tells how long a unit of the time byte
    // lasts: the board's time bytes summed up to this pose, in seconds.
    std::optional<double> seconds;
};

struct Timeline {
    std::vector<int> path;  // every node met, in order, control steps included
    std::vector<TimelinePoint> points;
    int loopsBackTo = -1;  // the node met a second time, where the walk stopped; -1 for none
};

struct MotionView {
    // The motion: its nodes in list order, which is image order; its
    // format, encoding and enabled axes; its findings and its verdict. A
    // file the library cannot open leaves only the verdict.
    Motion motion;
    std::vector<ModelLink> links;  // in node order, each node's next before its jump
    std::vector<bool> reachable;   // by node: some chain of links from the start node leads here
    Timeline timeline;
    // The places in motion.findings of the findings on each node's lines,
    // and of those that concern no single node.
    std::vector<std::vector<std::size_t>> nodeFindings;
    std::vector<std::size_t> fileFindings;
};

// The view of the named motion file, its motion read as ReadMotion reads
// it (with `profile`, or the axis profile beside it). A file the library
// cannot open gives KOLTRA2_ERR_FILE with the reason, and it is not opened
// again.
MotionView BuildMotionView(const std::u16string& fileName,
                           const std::optional<ProfileRead>& profile = std::nullopt);
// The view of a motion, read from a file or held in memory: its links as
// the compiler of its format follows them.
MotionView ViewOfMotion(Motion motion);

// What a node shows. A pose its time as the file gives it, the time byte
// the board's pose entry carries for it, the enabled axes (axis 0 first,
// those after the node's own values 0) and, in POSEDEF_V1R4, its flags;
// any other kind none of them. A control step its fields in the file's
// order ("10, 2, 3"); any other kind an empty text.
std::uint16_t ShownPoseTime(const Motion::Node& node);
std::uint8_t ShownTimeByte(const Motion::Node& node);
std::vector<std::uint16_t> ShownAxisValues(const Motion::Node& node, std::int64_t enabledAxes);
std::uint32_t ShownFlags(const Motion::Node& node);
std::string StepFields(const Motion::Node& node);

// The pauses a load of the motion spends at the least.
std::int64_t PauseFloorMs(const Motion& motion);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_VIEW_MOTION_VIEW_H
