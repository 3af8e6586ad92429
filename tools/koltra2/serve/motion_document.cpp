#include "motion_document.h"

#include <utility>

#include "KOLTRA2_SDK.h"
#include "describe.h"
#include "model/motion_json.h"
#include "utf.h"
#include "view/motion_view.h"

namespace koltra2::serve {

namespace {

bool IsUtf8(const std::string& text) {
    return util::Utf16ToUtf8(util::Utf8ToUtf16(text)) == text;
}

// Whether the page may edit it and save it back as it is.
bool Editable(const motion::MotionRead& read) {
    if (read.result != KOLTRA2_OK || !read.motion.stamp.known || !IsUtf8(read.motion.file)) {
        return false;
    }
    for (const motion::Motion::Node& node : read.motion.nodes) {
        if (!IsUtf8(node.name)) {
            return false;
        }
    }
    return true;
}

Json ViewJson(const motion::MotionView& view) {
    Json links = Json::array();
    for (const motion::ModelLink& link : view.links) {
        links.push_back({{"kind", render::LinkWord(link.kind)},
                         {"from", link.from},
                         {"to", link.to},
                         {"index", link.index}});
    }
    Json timeBytes = Json::array();
    for (const motion::Motion::Node& node : view.motion.nodes) {
        timeBytes.push_back(node.kind == motion::NodeKind::Pose ? Json(motion::ShownTimeByte(node))
                                                                : Json(nullptr));
    }
    Json points = Json::array();
    for (const motion::TimelinePoint& point : view.timeline.points) {
        points.push_back({{"node", point.node}, {"time", point.time}});
    }
    const int back = view.timeline.loopsBackTo;
    return {{"links", links},
            {"reachable", view.reachable},
            {"timeBytes", timeBytes},
            {"timeline",
             {{"path", view.timeline.path},
              {"points", points},
              {"loopsBackTo", back >= 0 ? Json(back) : Json(nullptr)}}}};
}

}  // namespace

Json MotionDocument(const std::string& shown, motion::MotionRead read) {
    const bool editable = Editable(read);
    read.motion.file = shown;
    const motion::MotionView view = motion::ViewOfMotion(std::move(read.motion));
    Json model = motion::MotionJson(view.motion);
    for (Json& node : model["nodes"]) {
        node.erase("axisText");
    }
    const int result = view.motion.verdict.result;
    return {{"file", shown},
            {"model", std::move(model)},
            {"editable", editable},
            {"meaning", KOLTRA2_ResultMeaning(result)},
            {"pauseFloorMs", motion::PauseFloorMs(view.motion)},
            {"view", ViewJson(view)}};
}

}  // namespace koltra2::serve
