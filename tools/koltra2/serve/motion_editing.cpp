/*
 * Answers two requests of the editor: a list of edits applied to the motion in the request's body,
 * and a new motion of one pose. Both end in Shown, which checks the motion and builds the
 * document, so a motion the writer cannot write still comes back with status 200 and the refusal
 * inside. The handlers write no file and hold the motion by value, so an early return simply drops
 * it. A helper that fails fills `refusal` and gives nothing, and the handler then returns that
 * refusal.
 */
#include "motion_editing.h"

#include <algorithm>
#include <utility>

#include "drawing.h"
#include "model/motion_json.h"
#include "motion_document.h"
#include "motion_edits.h"

namespace koltra2::serve {

namespace {

// The motion checked as it stands and shown: the document, with the
// writer's refusal, when it cannot be written, in place of the findings.
Answer Shown(motion::Motion motion, int zoom) {
    // An unnamed motion borrows a name for the check alone; `named` is kept so that the name is
    // taken off again before the document is built.
    const bool named = !motion.file.empty();
    if (!named) {
        motion.file = UNNAMED_MOTION;
    }
    motion::Refusal unwritten;
    const bool written = motion::CheckMotion(motion, unwritten);
    if (!written) {
        // What the motion holds here comes from no completed check, so it must not reach the page
        // as a result.
        motion.findings.clear();
        motion.verdict = {};
    }
    if (!named) {
        motion.file.clear();
    }
    Json document = ModelDocument(std::move(motion), zoom);
    if (!written) {
        document["model"]["verdict"] = nullptr;
    }
    document["refusal"] = written ? Json(nullptr) : RefusalJson(unwritten);
    return {200, document};
}

// Where a new pose puts an axis: its home, or the middle of its limits, by
// the profile; the value a new pose takes where the profile says nothing.
std::int64_t StartingValue(const std::optional<motion::ProfileRead>& profile, std::size_t axis) {
    // An axis past the profile's last is treated as if there were no profile: with four axes in
    // it, axes 4 and 5 of a six-axis pose get NEW_AXIS_VALUE.
    if (!profile || !profile->found || axis >= profile->profile.axes.size()) {
        return motion::NEW_AXIS_VALUE;
    }
    const motion::AxisLimits& limits = profile->profile.axes[axis];
    if (limits.home) {
        return *limits.home;
    }
    // With no home, NEW_AXIS_VALUE is taken if it lies within the limits, else the limit nearer to
    // it. std::clamp needs `lowest` to be no greater than `highest`.
    return std::clamp(motion::NEW_AXIS_VALUE, limits.lowest, limits.highest);
}

}  // namespace

std::optional<int> ZoomOfBody(const Json& body, Answer& refusal) {
    if (!body.contains("zoom")) {
        return 1;
    }
    // The range alone is not enough: 3 lies between 1 and 8 but matches no entry of
    // TIMELINE_ZOOMS, so it falls through the loop to the refusal below.
    const std::optional<long long> zoom = WholeField(body, "zoom", 1, 8, refusal);
    if (!zoom) {
        return std::nullopt;
    }
    for (const int allowed : render::TIMELINE_ZOOMS) {
        if (*zoom == allowed) {
            return allowed;
        }
    }
    refusal = Refuse(400, "\"zoom\" is 1, 2, 4 or 8");
    return std::nullopt;
}

Answer EditModel(const Json& body) {
    Answer refusal;
    std::optional<motion::Motion> motion = ModelOfBody(body, refusal);
    // The zoom is read only once there is a motion, so `refusal` keeps the first failure, and the
    // one test of `zoom` below covers both.
    const std::optional<int> zoom = motion ? ZoomOfBody(body, refusal) : std::nullopt;
    if (!zoom) {
        return refusal;
    }
    const auto edits = body.find("edits");
    if (edits != body.end() && !edits->is_array()) {
        return Refuse(400,
                      "\"edits\" is a list of edits, such as [{\"edit\": \"remove\", "
                      "\"node\": 3}]");
    }
    if (edits != body.end()) {
        for (std::size_t k = 0; k < edits->size(); ++k) {
            // Each edit works on the motion as the edits before it left it, so its node numbers
            // must fit that state and not the model as sent.
            const motion::EditOutcome outcome = motion::ApplyEdit(*motion, (*edits)[k].dump());
            if (!outcome.requestError.empty()) {
                return Refuse(400, "edit " + std::to_string(k + 1) +
                                       " cannot be read: " + outcome.requestError);
            }
            if (outcome.refusal.Refused()) {
                // Earlier edits of the list may already have changed `motion`; returning here
                // discards them too, so the list takes effect as a whole or not at all.
                Answer answer =
                    Refuse(422, "the motion is as it was: " + motion::RefusalText(outcome.refusal));
                answer.body["refusal"] = RefusalJson(outcome.refusal);
                // Counted from 0, while the message of the 400 above counts from 1: the first edit
                // is 0 here and "edit 1" there.
                answer.body["edit"] = k;
                return answer;
            }
        }
    }
    return Shown(std::move(*motion), *zoom);
}

Answer NewModel(const Json& body, const std::optional<motion::ProfileRead>& profile) {
    const std::string formats = motion::FormatName(motion::ImageFormat::V1R4) + " or " +
                                motion::FormatName(motion::ImageFormat::WordN);
    const auto named = body.find("format");
    const std::optional<motion::ImageFormat> format =
        named != body.end() && named->is_string() ? motion::FormatNamed(named->get<std::string>())
                                                  : std::nullopt;
    if (!format || *format == motion::ImageFormat::Unknown) {
        return Refuse(400, "\"format\" is " + formats);
    }
    motion::TextEncoding encoding = motion::TextEncoding::Ansi;
    if (const auto given = body.find("encoding"); given != body.end()) {
        const std::optional<motion::TextEncoding> chosen =
            given->is_string() ? motion::EncodingNamed(given->get<std::string>()) : std::nullopt;
        // A missing field leaves Ansi, but one that is given must name an encoding: null or a
        // number is refused here.
        if (!chosen) {
            return Refuse(400, "\"encoding\" is " +
                                   motion::EncodingName(motion::TextEncoding::Ansi) + " or " +
                                   motion::EncodingName(motion::TextEncoding::Utf16));
        }
        encoding = *chosen;
    }
    Answer refusal;
    // The most a pose holds; the writer holds each format to its own.
    const std::optional<long long> axes = WholeField(body, "axes", 1, motion::POSE_AXES, refusal);
    const std::optional<int> zoom = axes ? ZoomOfBody(body, refusal) : std::nullopt;
    if (!zoom) {
        return refusal;
    }
    motion::Motion::Node pose;
    pose.kind = motion::NodeKind::Pose;
    pose.poseTime = motion::NEW_POSE_TIME;
    for (long long axis = 0; axis < *axes; ++axis) {
        pose.axisValues.push_back(StartingValue(profile, static_cast<std::size_t>(axis)));
    }
    motion::Motion made;
    const motion::Refusal refused = motion::SequenceMotion(*format, {pose}, made);
    if (refused.Refused()) {
        return Refuse(400, "no motion was made: " + motion::RefusalText(refused));
    }
    made.encoding = encoding;
    // The text itself is thrown away; only its refusal matters. Without this, a motion the writer
    // refuses would come back from Shown as a 200.
    if (const motion::MotionText text = motion::RenderMotionText(made, encoding);
        text.refusal.Refused()) {
        return Refuse(400, "no motion was made: " + motion::RefusalText(text.refusal));
    }
    // Set before Shown, so that the motion is checked and shown together with the profile its
    // starting values were drawn from.
    if (profile && profile->found) {
        made.profile = profile->profile;
    }
    return Shown(std::move(made), *zoom);
}

}  // namespace koltra2::serve
