// The node graph and the timeline as data: every element of their SVG (and
// of the HTML around the timeline's plot), its attributes in order, and its
// children, elements or text. Each drawing is laid out once, here
// (graph_layout.cpp, timeline.cpp), with its words and its numbers as the
// page shows them: `koltra2 show` prints the tree as markup, every text
// escaped; the control center sends it as JSON, and its page makes the same
// elements from it, every text set as text, and draws nothing of its own.
#ifndef KOLTRA2_TOOLS_KOLTRA2_RENDER_DRAWING_H
#define KOLTRA2_TOOLS_KOLTRA2_RENDER_DRAWING_H

#include <nlohmann/json.hpp>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "render.h"

namespace koltra2::render {

struct Drawn {
    std::string tag;   // "svg", "g", "p", ...; empty for a text
    std::string text;  // a text's own words
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Drawn> children;

    // One more attribute, after those it has.
    Drawn& Set(std::string name, std::string value) {
        attributes.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    Drawn& Add(Drawn child) {
        children.push_back(std::move(child));
        return *this;
    }
    Drawn& AddText(std::string words) { return Add(Text(std::move(words))); }

    static Drawn Text(std::string words) {
        Drawn text;
        text.text = std::move(words);
        return text;
    }
};

// An element of `tag`, its attributes in this order.
Drawn Element(std::string tag,
              std::initializer_list<std::pair<const char*, std::string>> attributes = {});

// The tree as markup: every attribute value and text escaped (EscapeHtml);
// an SVG element without children closed in its own tag. The children of an
// `svg` or a `section` stand a line each.
std::string Markup(const Drawn& drawn);

// The tree as JSON, in JsonML's shape: an element ["tag", {attributes},
// child, ...], a text a string.
nlohmann::ordered_json DrawnJson(const Drawn& drawn);

// The node graph, an `svg` (#graph-svg), for a motion of at least one node.
Drawn GraphDrawing(const MotionView& view);

// The timeline's widths: the plot at `zoom` 1, and how far it may widen.
inline constexpr int TIMELINE_ZOOMS[] = {1, 2, 4, 8};

// The timeline's section (#timeline): the path followed, and the plot of
// its poses (#timeline-svg) with the legend and the readout, or why there is
// nothing to plot. Its time scale is `zoom` times as wide as at 1 (one of
// TIMELINE_ZOOMS). With an axis profile that tells how long a unit of the
// board's time byte lasts, its time is the board's, in seconds. Each point
// (a pose on an axis) has a marker naming it, unless there are more than
// `mostMarkedPoints`: then the lines alone, and each pose's mark names it.
Drawn TimelineDrawing(const MotionView& view, int zoom = 1,
                      std::size_t mostMarkedPoints = std::numeric_limits<std::size_t>::max());

}  // namespace koltra2::render

#endif  // KOLTRA2_TOOLS_KOLTRA2_RENDER_DRAWING_H
