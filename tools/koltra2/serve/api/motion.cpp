// /api/motion: a motion file of the folder, read once and shown; saved from
// the editor's model; and the editor's model checked as it stands.
#include "motion.h"
#include "api/api.h"
#include "motion_document.h"
#include "motion_edits.h"
#include "utf.h"

namespace koltra2::serve::api {

Answer GetMotion(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<std::string> file = FileParameter(request, refusal);
    if (!file) {
        return refusal;
    }
    ReadFile read = center.folder.Read(*file);
    if (read.found.status != 200) {
        return Refuse(read.found.status, read.found.refusal);
    }
    // A file the system would not open: the library tells why from its
    // status, without reading it. The poses are held to the axis profile
    // beside the file, if there is one.
    const std::u16string path = util::Utf8ToUtf16(Utf8FromPath(read.found.path));
    motion::MotionRead motion = read.opened ? motion::ReadMotionBytes(read.bytes, read.found.name,
                                                                      motion::ProfileBeside(path))
                                            : motion::ReadMotion(path, read.found.name);
    return {200, MotionDocument(read.found.name, std::move(motion))};
}

Answer PutMotion(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<std::string> file = FileParameter(request, refusal);
    if (!file) {
        return refusal;
    }
    return SaveModel(center.folder, *file, request.body);
}

Answer CheckMotion(Center&, const Request& request) {
    return CheckModel(request.body);
}

}  // namespace koltra2::serve::api
