// A motion shown three ways: a self-contained HTML page with the node graph,
// the timeline and a summary; the node graph in Graphviz DOT; the timeline
// as CSV. Each is text built from a MotionView, written by the caller.
#ifndef KOLTRA2_TOOLS_KOLTRA2_RENDER_RENDER_H
#define KOLTRA2_TOOLS_KOLTRA2_RENDER_RENDER_H

#include <string>

#include "view/motion_view.h"

namespace koltra2::render {

// The motion library's view, which every renderer draws.
using motion::Finding;
using motion::FormatName;
using motion::ImageFormat;
using motion::LinkKind;
using motion::ModelLink;
using motion::Motion;
using motion::MotionView;
using motion::NodeKind;
using motion::NodeKindKeyword;
using motion::NodeKindWords;
using motion::NodeOrigin;
using motion::Severity;
using motion::ShownAxisValues;
using motion::ShownFlags;
using motion::ShownPoseTime;
using motion::ShownTimeByte;
using motion::StepFields;
using motion::Timeline;
using motion::TimelinePoint;

// What the page says of the file besides its model: the name it was given
// by, and the library's verdict in words ("KOLTRA2_OK", or the result code's
// name and the reason).
struct PageHeading {
    std::string file;
    std::string verdict;
};

// One HTML document: inline CSS, SVG and script, nothing fetched from
// anywhere. Everything that comes from the file is escaped.
std::string MotionPage(const MotionView& view, const PageHeading& heading);

// A digraph whose nodes n0, n1, ... are the motion's nodes in list order and
// whose edges are its links: next links solid, loops dashed, conditions
// dotted, a link that names no node drawn to a marker of its own.
std::string MotionGraphDot(const MotionView& view, const std::string& title);

// A header line, then a row per pose of the timeline: the time, then the
// value of each enabled axis.
std::string TimelineCsv(const MotionView& view);

// Writes `text` as the whole named file, created or emptied, without
// waiting on a FIFO that no one reads. Empty on success, else the reason.
std::string WriteTextFile(const std::u16string& fileName, const std::string& text);

}  // namespace koltra2::render

#endif  // KOLTRA2_TOOLS_KOLTRA2_RENDER_RENDER_H
