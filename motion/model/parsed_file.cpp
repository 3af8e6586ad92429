/*
 * Runs the library's parser over a motion file, or over the bytes one held, with an observer that
 * turns each read into physical line numbers, node tables and optional notes in a ParsedFile. The
 * observer fills those tables while the parse runs; its result, format and node list are copied in
 * afterwards. A second, separate pass starts from the recorded stop offset and measures the text
 * the parse left behind. That pass depends on the first one having finished, since the offset is
 * set only then.
 */
#include "parsed_file.h"

#include <algorithm>

#include "KOLTRA2_SDK.h"
#include "motionfile/parsers.h"
#include "raw_view.h"

namespace koltra2::motion {

namespace {

using motionfile::Keyword;
using motionfile::KeywordSet;
using motionfile::LineMeaning;
using motionfile::MotionNode;

// Holds references to the raw view and the result, so both must outlive the parse. It only appends
// to the result and clears nothing, so each parse needs a fresh ParsedFile.
class Recorder final : public motionfile::ParseObserver {
  public:
    Recorder(RawView& raw, ParsedFile& out) : raw_(raw), out_(out) {}

    void Line(std::u16string_view, std::uint32_t offset, const LineMeaning& meaning,
              const MotionNode*) override {
        ++reads_;
        if (out_.keepReads) {
            Note(offset, meaning);
        }
        // One physical line can take several reads, so the offset decides the line where the raw
        // view is open. Otherwise each read counts as a line, the first after the format line
        // being 2.
        const std::int64_t line = raw_.IsOpen() ? raw_.LineAt(offset) : reads_;
        // The three tables grow together, and before the indexing below: a line can both make a
        // node and act as its pose line, and then needs the entry just added.
        if (meaning.makesNode) {
            out_.nodeLines.push_back(line);
            out_.nodeAxes.push_back(0);
            out_.nodeAxisText.emplace_back();
        }
        if (meaning.node < 0) {
            return;
        }
        // emplace leaves an existing entry alone, so the first read of a long line decides its
        // node.
        out_.nodeOfLine.emplace(line, meaning.node);
        if (meaning.acted.Has(Keyword::Pose)) {
            int& axes = out_.nodeAxes[static_cast<std::size_t>(meaning.node)];
            axes = std::max(axes, meaning.pose.enabledAxes);
            out_.enabledAxes = std::max(out_.enabledAxes, meaning.pose.enabledAxes);
            std::vector<std::u16string>& text =
                out_.nodeAxisText[static_cast<std::size_t>(meaning.node)];
            const int stored = meaning.pose.stored;
            // The list only grows. If one pose line stores 3 items and a later one for the same
            // node stores 2, items 0 and 1 come from the later line and item 2 stays from the
            // earlier.
            if (text.size() < static_cast<std::size_t>(stored)) {
                text.resize(static_cast<std::size_t>(stored));
            }
            for (int axis = 0; axis < stored; ++axis) {
                text[static_cast<std::size_t>(axis)] = meaning.pose.itemText[axis];
            }
        }
    }

    void Finished(const End& end) override {
        out_.parsed = true;
        out_.placement = end.placement;
        out_.stopped = end.stopped;
        out_.stopOffset = end.stopOffset;
    }

  private:
    void Note(std::uint32_t offset, const LineMeaning& meaning) {
        ReadNote note;
        note.offset = offset;
        note.node = meaning.node;
        note.makesNode = meaning.makesNode;
        note.keywords = !meaning.found.Empty();
        note.acted = !meaning.acted.Empty();
        KeywordSet info;
        info.Add(Keyword::MotionInfo);
        // Compares whole sets, so a second keyword on the line makes this false.
        note.onlyMotionInfo = meaning.found == info;
        note.pose = meaning.acted.Has(Keyword::Pose);
        note.setsAxis = meaning.acted.Has(Keyword::EnableAxis);
        note.start = meaning.acted.Has(Keyword::StartMot);
        // Each note's axisBefore is the previous note's axisAfter, starting from 0, so axis_ must
        // be updated only after it is copied here.
        note.axisBefore = axis_;
        note.axisAfter = meaning.axisCount;
        axis_ = meaning.axisCount;
        if (meaning.makesNode) {
            // Cut to one unit less than NODE_NAME_UNITS; a longer name loses its tail.
            note.name.assign(meaning.name.text.substr(
                0,
                std::min<std::size_t>(meaning.name.text.size(), motionfile::NODE_NAME_UNITS - 1)));
            for (int k = 0; k < 4; ++k) {
                note.layout[k] = meaning.layout[k].value;
            }
            note.nextIndex = meaning.nextIndex;
            note.jumpIndex = meaning.jumpIndex;
        }
        out_.reads.push_back(std::move(note));
    }

    std::int32_t axis_ = 0;
    RawView& raw_;
    ParsedFile& out_;
    std::int64_t reads_ = 1;  // the format line's
};

}  // namespace

std::vector<int> ParsedFile::ListAxes() const {
    std::vector<int> axes;
    if (!parsed || stopped) {
        return axes;
    }
    std::int64_t position = 0;
    for (const MotionNode* record = head; record != nullptr; record = record->listNext) {
        // The position advances for every record, pose or not, because placement maps list places
        // to file places. A negative result means the node has no place in the file, so nodeAxes
        // must not be indexed with it.
        const std::int64_t filePosition = placement.FilePosition(position++);
        axes.push_back(filePosition >= 0 && record->kind == motionfile::NodeKind::Pose
                           ? nodeAxes[static_cast<std::size_t>(filePosition)]
                           : 0);
    }
    return axes;
}

namespace {

void TakeParse(const compile::CompiledMotion& parsed, const RawView& raw, ParsedFile& out) {
    out.outOfMemory = parsed.error == compile::CompileError::OutOfMemory;
    out.utf16 = raw.IsOpen() && raw.Utf16();
    out.format = parsed.format;
    // The list now belongs to the ParsedFile, whose destructor frees it.
    out.head = parsed.nodes;
}

}  // namespace

void ParseFile(const std::u16string& fileName, ParsedFile& out) {
    RawView raw;
    raw.Open(fileName);
    Recorder recorder(raw, out);
    compile::CompiledMotion parsed;
    out.result = compile::ParseMotionFile(fileName.c_str(), parsed, &recorder);
    // On a file error the result keeps its defaults, with a null head. A format error is still
    // taken over, so that outOfMemory can tell its two causes apart.
    if (out.result != KOLTRA2_ERR_FILE) {
        TakeParse(parsed, raw, out);
    }
}

void ParseBytes(const std::vector<std::uint8_t>& bytes, ParsedFile& out) {
    RawView raw;
    raw.Use(bytes.data(), bytes.size());
    Recorder recorder(raw, out);
    compile::CompiledMotion parsed;
    out.result = compile::ParseMotionBytes(bytes.data(), bytes.size(), parsed, &recorder);
    TakeParse(parsed, raw, out);
}

namespace {

// What the library's reading of the file `raw` views left unread, the lines
// after the stop read on from `file`, which it closes.
Unread UnreadAfterStop(RawView& raw, motionfile::MotionFile file, const ParsedFile& parsed) {
    Unread unread;
    const std::uint64_t stop = parsed.stopOffset;
    // Counts only lines with text, so trailing blank lines give 0 and an empty report.
    const std::uint64_t text = raw.TextLinesFrom(stop);
    if (text == 0) {
        motionfile::CloseMotionFile(file);
        return unread;  // blank lines, or nothing, after the stop: nothing lost
    }
    unread.fromLine = raw.LineAt(stop);
    unread.textLines = static_cast<std::int64_t>(text);
    const long unit = raw.UnitAt(stop);
    const std::string at = "line " + std::to_string(unread.fromLine);
    // The node limit is tested first, because there the unit at the stop says nothing about the
    // cause. Otherwise that unit tells a zero character or a byte-order mark from an empty line.
    unread.why = parsed.stopped ? "the library reads no further than node " +
                                      std::to_string(motionfile::MAX_MOTION_NODES) +
                                      ", one more than an image holds"
                 : unit == 0      ? "the library's reading stops at " + at + ", at a zero character"
                 : unit == 0xFEFF ? "the library's reading stops at " + at +
                                        ", which begins with a byte-order mark"
                                  : "the library's reading stops at " + at + ", which is empty";
    // The lines after the stop, read on as the library reads lines, and
    // those of them that would make a node.
    const bool wordN = parsed.format == compile::MotionFormat::WordN;
    const std::int64_t read = static_cast<std::int64_t>(parsed.nodeLines.size());
    // Nodes are numbered from 0, so with 12 recorded the next would be number 12.
    unread.firstNode = read;
    motionfile::MotionLineBuffer line;
    motionfile::SetMotionFilePosition(file, static_cast<std::uint32_t>(stop));
    std::uint64_t last = stop;
    for (;;) {
        const std::uint32_t position = motionfile::MotionFilePosition(file);
        if (position == platform::FILE_POSITION_INVALID || position >= raw.Size() ||
            position > motionfile::LAST_LINE_START) {
            break;
        }
        // A read that gives nothing, which an empty line does, is stepped over here instead of
        // ending the reading; only the position ends this loop.
        if (motionfile::ReadMotionLine(line, motionfile::MAX_LINE_UNITS, file) == 0) {
            continue;
        }
        last = position;
        const motionfile::KeywordSet found = motionfile::FindKeywords(line.units);
        // The keyword that makes a node differs by format, and its presence alone is counted; the
        // line's values are not parsed.
        if (found.Has(wordN ? Keyword::Pose : Keyword::MotionInfo)) {
            ++unread.nodes;
        }
    }
    motionfile::CloseMotionFile(file);
    unread.toLine = std::max(unread.fromLine, raw.LineAt(std::max<std::uint64_t>(last, stop)));
    return unread;
}

}  // namespace

Unread UnreadPart(const std::u16string& fileName, const ParsedFile& parsed) {
    if (!parsed.parsed) {
        return {};
    }
    RawView raw;
    if (!raw.Open(fileName)) {
        return {};
    }
    // The file is opened anew, so the stop offset fits only while the contents are those that were
    // parsed. UnreadAfterStop closes this handle on both of its ways out.
    const motionfile::MotionFile file = motionfile::OpenMotionFile(fileName.c_str(), u"r");
    return file == nullptr ? Unread{} : UnreadAfterStop(raw, file, parsed);
}

Unread UnreadPartOfBytes(const std::vector<std::uint8_t>& bytes, const ParsedFile& parsed) {
    if (!parsed.parsed) {
        return {};
    }
    RawView raw;
    raw.Use(bytes.data(), bytes.size());
    const motionfile::MotionFile file = motionfile::OpenMotionBytes(bytes.data(), bytes.size());
    return file == nullptr ? Unread{} : UnreadAfterStop(raw, file, parsed);
}

}  // namespace koltra2::motion
