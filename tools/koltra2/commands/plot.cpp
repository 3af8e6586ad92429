// koltra2 plot FILE: the timeline as CSV.
#include <string>

#include "board/reports.h"
#include "cli/exits.h"
#include "commands/commands.h"
#include "commands/motion_views.h"
#include "render/render.h"

namespace koltra2::cli {

namespace {

using motion::MotionView;

Json TimelineJson(const std::string& shown, const MotionView& view) {
    Json document = Heading(shown, view);
    document["enabledAxes"] = view.motion.enabledAxes;
    document["path"] = view.timeline.path;
    Json points = Json::array();
    for (const motion::TimelinePoint& point : view.timeline.points) {
        Json entry = {{"node", point.node}, {"time", point.time}, {"values", point.values}};
        if (point.seconds) {
            entry["seconds"] = *point.seconds;
        }
        points.push_back(entry);
    }
    document["points"] = points;
    if (view.motion.profile) {
        Json names = Json::array();
        for (int axis = 0; axis < view.motion.enabledAxes; ++axis) {
            names.push_back(
                motion::AxisLabel(&*view.motion.profile, static_cast<std::size_t>(axis)));
        }
        document["axisNames"] = names;
    }
    document["loopsBackTo"] =
        view.timeline.loopsBackTo >= 0 ? Json(view.timeline.loopsBackTo) : Json(nullptr);
    return document;
}

std::string PlotText(const MotionView& view, const std::string&) {
    return render::TimelineCsv(view);
}

int RunPlot(const CommandLine& line) {
    if (line.Has("--csv") && line.Has("--json")) {
        return UsageError("plot: --csv and --json are two forms; name one", "plot");
    }
    return RunShowing("plot", line, PlotText, TimelineJson);
}

}  // namespace

const ToolCommand& PlotCommand() {
    static const ToolCommand row = {
        "plot",
        {MotionFileArgument(),
         {.name = "--csv", .help = "the timeline as CSV (the form plot writes unasked)"},
         OutputOption("CSV", "write the CSV to CSV rather than to stdout"),
         ProfileOption(),
         JsonOption()},
        "FILE's timeline as CSV",
        R"(Writes FILE's timeline as CSV: a header, then one row per pose met by
following next links from the start node, with the pose times summed (in
the file's units) and each enabled axis's value. With an axis profile
(koltra2-axes.json beside FILE, or --profile), the columns carry the axes'
names, and a column of seconds follows the time where the profile says how
long a unit of the board's time byte lasts. With --json, the path, the
poses and where the path loops back, as a document.
)",
        RunPlot};
    return row;
}

}  // namespace koltra2::cli
