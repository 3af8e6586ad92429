// A motion as the control center's motion panel shows it, from one reading
// of its file or from the editor's model as it stands: the model
// (docs/motion-model.md) with its findings and its verdict, the view of it
// as data (the links as the compiler follows them, the nodes the start
// reaches, each pose's time byte, the timeline's path and points), and its
// node graph and timeline drawn as `koltra2 show` draws them (render's
// drawing.h), which the page only puts on the screen; each fact once.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H

#include "api/exchange.h"
#include "motion.h"

namespace koltra2::serve {

//   {"file", "model" (each pose's spelling of its values, "axisText", only
//    where the file spells one otherwise than the writer does), "editable"
//    (false for a file the library cannot open, or whose names are not
//    UTF-8, which the page would change in saving), "meaning" (of the
//    verdict's result), "pauseFloorMs", "imageStamp" (the stamp of the image
//    the library compiles of it, as a load sends it: {"bytes", "digest"},
//    null for none), "view" {"links" [{"kind", "from", "to", "index"}],
//    "reachable" [...], "timeBytes" [...] (null for a node that is no pose),
//    "timeline" {"path", "points" [{"node", "time"}], "loopsBackTo"}},
//    "drawing" {"zoom", "graph" (null for no nodes), "timeline"}}
// `read` is the reading of the file named `shown`; the timeline is drawn at
// `zoom` (render::TIMELINE_ZOOMS).
Json MotionDocument(const std::string& shown, motion::MotionRead read, int zoom = 1);

// The same of a motion held in memory (the editor's, checked): "file" its
// own (null for none), "editable" true.
Json ModelDocument(motion::Motion motion, int zoom = 1);

// The stamp of the image the library compiles of the motion; not known
// for a motion it cannot compile.
motion::FileStamp ImageStamp(const motion::Motion& motion);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H
