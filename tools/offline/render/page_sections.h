// The parts of the motion's page that are drawings of their own: the node
// graph (graph_layout.cpp) and the timeline (timeline.cpp).
#ifndef KOLTRA2_TOOLS_OFFLINE_RENDER_PAGE_SECTIONS_H
#define KOLTRA2_TOOLS_OFFLINE_RENDER_PAGE_SECTIONS_H

#include <string>

#include "motion_model.h"

namespace koltra2::tools::render {

// The node graph as inline SVG, for a model with at least one node.
std::string GraphSvg(const MotionModel& model);

// The timeline section: the path followed, and the plot of its poses with
// the legend and the readout, or why there is nothing to plot.
std::string TimelineSection(const MotionModel& model);

}  // namespace koltra2::tools::render

#endif  // KOLTRA2_TOOLS_OFFLINE_RENDER_PAGE_SECTIONS_H
