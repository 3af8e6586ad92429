// A motion file as the control center's motion panel shows it: the node
// graph and the timeline drawn as 'koltra2 show' draws them, the checker's
// findings on their nodes, the library's verdict and a summary, and the
// file's revision, which tells whether it changed on disk since.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H

#include <filesystem>
#include <string>

#include "board/reports.h"
#include "motion.h"

namespace koltra2::serve {

// `shown` is the file's name in the folder, which the library opens (the
// served folder is the current one); `path` the file itself.
//   {"file", "result" {"name", "code", "meaning"}, "reason", "verdict",
//    "format", "encoding", "summary" {"nodes", "enabledAxes", "imageLength",
//    "transfers", "pauseFloorMs"}, "findings" [{"file", "line", "severity",
//    "code", "message", "node"}], "graph" (SVG, null without nodes),
//    "timeline" (HTML), "revision" (of the bytes the model was read from),
//    "model" (the motion's model, docs/motion-model.md; null for a file
//    that cannot be read)}
cli::Json MotionDocument(const std::string& shown, const std::filesystem::path& path);

// The revision of the file's bytes as they are now: equal revisions, equal
// bytes (as far as a 64-bit hash tells); empty when the file cannot be read.
std::string FileRevision(const std::filesystem::path& path);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_DOCUMENT_H
