// GET /api/session: what the page needs to know before it asks anything
// else, each fact from the home the library and the tool keep it in: the
// board driven, the folder served, the limits of a request, the board's
// variables, and the motion files' formats, encodings and kinds of node
// with the ranges the writer holds their fields to.
#include "api/api.h"
#include "http.h"
#include "motion.h"
#include "motion_edits.h"

namespace koltra2::serve::api {

namespace {

constexpr motion::ImageFormat FORMATS[] = {motion::ImageFormat::V1R4, motion::ImageFormat::WordN};

// An encoding in a person's words, as the page shows it.
const char* EncodingWords(motion::TextEncoding encoding) {
    return encoding == motion::TextEncoding::Utf16 ? "UTF-16LE" : "8-bit text";
}

Json MotionFacts() {
    Json formats = Json::array();
    for (const motion::ImageFormat format : FORMATS) {
        // A format holds the kinds it has fields for.
        Json kinds = Json::array();
        for (const motion::NodeKind kind : motionfile::NODE_KINDS) {
            if (!motion::FieldRanges(format, kind).empty()) {
                kinds.push_back(motion::NodeKindName(kind));
            }
        }
        formats.push_back({{"name", motion::FormatName(format)}, {"kinds", kinds}});
    }
    Json encodings = Json::array();
    for (const motion::TextEncoding encoding :
         {motion::TextEncoding::Ansi, motion::TextEncoding::Utf16}) {
        encodings.push_back(
            {{"name", motion::EncodingName(encoding)}, {"words", EncodingWords(encoding)}});
    }
    Json kinds = Json::array();
    for (const motion::NodeKind kind : motionfile::NODE_KINDS) {
        Json fields = Json::object();
        for (const motion::ImageFormat format : FORMATS) {
            Json ranges = Json::array();
            for (const motion::FieldRange& range : motion::FieldRanges(format, kind)) {
                ranges.push_back(
                    {{"field", range.field}, {"low", range.low}, {"high", range.high}});
            }
            fields[motion::FormatName(format)] = ranges;
        }
        kinds.push_back({{"name", motion::NodeKindName(kind)},
                         {"keyword", motion::NodeKindKeyword(kind)},
                         {"words", motion::NodeKindWords(kind)},
                         {"hasNext", motionfile::KindHasNext(kind)},
                         {"jumps", motionfile::KindJumps(kind)},
                         {"fields", fields}});
    }
    return {
        {"formats", formats},
        {"encodings", encodings},
        {"kinds", kinds},
        {"poseAxes", motion::POSE_AXES},
        {"newNode", {{"poseTime", motion::NEW_POSE_TIME}, {"axisValue", motion::NEW_AXIS_VALUE}}},
        {"backupSuffix", BACKUP_SUFFIX}};
}

}  // namespace

Answer GetSession(Center& center, const Request&) {
    return {200,
            {{"tool", KOLTRA2_VERSION},
             {"board", center.board.Description()},
             {"folder", center.folder.Shown()},
             {"limits",
              {{"body", LONGEST_BODY},
               {"name", LONGEST_NAME},
               {"motionFile", LONGEST_MOTION_FILE},
               {"progressWaitMs", LONGEST_PROGRESS_WAIT_MS}}},
             {"variables",
              {{"count", cli::VARIABLE_COUNT},
               {"servoPower", cli::SERVO_POWER_VARIABLE},
               {"lowest", cli::VARIABLE_LOWEST},
               {"highest", cli::VARIABLE_HIGHEST}}},
             {"motion", MotionFacts()}}};
}

}  // namespace koltra2::serve::api
