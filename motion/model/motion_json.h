// The motion model's JSON as values (schema 1, docs/motion-model.md): what
// the library's callers inside the project hand on without printing and
// reading it again, such as the control center, which answers with them.
// The text of motion.h (MotionToJson, MotionFromJson) is these values
// printed and read, for the C calls and the tool's files.
#ifndef KOLTRA2_MOTION_MODEL_MOTION_JSON_H
#define KOLTRA2_MOTION_MODEL_MOTION_JSON_H

#include <nlohmann/json.hpp>

#include <string>

#include "motion.h"

namespace koltra2::motion {

using Json = nlohmann::ordered_json;

// The model, and the model of a value: false, with the reason naming the
// field, for a value that is no model of schema 1.
Json MotionJson(const Motion& motion);
bool MotionOfJson(const Json& json, Motion& motion, std::string& error);
// {"file", "verdict", "findings"}: the checker's report alone.
Json CheckReportJson(const Motion& motion);
// {"result", "code", "reason", "line", "imageLength", "transfers"}
Json VerdictJson(const Verdict& verdict);
// {"file", "line", "node", "severity", "code", "message"}: the one shape of
// a finding.
Json FindingJson(const Finding& finding);
// {"bytes", "digest"}, null for a stamp not known; and the stamp of such a
// value: false, with the reason, for anything else.
Json StampJson(const FileStamp& stamp);
bool StampOfJson(const Json& json, FileStamp& stamp, std::string& error);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_MODEL_MOTION_JSON_H
