#include "motion_edits.h"

#include <mutex>
#include <utility>
#include <vector>

#include "files.h"
#include "model/motion_json.h"
#include "motion_document.h"
#include "motion_editing.h"
#include "utf.h"

namespace koltra2::serve {

namespace {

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
    // `chosen` must come in empty. An absent or null field leaves it so and passes, which the
    // caller reads as "keep what the motion has".
    const auto given = body.find(field);
    if (given == body.end() || given->is_null()) {
        return true;
    }
    // A value that is no string, such as 7, skips the lookup and falls into the same refusal as an
    // unknown name; dump() then shows it as JSON, so a string appears with its quotes.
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

Json RefusalJson(const motion::Refusal& refusal) {
    return {{"node", refusal.node >= 0 ? Json(refusal.node) : Json(nullptr)},
            {"reason", refusal.reason},
            {"text", motion::RefusalText(refusal)}};
}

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
        motion->file = UNNAMED_MOTION;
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

namespace {

// What stands in the way of a file put in its place: nothing, a file that
// changed (or came to be) since it was read, or a failure.
enum class Installed { Done, Changed, Failed };

// Puts `bytes` in the place of the file `place` found, from the folder found
// for it, and `before` (what the file held, null for a new one) in the
// place of its backup: each into a new file beside its place, renamed over
// it only while the file still holds `before`.
Installed Install(const FoundFile& place, const std::u16string& backup,
                  const std::vector<std::uint8_t>* before, const std::vector<std::uint8_t>& bytes,
                  std::string& failure) {
    const util::Folder& folder = *place.folder;
    const auto unchanged = [&] {
        const util::PathStatus now = folder.Status(place.leaf);
        if (before == nullptr) {
            return now.kind == util::PathKind::Missing;
        }
        const util::WholeFile held = util::ReadWholeFile(folder, place.leaf, before->size());
        return now.kind == util::PathKind::Regular && held.read && held.bytes == *before;
    };
    std::string why;
    if (before != nullptr) {
        util::NewFile kept;
        if (!kept.CreateIn(folder, backup, why, &place.there) ||
            !kept.Write(before->data(), before->size(), why) || !kept.Finish(why)) {
            failure = "cannot keep the old file as the backup: " + why;
            return Installed::Failed;
        }
        if (!unchanged()) {
            return Installed::Changed;
        }
        if (!kept.Replace(folder, backup, why)) {
            failure = "cannot keep the old file as the backup: " + why;
            return Installed::Failed;
        }
    }
    util::NewFile file;
    if (!file.CreateIn(folder, place.leaf, why, before != nullptr ? &place.there : nullptr) ||
        !file.Write(bytes.data(), bytes.size(), why) || !file.Finish(why)) {
        failure = "cannot write it: " + why;
        return Installed::Failed;
    }
    if (!unchanged()) {
        return Installed::Changed;
    }
    // A new file's place taken meanwhile is not replaced either.
    if (!file.Replace(folder, place.leaf, why, before == nullptr)) {
        if (before == nullptr && why == util::NAME_TAKEN) {
            return Installed::Changed;
        }
        failure = "cannot put the new file in its place: " + why;
        return Installed::Failed;
    }
    return Installed::Done;
}

std::string ChangedSinceOpened(std::string_view name) {
    return Quoted(name) +
           " changed on disk since it was opened: nothing was saved; open it again to see it as "
           "it is now";
}

// A private file that holds `bytes`, for a load.
std::optional<ModelLoad> LoadOf(const std::vector<std::uint8_t>& bytes, std::string shown,
                                bool edited, Answer& refusal) {
    auto file = std::make_shared<util::NewFile>();
    std::string failure;
    if (!file->CreateTemporary(failure) || !file->Write(bytes.data(), bytes.size(), failure) ||
        !file->Finish(failure)) {
        refusal = Refuse(500, "nothing was loaded: no temporary file holds the motion: " + failure);
        return std::nullopt;
    }
    ModelLoad load;
    load.name = util::Utf16ToUtf8(file->Name());
    load.shown = std::move(shown);
    load.edited = edited;
    load.hold = std::move(file);
    return load;
}

}  // namespace

Answer SaveModel(const MotionFolder& folder, std::string_view name, const Json& body) {
    if (const FoundFile place = folder.Place(name); place.status != 200) {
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
    bool replaceReadOnly = false;
    if (const auto asked = body.find("replaceReadOnly"); asked != body.end()) {
        const std::optional<bool> flag = FlagField(body, "replaceReadOnly", refusal);
        if (!flag) {
            return refusal;
        }
        replaceReadOnly = *flag;
    }
    if (options.encoding) {
        motion->encoding = *options.encoding;
    }

    // From the look at what stands there to the rename, one save of this
    // file at a time: a second sees the file the first made.
    const FoundFile place = folder.Place(name);
    const std::unique_lock<std::mutex> lock = folder.LockFile(place);
    const FoundFile now = folder.Place(name);
    if (now.status != 200) {
        return Refuse(now.status, now.refusal);
    }
    const bool exists = now.there.kind == util::PathKind::Regular;
    const std::string backup = std::string(name) + std::string(BACKUP_SUFFIX);
    const std::u16string backupLeaf = now.leaf + util::Utf8ToUtf16(BACKUP_SUFFIX);
    const util::PathStatus backupThere = now.folder->Status(backupLeaf);
    if (exists && (backupThere.link || (backupThere.kind != util::PathKind::Missing &&
                                        backupThere.kind != util::PathKind::Regular))) {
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
    if (exists && !now.there.writable && !replaceReadOnly) {
        Answer readOnly = Refuse(409, Quoted(name) +
                                          " is read-only: nothing was saved; a save that asks "
                                          "for it (\"replaceReadOnly\": true) replaces it");
        readOnly.body["readOnly"] = true;
        return readOnly;
    }
    // What stands there, read once from what was found.
    std::vector<std::uint8_t> before;
    if (exists) {
        util::WholeFile held = util::ReadWholeFile(*now.folder, now.leaf, LONGEST_MOTION_FILE);
        if (!held.read) {
            // No longer a regular file where one was found: a link, say.
            return Refuse(
                !held.opened                      ? 403
                : held.size > LONGEST_MOTION_FILE ? 413
                                                  : 500,
                "nothing was saved: " + Quoted(name) + " cannot be read: " + held.failure);
        }
        before = std::move(held.bytes);
    }
    // The writer works on a copy of it in a folder of this user's alone,
    // where no name can be swapped for a link.
    util::Folder staging;
    std::string failure;
    util::PathStatus own;
    own.mode = 0600;
    util::NewFile copy;
    if (!staging.CreateTemporary("save", failure) ||
        (exists && (!copy.CreateIn(staging, now.leaf, failure, &own) ||
                    !copy.Write(before.data(), before.size(), failure) || !copy.Finish(failure) ||
                    !copy.Replace(staging, now.leaf, failure)))) {
        return Refuse(500,
                      "nothing was saved, the file is as it was: no private copy of it can "
                      "be made: " +
                          failure);
    }
    motion->stamp = stamp;
    options.unchangedSinceRead = true;
    options.replaceReadOnly = true;  // judged above, of the file itself
    motion::WriteResult written =
        motion::WriteMotion(*motion, staging.Path() + u"/" + now.leaf, options);
    if (!written.written) {
        if (written.changed) {
            return Refuse(409, ChangedSinceOpened(name));
        }
        if (written.refusal.Refused()) {
            return Refused(422, "nothing was saved: " + written.Text(), written.refusal);
        }
        return Refuse(500, "nothing was saved, the file is as it was: " + written.Text());
    }
    // The file the writer made and read back, put in the file's place.
    const util::WholeFile made = util::ReadWholeFile(staging, now.leaf, LONGEST_MOTION_FILE);
    if (!made.read) {
        return Refuse(500, "nothing was saved, the file is as it was: " + made.failure);
    }
    switch (Install(now, backupLeaf, exists ? &before : nullptr, made.bytes, failure)) {
        case Installed::Changed:
            return Refuse(409, exists ? ChangedSinceOpened(name)
                                      : Quoted(name) +
                                            " came to be while it was saved: nothing "
                                            "was saved; choose another name");
        case Installed::Failed:
            return Refuse(500, "nothing was saved, the file is as it was: " + failure);
        case Installed::Done:
            break;
    }
    // The file as the writer made it, and the axis profile beside the file
    // in DIR, not the one beside its copy.
    Json document = MotionDocument(
        std::string(name),
        motion::ReadMotionBytes(made.bytes, std::string(name), folder.ProfileIn(now.folder.get())),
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
    return LoadOf(text.bytes, motion.file.empty() ? UNNAMED_MOTION : motion.file, true, refusal);
}

std::optional<ModelLoad> PrepareFileLoad(const MotionFolder& folder, std::string_view name,
                                         Answer& refusal) {
    ReadFile read = folder.Read(name);
    if (read.found.status != 200) {
        refusal = Refuse(read.found.status, read.found.refusal);
        return std::nullopt;
    }
    std::optional<ModelLoad> load = LoadOf(read.bytes, read.found.name, false, refusal);
    if (load) {
        load->bytes = std::move(read.bytes);
    }
    return load;
}

}  // namespace koltra2::serve
