// The timeline's drawing: the poses met by following next links from the
// start node, each enabled axis's value over the summed pose times (or the
// board's seconds, by the axis profile), with its legend and readout.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "describe.h"
#include "drawing.h"

namespace koltra2::render {

namespace {

// The timeline's plot.
constexpr int PLOT_WIDTH = 960;
constexpr int PLOT_HEIGHT = 380;
constexpr int PLOT_LEFT = 64;
constexpr int PLOT_RIGHT = 24;
constexpr int PLOT_TOP = 16;
constexpr int PLOT_BOTTOM = 48;

// Fixes a value at one decimal, which the drawing uses for its coordinates and hues. A value of
// 332 comes out as "332.0", so tenths of a pixel survive and longer fractions don't swell the
// markup.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A scale's number as short as it reads: "40", "2.5".
std::string TickText(double value) {
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so a sum like 0.30000000000000004
    // still reads "0.3". From a million up it switches to exponent form: "1e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A colour for each axis, far apart for neighbours.
std::string AxisColour(int axis) {
    // The hue turns by the same angle from one axis to the next and wraps at a full circle: axis 0
    // gets 0.0, axis 1 137.5, axis 2 275.0, axis 3 52.5.
    const double hue = std::fmod(axis * 137.508, 360.0);
    // Odd axes are also lighter than even ones, so neighbours differ in more than hue.
    return "hsl(" + Number(hue) + ", 70%, " + (axis % 2 == 0 ? "38%" : "50%") + ")";
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts`.
double NiceStep(double span, int parts) {
    // Both arguments must be positive: a span of zero would give a step of zero, and the callers'
    // tick loops would never advance. For a span of 1000 in 8 parts, raw is 125 and power 100; 100
    // is too small, so the step is 200 and the span gets 5 parts. Rounding up means the step never
    // cuts finer than asked.
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    // Reached when raw lies above 5 times the power: a span of 6000 in 8 parts gives raw 750, more
    // than 500, so the step is 1000.
    return 10.0 * power;
}

std::string PointWords(const MotionView& view, const Motion::Node& node, const TimelinePoint& point,
                       int axis) {
    // Null when the motion has no axis profile; the unit and the axis's name below are both asked
    // for with this pointer.
    const motion::AxisProfile* profile = view.motion.profile ? &*view.motion.profile : nullptr;
    const std::uint16_t value = point.values[static_cast<std::size_t>(axis)];
    std::string text = "node " + std::to_string(point.node);
    if (!node.name.empty()) {
        text += " \u201C" + node.name + "\u201D";
    }
    // The bracket opened here stays open through the two optional parts below and is closed in the
    // return, so anything added between them reads as part of the pose time.
    text += ", time " + std::to_string(point.time) + " (pose time " +
            std::to_string(ShownPoseTime(node));
    if (ShownTimeByte(node) != ShownPoseTime(node)) {
        text += ", the board's time byte " + std::to_string(ShownTimeByte(node));
    }
    if (point.seconds) {
        text += "; " + SecondsText(*point.seconds) + " s on the board";
    }
    const std::string unit = UnitText(profile, static_cast<std::size_t>(axis), value);
    return text + "), " + motion::AxisCalled(profile, static_cast<std::size_t>(axis)) + ": " +
           std::to_string(value) + " (" + render::Hex4(value) + (unit.empty() ? "" : ", " + unit) +
           ")";
}

// Where the plot puts a pose in time: the board's seconds by the axis
// profile, when it tells them; else the file's pose times summed.
double When(const TimelinePoint& point) {
    // The choice is made for each point, while the scale's label goes by the last point alone.
    // Points must therefore all carry seconds or all lack them, or two units would share one
    // scale.
    return point.seconds ? *point.seconds : static_cast<double>(point.time);
}

// The order is both x values, then both y values, not point by point. All are strings, so the
// compiler won't notice a swap.
Drawn Line(const std::string& classes, const std::string& x1, const std::string& x2,
           const std::string& y1, const std::string& y2) {
    return Element("line", {{"class", classes}, {"x1", x1}, {"x2", x2}, {"y1", y1}, {"y2", y2}});
}

// Needs at least one point, because the last one is read unconditionally; TimelineDrawing returns
// before calling this when there is none. The zoom stretches the time direction only, and `marked`
// decides whether each axis gets its circles.
Drawn TimelineSvg(const MotionView& view, int zoom, bool marked) {
    // A zoom of zero would leave the plot no width and make NiceStep divide by zero parts.
    zoom = std::max(zoom, 1);
    const std::vector<TimelinePoint>& points = view.timeline.points;
    const int axes = static_cast<int>(view.motion.enabledAxes);
    const bool seconds = points.back().seconds.has_value();
    // The limits start at the wrong ends of the 16-bit range, so the first value read replaces
    // both. All axes share one vertical scale.
    double lowest = 65535;
    double highest = 0;
    for (const TimelinePoint& point : points) {
        for (const std::uint16_t value : point.values) {
            lowest = std::min<double>(lowest, value);
            highest = std::max<double>(highest, value);
        }
    }
    // When every value is the same, y() would divide by zero. A motion resting at 2048 gets the
    // range 2047 to 2049 instead.
    if (lowest >= highest) {
        lowest -= 1;
        highest += 1;
    }
    // The span is taken before either limit moves, so both margins are equal: values from 1000 to
    // 3000 are plotted on 900 to 3100, clear of the plot's edges.
    const double span = highest - lowest;
    lowest -= span * 0.05;
    highest += span * 0.05;
    const double last = When(points.back());
    // A path whose total time is zero would divide by zero in x(); with 1 in its place its poses
    // stand at the left edge.
    const double end = last > 0 ? last : 1;
    // Only the plot grows with the zoom, not its margins: 872 wide at zoom 1, 1744 at zoom 2, for
    // whole widths of 960 and 1832.
    const double plotWidth = (PLOT_WIDTH - PLOT_LEFT - PLOT_RIGHT) * zoom;
    const double plotHeight = PLOT_HEIGHT - PLOT_TOP - PLOT_BOTTOM;
    const int width = PLOT_LEFT + static_cast<int>(plotWidth) + PLOT_RIGHT;
    const auto x = [&](double time) { return PLOT_LEFT + time / end * plotWidth; };
    // SVG's y runs downwards, so the value is subtracted from the highest: the highest lands at
    // 16, the top of the plot, and the lowest at 332, its bottom.
    const auto y = [&](double value) {
        return PLOT_TOP + (highest - value) / (highest - lowest) * plotHeight;
    };
    const std::string top = std::to_string(PLOT_TOP);
    const std::string bottom = Number(PLOT_TOP + plotHeight);

    Drawn svg = Element(
        "svg", {{"id", "timeline-svg"},
                {"xmlns", "http://www.w3.org/2000/svg"},
                {"width", std::to_string(width)},
                {"height", std::to_string(PLOT_HEIGHT)},
                {"viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(PLOT_HEIGHT)},
                {"role", "img"},
                {"aria-label", "axis positions over time"}});
    // Grid and scales.
    const double timeStep = NiceStep(end, 8 * zoom);
    // Repeated addition drifts, as 0.1 added three times comes out just above 0.3. The tiny
    // allowance keeps a last tick that falls on the end itself from being lost.
    for (double t = 0; t <= end + timeStep * 1e-9; t += timeStep) {
        const std::string at = Number(x(t));
        svg.Add(Line("grid", at, at, top, bottom));
        svg.Add(Element("text", {{"class", "tick"},
                                 {"x", at},
                                 {"y", Number(PLOT_TOP + plotHeight + 16)},
                                 {"text-anchor", "middle"}})
                    .AddText(TickText(t)));
    }
    const double valueStep = NiceStep(highest - lowest, 5);
    // Starts at the first multiple of the step inside the range, so labels are round numbers. For
    // 900 to 3100 the step is 500 and the ticks run 1000, 1500, 2000, 2500, 3000.
    for (double v = std::ceil(lowest / valueStep) * valueStep; v <= highest; v += valueStep) {
        const std::string at = Number(y(v));
        svg.Add(Line("grid", std::to_string(PLOT_LEFT), Number(PLOT_LEFT + plotWidth), at, at));
        svg.Add(Element("text", {{"class", "tick"},
                                 {"x", std::to_string(PLOT_LEFT - 6)},
                                 {"y", Number(y(v) + 4)},
                                 {"text-anchor", "end"}})
                    .AddText(std::to_string(static_cast<long>(std::lround(v)))));
    }
    svg.Add(Element("text", {{"class", "axis-label"},
                             {"x", Number(PLOT_LEFT + plotWidth / 2)},
                             {"y", std::to_string(PLOT_HEIGHT - 8)},
                             {"text-anchor", "middle"}})
                .AddText(seconds ? "time on the board (seconds, by the axis profile)"
                                 : "time (the file's units)"));
    // Placed by the transform rather than x and y, so that the text turns about its own middle and
    // reads upwards.
    svg.Add(Element("text", {{"class", "axis-label"},
                             {"transform", "translate(14," + Number(PLOT_TOP + plotHeight / 2) +
                                               ") rotate(-90)"},
                             {"text-anchor", "middle"}})
                .AddText("axis value"));
    // A mark at each pose's time, naming its node.
    for (const TimelinePoint& point : points) {
        // point.node is used as an index into the motion's nodes without a check, so the timeline
        // must name existing nodes only.
        const Motion::Node& node = view.motion.nodes[static_cast<std::size_t>(point.node)];
        const std::string at = Number(x(When(point)));
        Drawn mark = Line("pose-mark", at, at, top, bottom);
        mark.Set("data-node", std::to_string(point.node));
        // These marks are drawn whether or not there are circles. Coming before the axis lines in
        // the document, they are painted beneath them.
        svg.Add(std::move(mark).Add(Element("title").AddText(
            "node " + std::to_string(point.node) +
            (node.name.empty() ? "" : " \u201C" + node.name + "\u201D") + " reached at time " +
            std::to_string(point.time) +
            (point.seconds ? ", " + SecondsText(*point.seconds) + " s on the board" : ""))));
    }
    for (int axis = 0; axis < axes; ++axis) {
        const std::string colour = AxisColour(axis);
        const std::string axisNumber = std::to_string(axis);
        // The line's coordinates and the circles are gathered in one pass but added afterwards,
        // because the polyline needs its whole list of points when it is made.
        std::string line;
        std::vector<Drawn> dots;
        dots.reserve(marked ? points.size() : 0);
        for (const TimelinePoint& point : points) {
            const std::string px = Number(x(When(point)));
            const std::string py = Number(y(point.values[static_cast<std::size_t>(axis)]));
            line += (line.empty() ? "" : " ") + px + "," + py;
            // The line has already taken this point; only the circle is skipped.
            if (!marked) {
                continue;
            }
            dots.push_back(Element("circle", {{"class", "point"},
                                              {"data-axis", axisNumber},
                                              {"data-node", std::to_string(point.node)},
                                              {"cx", px},
                                              {"cy", py},
                                              {"r", "3.5"},
                                              {"fill", colour}})
                               .Add(Element("title").AddText(PointWords(
                                   view, view.motion.nodes[static_cast<std::size_t>(point.node)],
                                   point, axis))));
        }
        svg.Add(Element("polyline", {{"class", "axis-line"},
                                     {"data-axis", axisNumber},
                                     {"stroke", colour},
                                     {"points", line}}));
        // Added after the polyline, so the circles are painted over it and can be pointed at.
        for (Drawn& dot : dots) {
            svg.Add(std::move(dot));
        }
    }
    return svg;
}

// For a path of 0, 1, 2 that loops to 1 this gives "node 0 → 1 → 2, then loops back to node 1." A
// negative loopsBackTo means there is no loop.
std::string PathWords(const MotionView& view) {
    const Timeline& timeline = view.timeline;
    if (timeline.path.empty()) {
        return "The motion has no nodes.";
    }
    std::string text = "Following next links from the start node: node";
    for (std::size_t i = 0; i < timeline.path.size(); ++i) {
        text += (i == 0 ? " " : " \u2192 ") + std::to_string(timeline.path[i]);
    }
    if (timeline.loopsBackTo >= 0) {
        text += ", then loops back to node " + std::to_string(timeline.loopsBackTo) + ".";
    } else {
        text += ", where the motion ends.";
    }
    return text +
           " Jumps and conditions are not followed: which way they go is the board's to decide.";
}

}  // namespace

Drawn TimelineDrawing(const MotionView& view, int zoom, std::size_t mostMarkedPoints) {
    Drawn section = Element("section", {{"id", "timeline"}});
    section.Add(Element("h2").AddText("Timeline"));
    section.Add(Element("p", {{"id", "timeline-path"}}).AddText(PathWords(view)));
    if (view.timeline.loopsBackTo >= 0) {
        section.Add(
            Element("p", {{"id", "timeline-loop"}, {"class", "loop-note"}})
                .AddText("loops back to node " + std::to_string(view.timeline.loopsBackTo)));
    }
    // This return also guards what follows: the code below, and TimelineSvg, read the last point
    // without asking whether there is one.
    if (view.timeline.points.empty() || view.motion.enabledAxes == 0) {
        return section.Add(Element("p", {{"id", "timeline-empty"}})
                               .AddText("No pose lies on that path, so there is nothing to plot."));
    }
    const bool seconds = view.timeline.points.back().seconds.has_value();
    section.Add(Element("p").AddText(
        std::string("Each pose is reached at the end of its pose time, summed from the start; ") +
        (seconds ? "time is the board's, in seconds, by the axis profile."
                 : "time is in the file's own units.") +
        " Lines join the poses; how an axis moves between them is the board's."));
    const motion::AxisProfile* profile = view.motion.profile ? &*view.motion.profile : nullptr;
    if (seconds) {
        section.Add(Element("p", {{"id", "timeline-seconds"}})
                        .AddText("On the board, by the axis profile, the path takes " +
                                 SecondsText(*view.timeline.points.back().seconds) + " s."));
    }
    Drawn legend = Element("div", {{"id", "legend"}, {"aria-label", "axes"}});
    // The profile may describe fewer axes than the motion enables; those past its end are called
    // by number alone.
    for (int axis = 0; axis < view.motion.enabledAxes; ++axis) {
        const std::string name =
            profile != nullptr && static_cast<std::size_t>(axis) < profile->axes.size()
                ? "axis " + std::to_string(axis) + " " +
                      profile->axes[static_cast<std::size_t>(axis)].name
                : "axis " + std::to_string(axis);
        // The button carries the same data-axis number as that axis's line and circles, and its
        // swatch the same colour. It starts pressed because every axis is drawn at first.
        legend.Add(Element("button", {{"type", "button"},
                                      {"class", "axis-toggle"},
                                      {"data-axis", std::to_string(axis)},
                                      {"aria-pressed", "true"}})
                       .Add(Element("span", {{"class", "swatch"},
                                             {"style", "background:" + AxisColour(axis)}}))
                       .AddText(name));
    }
    section.Add(std::move(legend));
    // A marker at every point of a long motion on many axes would weigh the
    // drawing down for nothing one can tell apart: the lines alone then, and
    // each pose's mark names it.
    const std::size_t points =
        view.timeline.points.size() * static_cast<std::size_t>(view.motion.enabledAxes);
    // The count is poses times axes, as each pose has a circle on each axis: 200 poses on 12 axes
    // make 2400. Exactly the limit still gets markers.
    const bool marked = points <= mostMarkedPoints;
    section.Add(Element("p", {{"id", "readout"}, {"aria-live", "polite"}})
                    .AddText(marked ? "Point at a pose for its node, time and value."
                                    : "Point at a pose's mark for its node and time; choose the "
                                      "node for its values. (No marker at each of its " +
                                          std::to_string(points) + " points: the lines alone.)"));
    return section.Add(TimelineSvg(view, zoom, marked));
}

}  // namespace koltra2::render
