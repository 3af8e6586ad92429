// The writer's half that touches files: a motion's text into a new file
// beside the old one, read back through the library's parser and held to the
// motion, then put in the old one's place by a rename (a FIFO or a device
// written in place instead), the old one read once to hold it to the motion's
// stamp and to keep it as the backup; and the check of a motion held in
// memory, its text read as the library reads a file of it.
#include <map>

#include "KOLTRA2_SDK.h"
#include "files.h"
#include "kept_file.h"
#include "motion.h"
#include "motion_internal.h"
#include "parsed_file.h"

namespace koltra2::motion {

namespace {

// What the file being replaced holds, read once: its stamp (unknown when it
// cannot be read), its bytes, and those copied into `backup`, when there is
// one to keep, which `copied` says, or the reason it could not be.
struct Replaced {
    FileStamp stamp;
    std::vector<std::uint8_t> bytes;
    bool copied = false;
    std::string failure;
};

Replaced ReadReplaced(const std::u16string& fileName, util::NewFile* backup) {
    Replaced replaced;
    util::InputFile input;
    if (!input.Open(fileName)) {
        replaced.failure = "it cannot be read";
        return replaced;
    }
    std::uint64_t digest = EMPTY_DIGEST;
    std::vector<std::uint8_t> block(65536);
    std::uint64_t offset = 0;
    bool writing = backup != nullptr;
    for (;;) {
        const std::size_t got = input.ReadAt(offset, block.data(), block.size());
        digest = Digest(block.data(), got, digest);
        replaced.bytes.insert(replaced.bytes.end(), block.begin(),
                              block.begin() + static_cast<std::ptrdiff_t>(got));
        writing = writing && backup->Write(block.data(), got, replaced.failure);
        offset += got;
        if (got < block.size()) {
            break;
        }
    }
    replaced.stamp = {true, offset, digest};
    if (writing && offset != input.Size()) {
        replaced.failure = "it could not be read whole";
    } else if (writing) {
        replaced.copied = backup->Finish(replaced.failure);
    }
    return replaced;
}

// The text in a new file, read back and held to the motion: a refusal
// when the library would read it otherwise.
bool WriteAndReadBack(util::NewFile& file, const Motion& motion,
                      const std::vector<std::uint8_t>& bytes, WriteResult& result) {
    std::string failure;
    if (!file.Write(bytes.data(), bytes.size(), failure) || !file.Finish(failure)) {
        result.failure = "cannot write it: " + failure;
        return false;
    }
    Motion read;
    if (!ReadBack(file.Name(), bytes.size(), read, failure)) {
        result.failure = failure;
        return false;
    }
    result.refusal = CompareWithReading(motion, read);
    return !result.refusal.Refused();
}

// The motion's text with the lines of the file it was read from kept, when
// it goes back into that file as it was: the nodes the library would read
// otherwise are written whole, and tried again, a few times; nothing when
// the lines cannot be kept.
std::optional<std::vector<std::uint8_t>> KeptText(const Motion& motion,
                                                  const std::vector<std::uint8_t>& held,
                                                  TextEncoding encoding, Refusal& refusal) {
    constexpr int TRIES = 4;
    KeptFile kept;
    std::string why;
    if (!kept.Read(held, motion, why)) {
        return std::nullopt;
    }
    std::map<std::int64_t, int> more;
    for (int attempt = 0; attempt < TRIES; ++attempt) {
        std::vector<std::uint8_t> bytes;
        const KeptFile::Made made = kept.Text(motion, encoding, more, bytes, why, refusal);
        if (made != KeptFile::Made::Kept) {
            return std::nullopt;
        }
        // Read as a file of these bytes would be, before any is written.
        std::string failure;
        Motion read;
        if (!ReadBackBytes(bytes, read, failure)) {
            return std::nullopt;
        }
        const std::vector<std::int64_t> differing = DifferingNodes(motion, read);
        if (differing.empty() && read.nodes.size() == motion.nodes.size()) {
            return bytes;
        }
        bool raised = false;
        for (const std::int64_t node : differing) {
            int& level = more[node];
            raised = raised || level < 2;
            level = std::min(level + 1, 2);
        }
        if (!raised) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// What a file of these bytes holds that the library does not read.
Unread UnreadOf(const std::vector<std::uint8_t>& bytes) {
    ParsedFile parsed;
    ParseBytes(bytes, parsed);
    return UnreadPartOfBytes(bytes, parsed);
}

}  // namespace

std::string WriteResult::Text() const {
    return refusal.Refused() ? RefusalText(refusal) : failure;
}

WriteResult WriteMotion(const Motion& motion, const std::u16string& fileName,
                        const WriteOptions& options) {
    WriteResult result;
    Conversion converted;
    const Motion* written = &motion;
    if (options.format && *options.format != motion.format) {
        converted = ConvertMotion(motion, *options.format);
        if (converted.refusal.Refused()) {
            result.refusal = converted.refusal;
            return result;
        }
        result.namesLeft = converted.namesLeft;
        written = &converted.motion;
    }
    MotionText text = RenderMotionText(*written, options.encoding.value_or(motion.encoding));
    if (text.refusal.Refused()) {
        result.refusal = text.refusal;
        return result;
    }
    // A file that may not be written is not replaced behind its back.
    const util::PathStatus there = util::StatPath(fileName);
    if (there.kind == util::PathKind::Regular && !there.writable && !options.replaceReadOnly) {
        result.readOnly = true;
        result.failure = "it is read-only, and is replaced only when that is asked for";
        return result;
    }
    // The file being replaced is read once: held to what it held when the
    // motion was read from it, and copied into a new file beside the backup,
    // which takes the backup's place only once the new text is read back.
    const bool keepBackup =
        !options.backup.empty() && util::StatPath(fileName).kind == util::PathKind::Regular;
    util::NewFile backup;
    std::string failure;
    const bool backupMade = keepBackup && backup.CreateBeside(options.backup, failure);
    // A FIFO or a device is written in place, never replaced: the text is
    // read back from a temporary file of its own first.
    const bool inPlace = util::WrittenInPlace(fileName);
    const bool regular = !inPlace && util::StatPath(fileName).kind == util::PathKind::Regular;
    Replaced replaced;
    if (options.unchangedSinceRead || keepBackup || regular) {
        replaced = ReadReplaced(fileName, backupMade ? &backup : nullptr);
    }
    if (options.unchangedSinceRead && replaced.stamp != motion.stamp) {
        result.changed = true;
        result.refusal = {-1, motion.stamp.known
                                  ? "the file changed on disk since the motion was read from it"
                                  : "the file exists, and the motion was not read from it"};
        return result;
    }
    if (keepBackup && !replaced.copied) {
        result.failure =
            "cannot keep the old file as the backup: " + (backupMade ? replaced.failure : failure);
        return result;
    }
    const TextEncoding encoding = options.encoding.value_or(motion.encoding);
    std::vector<std::uint8_t> bytes = std::move(text.bytes);
    if (regular && replaced.stamp.known) {
        // What the library does not read of the file there would be lost.
        const Unread unread = UnreadOf(replaced.bytes);
        if (unread.fromLine > 0) {
            result.refusal = {-1,
                              "the library reads it only in part, and writing over it would "
                              "lose " +
                                  UnreadText(unread, "it") +
                                  "; write the motion into another file, or remove this "
                                  "one first"};
            return result;
        }
        // Back into the file it was read from, as it was: its lines kept.
        if (written == &motion) {
            Refusal refusal;
            std::optional<std::vector<std::uint8_t>> kept =
                KeptText(motion, replaced.bytes, encoding, refusal);
            if (refusal.Refused()) {
                result.refusal = refusal;
                return result;
            }
            if (kept) {
                bytes = std::move(*kept);
                result.kept = true;
            }
        }
    }
    result.leftOut = LeftOutText(motion);
    util::NewFile file;
    if (inPlace ? !file.CreateTemporary(failure) : !file.CreateBeside(fileName, failure)) {
        result.failure = std::string(inPlace ? "cannot make a temporary file to read it back: "
                                             : "cannot make a new file beside it: ") +
                         failure;
        return result;
    }
    if (!WriteAndReadBack(file, *written, bytes, result)) {
        return result;
    }
    if (keepBackup && !backup.Replace(options.backup, failure)) {
        result.failure = "cannot keep the old file as the backup: " + failure;
        return result;
    }
    if (inPlace) {
        result.failure = util::WriteInPlace(fileName, bytes.data(), bytes.size());
        if (!result.failure.empty()) {
            return result;
        }
    } else if (!file.Replace(fileName, failure)) {
        result.failure = "cannot put the new file in its place: " + failure;
        return result;
    }
    result.written = true;
    result.stamp = {true, bytes.size(), Digest(bytes.data(), bytes.size())};
    result.bytes = std::move(bytes);
    return result;
}

bool ReadMotionJson(const std::u16string& fileName, Motion& motion, std::string& error) {
    const util::PathStatus status = util::StatPath(fileName);
    util::InputFile input;
    if (status.kind != util::PathKind::Regular || !input.Open(fileName)) {
        error = "it cannot be read as a regular file";
        return false;
    }
    if (input.Size() > MOST_MODEL_BYTES) {
        error = "it has " + std::to_string(input.Size()) + " bytes, more than the " +
                std::to_string(MOST_MODEL_BYTES >> 20) + " MiB a model is read to";
        return false;
    }
    std::string text(static_cast<std::size_t>(input.Size()), '\0');
    text.resize(input.ReadAt(0, text.data(), text.size()));
    return MotionFromJson(text, motion, error);
}

bool CheckMotion(Motion& motion, Refusal& refusal) {
    const MotionText text = RenderMotionText(motion, motion.encoding);
    refusal = text.refusal;
    if (refusal.Refused()) {
        return false;
    }
    // Its text read as a file of those bytes is read, once: held to the
    // motion, then checked, against the motion's own profile.
    ProfileRead profile;
    if (motion.profile) {
        profile.found = true;
        profile.profile = *motion.profile;
    }
    MotionRead read = ReadMotionBytes(text.bytes, motion.file, profile);
    refusal = CompareWithReading(motion, read.motion);
    if (refusal.Refused()) {
        return false;
    }
    motion.findings = std::move(read.motion.findings);
    motion.verdict = read.motion.verdict;
    return true;
}

}  // namespace koltra2::motion
