// The motion's page: one HTML file with inline CSS, the node graph and the
// timeline as inline SVG laid out here, and a little script for the legend,
// the hover readout and the page's own check of what it drew. Its content
// security policy lets it fetch nothing, so it opens from disk anywhere.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "describe.h"
#include "link/register_map.h"
#include "render.h"

namespace koltra2::tools {

namespace {

using render::EscapeHtml;

// Node boxes stand in one column in list order, a row each; a next link to
// the following node goes straight down, every other next link bends round
// the right side, jumps round the left, each in a lane of its own.
constexpr int BOX_WIDTH = 300;
// The text baselines in Node(), 19 and 37, are set for this height, so a change here needs them
// moved too.
constexpr int BOX_HEIGHT = 46;
// From the top of one box to the top of the next, which leaves 76 - 46 = 30 for a straight arrow
// between them.
constexpr int ROW = 76;
// The distance between neighbouring lanes on either side.
constexpr int LANE = 12;
constexpr int SIDE = 18;  // from a box to its first lane
constexpr int TOP = 16;
constexpr int STUB = 40;               // a link that names no node
constexpr int STUB_LABEL = 190;        // room for its words
constexpr int OUT_Y = 15;              // where a bent link leaves a box, from its top
// 46 - 15 = 31, so links leaving a box at 15 and links arriving at 31 do not meet on its edge.
constexpr int IN_Y = BOX_HEIGHT - 15;  // and where it arrives
constexpr std::size_t NAME_CHARACTERS = 26;

// The timeline's plot.
constexpr int PLOT_WIDTH = 960;
// Width and height are those of the whole drawing. The margins below come off them, leaving 960 -
// 64 - 24 = 872 by 380 - 16 - 48 = 316 for the plot itself.
constexpr int PLOT_HEIGHT = 380;
constexpr int PLOT_LEFT = 64;
constexpr int PLOT_RIGHT = 24;
constexpr int PLOT_TOP = 16;
constexpr int PLOT_BOTTOM = 48;

// One decimal is enough for a coordinate and keeps the page short, since each axis writes a pair
// for every pose.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A scale's number as short as it reads: "40", "2.5".
std::string TickText(double value) {
    // %g drops trailing zeros and keeps six significant digits, so 500000 stays as it is but
    // 1000000 becomes 1e+06.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Only 1 goes without the "s", so zero reads "0 bytes".
std::string Plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A colour for each axis, far apart for neighbours.
std::string AxisColour(int axis) {
    // Steps of the golden angle round the colour circle: axes 0, 1, 2 and 3 get hues 0.0, 137.5,
    // 275.0 and 52.5. Odd axes are also lighter. The legend and the plot both call this, which
    // keeps their colours in step.
    const double hue = std::fmod(axis * 137.508, 360.0);
    return "hsl(" + Number(hue) + ", 70%, " + (axis % 2 == 0 ? "38%" : "50%") + ")";
}

// The node positions a bent link reaches across, both ends included. The constructor below builds
// it with low no greater than high, whichever way the link points.
struct Lane {
    int low;
    int high;
};

// The lane of each bent link: the shortest first, each in the first lane
// where it crosses no link already placed.
std::vector<int> AssignLanes(const std::vector<Lane>& spans, int& lanesUsed) {
    // Indexes are sorted instead of the spans, so that the returned lane[i] still belongs to
    // spans[i].
    std::vector<std::size_t> order(spans.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Stable, so links of equal length keep their list order and the same motion gives the same
    // drawing each time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return spans[a].high - spans[a].low < spans[b].high - spans[b].low;
    });
    // lanes[k] holds the spans already placed in lane k, and lane 0 lies nearest the boxes. For
    // spans 0-5, 1-2 and 2-4, the shortest, 1-2, takes lane 0; 2-4 touches it at node 2 and takes
    // lane 1; 0-5 overlaps both and takes lane 2.
    std::vector<std::vector<Lane>> lanes;
    std::vector<int> lane(spans.size(), 0);
    for (const std::size_t i : order) {
        std::size_t chosen = 0;
        for (; chosen < lanes.size(); ++chosen) {
            const bool crosses =
                std::any_of(lanes[chosen].begin(), lanes[chosen].end(), [&](const Lane& other) {
                    // Touching counts as crossing: 0-2 and 2-4 would share a stretch beside node
                    // 2, so they are kept apart, while 0-2 and 3-5 may share a lane.
                    return !(spans[i].high < other.low || spans[i].low > other.high);
                });
            if (!crosses) {
                break;
            }
        }
        // The search ran past the last lane, so no existing one is free and a new one is opened.
        // The first span placed also comes this way.
        if (chosen == lanes.size()) {
            lanes.emplace_back();
        }
        lanes[chosen].push_back(spans[i]);
        lane[i] = static_cast<int>(chosen);
    }
    lanesUsed = static_cast<int>(lanes.size());
    return lane;
}

// A jump to the following node is not straight, nor is a next link back to its own node. The
// constructor and Link() must both decide by this test, because a bent link is looked up among
// those given a lane.
bool Straight(const ModelLink& link) {
    return link.kind == LinkKind::Next && link.to == link.from + 1;
}

// Builds the class list that STYLE colours by and SCRIPT counts by, so a name changed here has to
// be changed there as well.
std::string NodeClasses(const ModelNode& node, const MotionModel& model) {
    std::string classes = "node";
    switch (node.kind) {
        case ShownKind::Pose:
            classes += " kind-pose";
            break;
        case ShownKind::Condition:
            classes += " kind-condition";
            break;
        case ShownKind::VarCon:
        case ShownKind::VarVar:
            classes += " kind-variable";
            break;
        case ShownKind::Loop:
            classes += " kind-loop";
            break;
        case ShownKind::Start:
            classes += " kind-start";
            break;
        case ShownKind::End:
            classes += " kind-end";
            break;
    }
    // This class marks where the motion begins, whatever the node's kind; kind-start above marks
    // the kind. A node can have both.
    if (node.position == 0) {
        classes += " start";
    }
    if (!node.reachable) {
        classes += " unreachable";
    }
    if (!node.findings.empty()) {
        classes += " has-finding";
    }
    // Covers a start node the library added as well as nodes it moved.
    if (node.origin != NodeOrigin::File) {
        classes += " placed-by-library";
    }
    // A negative target means that the link names no node. All links are searched, since a node
    // keeps no list of its own.
    const bool broken =
        std::any_of(model.links.begin(), model.links.end(),
                    [&](const ModelLink& l) { return l.from == node.position && l.to < 0; });
    if (broken) {
        classes += " broken-link";
    }
    return classes;
}

// Lays out the graph in the constructor and writes it in Svg(). The layout is fixed once built:
// the drawing methods are const and only read the lanes and sizes worked out first.
class GraphDrawing {
  public:
    explicit GraphDrawing(const MotionModel& model) : model_(model) {
        std::vector<Lane> right;
        std::vector<Lane> left;
        for (std::size_t i = 0; i < model.links.size(); ++i) {
            const ModelLink& link = model.links[i];
            // Neither kind needs a lane: a stub ends beside its box, and a straight link runs in
            // the gap between two rows.
            if (link.to < 0 || Straight(link)) {
                continue;
            }
            const Lane span{std::min(link.from, link.to), std::max(link.from, link.to)};
            if (link.kind == LinkKind::Next) {
                // The link's index is kept next to its span, at the same place in both lists, so
                // that Link() can find the lane again.
                rightLinks_.push_back(i);
                right.push_back(span);
            } else {
                leftLinks_.push_back(i);
                left.push_back(span);
            }
        }
        // Each side is packed by itself, so a next link and a jump over the same nodes can both
        // have lane 0.
        int rightLanes = 0;
        int leftLanes = 0;
        rightLane_ = AssignLanes(right, rightLanes);
        leftLane_ = AssignLanes(left, leftLanes);
        // Room for the left lanes and a margin of 8. Two lanes give 8 + 18 + 24 = 50, and the
        // outer one then runs at x = 50 - 18 - 12 = 20. Without lanes the boxes start at 26.
        boxLeft_ = 8 + SIDE + LANE * leftLanes;
        const bool stubs = std::any_of(model.links.begin(), model.links.end(),
                                       [](const ModelLink& link) { return link.to < 0; });
        // Stubs and right lanes use the same strip, so the wider need counts and not their sum.
        // With no left lane, one right lane needs 30, but a stub raises that to 230, giving 26 +
        // 300 + 230 + 8 = 564.
        width_ = boxLeft_ + BOX_WIDTH +
                 std::max(SIDE + LANE * rightLanes, stubs ? STUB + STUB_LABEL : 0) + 8;
        const int rows = static_cast<int>(model.nodes.size());
        // The last row adds a box and no gap: three nodes give 32 + 2 * 76 + 46 = 230.
        height_ = TOP * 2 + (rows == 0 ? 0 : (rows - 1) * ROW + BOX_HEIGHT);
    }

    std::string Svg() const {
        std::string svg = "<svg id=\"graph-svg\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                          std::to_string(width_) + "\" height=\"" + std::to_string(height_) +
                          "\" viewBox=\"0 0 " + std::to_string(width_) + " " +
                          std::to_string(height_) + "\" role=\"img\" aria-label=\"node graph\">\n";
        svg += Markers();
        // SVG paints in document order, so the nodes go first and the links with their arrowheads
        // lie on top of them.
        for (const ModelNode& node : model_.nodes) {
            svg += Node(node);
        }
        for (std::size_t i = 0; i < model_.links.size(); ++i) {
            svg += Link(i);
        }
        svg += "</svg>\n";
        return svg;
    }

  private:
    // Relies on a node's position being its row in the list, since the height is worked out from
    // the number of nodes. Positions 0, 1 and 2 start at 16, 92 and 168.
    static int RowTop(int position) { return TOP + position * ROW; }

    static std::string Markers() {
        std::string defs = "<defs>\n";
        // A marker for each kind, because the arrowhead takes its colour from its own class and
        // not from the line it ends. The first three names have to match what LinkWord gives, as
        // Link() builds the marker's id from that word.
        for (const char* kind : {"next", "loop", "condition", "dangling"}) {
            // refX of 10 puts the arrow's tip, not its base, on the end of the path, so it touches
            // the box and does not run into it.
            defs += std::string("<marker id=\"arrow-") + kind +
                    "\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
                    "markerHeight=\"7\" orient=\"auto-start-reverse\"><path class=\"arrow-" +
                    kind + "\" d=\"M0,0 L10,5 L0,10 z\"/></marker>\n";
        }
        return defs + "</defs>\n";
    }

    // The group is moved to the box's corner, so the coordinates inside it count from there and
    // are the same for every node.
    std::string Node(const ModelNode& node) const {
        const int top = RowTop(node.position);
        std::string heading = render::NodeHeading(node);
        std::string g = "<g class=\"" + NodeClasses(node, model_) + "\" id=\"node-" +
                        std::to_string(node.position) + "\" data-position=\"" +
                        std::to_string(node.position) + "\" transform=\"translate(" +
                        std::to_string(boxLeft_) + "," + std::to_string(top) + ")\">";
        // A title element is what the browser shows on hover. Text that may hold words from the
        // file goes through EscapeHtml before it enters the markup.
        g += "<title>" + EscapeHtml(render::NodeDescription(node, model_)) + "</title>";
        g += "<rect width=\"" + std::to_string(BOX_WIDTH) + "\" height=\"" +
             std::to_string(BOX_HEIGHT) + "\" rx=\"6\"/>";
        g += "<text class=\"heading\" x=\"10\" y=\"19\">" + EscapeHtml(heading);
        // Shortened first and escaped second; the other way round, the cut could fall inside an
        // entity.
        if (!node.name.empty()) {
            g += " <tspan class=\"name\">" +
                 EscapeHtml(render::Shorten(node.name, NAME_CHARACTERS)) + "</tspan>";
        }
        g += "</text>";
        std::string detail = render::NodeDetail(node);
        if (node.position == 0) {
            detail =
                detail.empty() ? "the motion begins here" : detail + "; the motion begins here";
        }
        // No test for an empty detail is needed here: the added start node stands at position 0,
        // so the words about the beginning are already in place.
        if (node.origin == NodeOrigin::AddedStart) {
            detail += "; added by the library";
        } else if (node.origin != NodeOrigin::File) {
            // std::string is needed on the right, since two plain character pointers cannot be
            // added.
            detail += (detail.empty() ? "" : "; ") + std::string("moved by the library");
        }
        if (!node.reachable) {
            detail += (detail.empty() ? "" : "; ") + std::string("unreachable");
        }
        g += "<text class=\"detail\" x=\"10\" y=\"37\">" + EscapeHtml(detail) + "</text>";
        // The number of findings, set against the right edge with end anchoring so that more
        // digits grow to the left.
        if (!node.findings.empty()) {
            g += "<text class=\"badge\" x=\"" + std::to_string(BOX_WIDTH - 8) +
                 "\" y=\"19\" text-anchor=\"end\">\u26A0 " + std::to_string(node.findings.size()) +
                 "</text>";
        }
        return g + "</g>\n";
    }

    // Draws link i in one of four shapes: a stub, a straight line, a bend on the right or a bend
    // on the left. The index is needed, not just the link, because the lanes are found by it.
    std::string Link(std::size_t i) const {
        const ModelLink& link = model_.links[i];
        const std::string word = render::LinkWord(link.kind);
        const std::string title =
            "<title>" + EscapeHtml(render::LinkDescription(link, model_)) + "</title>";
        // Begins with the quote that closes the class attribute, so it has to follow the class
        // names directly. The marker text further down closes the d attribute in the same way.
        const std::string ends = "\" data-from=\"" + std::to_string(link.from) + "\" data-to=\"" +
                                 std::to_string(link.to) + "\"";
        const int fromTop = RowTop(link.from);
        if (link.to < 0) {
            // A stub that ends in the words "no node".
            const int y = fromTop + (link.kind == LinkKind::Next ? OUT_Y : IN_Y);
            // Stubs leave on the right even for jumps. A node whose two links both name no node
            // still shows two stubs, as their heights differ.
            const int x = boxLeft_ + BOX_WIDTH;
            const std::string field = link.kind == LinkKind::Next ? "nextIndex " : "jumpIndex ";
            // The class is link-dangling and not link, which keeps stubs out of the page's counts
            // of next and jump links.
            return "<g class=\"link-dangling " + word + ends + ">" + title + "<path d=\"M" +
                   std::to_string(x) + "," + std::to_string(y) + " h" + std::to_string(STUB) +
                   "\" marker-end=\"url(#arrow-dangling)\"/><text x=\"" +
                   std::to_string(x + STUB + 4) + "\" y=\"" + std::to_string(y + 4) + "\">" +
                   EscapeHtml(field + std::to_string(link.index) + ": no node") + "</text></g>\n";
        }
        const std::string classes = link.kind == LinkKind::Next ? "link next" : "link jump " + word;
        const std::string marker = "\" marker-end=\"url(#arrow-" + word + ")\"";
        std::string d;
        // Straight down the middle, from the bottom edge of one box to the top of the next: from
        // node 0, y runs from 62 to 92.
        if (Straight(link)) {
            const int x = boxLeft_ + BOX_WIDTH / 2;
            d = "M" + std::to_string(x) + "," + std::to_string(fromTop + BOX_HEIGHT) + " V" +
                std::to_string(RowTop(link.to));
        } else if (link.kind == LinkKind::Next) {
            // The place in rightLinks_ is also the place in rightLane_. The search succeeds
            // because the constructor entered every link that reaches this branch.
            const auto at =
                std::find(rightLinks_.begin(), rightLinks_.end(), i) - rightLinks_.begin();
            // Out to the lane, along it and back to the box. With boxes at x = 26, a link from
            // node 0 to node 2 in lane 0 gives M326,31 H344 V199 H326.
            const int x = boxLeft_ + BOX_WIDTH;
            const int lane = x + SIDE + LANE * rightLane_[static_cast<std::size_t>(at)];
            d = "M" + std::to_string(x) + "," + std::to_string(fromTop + OUT_Y) + " H" +
                std::to_string(lane) + " V" + std::to_string(RowTop(link.to) + IN_Y) + " H" +
                std::to_string(x);
        } else {
            // The mirror image for loops and conditions: higher lanes lie further left. A jump to
            // its own node becomes a small hook, from 15 down to 31 on the same edge.
            const auto at = std::find(leftLinks_.begin(), leftLinks_.end(), i) - leftLinks_.begin();
            const int x = boxLeft_;
            const int lane = x - SIDE - LANE * leftLane_[static_cast<std::size_t>(at)];
            d = "M" + std::to_string(x) + "," + std::to_string(fromTop + OUT_Y) + " H" +
                std::to_string(lane) + " V" + std::to_string(RowTop(link.to) + IN_Y) + " H" +
                std::to_string(x);
        }
        return "<path class=\"" + classes + ends + " d=\"" + d + marker + ">" + title + "</path>\n";
    }

    // Held by reference, so the model has to outlive the drawing. GraphSection draws within a
    // single expression and meets this.
    const MotionModel& model_;
    // Entry k of rightLinks_ is an index into the model's links and entry k of rightLane_ is that
    // link's lane; the left pair works alike. Stubs and straight links are in neither.
    std::vector<std::size_t> rightLinks_;
    std::vector<std::size_t> leftLinks_;
    std::vector<int> rightLane_;
    std::vector<int> leftLane_;
    int boxLeft_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts`.
double NiceStep(double span, int parts) {
    // Both arguments must be above zero, as the logarithm of 0 has no finite value; the callers
    // widen empty ranges first. For a span of 1300 in 8 parts, raw is 162.5 and power 100, so 1 is
    // too small and the step is 200.
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    // Reached when raw is more than five times the power: 70 has power 10, 50 falls short, and the
    // step becomes 100. A step is thus not smaller than raw, give or take rounding.
    return 10.0 * power;
}

// The words for one dot on the plot. They become the dot's title, which SCRIPT copies into the
// readout, so both show the same text.
std::string PointWords(const ModelNode& node, const TimelinePoint& point, int axis) {
    const std::uint16_t value = point.values[static_cast<std::size_t>(axis)];
    std::string text = "node " + std::to_string(node.position);
    if (!node.name.empty()) {
        text += " \u201C" + node.name + "\u201D";
    }
    text += ", time " + std::to_string(point.time) + " (pose time " + std::to_string(node.poseTime);
    // The board's time byte is mentioned only where it differs from the pose time in the file.
    if (node.timeByte != node.poseTime) {
        text += ", the board's time byte " + std::to_string(node.timeByte);
    }
    return text + "), axis " + std::to_string(axis) + ": " + std::to_string(value) + " (" +
           render::Hex4(value) + ")";
}

// Needs at least one point and, in each point, a value for every enabled axis. TimelineSection
// turns away a motion without points or axes before calling this.
std::string TimelineSvg(const MotionModel& model) {
    const std::vector<TimelinePoint>& points = model.timeline.points;
    const int axes = model.enabledAxes;
    // The limits start crossed, at the ends of the 16-bit range, so that the first value read sets
    // both.
    double lowest = 65535;
    double highest = 0;
    for (const TimelinePoint& point : points) {
        for (const std::uint16_t value : point.values) {
            lowest = std::min<double>(lowest, value);
            highest = std::max<double>(highest, value);
        }
    }
    // All values are equal, and without some height the scale would divide by zero. A constant
    // 7500 is widened to 7499 and 7501.
    if (lowest >= highest) {
        lowest -= 1;
        highest += 1;
    }
    // Taken before either limit moves, so both get the same margin of a twentieth: 7000 to 8000
    // becomes 6950 to 8050.
    const double span = highest - lowest;
    lowest -= span * 0.05;
    highest += span * 0.05;
    const double last = static_cast<double>(points.back().time);
    // A path whose poses all have time 0 would also divide by zero, so the scale then runs to 1.
    // The last point is taken as the latest, times being summed along the path.
    const double end = last > 0 ? last : 1;
    const double plotWidth = PLOT_WIDTH - PLOT_LEFT - PLOT_RIGHT;
    const double plotHeight = PLOT_HEIGHT - PLOT_TOP - PLOT_BOTTOM;
    // Maps time 0 to x = 64 and the end to 936.
    const auto x = [&](double time) { return PLOT_LEFT + time / end * plotWidth; };
    // SVG counts y downwards, so the value is measured from the highest: that one lands at 16 and
    // the lowest at 332.
    const auto y = [&](double value) {
        return PLOT_TOP + (highest - value) / (highest - lowest) * plotHeight;
    };

    std::string svg = "<svg id=\"timeline-svg\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(PLOT_WIDTH) + "\" height=\"" + std::to_string(PLOT_HEIGHT) +
                      "\" viewBox=\"0 0 " + std::to_string(PLOT_WIDTH) + " " +
                      std::to_string(PLOT_HEIGHT) +
                      "\" role=\"img\" aria-label=\"axis positions over time\">\n";
    // Grid and scales.
    const double timeStep = NiceStep(end, 8);
    // The small allowance keeps the last grid line when repeated adding of a fractional step comes
    // out a trifle above the end.
    for (double t = 0; t <= end + timeStep * 1e-9; t += timeStep) {
        svg += "<line class=\"grid\" x1=\"" + Number(x(t)) + "\" x2=\"" + Number(x(t)) +
               "\" y1=\"" + std::to_string(PLOT_TOP) + "\" y2=\"" + Number(PLOT_TOP + plotHeight) +
               "\"/><text class=\"tick\" x=\"" + Number(x(t)) + "\" y=\"" +
               Number(PLOT_TOP + plotHeight + 16) + "\" text-anchor=\"middle\">" + TickText(t) +
               "</text>\n";
    }
    const double valueStep = NiceStep(highest - lowest, 5);
    // Starts at the first multiple of the step inside the range. For 6950 to 8050 the step is 500,
    // and the lines fall at 7000, 7500 and 8000.
    for (double v = std::ceil(lowest / valueStep) * valueStep; v <= highest; v += valueStep) {
        svg += "<line class=\"grid\" x1=\"" + std::to_string(PLOT_LEFT) + "\" x2=\"" +
               Number(PLOT_LEFT + plotWidth) + "\" y1=\"" + Number(y(v)) + "\" y2=\"" +
               Number(y(v)) + "\"/><text class=\"tick\" x=\"" + std::to_string(PLOT_LEFT - 6) +
               "\" y=\"" + Number(y(v) + 4) + "\" text-anchor=\"end\">" +
               std::to_string(static_cast<long>(std::lround(v))) + "</text>\n";
    }
    svg += "<text class=\"axis-label\" x=\"" + Number(PLOT_LEFT + plotWidth / 2) + "\" y=\"" +
           std::to_string(PLOT_HEIGHT - 8) +
           "\" text-anchor=\"middle\">time (the file's units)</text>\n";
    svg += "<text class=\"axis-label\" transform=\"translate(14," +
           Number(PLOT_TOP + plotHeight / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">axis value</text>\n";
    // A mark at each pose's time, naming its node.
    for (const TimelinePoint& point : points) {
        // A point's node is an index into the model's nodes.
        const ModelNode& node = model.nodes[static_cast<std::size_t>(point.node)];
        svg += "<line class=\"pose-mark\" x1=\"" + Number(x(static_cast<double>(point.time))) +
               "\" x2=\"" + Number(x(static_cast<double>(point.time))) + "\" y1=\"" +
               std::to_string(PLOT_TOP) + "\" y2=\"" + Number(PLOT_TOP + plotHeight) +
               "\"><title>" +
               EscapeHtml("node " + std::to_string(node.position) +
                          (node.name.empty() ? "" : " \u201C" + node.name + "\u201D") +
                          " reached at time " + std::to_string(point.time)) +
               "</title></line>\n";
    }
    // The lines come after the grid and the pose marks, and the dots of an axis after its line, so
    // that the pointer meets the dots first.
    for (int axis = 0; axis < axes; ++axis) {
        const std::string colour = AxisColour(axis);
        // The data-axis value ties a line, its dots and its legend button together; SCRIPT hides
        // and shows them by it.
        std::string line = "<polyline class=\"axis-line\" data-axis=\"" + std::to_string(axis) +
                           "\" stroke=\"" + colour + "\" points=\"";
        std::string dots;
        for (const TimelinePoint& point : points) {
            const double px = x(static_cast<double>(point.time));
            const double py = y(point.values[static_cast<std::size_t>(axis)]);
            line += Number(px) + "," + Number(py) + " ";
            dots += "<circle class=\"point\" data-axis=\"" + std::to_string(axis) + "\" cx=\"" +
                    Number(px) + "\" cy=\"" + Number(py) + "\" r=\"3.5\" fill=\"" + colour +
                    "\"><title>" +
                    EscapeHtml(PointWords(model.nodes[static_cast<std::size_t>(point.node)], point,
                                          axis)) +
                    "</title></circle>\n";
        }
        // Removes the space after the last pair. With no points it would take the opening quote
        // instead, another reason for the check in TimelineSection.
        line.pop_back();
        svg += line + "\"/>\n" + dots;
    }
    return svg + "</svg>\n";
}

// Returns plain text, which the caller escapes. A path of 0, 2 and 5 is written with arrows
// between the numbers, followed by where it loops back or that it ends.
std::string PathWords(const MotionModel& model) {
    const Timeline& timeline = model.timeline;
    if (timeline.path.empty()) {
        return "The motion has no nodes.";
    }
    std::string text = "Following next links from the start node: node";
    for (std::size_t i = 0; i < timeline.path.size(); ++i) {
        text += (i == 0 ? " " : " \u2192 ") + std::to_string(timeline.path[i]);
    }
    // A loopsBackTo below zero means that the path does not return to a node.
    if (timeline.loopsBackTo >= 0) {
        text += ", then loops back to node " + std::to_string(timeline.loopsBackTo) + ".";
    } else {
        text += ", where the motion ends.";
    }
    return text +
           " Jumps and conditions are not followed: which way they go is the board's to decide.";
}

std::string TimelineSection(const MotionModel& model) {
    std::string html = "<section id=\"timeline\">\n<h2>Timeline</h2>\n<p id=\"timeline-path\">" +
                       EscapeHtml(PathWords(model)) + "</p>\n";
    // The note has an element of its own because SCRIPT reads its text by this id; without a loop
    // the element is left out and the script reports an empty text.
    if (model.timeline.loopsBackTo >= 0) {
        html += "<p id=\"timeline-loop\" class=\"loop-note\">loops back to node " +
                std::to_string(model.timeline.loopsBackTo) + "</p>\n";
    }
    // Both conditions have to be met before TimelineSvg runs, as it reads the last point and the
    // values of each axis. SCRIPT copes with the missing legend and dots, since its loops then
    // find nothing.
    if (model.timeline.points.empty() || model.enabledAxes == 0) {
        return html +
               "<p id=\"timeline-empty\">No pose lies on that path, so there is nothing "
               "to plot.</p>\n</section>\n";
    }
    html +=
        "<p>Each pose is reached at the end of its pose time, summed from the start; time "
        "is in the file's own units. Lines join the poses; how an axis moves between them "
        "is the board's.</p>\n";
    html += "<div id=\"legend\" aria-label=\"axes\">";
    // One button for each line of the plot. They start out pressed because every axis is visible
    // at first.
    for (int axis = 0; axis < model.enabledAxes; ++axis) {
        html += "<button type=\"button\" class=\"axis-toggle\" data-axis=\"" +
                std::to_string(axis) + "\" aria-pressed=\"true\"><span class=\"swatch\" " +
                "style=\"background:" + AxisColour(axis) + "\"></span>axis " +
                std::to_string(axis) + "</button>";
    }
    html +=
        "</div>\n<p id=\"readout\" aria-live=\"polite\">Point at a pose for its node, time "
        "and value.</p>\n";
    return html + TimelineSvg(model) + "</section>\n";
}

// Escapes both cells, so callers hand over plain text and must not escape it themselves.
std::string Row(const std::string& what, const std::string& value) {
    return "<tr><th scope=\"row\">" + EscapeHtml(what) + "</th><td>" + EscapeHtml(value) +
           "</td></tr>\n";
}

std::string SummarySection(const MotionModel& model) {
    std::string html = "<section id=\"summary\">\n<h2>Summary</h2>\n<table>\n";
    html += Row("format", FormatName(model.format));
    html += Row("encoding", model.utf16 ? "UTF-16LE" : "8-bit text (the system's ANSI code page)");
    std::string nodes = std::to_string(model.nodes.size());
    // Looks for the nodes whose origin shows that the library changed the list, and explains why
    // numbers on the page may differ from those in the file.
    for (const ModelNode& node : model.nodes) {
        if (node.origin == NodeOrigin::AddedStart) {
            nodes +=
                "; the library adds node 0, a start node: the file has none, so each of "
                "its nodes stands one place further on";
        } else if (node.origin == NodeOrigin::MovedToHead) {
            nodes += "; the library moves the file's start node (its node " +
                     std::to_string(node.filePosition) +
                     ") to the head, exchanging its contents with those of node 0, so links "
                     "that named either lead to the other";
        }
    }
    if (model.readingStopped) {
        nodes += "; the library reads no further than one node more than an image holds";
    }
    html += Row("nodes", nodes);
    html += Row("enabled axes", std::to_string(model.enabledAxes));
    // A length of 0 stands for a file that was not compiled, and the rows about transfers and
    // pauses would then mean nothing.
    if (model.imageLength > 0) {
        html += Row("image", Plural(model.imageLength, "byte"));
        html +=
            Row("transfers", std::to_string(model.transfers) + " of " +
                                 Plural(static_cast<std::size_t>(link::MOTION_CHUNK_SIZE), "byte"));
        // The total is the model's figure; the bracket shows the product behind it and does not
        // work it out again.
        html += Row("the load's pause floor",
                    std::to_string(model.pauseFloorMs) + " ms (" + std::to_string(model.transfers) +
                        " \u00D7 " + std::to_string(link::MOTION_CHUNK_DELAY_MS) + " ms)");
    } else {
        html += Row("image", "none: the library compiles nothing of this file");
    }
    // Counts errors as well as warnings, from the same two places that FindingsSection lists, so
    // the number here equals the rows there.
    std::size_t warnings = model.fileFindings.size();
    for (const ModelNode& node : model.nodes) {
        warnings += node.findings.size();
    }
    html += Row("findings", warnings == 0 ? "none" : Plural(warnings, "finding"));
    return html + "</table>\n</section>\n";
}

std::string FindingsSection(const MotionModel& model) {
    // Points at a finding inside the model instead of copying it, which holds because the model is
    // not changed while the table is built. A node of -1 marks a finding about the file.
    struct Placed {
        const Diagnostic* finding;
        int node;
    };
    std::vector<Placed> all;
    for (const Diagnostic& finding : model.fileFindings) {
        all.push_back({&finding, -1});
    }
    for (const ModelNode& node : model.nodes) {
        for (const Diagnostic& finding : node.findings) {
            all.push_back({&finding, node.position});
        }
    }
    // No section at all when there is nothing to list; the summary already says "none".
    if (all.empty()) {
        return "";
    }
    std::stable_sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
        return a.finding->line < b.finding->line;
    });
    std::string html =
        "<section id=\"findings\">\n<h2>Findings</h2>\n<table>\n<tr><th>line</th>"
        "<th>node</th><th></th><th>code</th><th>what the checker found</th></tr>\n";
    for (const Placed& placed : all) {
        const bool error = placed.finding->severity == Severity::Error;
        html += std::string("<tr class=\"finding ") + (error ? "error" : "warning") + "\"><td>" +
                (placed.finding->line > 0 ? std::to_string(placed.finding->line) : "") +
                "</td><td>" + (placed.node >= 0 ? std::to_string(placed.node) : "") + "</td><td>" +
                render::SeverityWord(placed.finding->severity) + "</td><td class=\"code\">" +
                EscapeHtml(placed.finding->code) + "</td><td>" +
                EscapeHtml(placed.finding->message) + "</td></tr>\n";
    }
    return html + "</table>\n</section>\n";
}

std::string GraphSection(const MotionModel& model) {
    std::string html =
        "<section id=\"graph\">\n<h2>Node graph</h2>\n<p class=\"key\">In list order, which is "
        "the image's order. <span class=\"key-next\">next</span> links run down or round the "
        "right; <span class=\"key-loop\">loops</span> and <span class=\"key-condition\">"
        "conditions</span> round the left. The start node has a thick border, a node with "
        "findings a red one, an unreachable node is grey; hover over a node or a link for "
        "more.</p>\n";
    // Without nodes a sentence replaces the drawing, which would otherwise be an empty frame.
    if (model.nodes.empty()) {
        return html +
               "<p id=\"graph-empty\">The library reads no nodes from this file.</p>\n"
               "</section>\n";
    }
    return html + GraphDrawing(model).Svg() + "</section>\n";
}

// The order of the node rules matters, because they weigh the same and the later one wins.
// Unreachable grey replaces the colour of the kind, and the red edge of a finding replaces the
// start node's black but leaves its thickness of 3. The class names are those written by
// NodeClasses, Link and the section functions.
const char* const STYLE = R"(
body { font: 14px/1.45 system-ui, sans-serif; margin: 24px; color: #1d1d1f; background: #fafafa; }
h1 { font-size: 20px; margin: 0 0 4px; word-break: break-all; }
h2 { font-size: 16px; margin: 28px 0 8px; }
section { max-width: 1000px; }
table { border-collapse: collapse; }
th, td { text-align: left; vertical-align: top; padding: 3px 12px 3px 0; }
#verdict.refused { color: #a00; font-weight: 600; }
#summary th { font-weight: 600; white-space: nowrap; }
#findings tr.error td { color: #a00; }
#findings td.code { font-family: ui-monospace, monospace; font-size: 12px; white-space: nowrap; }
svg { background: #fff; border: 1px solid #ddd; display: block; }
.node rect { fill: #fff; stroke: #666; stroke-width: 1.2; }
.node.kind-pose rect { fill: #eef4ff; }
.node.kind-condition rect, .node.kind-loop rect { fill: #fff6e8; }
.node.kind-variable rect { fill: #f2fbf2; }
.node.kind-start rect, .node.kind-end rect { fill: #f3f0fa; }
.node.start rect { stroke: #111; stroke-width: 3; }
.node.unreachable rect { fill: #e8e8e8; stroke-dasharray: 5 3; }
.node.has-finding rect, .node.broken-link rect { stroke: #c00; }
.node .heading { font-weight: 600; font-size: 13px; }
.node .name { font-weight: 400; }
.node .detail { font-size: 12px; fill: #444; }
.node .badge { fill: #c00; font-size: 13px; }
.link { fill: none; stroke-width: 1.6; }
.link.next { stroke: #333; }
.link.loop { stroke: #06c; stroke-dasharray: 7 4; }
.link.condition { stroke: #a50; stroke-dasharray: 2 3; }
.link-dangling path { stroke: #c00; stroke-width: 1.6; fill: none; }
.link-dangling text { fill: #c00; font-size: 12px; }
.arrow-next { fill: #333; } .arrow-loop { fill: #06c; } .arrow-condition { fill: #a50; }
.arrow-dangling { fill: #c00; }
.key-next { color: #333; font-weight: 600; } .key-loop { color: #06c; font-weight: 600; }
.key-condition { color: #a50; font-weight: 600; }
.grid { stroke: #eee; } .pose-mark { stroke: #ccc; stroke-dasharray: 2 4; }
.tick { font-size: 11px; fill: #555; } .axis-label { font-size: 12px; fill: #333; }
.axis-line { fill: none; stroke-width: 2; }
.point { stroke: #fff; stroke-width: 1; }
.hidden { display: none; }
.loop-note { font-weight: 600; color: #06c; }
#legend { display: flex; flex-wrap: wrap; gap: 4px; margin: 6px 0; }
.axis-toggle { font: inherit; font-size: 12px; border: 1px solid #bbb; background: #fff;
  border-radius: 4px; padding: 2px 6px; cursor: pointer; }
.axis-toggle[aria-pressed="false"] { opacity: 0.45; text-decoration: line-through; }
.swatch { display: inline-block; width: 10px; height: 10px; margin-right: 4px; border-radius: 2px; }
#readout { min-height: 1.45em; color: #333; }
)";

// Collects every script error and console error before the page's own
// script runs, so that the page can report them.
const char* const ERROR_WATCH = R"(
window.pageErrors = [];
window.addEventListener('error', function (e) { window.pageErrors.push(String(e.message)); });
(function () {
  var report = console.error;
  console.error = function () {
    window.pageErrors.push(Array.prototype.join.call(arguments, ' '));
    report.apply(console, arguments);
  };
})();
)";

// The legend hides and shows each axis, the readout names the pose under
// the pointer, and the page writes what it drew into #page-check; with
// #self-test in its address it also works its first legend button there
// and back.
const char* const SCRIPT = R"(
(function () {
  'use strict';
  function all(selector) { return Array.prototype.slice.call(document.querySelectorAll(selector)); }
  function axisParts(axis) {
    return all('.axis-line[data-axis="' + axis + '"], .point[data-axis="' + axis + '"]');
  }
  function setAxis(button, shown) {
    button.setAttribute('aria-pressed', shown ? 'true' : 'false');
    axisParts(button.dataset.axis).forEach(function (part) { part.classList.toggle('hidden', !shown); });
  }
  all('.axis-toggle').forEach(function (button) {
    button.addEventListener('click', function () {
      setAxis(button, button.getAttribute('aria-pressed') !== 'true');
    });
  });
  var readout = document.getElementById('readout');
  all('.point').forEach(function (point) {
    point.addEventListener('mouseenter', function () {
      readout.textContent = point.querySelector('title').textContent;
    });
  });
  var check = {
    nodes: all('.node').length,
    nextLinks: all('.link.next').length,
    jumpLinks: all('.link.jump').length,
    danglingLinks: all('.link-dangling').length,
    axisLines: all('.axis-line').length,
    points: all('.point').length,
    startNodes: all('.node.start').length,
    unreachableNodes: all('.node.unreachable').length,
    nodesWithFindings: all('.node.has-finding').length,
    // The page's own two; any other came from the file's text.
    scripts: all('script').length,
    loopNote: document.getElementById('timeline-loop') ? document.getElementById('timeline-loop').textContent : '',
    errors: window.pageErrors
  };
  if (location.hash === '#self-test') {
    var first = document.querySelector('.axis-toggle');
    if (first) {
      first.click();
      var hidden = axisParts(first.dataset.axis).every(function (p) { return p.classList.contains('hidden'); });
      first.click();
      var shown = axisParts(first.dataset.axis).every(function (p) { return !p.classList.contains('hidden'); });
      check.legendHidesAndShows = hidden && shown;
    }
  }
  document.getElementById('page-check').textContent = JSON.stringify(check);
})();
)";

}  // namespace

// Puts the page together from finished sections. ERROR_WATCH goes in the head so that it is
// listening before anything else runs. The policy has to allow inline style and script, as the
// page has no other kind.
std::string MotionPage(const MotionModel& model, const PageHeading& heading) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        // Nothing is fetched: no script, style, font or image from anywhere.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        EscapeHtml(heading.file) + " \u2014 KOLTRA2 motion</title>\n<style>" + STYLE +
        "</style>\n<script>" + ERROR_WATCH + "</script>\n</head>\n<body>\n<h1>" +
        EscapeHtml(heading.file) + "</h1>\n<p id=\"verdict\" class=\"" +
        (model.result == KOLTRA2_OK ? "loads" : "refused") + "\">" + EscapeHtml(heading.verdict) +
        "</p>\n";
    // The sections escape the file's text themselves, so their results are added as they are;
    // escaping them again would show the tags as text.
    html += SummarySection(model);
    html += GraphSection(model);
    html += TimelineSection(model);
    html += FindingsSection(model);
    // The script comes last because it looks up the elements at once, without waiting for the page
    // to load. The element page-check has to stand before it, as the script writes its result
    // there.
    html += "<pre id=\"page-check\" hidden></pre>\n<script>" + std::string(SCRIPT) +
            "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace koltra2::tools
