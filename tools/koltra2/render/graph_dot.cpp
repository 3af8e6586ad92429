// The node graph in Graphviz DOT, for `koltra2 graph FILE | dot -Tsvg`.
#include <string>

#include "describe.h"
#include "render/render.h"

namespace koltra2::render {

namespace {

// A DOT string; each line feed of `text` becomes DOT's own line break.
std::string Quoted(const std::string& text) {
    // The text is split before it is escaped, because EscapeDot would turn a line feed into a
    // space and would double the backslash of a break already written. A quote, a line feed and b
    // come out as "\"\nb", with the break as two characters.
    std::string quoted = "\"";
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        quoted += EscapeDot(std::string_view(text).substr(start, end - start)) + "\\n";
    }
    // The piece after the last line feed, or the whole text if it has none.
    return quoted + EscapeDot(std::string_view(text).substr(start)) + "\"";
}

std::string NodeLabel(const MotionView& view, int position) {
    const Motion::Node& node = view.motion.nodes[static_cast<std::size_t>(position)];
    std::string label = render::NodeHeading(view, position);
    if (!node.name.empty()) {
        // A real line feed, which Quoted later turns into DOT's break.
        label += '\n';
        // Only the box is kept narrow; the tooltip from NodeDescription has the full name.
        label += render::Shorten(node.name, 40);
    }
    const std::string detail = render::NodeDetail(node);
    if (!detail.empty()) {
        label += "\n" + detail;
    }
    return label;
}

std::string NodeAttributes(const MotionView& view, int position) {
    const Motion::Node& node = view.motion.nodes[static_cast<std::size_t>(position)];
    std::string attributes = std::string("label=") + Quoted(NodeLabel(view, position)) +
                             ", tooltip=" + Quoted(render::NodeDescription(view, position));
    if (position == 0) {
        attributes += ", penwidth=3";
    }
    if (!view.reachable[static_cast<std::size_t>(position)]) {
        // A node's own style replaces the one set for all nodes in MotionGraphDot, so "filled"
        // must be repeated here or the grey would not show.
        attributes += ", style=\"dashed,filled\", fillcolor=\"#eeeeee\"";
    }
    if (!view.nodeFindings[static_cast<std::size_t>(position)].empty()) {
        attributes += ", color=\"#cc0000\"";
    }
    if (node.origin != NodeOrigin::File) {
        attributes +=
            ", xlabel=" + Quoted(node.origin == NodeOrigin::AddedStart ? "added by the library"
                                                                       : "moved by the library");
    }
    return attributes;
}

std::string EdgeAttributes(const ModelLink& link, const MotionView& view) {
    // A jump gets two class names, such as "jump loop", so that a style can address all jumps or
    // just one kind.
    std::string attributes =
        "class=" +
        Quoted(link.kind == LinkKind::Next ? "next" : "jump " + render::LinkWord(link.kind)) +
        ", tooltip=" + Quoted(render::LinkDescription(link, view));
    if (link.kind == LinkKind::Loop) {
        attributes += ", style=dashed, color=\"#0066cc\", label=\"loop\"";
    } else if (link.kind == LinkKind::Condition) {
        attributes += ", style=dotted, color=\"#aa5500\", label=\"if\"";
    }
    // These come after the colours above because Graphviz takes the last value of a repeated
    // attribute: a loop that names no node stays dashed but turns red.
    if (link.to < 0) {
        attributes += ", color=\"#cc0000\", fontcolor=\"#cc0000\"";
    }
    return attributes;
}

}  // namespace

std::string MotionGraphDot(const MotionView& view, const std::string& title) {
    std::string dot = "digraph motion {\n";
    dot += "    label=" + Quoted(title) + ";\n    labelloc=t;\n";
    dot += "    node [shape=box, style=filled, fillcolor=\"#ffffff\", fontname=\"sans-serif\"];\n";
    dot += "    edge [fontname=\"sans-serif\", fontsize=10];\n";
    const int count = static_cast<int>(view.motion.nodes.size());
    // Each node is written out before the edges, so one without links still appears and the boxes
    // have their labels and styles. The ids n0, n1 and so on are list positions, which the edges
    // use too.
    for (int position = 0; position < count; ++position) {
        dot += "    n" + std::to_string(position) + " [" + NodeAttributes(view, position) + "];\n";
    }
    // Numbers the markers, so that two links without a target end at missing0 and missing1 rather
    // than meet at one shared marker.
    int missing = 0;
    for (const ModelLink& link : view.links) {
        const std::string from = std::string("n") + std::to_string(link.from);
        if (link.to >= 0) {
            dot += "    " + from + " -> n" + std::to_string(link.to) + " [" +
                   EdgeAttributes(link, view) + "];\n";
            continue;
        }
        // A link that names no node ends at a marker that says so.
        const std::string marker = "missing" + std::to_string(missing++);
        const std::string field = link.kind == LinkKind::Next ? "nextIndex " : "jumpIndex ";
        // The empty style takes back the "filled" default, leaving the words without a box behind
        // them.
        dot += "    " + marker + " [shape=plaintext, style=\"\", fontcolor=\"#cc0000\", label=" +
               Quoted(field + std::to_string(link.index) + ": no node") + "];\n";
        dot += "    " + from + " -> " + marker + " [" + EdgeAttributes(link, view) + "];\n";
    }
    dot += "}\n";
    return dot;
}

}  // namespace koltra2::render
