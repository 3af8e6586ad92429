// The node graph's drawing: one box a node in list order, a row each, and
// a lane for each link that bends, so that no two cross in one lane.
#include <algorithm>
#include <string>
#include <vector>

#include "describe.h"
#include "drawing.h"

namespace koltra2::render {

namespace {

// Node boxes stand in one column in list order, a row each; a next link to
// the following node goes straight down, every other next link bends round
// the right side, jumps round the left, each in a lane of its own.
constexpr int BOX_WIDTH = 300;
constexpr int BOX_HEIGHT = 46;
// From the top of one box to the top of the next; 76 - 46 leaves a gap of 30 in which a straight
// link is drawn.
constexpr int ROW = 76;
constexpr int LANE = 12;
constexpr int SIDE = 18;  // from a box to its first lane
constexpr int TOP = 16;
constexpr int STUB = 40;               // a link that names no node
constexpr int STUB_LABEL = 190;        // room for its words
// Leaving and arriving have different heights, so links in and out on one side of a box stay
// apart, and a link from a node to itself still has a visible vertical part (15 to 31).
constexpr int OUT_Y = 15;              // where a bent link leaves a box, from its top
constexpr int IN_Y = BOX_HEIGHT - 15;  // and where it arrives
// SVG text does not wrap, so the name has to be cut to stay within the fixed box width; the title
// keeps it in full.
constexpr std::size_t NAME_CHARACTERS = 26;

// The rows a bent link passes, both ends included, with low no greater than high. Equal ends mean
// a link from a node to itself.
struct Lane {
    int low;
    int high;
};

// The lane of each bent link: the shortest first, each in the first lane
// where it crosses no link already placed.
std::vector<int> AssignLanes(const std::vector<Lane>& spans, int& lanesUsed) {
    // Indices are sorted instead of the spans, since the result must line up with the caller's
    // order.
    std::vector<std::size_t> order(spans.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Short links placed first take the lanes nearest the boxes, and longer ones go around them.
    // The stable sort keeps links of equal length in their given order, so the same motion gives
    // the same drawing.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return spans[a].high - spans[a].low < spans[b].high - spans[b].low;
    });
    std::vector<std::vector<Lane>> lanes;
    std::vector<int> lane(spans.size(), 0);
    for (const std::size_t i : order) {
        std::size_t chosen = 0;
        for (; chosen < lanes.size(); ++chosen) {
            const bool crosses =
                std::any_of(lanes[chosen].begin(), lanes[chosen].end(), [&](const Lane& other) {
                    // Ends count as touching: 1 to 3 and 3 to 5 share row 3 and must not share a
                    // lane, while 1 to 2 and 3 to 4 may. For the spans 0 to 5, 1 to 2 and 3 to 4,
                    // the two short ones go in lane 0 and the long one in lane 1, giving {1, 0, 0}
                    // and two lanes.
                    return !(spans[i].high < other.low || spans[i].low > other.high);
                });
            if (!crosses) {
                break;
            }
        }
        // True when each existing lane had a crossing, and also for the first link, when there are
        // no lanes yet.
        if (chosen == lanes.size()) {
            lanes.emplace_back();
        }
        lanes[chosen].push_back(spans[i]);
        lane[i] = static_cast<int>(chosen);
    }
    // Zero when there are no spans, so a side without bent links takes no lane width.
    lanesUsed = static_cast<int>(lanes.size());
    return lane;
}

// The constructor and Link both ask this, and they must agree: a link judged bent while drawing
// needs the lane it was given in the constructor.
bool Straight(const ModelLink& link) {
    return link.kind == LinkKind::Next && link.to == link.from + 1;
}

// Collects the class names a style sheet can use: one for the kind, then one for each condition
// that holds, so several may stand together.
std::string NodeClasses(const MotionView& view, int position) {
    const Motion::Node& node = view.motion.nodes[static_cast<std::size_t>(position)];
    std::string classes = "node";
    switch (node.kind) {
        case NodeKind::Pose:
            classes += " kind-pose";
            break;
        case NodeKind::Mif:
            classes += " kind-condition";
            break;
        case NodeKind::VarCon:
        case NodeKind::VarVar:
            classes += " kind-variable";
            break;
        case NodeKind::OldLoop:
            classes += " kind-loop";
            break;
        case NodeKind::StartMot:
            classes += " kind-start";
            break;
        case NodeKind::EndMot:
            classes += " kind-end";
            break;
    }
    if (position == 0) {
        classes += " start";
    }
    if (!view.reachable[static_cast<std::size_t>(position)]) {
        classes += " unreachable";
    }
    if (!view.nodeFindings[static_cast<std::size_t>(position)].empty()) {
        classes += " has-finding";
    }
    if (node.origin != NodeOrigin::File) {
        classes += " placed-by-library";
    }
    // Looks through all links, because a node can have both a next link and a jump and either one
    // may lack a target.
    const bool broken = std::any_of(view.links.begin(), view.links.end(), [&](const ModelLink& l) {
        return l.from == position && l.to < 0;
    });
    if (broken) {
        classes += " broken-link";
    }
    return classes;
}

// Lays out in the constructor and draws in Svg. All lanes must be known before anything is drawn,
// since their number on the left decides where the boxes stand. rightLinks_ and rightLane_ run in
// parallel, as do the two for the left: entry n of one is a link's index in view.links, entry n of
// the other its lane.
class Graph {
  public:
    explicit Graph(const MotionView& view) : view_(view) {
        std::vector<Lane> right;
        std::vector<Lane> left;
        for (std::size_t i = 0; i < view.links.size(); ++i) {
            const ModelLink& link = view.links[i];
            // Stubs and straight links need no lane. Letting a negative target through would also
            // give a span that starts above the first row.
            if (link.to < 0 || Straight(link)) {
                continue;
            }
            // Links may run backwards, so the ends are put in order first.
            const Lane span{std::min(link.from, link.to), std::max(link.from, link.to)};
            if (link.kind == LinkKind::Next) {
                rightLinks_.push_back(i);
                right.push_back(span);
            } else {
                leftLinks_.push_back(i);
                left.push_back(span);
            }
        }
        int rightLanes = 0;
        int leftLanes = 0;
        rightLane_ = AssignLanes(right, rightLanes);
        leftLane_ = AssignLanes(left, leftLanes);
        // The boxes move right to make room for the jumps: with two lanes on the left this is 8 +
        // 18 + 24 = 50.
        boxLeft_ = 8 + SIDE + LANE * leftLanes;
        const bool stubs = std::any_of(view.links.begin(), view.links.end(),
                                       [](const ModelLink& link) { return link.to < 0; });
        // Lanes and stubs share the space on the right, so the wider need counts. One lane asks
        // for 30 and a stub for 230; with boxLeft_ at 50 the width is 50 + 300 + 230 + 8 = 588.
        width_ = boxLeft_ + BOX_WIDTH +
                 std::max(SIDE + LANE * rightLanes, stubs ? STUB + STUB_LABEL : 0) + 8;
        const int rows = static_cast<int>(view.motion.nodes.size());
        // The last row adds only its box, not the gap below it: three nodes give 32 + 2 * 76 + 46
        // = 230. Without the test for zero rows, an empty motion would come out with a height of
        // 2.
        height_ = TOP * 2 + (rows == 0 ? 0 : (rows - 1) * ROW + BOX_HEIGHT);
    }

    Drawn Svg() const {
        const std::string width = std::to_string(width_);
        const std::string height = std::to_string(height_);
        Drawn svg = Element("svg", {{"id", "graph-svg"},
                                    {"xmlns", "http://www.w3.org/2000/svg"},
                                    {"width", width},
                                    {"height", height},
                                    {"viewBox", "0 0 " + width + " " + height},
                                    {"role", "img"},
                                    {"aria-label", "node graph"}});
        svg.Add(Markers());
        const int count = static_cast<int>(view_.motion.nodes.size());
        // SVG paints in document order, so links added after the boxes lie on top of them.
        for (int position = 0; position < count; ++position) {
            svg.Add(Node(position));
        }
        for (std::size_t i = 0; i < view_.links.size(); ++i) {
            svg.Add(Link(i));
        }
        return svg;
    }

  private:
    static int RowTop(int position) { return TOP + position * ROW; }

    static Drawn Title(const std::string& words) { return Element("title").AddText(words); }

    static Drawn Markers() {
        Drawn defs = Element("defs");
        // The first three names must match what LinkWord returns, because Link builds its marker
        // reference from that word; "dangling" is for stubs. A name without its marker would leave
        // the line without an arrowhead.
        for (const char* kind : {"next", "loop", "condition", "dangling"}) {
            // refX 10 is the tip of the arrow, so it touches the end of the line instead of
            // reaching into the box.
            defs.Add(Element("marker", {{"id", std::string("arrow-") + kind},
                                        {"viewBox", "0 0 10 10"},
                                        {"refX", "10"},
                                        {"refY", "5"},
                                        {"markerWidth", "7"},
                                        {"markerHeight", "7"},
                                        {"orient", "auto-start-reverse"}})
                         .Add(Element("path", {{"class", std::string("arrow-") + kind},
                                               {"d", "M0,0 L10,5 L0,10 z"}})));
        }
        return defs;
    }

    Drawn Node(int position) const {
        const Motion::Node& node = view_.motion.nodes[static_cast<std::size_t>(position)];
        const std::vector<std::size_t>& findings =
            view_.nodeFindings[static_cast<std::size_t>(position)];
        const std::string number = std::to_string(position);
        // The group is moved as a whole, so the coordinates of everything inside count from the
        // corner of the box.
        Drawn g = Element("g", {{"class", NodeClasses(view_, position)},
                                {"id", "node-" + number},
                                {"data-position", number},
                                {"transform", "translate(" + std::to_string(boxLeft_) + "," +
                                                  std::to_string(RowTop(position)) + ")"}});
        g.Add(Title(render::NodeDescription(view_, position)));
        g.Add(Element("rect", {{"width", std::to_string(BOX_WIDTH)},
                               {"height", std::to_string(BOX_HEIGHT)},
                               {"rx", "6"}}));
        Drawn heading = Element("text", {{"class", "heading"}, {"x", "10"}, {"y", "19"}});
        // The space belongs to the heading because the name follows in a tspan of its own, which
        // may be styled differently.
        heading.AddText(render::NodeHeading(view_, position) + (node.name.empty() ? "" : " "));
        if (!node.name.empty()) {
            heading.Add(Element("tspan", {{"class", "name"}})
                            .AddText(render::Shorten(node.name, NAME_CHARACTERS)));
        }
        g.Add(std::move(heading));
        std::string detail = render::NodeDetail(node);
        // The first node's line thus has words even if its kind has no detail: a pose there reads
        // "time 40; the motion begins here".
        if (position == 0) {
            detail =
                detail.empty() ? "the motion begins here" : detail + "; the motion begins here";
        }
        if (node.origin == NodeOrigin::AddedStart) {
            detail += "; added by the library";
        } else if (node.origin != NodeOrigin::File) {
            // The std::string is needed for the sum: the choice before it is a plain character
            // pointer, and two of those cannot be added.
            detail += (detail.empty() ? "" : "; ") + std::string("moved by the library");
        }
        if (!view_.reachable[static_cast<std::size_t>(position)]) {
            detail += (detail.empty() ? "" : "; ") + std::string("unreachable");
        }
        g.Add(Element("text", {{"class", "detail"}, {"x", "10"}, {"y", "37"}}).AddText(detail));
        // Only the number of findings fits here; their messages are in the title. The text is
        // anchored at its end, so a longer number grows to the left and stays in the box.
        if (!findings.empty()) {
            g.Add(Element("text", {{"class", "badge"},
                                   {"x", std::to_string(BOX_WIDTH - 8)},
                                   {"y", "19"},
                                   {"text-anchor", "end"}})
                      .AddText("\u26A0 " + std::to_string(findings.size())));
        }
        return g;
    }

    // Takes the index rather than the link, since the lane is looked up by that index.
    Drawn Link(std::size_t i) const {
        const ModelLink& link = view_.links[i];
        const std::string word = render::LinkWord(link.kind);
        const std::string from = std::to_string(link.from);
        const std::string to = std::to_string(link.to);
        const int fromTop = RowTop(link.from);
        // Dealt with first, as the code below works out the row of the target and a negative one
        // has none.
        if (link.to < 0) {
            // A stub that ends in the words "no node".
            const int y = fromTop + (link.kind == LinkKind::Next ? OUT_Y : IN_Y);
            // Stubs leave on the right for jumps too, where the width was reserved. A next link
            // uses the upper height and a jump the lower, so a node lacking both targets shows two
            // separate stubs.
            const int x = boxLeft_ + BOX_WIDTH;
            const std::string field = link.kind == LinkKind::Next ? "nextIndex " : "jumpIndex ";
            // Appended a part at a time: the release build's GCC takes a chain
            // of concatenations here for overlapping copies (-Werror=restrict).
            std::string stub = "M";
            stub += std::to_string(x);
            stub += ',';
            stub += std::to_string(y);
            stub += " h";
            stub += std::to_string(STUB);
            return Element(
                       "g",
                       {{"class", "link-dangling " + word}, {"data-from", from}, {"data-to", to}})
                .Add(Title(render::LinkDescription(link, view_)))
                .Add(Element("path", {{"d", stub}, {"marker-end", "url(#arrow-dangling)"}}))
                .Add(Element("text",
                             {{"x", std::to_string(x + STUB + 4)}, {"y", std::to_string(y + 4)}})
                         .AddText(field + std::to_string(link.index) + ": no node"));
        }
        std::string d;
        if (Straight(link)) {
            const int x = boxLeft_ + BOX_WIDTH / 2;
            // Runs from the bottom edge of one box to the top edge of the next, down the middle.
            d = std::string("M") + std::to_string(x) + "," + std::to_string(fromTop + BOX_HEIGHT) +
                " V" + std::to_string(RowTop(link.to));
        } else {
            // Next links bend round the right side, jumps round the left.
            const bool right = link.kind == LinkKind::Next;
            const std::vector<std::size_t>& links = right ? rightLinks_ : leftLinks_;
            // The search finds its link because the constructor listed each one that is neither a
            // stub nor straight, choosing the side by the same test on the kind. The position
            // found is then the index into the lane numbers.
            const auto at = std::find(links.begin(), links.end(), i) - links.begin();
            const int x = right ? boxLeft_ + BOX_WIDTH : boxLeft_;
            // Lane 0 lies 18 from the box edge, lane 1 lies 30, and so on outwards.
            const int out =
                SIDE + LANE * (right ? rightLane_ : leftLane_)[static_cast<std::size_t>(at)];
            const int lane = right ? x + out : x - out;
            // Out to the lane, along it, and back to the same edge. From node 0 to node 2 on the
            // right in lane 0, with no jumps in the graph, boxLeft_ is 26 and the path is M326,31
            // H344 V199 H326.
            d = std::string("M") + std::to_string(x) + "," + std::to_string(fromTop + OUT_Y) +
                " H" + std::to_string(lane) + " V" + std::to_string(RowTop(link.to) + IN_Y) + " H" +
                std::to_string(x);
        }
        return Element("path",
                       {{"class", link.kind == LinkKind::Next ? "link next" : "link jump " + word},
                        {"data-from", from},
                        {"data-to", to},
                        {"d", d},
                        {"marker-end", "url(#arrow-" + word + ")"}})
            .Add(Title(render::LinkDescription(link, view_)));
    }

    // Held by reference, so the view must outlive the Graph.
    const MotionView& view_;
    std::vector<std::size_t> rightLinks_;
    std::vector<std::size_t> leftLinks_;
    std::vector<int> rightLane_;
    std::vector<int> leftLane_;
    int boxLeft_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

Drawn GraphDrawing(const MotionView& view) {
    // The Graph lasts only for this expression; the drawing returned owns its strings and does not
    // refer back to the view.
    return Graph(view).Svg();
}

}  // namespace koltra2::render
