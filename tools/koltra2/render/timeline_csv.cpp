// The timeline as CSV, for spreadsheets and plotting tools.
#include <string>

#include "render/describe.h"
#include "render/render.h"

namespace koltra2::render {

namespace {

// A name as one CSV field: quoted when it holds a comma, a quote or a line
// break, its quotes doubled.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted(1, '"');
    for (const char c : text) {
        if (c == '"') {
            quoted.push_back('"');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace

// The axes by the profile's names, where it gives them; the board's time in
// seconds after the file's, where it tells how long a unit lasts.
std::string TimelineCsv(const MotionView& view) {
    const motion::AxisProfile* profile = view.motion.profile ? &*view.motion.profile : nullptr;
    const bool seconds = profile != nullptr && profile->timeUnitSeconds.has_value();
    std::string csv = seconds ? "time,seconds" : "time";
    for (int axis = 0; axis < view.motion.enabledAxes; ++axis) {
        csv.push_back(',');
        csv.append(CsvField(motion::AxisLabel(profile, static_cast<std::size_t>(axis))));
    }
    csv += "\n";
    for (const TimelinePoint& point : view.timeline.points) {
        csv += std::to_string(point.time);
        if (seconds) {
            csv.push_back(',');
            csv.append(SecondsText(point.seconds.value_or(0)));
        }
        for (const std::uint16_t value : point.values) {
            csv += ',';
            csv += std::to_string(value);
        }
        csv += "\n";
    }
    return csv;
}

}  // namespace koltra2::render
