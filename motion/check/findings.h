// The checker's vocabulary: the findings it collects, and the checks that
// both formats make on the fields of a line (numbers, value lists, pose
// times), each weighing a field as the line step read it.
#ifndef KOLTRA2_MOTION_CHECK_FINDINGS_H
#define KOLTRA2_MOTION_CHECK_FINDINGS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "finding_codes.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_file.h"
#include "offline.h"
#include "profile/axis_profile.h"

namespace koltra2::motion {

using motionfile::TextUnit;
using Text = std::u16string;
using LineNumber = std::int64_t;

// The findings of a check, as they are made. Those of one code past the
// first FINDINGS_KEPT_OF_A_CODE are counted, not kept: a file of a finding on
// every line costs the first few and a count, and TakeSorted gives one
// finding more that says how many there were ("and 5199990 more like it").
class Findings {
  public:
    void Warn(LineNumber line, Code code, std::string message);
    // `reason` says why the library refuses the file in a clause of its own,
    // for a compile's refusal to quote; empty when the message serves.
    void Refuse(LineNumber line, Code code, std::string message, std::string reason = "");
    // An error that is no refusal of the library's: the axis profile's, which
    // the tool's load holds to. It never stands for a compile's refusal.
    void Flag(LineNumber line, Code code, std::string message);
    bool HasError() const;
    bool HasRefusal() const;
    // How many findings were made, kept or counted, and a clause added to
    // each made since there were `from`: a finding that follows from an
    // earlier one says so.
    std::size_t Count() const { return made_; }
    void NoteSince(std::size_t from, const std::string& note);
    // In line order; the findings of one line in the order they were made,
    // and after the last kept of each code that had more, the finding that
    // counts the rest. They are moved out: nothing is left.
    std::vector<Finding> TakeSorted();

    // The refusal on the earliest line, to name in a compile's reason; its
    // line is 0 when no refusal stands on a line. `others` counts the
    // further refusals on lines, kept or counted.
    Refusal FirstRefusal(std::size_t& others) const;

  private:
    // The findings of one code and severity past those kept.
    struct Counted {
        std::string code;
        Severity severity = Severity::Warning;
        std::size_t kept = 0;
        std::int64_t more = 0;
        LineNumber first = 0;  // the line of the first counted, and of the last
        LineNumber last = 0;
    };
    void Add(LineNumber line, Code code, Severity severity, std::string message);

    std::vector<Finding> list_;
    std::vector<std::size_t> madeAt_;  // for each kept finding, how many were made before it
    std::vector<Counted> counted_;     // by code, then severity
    std::size_t made_ = 0;
    // The refusal on the earliest line so far, whether kept or counted: its
    // line, its own reason or its message, and when it was made.
    Refusal first_;
    bool firstOwnReason_ = false;
    std::size_t firstMadeAt_ = 0;
    std::size_t otherRefusals_ = 0;
    std::size_t refusals_ = 0;  // every refusal made, kept or counted
};

// One line as the library read it, and the physical line of the file it
// stands on.
struct ReadLine {
    Text text;
    LineNumber line = 0;
    // The read goes on inside the line, after the library cut it.
    bool continued = false;
};

// 'text', shortened when long, for a message.
std::string Quote(std::u16string_view text);
// A keyword without its colon, for a message: "_POSE".
std::string KeywordName(std::u16string_view keyword);
// True for a line of nothing but white space.
bool IsBlankText(std::u16string_view text);

// For a line that holds no keyword of its format, `known` (the format's
// keywords, in the parser's order): the first word of the line shaped like a
// keyword ('_', then letters, digits and '_', then ':'), and the known keyword
// one edit from it (a character inserted, dropped, changed, or two neighbours
// exchanged, with case not counted), if any.
struct KeywordTypo {
    std::u16string word;        // empty when the line has no word shaped so
    std::u16string suggestion;  // empty when no known keyword is that near
};
KeywordTypo FindKeywordTypo(std::u16string_view line, const std::u16string_view* known,
                            std::size_t count);
// "'_POS:' is no keyword of POSEDEF_V1R4; did you mean _POSE:? ..."
std::string UnknownKeywordMessage(const KeywordTypo& typo, const std::string& format);

// The bits a number goes into.
enum class Width { Unsigned8, Bits16, Time16, Signed32 };

// Where a field stands, for messages.
struct LineContext {
    LineNumber line = 0;
    std::string keyword;  // "_VARCON"
};

// Reports a numeric field that is missing, not a number, or too wide for the
// bits it goes into; returns the number as the library reads it.
std::int32_t CheckNumber(Findings& findings, const LineContext& at,
                         const motionfile::NumberField& number, const std::string& what,
                         Width width, const std::string& missingNote = "");

// The axis count in force, the most the format takes, and the _ENABLE_AXIS
// line that set them.
struct AxisSetting {
    int count = 0;
    int most = 0;
    LineNumber line = 0;  // 0 for none
    bool zeroReported = false;
};

// An _ENABLE_AXIS line's number, checked, and the axis count it sets.
void CheckAxisCount(Findings& findings, const ReadLine& read,
                    const motionfile::LineMeaning& meaning, AxisSetting& axes);

// What each format's checker keeps of a node.
struct CheckedNode {
    LineNumber line = 0;  // the line that makes it
    std::int16_t nextIndex = 0;
    std::int16_t jumpIndex = 0;
};

// Holds a pose's values to the axis profile: node `node` (its number in the
// list), `values` the 62 its pose block carries, `lines` the line that gave
// each (0 where none did, and the value is 0), `nodeLine` the line that makes
// the node.
void CheckAxisLimits(Findings& findings, const AxisProfile& profile, std::int64_t node,
                     const std::uint16_t* values, const LineNumber* lines, LineNumber nodeLine);

// What the checkers of both formats share: the line step's state and field
// buffer, the axis count in force, and the first nodes, one more than an
// image holds (a motion with more is refused whatever follows, so the rest
// are only counted).
template <typename Node>
class FormatCheck {
  public:
    explicit FormatCheck(Findings& findings) : findings_(findings) {}

    // After the last line: where the library's reading stopped early, with
    // text after it that it never reads (0: it read the whole file).
    void StoppedAt(LineNumber line) { stoppedAt_ = line; }
    // The axis profile each pose is held to; none by default.
    void HoldTo(const AxisProfile* profile) { profile_ = profile; }

    // The line that makes each of the file's nodes, as far as they are kept.
    std::vector<LineNumber> NodeLines() const {
        std::vector<LineNumber> lines;
        for (const Node& node : nodes_) {
            lines.push_back(node.line);
        }
        return lines;
    }

  protected:
    Findings& findings_;
    TextUnit field_[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::LineState state_;
    motionfile::LineMeaning meaning_;
    std::vector<Node> nodes_;
    AxisSetting axes_;
    LineNumber stoppedAt_ = 0;
    const AxisProfile* profile_ = nullptr;

    // For a link that names a position past the nodes read: why there may
    // be none there.
    std::string StopNote(std::int64_t link, std::int64_t count) const {
        return stoppedAt_ > 0 && link >= count
                   ? "; the library stops reading at line " + std::to_string(stoppedAt_) +
                         ", so nodes after it are not read"
                   : "";
    }
};

// A line of text with no keyword of its format: a word one edit from one of
// `known` (the format's keywords), some other word shaped like a keyword, or
// none; nothing for a blank line.
void CheckLineWithoutKeyword(Findings& findings, const ReadLine& read,
                             const std::u16string_view* known, std::size_t count,
                             const std::string& format);

// The refusal of a motion of `total` nodes (`noun`: "node", "pose"), on the
// line of the first past the most an image holds, `first`; `note` follows
// the count.
void RefuseTooManyNodes(Findings& findings, LineNumber line, const std::string& noun,
                        std::int64_t first, std::int64_t total, const std::string& note = "");

// What a pose line's time and value list store; `earlierPose` is the line of
// an earlier pose line of the same node (0 for a new node), whose values the
// axes this list does not give keep.
void CheckPoseValues(Findings& findings, const LineContext& at, const motionfile::PoseLine& pose,
                     AxisSetting& axes, LineNumber earlierPose);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_FINDINGS_H
