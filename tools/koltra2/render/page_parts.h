// The parts of the motion's page that stand apart from page.cpp: the node
// graph (graph_layout.cpp), the timeline (timeline.cpp), and the CSS and
// scripts, files of their own (page.css, page_errors.js, page.js) whose bytes
// the build embeds.
#ifndef KOLTRA2_TOOLS_KOLTRA2_RENDER_PAGE_PARTS_H
#define KOLTRA2_TOOLS_KOLTRA2_RENDER_PAGE_PARTS_H

#include <string>
#include <string_view>

#include "render.h"

namespace koltra2::render {

// The node graph as inline SVG, for a model with at least one node.
std::string GraphSvg(const MotionView& view);

// The timeline section: the path followed, and the plot of its poses with
// the legend and the readout, or why there is nothing to plot.
std::string TimelineSection(const MotionView& view);

std::string_view PageStyle();
std::string_view PageErrorWatch();
std::string_view PageScript();
// Their SHA-256 in base64, for the page's content security policy.
std::string_view PageErrorWatchSha256();
std::string_view PageScriptSha256();

}  // namespace koltra2::render

#endif  // KOLTRA2_TOOLS_KOLTRA2_RENDER_PAGE_PARTS_H
