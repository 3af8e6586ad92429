// koltra2 graph FILE: the node graph in Graphviz DOT.
#include <string>

#include "board/reports.h"
#include "commands/commands.h"
#include "commands/motion_views.h"
#include "describe.h"
#include "offline.h"
#include "render/render.h"

namespace koltra2::cli {

namespace {

using motion::MotionView;

// Builds on Heading, which supplies the file, result, reason and format. The status isn't set
// here, since RunShowing adds it to the finished document.
Json GraphJson(const std::string& shown, const MotionView& view) {
    const motion::Motion& motion = view.motion;
    Json document = Heading(shown, view);
    Json nodes = Json::array();
    // The position is the node's identity in the document, and it also indexes view.nodeFindings
    // and view.reachable, which run parallel to motion.nodes. Skipping or reordering nodes here
    // would break that match.
    for (std::size_t position = 0; position < motion.nodes.size(); ++position) {
        const motion::Motion::Node& node = motion.nodes[position];
        const bool pose = node.kind == motion::NodeKind::Pose;
        Json findings = Json::array();
        // The view holds indexes into motion.findings, not the findings themselves, so each one is
        // looked up there.
        for (const std::size_t k : view.nodeFindings[position]) {
            findings.push_back(FindingJson(shown, motion.findings[k]));
        }
        // Null marks what doesn't apply, so that it can't be mistaken for a value: a line that
        // isn't above 0 is no line in the file, and a node that isn't a pose has no pose time or
        // time byte, which differs from a pose whose time is 0.
        nodes.push_back({{"position", static_cast<int>(position)},
                         {"keyword", motion::NodeKindKeyword(node.kind)},
                         {"name", node.name},
                         {"origin", motion::OriginName(node.origin)},
                         {"line", node.line > 0 ? Json(node.line) : Json(nullptr)},
                         {"poseTime", pose ? Json(motion::ShownPoseTime(node)) : Json(nullptr)},
                         {"timeByte", pose ? Json(motion::ShownTimeByte(node)) : Json(nullptr)},
                         {"axisValues", motion::ShownAxisValues(node, motion.enabledAxes)},
                         {"reachable", static_cast<bool>(view.reachable[position])},
                         {"findings", findings}});
    }
    document["nodes"] = nodes;
    Json links = Json::array();
    for (const motion::ModelLink& link : view.links) {
        // A negative target means that the link reaches no node. It is written as null but the
        // link is kept, so a reader of the document still sees it.
        links.push_back({{"kind", render::LinkWord(link.kind)},
                         {"from", link.from},
                         {"to", link.to >= 0 ? Json(link.to) : Json(nullptr)},
                         {"index", link.index}});
    }
    document["links"] = links;
    Json findings = Json::array();
    // These findings belong to the file as a whole and not to one node, so they are listed apart
    // from those in the nodes above.
    for (const std::size_t k : view.fileFindings) {
        findings.push_back(FindingJson(shown, motion.findings[k]));
    }
    document["fileFindings"] = findings;
    return document;
}

// The second argument is the graph's caption, for example "wave.txt: " followed by the format's
// name and ", 12 nodes".
std::string GraphText(const MotionView& view, const std::string& shown) {
    return render::MotionGraphDot(view, shown + ": " + motion::FormatName(view.motion.format) +
                                            ", " + Plural(view.motion.nodes.size(), "node"));
}

// GraphText and GraphJson are passed as plain function pointers, and RunShowing calls just one of
// them, depending on --json.
int RunGraph(const CommandLine& line) {
    return RunShowing("graph", line, GraphText, GraphJson);
}

}  // namespace

const ToolCommand& GraphCommand() {
    static const ToolCommand row = {
        "graph",
        {MotionFileArgument(), OutputOption("DOT", "write the graph to DOT rather than to stdout"),
         ProfileOption(), JsonOption()},
        "FILE's node graph in Graphviz DOT",
        R"(Writes FILE's node graph in Graphviz DOT: nodes n0, n1, ... in list
order, next links solid, loops dashed, conditions dotted, a link that names
no node drawn to a marker of its own.
  koltra2 graph examples/wave.txt | dot -Tsvg > wave.svg
With --json, the nodes (with their findings) and links as a document.
)",
        RunGraph};
    return row;
}

}  // namespace koltra2::cli
