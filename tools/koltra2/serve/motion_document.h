// A motion as the control center's motion panel shows it, from one reading
// of its file: the model (docs/motion-model.md) with its findings and its
// verdict, and the view of it as data for the page to draw (the links as
// the compiler follows them, the nodes the start reaches, each pose's time
// byte, the timeline's path and points), each fact once.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H

#include "api/exchange.h"
#include "motion.h"

namespace koltra2::serve {

//   {"file", "model" (its nodes without the spelling of each axis value,
//    which the page does not show), "editable" (false for a file the
//    library cannot open, or whose names are not UTF-8, which the page
//    would change in saving), "meaning" (of the verdict's result),
//    "pauseFloorMs", "view" {"links" [{"kind", "from", "to", "index"}],
//    "reachable" [...], "timeBytes" [...] (null for a node that is no pose),
//    "timeline" {"path", "points" [{"node", "time"}], "loopsBackTo"}}}
// `read` is the reading of the file named `shown`.
Json MotionDocument(const std::string& shown, motion::MotionRead read);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H
