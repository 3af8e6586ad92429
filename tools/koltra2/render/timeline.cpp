// The timeline: the poses met by following next links from the start node,
// each enabled axis's value over the summed pose times, as inline SVG with
// its legend and readout.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "describe.h"
#include "page_parts.h"

namespace koltra2::render {

namespace {

// The timeline's plot.
constexpr int PLOT_WIDTH = 960;
constexpr int PLOT_HEIGHT = 380;
constexpr int PLOT_LEFT = 64;
constexpr int PLOT_RIGHT = 24;
constexpr int PLOT_TOP = 16;
constexpr int PLOT_BOTTOM = 48;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A scale's number as short as it reads: "40", "2.5".
std::string TickText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A colour for each axis, far apart for neighbours.
std::string AxisColour(int axis) {
    const double hue = std::fmod(axis * 137.508, 360.0);
    return "hsl(" + Number(hue) + ", 70%, " + (axis % 2 == 0 ? "38%" : "50%") + ")";
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts`.
double NiceStep(double span, int parts) {
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

std::string PointWords(const MotionView& view, const Motion::Node& node, const TimelinePoint& point,
                       int axis) {
    const motion::AxisProfile* profile = view.motion.profile ? &*view.motion.profile : nullptr;
    const std::uint16_t value = point.values[static_cast<std::size_t>(axis)];
    std::string text = "node " + std::to_string(point.node);
    if (!node.name.empty()) {
        text += " \u201C" + node.name + "\u201D";
    }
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

std::string TimelineSvg(const MotionView& view) {
    const std::vector<TimelinePoint>& points = view.timeline.points;
    const int axes = static_cast<int>(view.motion.enabledAxes);
    double lowest = 65535;
    double highest = 0;
    for (const TimelinePoint& point : points) {
        for (const std::uint16_t value : point.values) {
            lowest = std::min<double>(lowest, value);
            highest = std::max<double>(highest, value);
        }
    }
    if (lowest >= highest) {
        lowest -= 1;
        highest += 1;
    }
    const double span = highest - lowest;
    lowest -= span * 0.05;
    highest += span * 0.05;
    const double last = static_cast<double>(points.back().time);
    const double end = last > 0 ? last : 1;
    const double plotWidth = PLOT_WIDTH - PLOT_LEFT - PLOT_RIGHT;
    const double plotHeight = PLOT_HEIGHT - PLOT_TOP - PLOT_BOTTOM;
    const auto x = [&](double time) { return PLOT_LEFT + time / end * plotWidth; };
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
    for (double t = 0; t <= end + timeStep * 1e-9; t += timeStep) {
        svg += "<line class=\"grid\" x1=\"" + Number(x(t)) + "\" x2=\"" + Number(x(t)) +
               "\" y1=\"" + std::to_string(PLOT_TOP) + "\" y2=\"" + Number(PLOT_TOP + plotHeight) +
               "\"/><text class=\"tick\" x=\"" + Number(x(t)) + "\" y=\"" +
               Number(PLOT_TOP + plotHeight + 16) + "\" text-anchor=\"middle\">" + TickText(t) +
               "</text>\n";
    }
    const double valueStep = NiceStep(highest - lowest, 5);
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
        const Motion::Node& node = view.motion.nodes[static_cast<std::size_t>(point.node)];
        svg += "<line class=\"pose-mark\" x1=\"" + Number(x(static_cast<double>(point.time))) +
               "\" x2=\"" + Number(x(static_cast<double>(point.time))) + "\" y1=\"" +
               std::to_string(PLOT_TOP) + "\" y2=\"" + Number(PLOT_TOP + plotHeight) +
               "\"><title>" +
               EscapeHtml("node " + std::to_string(point.node) +
                          (node.name.empty() ? "" : " \u201C" + node.name + "\u201D") +
                          " reached at time " + std::to_string(point.time)) +
               "</title></line>\n";
    }
    for (int axis = 0; axis < axes; ++axis) {
        const std::string colour = AxisColour(axis);
        std::string line = "<polyline class=\"axis-line\" data-axis=\"" + std::to_string(axis) +
                           "\" stroke=\"" + colour + "\" points=\"";
        std::string dots;
        for (const TimelinePoint& point : points) {
            const double px = x(static_cast<double>(point.time));
            const double py = y(point.values[static_cast<std::size_t>(axis)]);
            line += Number(px) + "," + Number(py) + " ";
            dots +=
                "<circle class=\"point\" data-axis=\"" + std::to_string(axis) + "\" cx=\"" +
                Number(px) + "\" cy=\"" + Number(py) + "\" r=\"3.5\" fill=\"" + colour +
                "\"><title>" +
                EscapeHtml(PointWords(view, view.motion.nodes[static_cast<std::size_t>(point.node)],
                                      point, axis)) +
                "</title></circle>\n";
        }
        line.pop_back();
        svg += line + "\"/>\n" + dots;
    }
    return svg + "</svg>\n";
}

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

std::string TimelineSection(const MotionView& view) {
    std::string html = "<section id=\"timeline\">\n<h2>Timeline</h2>\n<p id=\"timeline-path\">" +
                       EscapeHtml(PathWords(view)) + "</p>\n";
    if (view.timeline.loopsBackTo >= 0) {
        html += "<p id=\"timeline-loop\" class=\"loop-note\">loops back to node " +
                std::to_string(view.timeline.loopsBackTo) + "</p>\n";
    }
    if (view.timeline.points.empty() || view.motion.enabledAxes == 0) {
        return html +
               "<p id=\"timeline-empty\">No pose lies on that path, so there is nothing "
               "to plot.</p>\n</section>\n";
    }
    html +=
        "<p>Each pose is reached at the end of its pose time, summed from the start; time "
        "is in the file's own units. Lines join the poses; how an axis moves between them "
        "is the board's.</p>\n";
    const motion::AxisProfile* profile = view.motion.profile ? &*view.motion.profile : nullptr;
    if (!view.timeline.points.empty() && view.timeline.points.back().seconds) {
        html += "<p id=\"timeline-seconds\">On the board, by the axis profile, the path takes " +
                SecondsText(*view.timeline.points.back().seconds) + " s.</p>\n";
    }
    html += "<div id=\"legend\" aria-label=\"axes\">";
    for (int axis = 0; axis < view.motion.enabledAxes; ++axis) {
        const std::string name =
            profile != nullptr && static_cast<std::size_t>(axis) < profile->axes.size()
                ? "axis " + std::to_string(axis) + " " +
                      profile->axes[static_cast<std::size_t>(axis)].name
                : "axis " + std::to_string(axis);
        html += "<button type=\"button\" class=\"axis-toggle\" data-axis=\"" +
                std::to_string(axis) + "\" aria-pressed=\"true\"><span class=\"swatch\" " +
                "style=\"background:" + AxisColour(axis) + "\"></span>" + EscapeHtml(name) +
                "</button>";
    }
    html +=
        "</div>\n<p id=\"readout\" aria-live=\"polite\">Point at a pose for its node, time "
        "and value.</p>\n";
    return html + TimelineSvg(view) + "</section>\n";
}

}  // namespace koltra2::render
