// /api/motion: a motion file of the folder, read once and shown; saved from
// the editor's model; and the editor's model checked as it stands.
#include "motion.h"
#include "api/api.h"
#include "motion_document.h"
#include "motion_edits.h"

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
    // The poses are held to the axis profile beside the file, if there is
    // one.
    const std::u16string path = read.found.folder->Path() + u"/" + read.found.leaf;
    return {200,
            MotionDocument(read.found.name, motion::ReadMotionBytes(read.bytes, read.found.name,
                                                                    motion::ProfileBeside(path)))};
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
