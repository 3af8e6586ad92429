// The timeline as CSV, for spreadsheets and plotting tools.
#include <string>

#include "render/render.h"

namespace koltra2::render {

std::string TimelineCsv(const MotionView& view) {
    std::string csv = "time";
    for (int axis = 0; axis < view.motion.enabledAxes; ++axis) {
        csv += ",axis";
        csv += std::to_string(axis);
    }
    csv += "\n";
    for (const TimelinePoint& point : view.timeline.points) {
        csv += std::to_string(point.time);
        for (const std::uint16_t value : point.values) {
            csv += ',';
            csv += std::to_string(value);
        }
        csv += "\n";
    }
    return csv;
}

}  // namespace koltra2::render
