#include "motion_edits.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "files.h"
#include "model/motion_json.h"
#include "motion_document.h"
#include "motion_editing.h"
#include "utf.h"

namespace koltra2::serve {

namespace {

namespace fs = std::filesystem;

// The name an unnamed motion's findings carry.
constexpr const char* UNNAMED = "the editor's motion";

Json RefusalJson(const motion::Refusal& refusal) {
    return {{"node", refusal.node >= 0 ? Json(refusal.node) : Json(nullptr)},
            {"reason", refusal.reason},
            {"text", motion::RefusalText(refusal)}};
}

Answer Refused(int status, const std::string& message, const motion::Refusal& refusal) {
    Answer answer = Refuse(status, message);
    answer.body["refusal"] = RefusalJson(refusal);
    return answer;
}

// An optional text field naming one of a few choices; false, with the
// refusal, when it is given and names none of them.
template <typename Choice>
bool Choose(const Json& body, const char* field, std::optional<Choice> (*named)(std::string_view),
            const char* choices, std::optional<Choice>& chosen, Answer& refusal) {
    const auto given = body.find(field);
    if (given == body.end() || given->is_null()) {
        return true;
    }
    if (given->is_string()) {
        chosen = named(given->get<std::string>());
    }
    if (!chosen) {
        refusal =
            Refuse(400, std::string("\"") + field + "\" is " + choices + ", not " + given->dump());
        return false;
    }
    return true;
}

// The writer's options a body asks for: "format" and "encoding", each the
// motion's own when not given.
bool WriteOptionsOfBody(const Json& body, motion::WriteOptions& options, Answer& refusal) {
    const std::string formats = motion::FormatName(motion::ImageFormat::V1R4) + " or " +
                                motion::FormatName(motion::ImageFormat::WordN);
    const std::string encodings = motion::EncodingName(motion::TextEncoding::Ansi) + " or " +
                                  motion::EncodingName(motion::TextEncoding::Utf16);
    return Choose(body, "format", motion::FormatNamed, formats.c_str(), options.format, refusal) &&
           Choose(body, "encoding", motion::EncodingNamed, encodings.c_str(), options.encoding,
                  refusal);
}

}  // namespace

std::optional<motion::Motion> ModelOfBody(const Json& body, Answer& refusal) {
    const auto model = body.find("model");
    if (model == body.end() || !model->is_object()) {
        refusal = Refuse(400, "the body holds no \"model\": the motion's model, a JSON object");
        return std::nullopt;
    }
    motion::Motion motion;
    std::string error;
    if (!motion::MotionOfJson(*model, motion, error)) {
        refusal = Refuse(400, "the model cannot be read: " + error);
        return std::nullopt;
    }
    return motion;
}

Answer CheckModel(const Json& body) {
    Answer refusal;
    std::optional<motion::Motion> motion = ModelOfBody(body, refusal);
    if (!motion) {
        return refusal;
    }
    if (motion->file.empty()) {
        motion->file = UNNAMED;
    }
    motion::Refusal unwritten;
    if (!motion::CheckMotion(*motion, unwritten)) {
        return {200, Json{{"file", motion->file},
                          {"verdict", nullptr},
                          {"findings", Json::array()},
                          {"refusal", RefusalJson(unwritten)}}};
    }
    Json report = motion::CheckReportJson(*motion);
    report["refusal"] = nullptr;
    return {200, report};
}

Answer SaveModel(const MotionFolder& folder, std::string_view name, const Json& body) {
    const FoundFile place = folder.Place(name);
    if (place.status != 200) {
        return Refuse(place.status, place.refusal);
    }
    const auto revision = body.find("revision");
    motion::FileStamp stamp;
    std::string error;
    if (revision == body.end() ||
        !(revision->is_null() || motion::StampOfJson(*revision, stamp, error))) {
        return Refuse(400,
                      "the body holds no \"revision\": the stamp of the file as it was opened "
                      "(the model's fileStamp), or null for a file that is not there yet");
    }
    Answer refusal;
    std::optional<motion::Motion> motion = ModelOfBody(body, refusal);
    if (!motion) {
        return refusal;
    }
    // The saved file comes back drawn at the page's zoom, so that the page
    // shows it without asking for it again.
    const std::optional<int> zoom = ZoomOfBody(body, refusal);
    if (!zoom) {
        return refusal;
    }
    motion::WriteOptions options;
    if (!WriteOptionsOfBody(body, options, refusal)) {
        return refusal;
    }
    if (options.encoding) {
        motion->encoding = *options.encoding;
    }
    // What stands there is told by its status alone; whether it changed, by
    // the writer's one reading of it.
    std::error_code status;
    const bool exists = fs::exists(fs::symlink_status(place.path, status));
    const std::string backup = std::string(name) + std::string(BACKUP_SUFFIX);
    const fs::path backupPath = fs::path(place.path) += PathFromUtf8(BACKUP_SUFFIX);
    const fs::file_status backupStatus = fs::symlink_status(backupPath, status);
    if (exists && (fs::is_symlink(backupStatus) ||
                   (fs::exists(backupStatus) && !fs::is_regular_file(backupStatus)))) {
        return Refuse(403, Quoted(backup) +
                               ", where the old version would be kept, is not a regular file: "
                               "nothing was saved");
    }
    if (revision->is_null() && exists) {
        return Refuse(409, Quoted(name) +
                               " is there already: saving as a new file replaces none; "
                               "choose another name, or open it to change it");
    }
    if (!revision->is_null() && !exists) {
        return Refuse(409, Quoted(name) +
                               " is no longer there, as it was when it was opened: nothing was "
                               "saved; open it again to see it as it is now");
    }
    motion->stamp = stamp;
    options.unchangedSinceRead = true;
    if (exists) {
        options.backup = util::Utf8ToUtf16(Utf8FromPath(backupPath));
    }
    const std::u16string target = util::Utf8ToUtf16(Utf8FromPath(place.path));
    motion::WriteResult written = motion::WriteMotion(*motion, target, options);
    if (!written.written) {
        if (written.changed) {
            return Refuse(409, Quoted(name) +
                                   " changed on disk since it was opened: nothing was saved; "
                                   "open it again to see it as it is now");
        }
        if (written.refusal.Refused()) {
            return Refused(422, "nothing was saved: " + written.Text(), written.refusal);
        }
        return Refuse(500, "nothing was saved, the file is as it was: " + written.Text());
    }
    // The file as the writer read it back, not read once more.
    Json document = MotionDocument(
        std::string(name),
        motion::ReadMotionBytes(written.bytes, std::string(name), motion::ProfileBeside(target)),
        *zoom);
    document["backup"] = exists ? Json(backup) : Json(nullptr);
    document["namesLeft"] = written.namesLeft;
    document["leftOut"] = written.leftOut.empty() ? Json(nullptr) : Json(written.leftOut);
    document["kept"] = written.kept;
    return {200, document};
}

std::optional<ModelLoad> PrepareModelLoad(const Json& body, Answer& refusal) {
    const std::optional<motion::Motion> motion = ModelOfBody(body, refusal);
    return motion ? PrepareMotionLoad(*motion, refusal) : std::nullopt;
}

std::optional<ModelLoad> PrepareMotionLoad(const motion::Motion& motion, Answer& refusal) {
    const motion::MotionText text = motion::RenderMotionText(motion, motion.encoding);
    if (text.refusal.Refused()) {
        refusal = Refused(422,
                          "nothing was loaded: the motion cannot be written as a motion file: " +
                              motion::RefusalText(text.refusal),
                          text.refusal);
        return std::nullopt;
    }
    auto file = std::make_shared<util::NewFile>();
    std::string failure;
    if (!file->CreateTemporary(failure) ||
        !file->Write(text.bytes.data(), text.bytes.size(), failure) || !file->Finish(failure)) {
        refusal = Refuse(500, "nothing was loaded: no temporary file holds the motion: " + failure);
        return std::nullopt;
    }
    ModelLoad load;
    load.name = util::Utf16ToUtf8(file->Name());
    load.shown = motion.file.empty() ? UNNAMED : motion.file;
    load.hold = std::move(file);
    return load;
}

}  // namespace koltra2::serve
