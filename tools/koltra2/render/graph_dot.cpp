// The node graph in Graphviz DOT, for `koltra2 graph FILE | dot -Tsvg`.
#include <string>

#include "describe.h"
#include "render/render.h"

namespace koltra2::render {

namespace {

// A DOT string; each line feed of `text` becomes DOT's own line break.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        quoted += EscapeDot(std::string_view(text).substr(start, end - start)) + "\\n";
    }
    return quoted + EscapeDot(std::string_view(text).substr(start)) + "\"";
}

std::string NodeLabel(const ModelNode& node) {
    std::string label = render::NodeHeading(node);
    if (!node.name.empty()) {
        label += '\n';
        label += render::Shorten(node.name, 40);
    }
    const std::string detail = render::NodeDetail(node);
    if (!detail.empty()) {
        label += "\n" + detail;
    }
    return label;
}

std::string NodeAttributes(const ModelNode& node, const MotionModel& model) {
    std::string attributes = std::string("label=") + Quoted(NodeLabel(node)) +
                             ", tooltip=" + Quoted(render::NodeDescription(node, model));
    if (node.position == 0) {
        attributes += ", penwidth=3";
    }
    if (!node.reachable) {
        attributes += ", style=\"dashed,filled\", fillcolor=\"#eeeeee\"";
    }
    if (!node.findings.empty()) {
        attributes += ", color=\"#cc0000\"";
    }
    if (node.origin != NodeOrigin::File) {
        attributes +=
            ", xlabel=" + Quoted(node.origin == NodeOrigin::AddedStart ? "added by the library"
                                                                       : "moved by the library");
    }
    return attributes;
}

std::string EdgeAttributes(const ModelLink& link, const MotionModel& model) {
    std::string attributes =
        "class=" +
        Quoted(link.kind == LinkKind::Next ? "next" : "jump " + render::LinkWord(link.kind)) +
        ", tooltip=" + Quoted(render::LinkDescription(link, model));
    if (link.kind == LinkKind::Loop) {
        attributes += ", style=dashed, color=\"#0066cc\", label=\"loop\"";
    } else if (link.kind == LinkKind::Condition) {
        attributes += ", style=dotted, color=\"#aa5500\", label=\"if\"";
    }
    if (link.to < 0) {
        attributes += ", color=\"#cc0000\", fontcolor=\"#cc0000\"";
    }
    return attributes;
}

}  // namespace

std::string MotionGraphDot(const MotionModel& model, const std::string& title) {
    std::string dot = "digraph motion {\n";
    dot += "    label=" + Quoted(title) + ";\n    labelloc=t;\n";
    dot += "    node [shape=box, style=filled, fillcolor=\"#ffffff\", fontname=\"sans-serif\"];\n";
    dot += "    edge [fontname=\"sans-serif\", fontsize=10];\n";
    for (const ModelNode& node : model.nodes) {
        dot +=
            "    n" + std::to_string(node.position) + " [" + NodeAttributes(node, model) + "];\n";
    }
    int missing = 0;
    for (const ModelLink& link : model.links) {
        const std::string from = std::string("n") + std::to_string(link.from);
        if (link.to >= 0) {
            dot += "    " + from + " -> n" + std::to_string(link.to) + " [" +
                   EdgeAttributes(link, model) + "];\n";
            continue;
        }
        // A link that names no node ends at a marker that says so.
        const std::string marker = "missing" + std::to_string(missing++);
        const std::string field = link.kind == LinkKind::Next ? "nextIndex " : "jumpIndex ";
        dot += "    " + marker + " [shape=plaintext, style=\"\", fontcolor=\"#cc0000\", label=" +
               Quoted(field + std::to_string(link.index) + ": no node") + "];\n";
        dot += "    " + from + " -> " + marker + " [" + EdgeAttributes(link, model) + "];\n";
    }
    dot += "}\n";
    return dot;
}

}  // namespace koltra2::render
