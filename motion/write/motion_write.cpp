// The writer's half that touches files: a motion's text into a new file
// beside the old one, read back through the library's parser and held to the
// motion, then put in the old one's place by a rename (a FIFO or a device
// written in place instead), the old one read once to hold it to the motion's
// stamp and to keep it as the backup; and the check of a motion held in
// memory, its text read as the library reads a file of it.
#include "KOLTRA2_SDK.h"
#include "files.h"
#include "motion.h"
#include "motion_internal.h"

namespace koltra2::motion {

namespace {

// What the file being replaced holds, read once: its stamp (unknown when it
// cannot be read), and its bytes copied into `backup`, when there is one to
// keep, which `copied` says, or the reason it could not be.
struct Replaced {
    FileStamp stamp;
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
bool WriteAndReadBack(util::NewFile& file, const Motion& motion, const MotionText& text,
                      WriteResult& result) {
    std::string failure;
    if (!file.Write(text.bytes.data(), text.bytes.size(), failure) || !file.Finish(failure)) {
        result.failure = "cannot write it: " + failure;
        return false;
    }
    Motion read;
    if (!ReadBack(file.Name(), text.bytes.size(), read, failure)) {
        result.failure = failure;
        return false;
    }
    result.refusal = CompareWithReading(motion, read);
    return !result.refusal.Refused();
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
    Replaced replaced;
    if (options.unchangedSinceRead || keepBackup) {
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
    // A FIFO or a device is written in place, never replaced: the text is
    // read back from a temporary file of its own first.
    const bool inPlace = util::WrittenInPlace(fileName);
    util::NewFile file;
    if (inPlace ? !file.CreateTemporary(failure) : !file.CreateBeside(fileName, failure)) {
        result.failure = std::string(inPlace ? "cannot make a temporary file to read it back: "
                                             : "cannot make a new file beside it: ") +
                         failure;
        return result;
    }
    if (!WriteAndReadBack(file, *written, text, result)) {
        return result;
    }
    if (keepBackup && !backup.Replace(options.backup, failure)) {
        result.failure = "cannot keep the old file as the backup: " + failure;
        return result;
    }
    if (inPlace) {
        result.failure = util::WriteInPlace(fileName, text.bytes.data(), text.bytes.size());
        if (!result.failure.empty()) {
            return result;
        }
    } else if (!file.Replace(fileName, failure)) {
        result.failure = "cannot put the new file in its place: " + failure;
        return result;
    }
    result.written = true;
    result.stamp = {true, text.bytes.size(), Digest(text.bytes.data(), text.bytes.size())};
    result.bytes = std::move(text.bytes);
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
    // motion, then checked.
    MotionRead read = ReadMotionBytes(text.bytes, motion.file);
    refusal = CompareWithReading(motion, read.motion);
    if (refusal.Refused()) {
        return false;
    }
    motion.findings = std::move(read.motion.findings);
    motion.verdict = read.motion.verdict;
    return true;
}

}  // namespace koltra2::motion
