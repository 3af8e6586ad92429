// The editor's requests: a motion held in the page (its model, the JSON of
// docs/motion-model.md) checked as it stands, saved through the writer into
// a motion file of the folder, or put into a private file for a load. Each
// takes the request's body, {"model", ...}, as a value and gives the answer;
// a refusal changes nothing on disk.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_EDITS_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_EDITS_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/exchange.h"
#include "motion.h"
#include "motion_folder.h"

namespace koltra2::serve {

// The name an unnamed motion's findings carry, as a check of it names it.
inline constexpr const char* UNNAMED_MOTION = "the editor's motion";

// The writer's refusal as an answer gives it: {"node" (or null), "reason",
// "text"}.
Json RefusalJson(const motion::Refusal& refusal);

// What a backup's name adds to the name of the file it keeps: beside it, one
// version, the last one ("wave.txt.bak").
inline constexpr std::string_view BACKUP_SUFFIX = ".bak";

// The body's "model", read strictly; nothing, with the refusal (400), when
// it is none.
std::optional<motion::Motion> ModelOfBody(const Json& body, Answer& refusal);

// {"file", "verdict", "findings", "refusal"}: the checker's findings on the
// nodes of the motion as it stands, the lines those of the text the writer
// would write; or, when the writer cannot write it, the refusal {"node",
// "reason", "text"} (node null for the motion as a whole) with no findings
// and no verdict.
Answer CheckModel(const Json& body);

// PUT /api/motion?file=NAME, {"model", "revision", "format"?, "encoding"?,
// "replaceReadOnly"?}: written through the writer (atomically, its format
// and encoding kept unless asked for others), the old file kept as its
// backup; "revision" is the stamp of the file as opened (the model's
// "fileStamp"), or null for a file that must not exist yet ("Save as"). The
// writer works on a private copy of the file, in a folder of this user's
// alone; what it makes is then put in the file's place from the folder found
// for it, no link followed, once the file is seen unchanged, all under the
// file's lock. 200 with the motion's new document (motion_document.h), its
// "backup" named, "kept" true when the file's own lines were kept (the model
// told where its nodes came from), and "leftOut" what the file written
// leaves out of the file the model was read from (null for nothing); 400 a
// body that holds no model or no revision; 403 or 404 a name the folder
// refuses; 409 a file that changed on disk since it was opened, that exists
// when none should, or that is read-only (unless "replaceReadOnly" is true);
// 422 a model the writer refuses, with the refusal; 500 a write that failed,
// the old file as it was.
Answer SaveModel(const MotionFolder& folder, std::string_view name, const Json& body);

// A load's motion in a private temporary file (this user's alone) that
// lasts as long as `hold`: `name` the file the library opens, `shown` the
// name its findings carry, `edited` for a motion of the editor's rather
// than a file's.
struct ModelLoad {
    std::string name;
    std::string shown;
    bool edited = false;
    std::shared_ptr<void> hold;
    std::vector<std::uint8_t> bytes;  // of a file's load: what its copy holds
};
// The motion as it stands: its text, as the writer would write it. Nothing,
// with the refusal (400, 422 or 500), when the model cannot be written.
std::optional<ModelLoad> PrepareModelLoad(const Json& body, Answer& refusal);
// The same of a motion held here.
std::optional<ModelLoad> PrepareMotionLoad(const motion::Motion& motion, Answer& refusal);
// A motion file of the folder: a copy of the bytes read from what was found,
// which the library then opens in place of the file, so that nothing but
// those bytes can be loaded. Nothing, with the refusal, when it cannot be
// read or copied.
std::optional<ModelLoad> PrepareFileLoad(const MotionFolder& folder, std::string_view name,
                                         Answer& refusal);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_EDITS_H
