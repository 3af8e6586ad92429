#include "motion_edits.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cli.h"
#include "files.h"
#include "motion_document.h"
#include "utf.h"

namespace koltra2::serve {

namespace {

namespace fs = std::filesystem;

// What a backup's name adds to the name of the file it keeps.
constexpr std::string_view BACKUP_SUFFIX = ".bak";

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

}  // namespace

std::string BackupName(std::string_view name) {
    std::string backup(name);
    backup += BACKUP_SUFFIX;
    return backup;
}

std::optional<motion::Motion> ModelOfBody(const Json& body, Answer& refusal) {
    const auto model = body.find("model");
    if (model == body.end() || !model->is_object()) {
        refusal = Refuse(400, "the body holds no \"model\": the motion's model, a JSON object");
        return std::nullopt;
    }
    motion::Motion motion;
    std::string error;
    if (!motion::MotionFromJson(model->dump(), motion, error)) {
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
    Json report = Json::parse(motion::CheckReportToJson(*motion));
    report["refusal"] = nullptr;
    return {200, report};
}

Answer SaveModel(const MotionFolder& folder, std::string_view name, const Json& body) {
    const FoundFile place = folder.Place(name);
    if (place.status != 200) {
        return Refuse(place.status, place.refusal);
    }
    const auto revision = body.find("revision");
    if (revision == body.end() || !(revision->is_string() || revision->is_null())) {
        return Refuse(400,
                      "the body holds no \"revision\": the file's revision as it was opened, "
                      "or null for a file that is not there yet");
    }
    Answer refusal;
    std::optional<motion::Motion> motion = ModelOfBody(body, refusal);
    if (!motion) {
        return refusal;
    }
    motion::WriteOptions options;
    if (!Choose(body, "format", motion::FormatNamed, "POSEDEF_V1R4 or POSEDEF_WORD_N",
                options.format, refusal) ||
        !Choose(body, "encoding", motion::EncodingNamed, "ansi or utf16", options.encoding,
                refusal)) {
        return refusal;
    }
    if (options.encoding) {
        motion->encoding = *options.encoding;
    }
    std::error_code error;
    const bool exists = fs::exists(fs::symlink_status(place.path, error));
    const std::string backup = BackupName(name);
    const fs::path backupPath = fs::path(place.path) += BACKUP_SUFFIX;
    const fs::file_status backupStatus = fs::symlink_status(backupPath, error);
    if (exists && (fs::is_symlink(backupStatus) ||
                   (fs::exists(backupStatus) && !fs::is_regular_file(backupStatus)))) {
        return Refuse(403, Quoted(backup) +
                               ", where the old version would be kept, is not a regular file: "
                               "nothing was saved");
    }
    const std::u16string target = cli::Utf8ToUtf16(Utf8FromPath(place.path));
    const motion::FileStamp now = motion::StampFile(target);
    if (revision->is_null()) {
        if (exists) {
            return Refuse(409, Quoted(name) +
                                   " is there already: saving as a new file replaces none; "
                                   "choose another name, or open it to change it");
        }
    } else if (!now.known || motion::DigestText(now) != revision->get<std::string>()) {
        return Refuse(409, Quoted(name) +
                               (exists ? " changed on disk since it was opened"
                                       : " is no longer there, as it was when it was opened") +
                               ": nothing was saved; open it again to see it as it is now");
    }
    // The writer looks once more just before it writes.
    motion->stamp = revision->is_null() ? motion::FileStamp{} : now;
    options.unchangedSinceRead = true;
    if (exists) {
        options.backup = cli::Utf8ToUtf16(Utf8FromPath(backupPath));
    }
    const motion::WriteResult written = motion::WriteMotion(*motion, target, options);
    if (!written.written) {
        if (written.changed) {
            return Refuse(409, Quoted(name) + " changed on disk while it was being saved: " +
                                   written.Text() + "; nothing was saved");
        }
        if (written.refusal.Refused()) {
            return Refused(422, "nothing was saved: " + written.Text(), written.refusal);
        }
        return Refuse(500, "nothing was saved, the file is as it was: " + written.Text());
    }
    Json document = MotionDocument(std::string(name), place.path);
    document["backup"] = exists ? Json(backup) : Json(nullptr);
    document["namesLeft"] = written.namesLeft;
    document["leftOut"] = written.leftOut.empty() ? Json(nullptr) : Json(written.leftOut);
    document["kept"] = written.kept;
    return {200, document};
}

std::optional<ModelLoad> PrepareModelLoad(const Json& body, Answer& refusal) {
    std::optional<motion::Motion> motion = ModelOfBody(body, refusal);
    if (!motion) {
        return std::nullopt;
    }
    const motion::MotionText text = motion::RenderMotionText(*motion, motion->encoding);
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
    load.shown = motion->file.empty() ? UNNAMED : motion->file;
    load.hold = std::move(file);
    return load;
}

}  // namespace koltra2::serve
