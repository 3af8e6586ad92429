/*
 * Turns a motion into the JSON document the page shows, whether it was read from a file or is held
 * in memory. Both entry points first settle what differs between them, the name under "file" and
 * whether the page may edit, then hand the motion over to one shared step that adds the rest. That
 * step compiles the motion for its stamp, builds one view of it, and takes the model, the data and
 * the drawings from that view, so they all describe the same nodes. No state is kept between
 * calls.
 */
#include "motion_document.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "KOLTRA2_SDK.h"
#include "describe.h"
#include "drawing.h"
#include "model/motion_json.h"
#include "utf.h"
#include "view/motion_view.h"

namespace koltra2::serve {

namespace {

bool IsUtf8(const std::string& text) {
    // Text passes only if it comes back byte for byte from the trip through UTF-16; a single
    // changed byte fails it.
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
    // One entry per node, in node order: the null of a node that is no pose keeps later entries at
    // their node's index.
    for (const motion::Motion::Node& node : view.motion.nodes) {
        timeBytes.push_back(node.kind == motion::NodeKind::Pose ? Json(motion::ShownTimeByte(node))
                                                                : Json(nullptr));
    }
    Json points = Json::array();
    for (const motion::TimelinePoint& point : view.timeline.points) {
        points.push_back({{"node", point.node}, {"time", point.time}});
    }
    // 0 is a real target here, so only a negative value becomes null.
    const int back = view.timeline.loopsBackTo;
    return {{"links", links},
            {"reachable", view.reachable},
            {"timeBytes", timeBytes},
            {"timeline",
             {{"path", view.timeline.path},
              {"points", points},
              {"loopsBackTo", back >= 0 ? Json(back) : Json(nullptr)}}}};
}

// The page's timeline marks each point, with the words that name it, up to
// this many: past it, the markers alone made most of a long motion's answer
// (256 poses on 62 axes: 3.6 MB of 4.2) and slowed every edit's redrawing.
constexpr std::size_t PAGE_MARKED_POINTS = 2048;

Json DrawingJson(const motion::MotionView& view, int zoom) {
    return {
        {"zoom", zoom},
        {"graph",
         view.motion.nodes.empty() ? Json(nullptr) : render::DrawnJson(render::GraphDrawing(view))},
        {"timeline", render::DrawnJson(render::TimelineDrawing(view, zoom, PAGE_MARKED_POINTS))}};
}

// A pose's spelling of its values, where it is the writer's own, says
// nothing the values do not.
void LeaveOutWritersSpelling(Json& model) {
    // One differing axis keeps the pose's whole "axisText", since the spellings are matched to the
    // values by position.
    for (Json& node : model["nodes"]) {
        const auto text = node.find("axisText");
        if (text == node.end()) {
            continue;
        }
        const Json& values = node["axisValues"];
        // Unequal lengths keep the text, and also keep the loop from indexing past its end.
        bool own = text->size() == values.size();
        for (std::size_t axis = 0; own && axis < values.size(); ++axis) {
            char spelled[16];
            // The mask keeps the low 16 bits, so -1 is spelled "0xFFFF" and 10 "0x000A"; a file's
            // "0x000a" differs in case and stays.
            std::snprintf(spelled, sizeof spelled, "0x%04X",
                          static_cast<unsigned>(values[axis].get<std::int64_t>() & 0xFFFF));
            own = (*text)[axis] == spelled;
        }
        if (own) {
            node.erase("axisText");
        }
    }
}

// The parts of both documents after "file", in their order.
void AddShown(Json& document, motion::Motion motion, bool editable, int zoom) {
    // Taken before the motion is moved into the view; after that, only view.motion may be read.
    const motion::FileStamp image = ImageStamp(motion);
    const motion::MotionView view = motion::ViewOfMotion(std::move(motion));
    Json model = motion::MotionJson(view.motion);
    LeaveOutWritersSpelling(model);
    const int result = view.motion.verdict.result;
    document["model"] = std::move(model);
    document["editable"] = editable;
    document["meaning"] = KOLTRA2_ResultMeaning(result);
    document["pauseFloorMs"] = motion::PauseFloorMs(view.motion);
    document["imageStamp"] = motion::StampJson(image);
    document["view"] = ViewJson(view);
    document["drawing"] = DrawingJson(view, zoom);
}

}  // namespace

motion::FileStamp ImageStamp(const motion::Motion& motion) {
    if (motion.nodes.empty()) {
        return {};
    }
    const motion::CompiledModel compiled = motion::CompileModel(motion);
    // A motion can fail in two ways, refused by the compiler or compiled with a verdict other than
    // OK; both give the empty stamp.
    if (compiled.refusal.Refused() || compiled.motion.verdict.result != KOLTRA2_OK) {
        return {};
    }
    return motion::StampBytes(compiled.motion.image);
}

Json MotionDocument(const std::string& shown, motion::MotionRead read, int zoom) {
    // Judged before the name is replaced, so that the test covers the name the reading carried,
    // not `shown`.
    const bool editable = Editable(read);
    read.motion.file = shown;
    Json document = {{"file", shown}};
    AddShown(document, std::move(read.motion), editable, zoom);
    return document;
}

Json ModelDocument(motion::Motion motion, int zoom) {
    Json document = {{"file", motion.file.empty() ? Json(nullptr) : Json(motion.file)}};
    AddShown(document, std::move(motion), true, zoom);
    return document;
}

}  // namespace koltra2::serve
