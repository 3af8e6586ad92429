#include "parsed_file.h"

#include <algorithm>

#include "KOLTRA2_SDK.h"
#include "motionfile/parsers.h"
#include "raw_view.h"

namespace koltra2::motion {

namespace {

using motionfile::Keyword;
using motionfile::LineMeaning;
using motionfile::MotionNode;

class Recorder final : public motionfile::ParseObserver {
  public:
    Recorder(RawView& raw, ParsedFile& out) : raw_(raw), out_(out) {}

    void Line(std::u16string_view, std::uint32_t offset, const LineMeaning& meaning,
              const MotionNode*) override {
        ++reads_;
        const std::int64_t line = raw_.IsOpen() ? raw_.LineAt(offset) : reads_;
        if (meaning.makesNode) {
            out_.nodeLines.push_back(line);
            out_.nodeAxes.push_back(0);
            out_.nodeAxisText.emplace_back();
        }
        if (meaning.node < 0) {
            return;
        }
        out_.nodeOfLine.emplace(line, meaning.node);
        if (meaning.acted.Has(Keyword::Pose)) {
            int& axes = out_.nodeAxes[static_cast<std::size_t>(meaning.node)];
            axes = std::max(axes, meaning.pose.enabledAxes);
            out_.enabledAxes = std::max(out_.enabledAxes, meaning.pose.enabledAxes);
            std::vector<std::u16string>& text =
                out_.nodeAxisText[static_cast<std::size_t>(meaning.node)];
            const int stored = meaning.pose.stored;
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
    }

  private:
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
    out.head = parsed.nodes;
}

}  // namespace

void ParseFile(const std::u16string& fileName, ParsedFile& out) {
    RawView raw;
    raw.Open(fileName);
    Recorder recorder(raw, out);
    compile::CompiledMotion parsed;
    out.result = compile::ParseMotionFile(fileName.c_str(), parsed, &recorder);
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

}  // namespace koltra2::motion
