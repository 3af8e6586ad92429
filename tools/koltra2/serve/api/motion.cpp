// /api/motion: a motion file of the folder, read once and shown; saved from
// the editor's model; the editor's model edited by the library's rules,
// checked and drawn as it stands; a new motion; and what a file holds now.
#include "motion.h"
#include "api/api.h"
#include "model/motion_json.h"
#include "motion_document.h"
#include "motion_editing.h"
#include "motion_edits.h"
#include "utf.h"

namespace koltra2::serve::api {

namespace {

// The timeline's zoom the address asks for, as a body asks for it.
std::optional<int> ZoomParameter(const Request& request, Answer& refusal) {
    const std::optional<long long> zoom = WholeParameter(request, "zoom", 1, 1, 8, refusal);
    return zoom ? ZoomOfBody(Json{{"zoom", *zoom}}, refusal) : std::nullopt;
}

}  // namespace

Answer GetMotion(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<std::string> file = FileParameter(request, refusal);
    const std::optional<int> zoom = file ? ZoomParameter(request, refusal) : std::nullopt;
    if (!zoom) {
        return refusal;
    }
    ReadFile read = center.folder.Read(*file);
    if (read.found.status != 200) {
        return Refuse(read.found.status, read.found.refusal);
    }
    // The poses are held to the axis profile beside the file, if there is
    // one.
    return {200, MotionDocument(
                     read.found.name,
                     motion::ReadMotionBytes(read.bytes, read.found.name,
                                             center.folder.ProfileIn(read.found.folder.get())),
                     *zoom)};
}

Answer GetMotionStamp(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<std::string> file = FileParameter(request, refusal);
    if (!file) {
        return refusal;
    }
    const ReadFile read = center.folder.Read(*file);
    if (read.found.status != 200) {
        return Refuse(read.found.status, read.found.refusal);
    }
    return {200,
            {{"file", read.found.name},
             {"fileStamp", motion::StampJson(motion::StampBytes(read.bytes))}}};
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

Answer EditMotion(Center&, const Request& request) {
    return EditModel(request.body);
}

Answer NewMotion(Center& center, const Request& request) {
    // The folder's own axis profile: a new motion lies in the folder until
    // it is saved elsewhere in it.
    return NewModel(request.body, center.folder.ProfileIn(nullptr));
}

}  // namespace koltra2::serve::api
