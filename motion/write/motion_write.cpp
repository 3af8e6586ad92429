// The writer's half that touches files: a motion's text into a new file
// beside the old one, read back through the library's parser and held to the
// motion, then put in the old one's place by a rename (a FIFO or a device
// written in place instead); and the check of a
// motion held in memory, through a private temporary file.
#include <map>

#include "KOLTRA2_SDK.h"
#include "files.h"
#include "kept_file.h"
#include "motion.h"
#include "motion_internal.h"
#include "parsed_file.h"

namespace koltra2::motion {

namespace {

// Copies a file's bytes into a new file beside `to`, which then takes the
// place of `to`.
bool CopyInPlace(const std::u16string& from, const std::u16string& to, std::string& failure) {
    util::InputFile input;
    if (!input.Open(from)) {
        failure = "it cannot be read";
        return false;
    }
    util::NewFile copy;
    if (!copy.CreateBeside(to, failure)) {
        return false;
    }
    std::vector<std::uint8_t> block(65536);
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t got = input.ReadAt(offset, block.data(), block.size());
        if (!copy.Write(block.data(), got, failure)) {
            return false;
        }
        offset += got;
        if (got < block.size()) {
            break;
        }
    }
    if (offset != input.Size()) {
        failure = "it could not be read whole";
        return false;
    }
    return copy.Finish(failure) && copy.Replace(to, failure);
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
    if (!ReadBack(file.Name(), read, failure)) {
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
                                                  const std::u16string& fileName,
                                                  TextEncoding encoding, Refusal& refusal) {
    constexpr int TRIES = 4;
    KeptFile kept;
    std::string why;
    if (!kept.Read(fileName, motion, why)) {
        return std::nullopt;
    }
    std::map<std::int64_t, int> more;
    for (int attempt = 0; attempt < TRIES; ++attempt) {
        std::vector<std::uint8_t> bytes;
        const KeptFile::Made made = kept.Text(motion, encoding, more, bytes, why, refusal);
        if (made != KeptFile::Made::Kept) {
            return std::nullopt;
        }
        util::NewFile trial;
        std::string failure;
        Motion read;
        if (!trial.CreateTemporary(failure) || !trial.Write(bytes.data(), bytes.size(), failure) ||
            !trial.Finish(failure) || !ReadBack(trial.Name(), read, failure)) {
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

// What the named file holds that the library does not read.
Unread UnreadOf(const std::u16string& fileName) {
    ParsedFile parsed;
    ParseFile(fileName, parsed);
    return UnreadPart(fileName, parsed);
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
    const MotionText text = RenderMotionText(*written, options.encoding.value_or(motion.encoding));
    if (text.refusal.Refused()) {
        result.refusal = text.refusal;
        return result;
    }
    if (options.unchangedSinceRead && StampFile(fileName) != motion.stamp) {
        result.changed = true;
        result.refusal = {-1, motion.stamp.known
                                  ? "the file changed on disk since the motion was read from it"
                                  : "the file exists, and the motion was not read from it"};
        return result;
    }
    // A FIFO or a device is written in place, never replaced: the text is
    // read back from a temporary file of its own first.
    const bool inPlace = util::WrittenInPlace(fileName);
    const TextEncoding encoding = options.encoding.value_or(motion.encoding);
    std::vector<std::uint8_t> bytes = text.bytes;
    if (!inPlace && util::StatPath(fileName).kind == util::PathKind::Regular) {
        // What the library does not read of the file there would be lost.
        const Unread there = UnreadOf(fileName);
        if (there.fromLine > 0) {
            result.refusal = {-1,
                              "the library reads it only in part, and writing over it would "
                              "lose " +
                                  UnreadText(there, "it") +
                                  "; write the motion into another file, or remove this "
                                  "one first"};
            return result;
        }
        // Back into the file it was read from, as it was: its lines kept.
        if (written == &motion) {
            Refusal refusal;
            std::optional<std::vector<std::uint8_t>> kept =
                KeptText(motion, fileName, encoding, refusal);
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
    std::string failure;
    if (inPlace ? !file.CreateTemporary(failure) : !file.CreateBeside(fileName, failure)) {
        result.failure = std::string(inPlace ? "cannot make a temporary file to read it back: "
                                             : "cannot make a new file beside it: ") +
                         failure;
        return result;
    }
    if (!WriteAndReadBack(file, *written, bytes, result)) {
        return result;
    }
    if (!options.backup.empty() && util::StatPath(fileName).kind == util::PathKind::Regular &&
        !CopyInPlace(fileName, options.backup, failure)) {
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
    util::NewFile file;
    std::string failure;
    WriteResult written;
    if (!file.CreateTemporary(failure)) {
        refusal = {-1, "cannot make a temporary file to check it in: " + failure};
        return false;
    }
    if (!WriteAndReadBack(file, motion, text.bytes, written)) {
        refusal = written.refusal.Refused() ? written.refusal : Refusal{-1, written.failure};
        return false;
    }
    // Held to the motion's own profile, not to one beside the temporary file.
    ProfileRead profile;
    if (motion.profile) {
        profile.found = true;
        profile.profile = *motion.profile;
    }
    MotionRead read = ReadMotion(file.Name(), motion.file, profile);
    if (read.result != KOLTRA2_OK) {
        refusal = {-1, read.reason};
        return false;
    }
    // The findings are the motion's, whatever file held its text.
    for (Finding& finding : read.motion.findings) {
        finding.file = motion.file;
    }
    motion.findings = std::move(read.motion.findings);
    motion.verdict = read.motion.verdict;
    return true;
}

}  // namespace koltra2::motion
