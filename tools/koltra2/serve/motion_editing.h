// The editor's motion as the server sees it between saves: the page holds
// the model (the JSON of docs/motion-model.md) and changes its fields; every
// change to its nodes (one added, removed, moved in list or in play order,
// given another kind) is the motion library's rule (motion::ApplyEdit),
// applied here, and after every change the page asks for the motion as it
// now stands: checked, and drawn as `koltra2 show` draws it, so that what
// the page shows is what is being edited.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_EDITING_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_EDITING_H

#include <optional>
#include <string>

#include "api/exchange.h"
#include "motion.h"

namespace koltra2::serve {

// POST /api/motion/edit, {"model", "edits"?: [EDIT, ...], "zoom"?: N}: each
// edit (motion.h's ApplyEdit: {"edit": "insert", ...}) applied in order,
// then the motion checked and drawn at the timeline's zoom (1 when not
// given). 200 with {"model" (its findings and verdict the check's; none and
// null when the writer cannot write it), "refusal" (the writer's, or null),
// "view", "drawing", "imageStamp"} (motion_document.h); 400 a body that
// holds no model, an edit that is none (naming its field) or a zoom that is
// none; 422 an edit its rule refuses, with {"refusal": {"node", "reason",
// "text"}, "edit": K} (the place of the edit in the list), nothing changed.
Answer EditModel(const Json& body);

// POST /api/motion/new, {"format", "encoding"?, "axes"}: a motion of one
// pose on `axes` axes (from 1 to as many as the format holds), played from the start
// to its end (motion::SequenceMotion), each axis at its home in `profile`
// (or the middle of its limits), else at the value a new pose takes; not
// in any file yet. 200 with the document EditModel gives, "file" null; 400
// a format, an encoding or a count of axes that is none.
Answer NewModel(const Json& body, const std::optional<motion::ProfileRead>& profile);

// The timeline's zoom a body asks for ("zoom", one of
// render::TIMELINE_ZOOMS), 1 when it asks none; nothing, with the refusal,
// for any other.
std::optional<int> ZoomOfBody(const Json& body, Answer& refusal);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_EDITING_H
