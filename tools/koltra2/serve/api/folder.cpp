// GET /api/motions: the motion files of the folder served.
#include "api/api.h"

namespace koltra2::serve::api {

Answer ListMotions(Center& center, const Request&) {
    bool complete = true;
    Json files = Json::array();
    for (const ListedFile& file : center.folder.List(complete)) {
        files.push_back({{"file", file.name}, {"bytes", file.bytes}});
    }
    return {200, {{"folder", center.folder.Shown()}, {"files", files}, {"complete", complete}}};
}

}  // namespace koltra2::serve::api
