// The writer's keeping of a file: the motion's nodes matched with the file's
// by the place each came from, every node that reads as it did kept byte for
// byte, the others' lines made anew where theirs stood, and every line that
// is no node's kept where it was. What each line needs of the lines before
// it (the axis count in force) is held: where a line kept would read with
// another count, an _ENABLE_AXIS line before it gives it the count it had.
#include "kept_file.h"

#include <algorithm>
#include <optional>

#include "files.h"
#include "motionfile/motion_graph.h"
#include "platform/platform.h"
#include "utf.h"

namespace koltra2::motion {

namespace {

// What the library adds in front of a file without a start node, and how
// far it moves the other nodes' layout[1] (the V1R4 parser's values).
constexpr std::array<std::int64_t, 4> ADDED_START_LAYOUT = {50, 10, 6, 0};
constexpr std::int64_t ADDED_START_SPACING = 25;

enum class Ending { None, Lf, CrLf };

// The longest run of `values` that rises, by its places: those of the nodes
// that stay where they stand.
std::vector<bool> RisingRun(const std::vector<std::int64_t>& values) {
    const std::size_t count = values.size();
    std::vector<std::size_t> tails;  // place of the least last value of a run of each length
    std::vector<std::ptrdiff_t> before(count, -1);
    for (std::size_t k = 0; k < count; ++k) {
        if (values[k] < 0) {
            continue;
        }
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), values[k],
            [&](std::size_t place, std::int64_t value) { return values[place] < value; });
        if (at != tails.begin()) {
            before[k] = static_cast<std::ptrdiff_t>(*(at - 1));
        }
        if (at == tails.end()) {
            tails.push_back(k);
        } else {
            *at = k;
        }
    }
    std::vector<bool> in(count, false);
    std::ptrdiff_t k = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back());
    while (k >= 0) {
        in[static_cast<std::size_t>(k)] = true;
        k = before[static_cast<std::size_t>(k)];
    }
    return in;
}

// Text going out in the motion's encoding: lines of the file copied (their
// bytes as they were, or carried into the other encoding), lines made anew.
class Output {
  public:
    Output(const std::vector<std::uint8_t>& source, bool fromUtf16, bool toUtf16, Ending usual)
        : source_(source), fromUtf16_(fromUtf16), toUtf16_(toUtf16), usual_(usual) {
        if (toUtf16_ && !fromUtf16_) {
            bytes_ = {0xFF, 0xFE};
        }
    }

    // The file's bytes [begin, end) as they stand; `number`, 1 first, names
    // the line in a refusal.
    bool Copy(std::uint64_t begin, std::uint64_t end, Ending ending, std::int64_t number,
              Refusal& refusal) {
        if (fromUtf16_ == toUtf16_) {
            bytes_.insert(bytes_.end(), source_.begin() + static_cast<std::ptrdiff_t>(begin),
                          source_.begin() + static_cast<std::ptrdiff_t>(end));
        } else if (!Carry(begin, end, number, refusal)) {
            return false;
        }
        open_ = ending == Ending::None;
        if (!open_) {
            last_ = ending;
        }
        return true;
    }

    // A line made anew, ended as `ending` says (the usual ending for one
    // that has none of its own to take).
    void Add(const std::u16string& text, Ending ending) {
        Close();
        Encode(text);
        Encode(EndingText(ending));
        open_ = ending == Ending::None;
        if (!open_) {
            last_ = ending;
        }
    }

    // The ending a line added between lines of the file takes: that of the
    // line before it.
    Ending Last() const { return last_; }
    Ending Usual() const { return usual_; }

    // A line copied without an ending ends before another follows it.
    void Close() {
        if (open_) {
            Encode(EndingText(usual_));
            open_ = false;
        }
    }

    bool Failed() const { return failed_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    static std::u16string EndingText(Ending ending) {
        return ending == Ending::CrLf ? u"\r\n" : ending == Ending::Lf ? u"\n" : u"";
    }

    void Encode(const std::u16string& text) {
        if (toUtf16_) {
            for (const char16_t unit : text) {
                bytes_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                bytes_.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
            return;
        }
        if (text.empty()) {
            return;
        }
        std::vector<char> converted(text.size() * platform::ANSI_CHARACTER_BYTES_MOST);
        const int length =
            platform::Utf16ToAnsi(text.data(), static_cast<int>(text.size()), converted.data(),
                                  static_cast<int>(converted.size()));
        if (length <= 0) {
            failed_ = true;
            return;
        }
        bytes_.insert(bytes_.end(), converted.begin(), converted.begin() + length);
    }

    // The bytes in the other encoding: UTF-16 as 8-bit text in the system's
    // code page, or the reverse; the mark FF FE, which only UTF-16 has,
    // stays behind.
    bool Carry(std::uint64_t begin, std::uint64_t end, std::int64_t number, Refusal& refusal) {
        if (fromUtf16_) {
            std::u16string units;
            for (std::uint64_t at = begin; at + 1 < end; at += 2) {
                units += static_cast<char16_t>(source_[at] | (source_[at + 1] << 8));
            }
            if (begin == 0 && !units.empty() && units.front() == 0xFEFF) {
                units.erase(0, 1);
            }
            const bool before = failed_;
            Encode(units);
            if (failed_ && !before) {
                refusal = {-1, "line " + std::to_string(number) +
                                   " of the file holds a character that 8-bit text in the "
                                   "system's code page cannot hold; write the motion as UTF-16"};
                return false;
            }
            return true;
        }
        const auto count = static_cast<int>(end - begin);
        if (count == 0) {
            return true;
        }
        std::vector<platform::TextUnit> units(static_cast<std::size_t>(count));
        const int length = platform::AnsiBytesToUtf16(
            reinterpret_cast<const char*>(source_.data() + begin), count, units.data(), count);
        if (length <= 0) {
            refusal = {-1, "line " + std::to_string(number) +
                               " of the file cannot be read as 8-bit text in the system's "
                               "code page"};
            return false;
        }
        Encode(std::u16string(units.begin(), units.begin() + length));
        return true;
    }

    const std::vector<std::uint8_t>& source_;
    bool fromUtf16_;
    bool toUtf16_;
    Ending usual_;
    Ending last_ = Ending::CrLf;
    bool open_ = false;
    bool failed_ = false;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool KeptFile::Read(const std::vector<std::uint8_t>& held, const Motion& motion, std::string& why) {
    if (!motion.stamp.known) {
        why = "the motion was not read from a file";
        return false;
    }
    if (held.size() > MOST_KEPT_BYTES) {
        why = "it is longer than the writer keeps";
        return false;
    }
    if (held.size() != motion.stamp.bytes ||
        Digest(held.data(), held.size()) != motion.stamp.digest) {
        why = "it does not hold what the motion was read from";
        return false;
    }
    bytes_ = held;
    ParsedFile parsed;
    parsed.keepReads = true;
    ParseBytes(bytes_, parsed);
    if (!parsed.parsed) {
        why = "the library reads no motion in it";
        return false;
    }
    format_ = FromLibraryFormat(parsed.format);
    utf16_ = parsed.utf16;
    placement_ = parsed.placement;
    readEnd_ = std::min<std::uint64_t>(parsed.stopOffset, bytes_.size());
    MotionFromParse(parsed, read_);

    // The physical lines the library read, each up to and with its line feed.
    const std::uint64_t unit = utf16_ ? 2 : 1;
    const auto at = [&](std::uint64_t offset) -> unsigned {
        return unit == 1 ? bytes_[offset] : bytes_[offset] | (bytes_[offset + 1] << 8);
    };
    std::uint64_t begin = 0;
    std::size_t lineFeeds = 0;
    std::size_t crLf = 0;
    for (std::uint64_t offset = 0; offset + unit <= readEnd_; offset += unit) {
        if (at(offset) != 0x0A) {
            continue;
        }
        SourceLine line;
        line.begin = begin;
        line.end = offset + unit;
        const bool cr = offset >= begin + unit && at(offset - unit) == 0x0D;
        line.ending = cr ? 2 * unit : unit;
        ++(cr ? crLf : lineFeeds);
        lines_.push_back(line);
        begin = offset + unit;
    }
    if (begin < readEnd_ || lines_.empty()) {
        SourceLine line;
        line.begin = begin;
        line.end = readEnd_;
        lines_.push_back(line);
    }
    crLf_ = crLf >= lineFeeds;

    // The reads on them, in the order the parser made them.
    nodes_.assign(parsed.nodeLines.size(), SourceNode{});
    std::vector<bool> axisSet(lines_.size(), false);
    std::size_t line = 0;
    for (const ReadNote& note : parsed.reads) {
        while (line + 1 < lines_.size() && lines_[line].end <= note.offset) {
            ++line;
        }
        SourceLine& physical = lines_[line];
        if (physical.reads++ == 0) {
            physical.axisBefore = note.axisBefore;
        }
        if (note.setsAxis) {
            axisSet[line] = true;
            physical.setsAxis = true;
        }
        if (note.pose && !axisSet[line]) {
            physical.needsAxis = true;
        }
        physical.axisAfter = note.axisAfter;
        physical.start = physical.start || note.start;
        // A line whose keywords the parser passed over (a second _STARTMOT)
        // is a node's in name alone: it stays where it is.
        if (note.node < 0 || static_cast<std::size_t>(note.node) >= nodes_.size() || !note.acted) {
            continue;
        }
        SourceNode& node = nodes_[static_cast<std::size_t>(note.node)];
        if (std::find(physical.owners.begin(), physical.owners.end(), note.node) ==
            physical.owners.end()) {
            physical.owners.push_back(note.node);
        }
        if (node.lines.empty() || node.lines.back() != line) {
            node.lines.push_back(line);
        }
        if (note.makesNode) {
            node.making = line;
            node.info = note;
        }
    }
    for (SourceNode& node : nodes_) {
        for (const std::size_t own : node.lines) {
            node.shared = node.shared || lines_[own].owners.size() > 1;
        }
        const SourceLine& making = lines_[node.making];
        node.cleanInfo = making.reads == 1 && node.info.onlyMotionInfo && making.owners.size() == 1;
    }
    return true;
}

KeptFile::Made KeptFile::Text(const Motion& motion, TextEncoding encoding,
                              const std::map<std::int64_t, int>& more,
                              std::vector<std::uint8_t>& bytes, std::string& why,
                              Refusal& refusal) const {
    if (motion.format != format_) {
        why = "the file is of another format";
        return Made::NotKept;
    }
    const bool wordN = format_ == ImageFormat::WordN;
    const auto count = static_cast<std::int64_t>(motion.nodes.size());
    const auto fileNodes = static_cast<std::int64_t>(nodes_.size());

    // Which of the file's nodes each of the motion's stands for.
    std::vector<std::int64_t> claim(motion.nodes.size(), -1);
    std::vector<bool> taken(nodes_.size(), false);
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t f = motion.nodes[static_cast<std::size_t>(k)].filePosition;
        if (f >= 0 && f < fileNodes && !taken[static_cast<std::size_t>(f)]) {
            claim[static_cast<std::size_t>(k)] = f;
            taken[static_cast<std::size_t>(f)] = true;
        }
    }
    // A node that tells no place of the file (a model that left its
    // provenance behind) stands for the file's node it holds the same as,
    // in the same order: the longest run of such pairs.
    std::vector<std::int64_t> loose;
    std::vector<std::int64_t> free;
    for (std::int64_t k = 0; k < count; ++k) {
        if (claim[static_cast<std::size_t>(k)] < 0 &&
            motion.nodes[static_cast<std::size_t>(k)].filePosition < 0) {
            loose.push_back(k);
        }
    }
    for (std::int64_t f = 0; f < fileNodes; ++f) {
        if (!taken[static_cast<std::size_t>(f)]) {
            free.push_back(f);
        }
    }
    const auto same = [&](std::int64_t k, std::int64_t f) {
        const Motion::Node& node = motion.nodes[static_cast<std::size_t>(k)];
        const Motion::Node& was = read_.nodes[static_cast<std::size_t>(placement_.ListPosition(f))];
        return SameKindAndFields(node, was, wordN) && node.name == was.name &&
               node.layout == was.layout;
    };
    if (!loose.empty() && !free.empty()) {
        const std::size_t rows = loose.size();
        const std::size_t columns = free.size();
        std::vector<std::uint16_t> longest((rows + 1) * (columns + 1), 0);
        const auto cell = [&](std::size_t r, std::size_t c) -> std::uint16_t& {
            return longest[r * (columns + 1) + c];
        };
        for (std::size_t r = rows; r-- > 0;) {
            for (std::size_t c = columns; c-- > 0;) {
                cell(r, c) = same(loose[r], free[c])
                                 ? static_cast<std::uint16_t>(cell(r + 1, c + 1) + 1)
                                 : std::max(cell(r + 1, c), cell(r, c + 1));
            }
        }
        for (std::size_t r = 0, c = 0; r < rows && c < columns;) {
            if (same(loose[r], free[c]) && cell(r, c) == cell(r + 1, c + 1) + 1) {
                claim[static_cast<std::size_t>(loose[r])] = free[c];
                taken[static_cast<std::size_t>(free[c])] = true;
                ++r;
                ++c;
            } else if (cell(r + 1, c) >= cell(r, c + 1)) {
                ++r;
            } else {
                ++c;
            }
        }
    }

    // How the file stands for the motion's list: as it is; behind the start
    // node the library adds, which has no line (node 0 is that start, as
    // the library makes it, and no link leads to it); or with its start
    // node's contents and node 0's exchanged, every node where it was.
    bool added = false;
    bool moved = false;
    if (!wordN && count > 0) {
        const Motion::Node& head = motion.nodes.front();
        added = placement_.added && head.kind == NodeKind::StartMot && head.name.empty() &&
                head.layout == ADDED_START_LAYOUT && claim[0] < 0 &&
                head.next == (count > 1 ? std::optional<std::int64_t>(1) : std::nullopt);
        for (const Motion::Node& node : motion.nodes) {
            added = added && !(motionfile::KindHasNext(node.kind) && node.next == 0) &&
                    !(motionfile::KindJumps(node.kind) && node.jump == 0);
        }
        moved = placement_.moved > 0 && count == fileNodes;
        for (std::int64_t k = 0; k < count && moved; ++k) {
            moved = claim[static_cast<std::size_t>(k)] == placement_.FilePosition(k);
        }
    }
    const std::int64_t written = count - (added ? 1 : 0);
    const auto listOf = [&](std::int64_t p) {
        return added ? p + 1 : moved ? placement_.ListPosition(p) : p;
    };
    // A link's number in the file names a record, which stands one place on
    // behind an added start; an exchange moves contents, not records.
    const auto readsAs = [&](std::int16_t number) -> std::optional<std::int64_t> {
        if (!motionfile::PositionNamesNode(number, static_cast<int>(written))) {
            return std::nullopt;
        }
        return number + (added ? 1 : 0);
    };

    // Keep: every line as it was; Info: its _MOTION_INFO line anew; Kind:
    // its last line after that anew; Kinds: all those lines anew; Whole:
    // all its lines anew; New: a node the file has not.
    enum class Way { Keep, Info, Kind, Kinds, Whole, New };
    struct Placed {
        std::int64_t node = 0;   // the motion's
        std::int64_t file = -1;  // the file's it stands for
        Way way = Way::New;
        NodeText text;
        // Its kind lines when its last line alone is made anew: a start mark
        // its lines kept already hold is not made again.
        std::vector<std::u16string> lastKind;
    };
    std::vector<Placed> out(static_cast<std::size_t>(written));
    for (std::int64_t p = 0; p < written; ++p) {
        Placed& placed = out[static_cast<std::size_t>(p)];
        placed.node = listOf(p);
        const Motion::Node& node = motion.nodes[static_cast<std::size_t>(placed.node)];
        NodeNumbers numbers;
        numbers.layout = node.layout;
        if (added) {
            numbers.layout[1] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(node.layout[1]) -
                                          static_cast<std::uint32_t>(ADDED_START_SPACING));
        }
        if (wordN) {
            numbers.next = node.nextIndex;
            numbers.jump = node.jumpIndex;
        } else {
            const auto number = [&](const std::optional<std::int64_t>& link) {
                return link ? *link - (added ? 1 : 0) : -1;
            };
            numbers.next = motionfile::KindHasNext(node.kind) ? number(node.next) : -1;
            numbers.jump = motionfile::KindJumps(node.kind) ? number(node.jump) : -1;
            numbers.turnsStart = p == 0 && !added && !moved && node.kind != NodeKind::StartMot;
        }
        placed.text = CanonicalNode(motion, static_cast<std::size_t>(placed.node), numbers);
        placed.file = claim[static_cast<std::size_t>(placed.node)];
        if (placed.file < 0) {
            continue;
        }
        const SourceNode& source = nodes_[static_cast<std::size_t>(placed.file)];
        const Motion::Node& was =
            read_.nodes[static_cast<std::size_t>(placement_.ListPosition(placed.file))];
        const ReadNote& info = source.info;
        bool infoSame = true;
        if (wordN) {
            infoSame = numbers.next == info.nextIndex && numbers.jump == info.jumpIndex;
        } else {
            infoSame = node.name == was.name;
            for (std::size_t k = 0; k < 4; ++k) {
                infoSame = infoSame && numbers.layout[k] == info.layout[k];
            }
            if (motionfile::KindHasNext(node.kind)) {
                infoSame = infoSame && readsAs(info.nextIndex) == node.next;
            }
            if (motionfile::KindJumps(node.kind)) {
                infoSame = infoSame && readsAs(info.jumpIndex) == node.jump;
            }
        }
        // A file without a start mark, whose first node is no start node, needs
        // one on that node, turned (a file that has one turned keeps it).
        bool marked = !placement_.added;
        for (const std::size_t index : source.lines) {
            marked = marked || lines_[index].start;
        }
        const bool kindSame =
            SameKindAndFields(node, was, wordN) && (!numbers.turnsStart || marked);
        placed.lastKind = placed.text.kind;
        bool startKept = false;
        for (std::size_t k = 0; k < source.lines.size(); ++k) {
            const bool kept = k + 1 < source.lines.size() || source.lines.size() == 1;
            startKept = startKept || (kept && lines_[source.lines[k]].start);
        }
        if (numbers.turnsStart && startKept && !placed.lastKind.empty()) {
            placed.lastKind.erase(placed.lastKind.begin());
        }
        const auto raised = more.find(placed.node);
        const int level = raised == more.end() ? 0 : raised->second;
        if (infoSame && kindSame && level == 0) {
            placed.way = Way::Keep;
        } else if (!wordN && !source.shared && infoSame && level < 2) {
            // Its making line kept, whatever else it holds.
            placed.way = level == 0 ? Way::Kind : Way::Kinds;
        } else if (!wordN && source.cleanInfo && !source.shared && kindSame && level == 0) {
            placed.way = Way::Info;
        } else {
            placed.way = Way::Whole;
        }
        if (source.shared && placed.way != Way::Keep) {
            why = "node " + std::to_string(placed.node) + "'s lines hold another node's";
            return Made::NotKept;
        }
    }
    // The nodes that stay where they stand; the others go where their place
    // in the list puts them.
    std::vector<std::int64_t> files;
    for (const Placed& placed : out) {
        files.push_back(placed.way == Way::New ? -1 : placed.file);
    }
    const std::vector<bool> inPlace = RisingRun(files);
    std::vector<std::int64_t> placeOfFile(nodes_.size(), -1);
    for (std::size_t p = 0; p < out.size(); ++p) {
        if (inPlace[p]) {
            placeOfFile[static_cast<std::size_t>(out[p].file)] = static_cast<std::int64_t>(p);
        } else if (out[p].file >= 0 && nodes_[static_cast<std::size_t>(out[p].file)].shared) {
            why = "node " + std::to_string(out[p].node) + " moves, and its lines hold another's";
            return Made::NotKept;
        }
    }
    for (std::size_t f = 0; f < nodes_.size(); ++f) {
        if (!taken[f] && nodes_[f].shared) {
            why = "a node taken out holds lines of another";
            return Made::NotKept;
        }
    }

    const Ending usual = crLf_ ? Ending::CrLf : Ending::Lf;
    Output output(bytes_, utf16_, encoding == TextEncoding::Utf16, usual);
    std::int64_t axes = 0;  // the axis count in force where the output stands
    const auto endingOf = [&](const SourceLine& line) {
        const std::uint64_t unit = utf16_ ? 2 : 1;
        return line.ending == 0 ? Ending::None : line.ending == unit ? Ending::Lf : Ending::CrLf;
    };
    const auto copy = [&](std::size_t index) {
        const SourceLine& line = lines_[index];
        if (line.needsAxis && axes != line.axisBefore) {
            output.Add(AxisLine(line.axisBefore), output.Last());
            axes = line.axisBefore;
        }
        if (!output.Copy(line.begin, line.end, endingOf(line), static_cast<std::int64_t>(index) + 1,
                         refusal)) {
            return false;
        }
        if (line.setsAxis) {
            axes = line.axisAfter;
        }
        return true;
    };
    // Lines made anew, ended as the line they stand for (`ending`).
    const auto add = [&](const std::vector<std::u16string>& made, std::int64_t needs,
                         Ending ending) {
        for (std::size_t k = 0; k < made.size(); ++k) {
            const bool pose = needs > 0 && k + 1 == made.size();
            const Ending here = k + 1 == made.size() || ending != Ending::None ? ending : usual;
            // A pose line stores all its values when the count in force is
            // as high (and its first value under any count).
            if (pose && needs > 1 && axes < needs) {
                output.Add(AxisLine(needs), here == Ending::None ? usual : here);
                axes = needs;
            }
            output.Add(made[k], here);
        }
    };
    const auto info = [](const NodeText& text) {
        return text.info.empty() ? std::vector<std::u16string>{} : std::vector{text.info};
    };
    const auto wholeLines = [](const NodeText& text) {
        std::vector<std::u16string> made;
        if (!text.info.empty()) {
            made.push_back(text.info);
        }
        made.insert(made.end(), text.kind.begin(), text.kind.end());
        return made;
    };
    // One of the file's nodes' own lines, as its way says: `first` is its
    // making line, `firstKind` its first line after that.
    const auto own = [&](const Placed& placed, std::size_t index, bool kindDone) -> int {
        const SourceNode& source = nodes_[static_cast<std::size_t>(placed.file)];
        const bool making = index == source.making;
        const Ending ending = endingOf(lines_[index]);
        switch (placed.way) {
            case Way::Keep:
                return copy(index) ? 0 : -1;
            case Way::Info:
                if (making) {
                    add(info(placed.text), 0, ending);
                    return 0;
                }
                return copy(index) ? 0 : -1;
            case Way::Kind:
                if (making && source.lines.size() > 1) {
                    return copy(index) ? 0 : -1;
                }
                if (index == source.lines.back()) {
                    if (making && !copy(index)) {
                        return -1;
                    }
                    add(placed.lastKind, placed.text.axes, making ? output.Last() : ending);
                    return 1;
                }
                return copy(index) ? 0 : -1;
            case Way::Kinds:
                if (making) {
                    if (!copy(index)) {
                        return -1;
                    }
                    if (source.lines.size() == 1) {
                        add(placed.text.kind, placed.text.axes, output.Last());
                        return 1;
                    }
                    return 0;
                }
                if (!kindDone) {
                    add(placed.text.kind, placed.text.axes, ending);
                    return 1;
                }
                return 0;
            case Way::Whole:
            case Way::New:
                if (making) {
                    add(wholeLines(placed.text), placed.text.axes, ending);
                }
                return 0;
        }
        return 0;
    };
    // A node that stands elsewhere than its lines, or a new one: all its
    // lines together.
    const auto place = [&](const Placed& placed) {
        if (placed.way == Way::New || placed.way == Way::Whole) {
            add(wholeLines(placed.text), placed.text.axes, output.Last());
            return true;
        }
        bool kindDone = false;
        for (const std::size_t index : nodes_[static_cast<std::size_t>(placed.file)].lines) {
            const int done = own(placed, index, kindDone);
            if (done < 0) {
                return false;
            }
            kindDone = kindDone || done > 0;
        }
        return true;
    };

    std::size_t next = 0;  // the first place not yet written
    std::vector<bool> kindDone(out.size(), false);
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        const SourceLine& line = lines_[index];
        if (line.owners.empty()) {
            if (!copy(index)) {
                return Made::Refused;
            }
            continue;
        }
        const std::int64_t p = placeOfFile[static_cast<std::size_t>(line.owners.front())];
        if (p < 0) {
            continue;  // a node taken out, or one that stands elsewhere now
        }
        const auto at = static_cast<std::size_t>(p);
        if (index == nodes_[static_cast<std::size_t>(out[at].file)].making) {
            for (; next < at; ++next) {
                if (!inPlace[next] && !place(out[next])) {
                    return Made::Refused;
                }
            }
            next = at + 1;
        }
        const int done = own(out[at], index, kindDone[at]);
        if (done < 0) {
            return Made::Refused;
        }
        kindDone[at] = kindDone[at] || done > 0;
    }
    for (; next < out.size(); ++next) {
        if (!inPlace[next] && !place(out[next])) {
            return Made::Refused;
        }
    }
    // What follows the library's reading, as it was.
    if (readEnd_ < bytes_.size()) {
        if (!output.Copy(readEnd_, bytes_.size(), Ending::None,
                         static_cast<std::int64_t>(lines_.size()) + 1, refusal)) {
            return Made::Refused;
        }
    }
    if (output.Failed()) {
        why = "a line made anew holds a character the encoding cannot hold";
        return Made::NotKept;
    }
    bytes = output.Take();
    return Made::Kept;
}

}  // namespace koltra2::motion
