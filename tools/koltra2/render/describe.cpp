/*
 * Turns nodes, links and numbers of a motion into the words shown to a reader, and escapes such
 * words for HTML or DOT. NodeDescription gathers the most, taking pieces from OriginNote,
 * NodeDetail and SeverityWord; LinkDescription does the same for one link. Both put names and
 * messages in unescaped, so the output that prints them must pass the result through EscapeHtml or
 * EscapeDot. Nothing is kept between calls: a node is found by its position in the list, which
 * also indexes view.reachable and view.nodeFindings.
 */
#include "describe.h"

#include <cstdio>

#include "system/output.h"

namespace koltra2::render {

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The clean-up runs on the input before escaping, so the entities added below do not pass
    // through it.
    for (const char c : system::DocumentText(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string EscapeDot(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // One pass over the input means an added backslash is not escaped again: a"b becomes a\"b.
        // The cast in the next test matters where char is signed, since bytes from 0x80 up would
        // be negative there and UTF-8 text would turn into spaces.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            // Line feeds end here too, so a caller that wants line breaks must split the text
            // first, as Quoted in graph_dot.cpp does.
            out += ' ';
        } else {
            out += c;
        }
    }
    // What is left of the controls (C1) and the noncharacters.
    return system::DocumentText(out);
}

std::string Shorten(std::string_view text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence begins a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls where the first character too many begins, so no UTF-8 sequence is
            // split. With limit 2, "aéb" is cut at byte 3 and gives "aé" and the ellipsis, which
            // comes on top of the limit. Text of exactly `limit` characters comes back whole.
            if (characters == limit) {
                return std::string(text.substr(0, i)) + "\u2026";
            }
            ++characters;
        }
    }
    return std::string(text);
}

std::string Hex4(std::uint16_t value) {
    // Six characters and the terminator fit, as a 16-bit value has at most four hex digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string SecondsText(double seconds) {
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 0.4 stays "0.4" while 1234567
    // reads "1.23457e+06".
    std::snprintf(text, sizeof text, "%.6g", seconds);
    return text;
}

std::string UnitText(const motion::AxisProfile* profile, std::size_t axis, std::uint16_t value) {
    // The order of the tests matters: the profile must exist before its axes are counted, and the
    // axis must be in range before its unit is read.
    if (profile == nullptr || axis >= profile->axes.size() || profile->axes[axis].unit.empty()) {
        return "";
    }
    const motion::AxisLimits& limits = profile->axes[axis];
    char text[48];
    // With zero 2048, perUnit 10 and unit "deg", the value 2173 gives 125 / 10, shown as "12.5
    // deg". A long unit is cut to fit the buffer.
    std::snprintf(text, sizeof text, "%.4g %s", (value - limits.zero) / limits.perUnit,
                  limits.unit.c_str());
    return text;
}

std::string NodeHeading(const MotionView& view, int position) {
    return std::to_string(position) + " " +
           NodeKindKeyword(view.motion.nodes[static_cast<std::size_t>(position)].kind);
}

std::string NodeDetail(const Motion::Node& node) {
    if (node.kind == NodeKind::Pose) {
        std::string text = "time " + std::to_string(ShownPoseTime(node));
        // The byte is mentioned only where it differs from the time shown, as 44 does from 300.
        if (ShownTimeByte(node) != ShownPoseTime(node)) {
            text += ", the board's time byte " + std::to_string(ShownTimeByte(node));
        }
        return text;
    }
    return StepFields(node);
}

std::string OriginNote(const Motion::Node& node) {
    switch (node.origin) {
        case NodeOrigin::AddedStart:
            return "the start node the library adds: the file has none";
        case NodeOrigin::MovedToHead:
            return "the file's start node (its node " + std::to_string(node.filePosition) +
                   "), moved to the head by the library";
        case NodeOrigin::MovedFromHead:
            return "the file's first node, moved here by the library to make room for the start "
                   "node";
        // There is no default case, so a compiler that warns about unhandled enumerators points
        // here when an origin is added.
        case NodeOrigin::File:
            break;
    }
    return "";
}

std::string NodeDescription(const MotionView& view, int position) {
    const Motion::Node& node = view.motion.nodes[static_cast<std::size_t>(position)];
    const std::string keyword = NodeKindKeyword(node.kind);
    std::string text =
        "node " + std::to_string(position) + ": " + keyword + " (" + NodeKindWords(node.kind) + ")";
    if (!node.name.empty()) {
        text += " \u201C" + node.name + "\u201D";
    }
    if (node.line > 0) {
        text += "\nline " + std::to_string(node.line);
    }
    // Silent when the position in the file is negative or the same as the one in the heading.
    if (node.filePosition >= 0 && node.filePosition != position) {
        text += ", the file's node " + std::to_string(node.filePosition);
    }
    const std::string origin = OriginNote(node);
    if (!origin.empty()) {
        text += "\n" + origin;
    }
    if (position == 0) {
        text += "\nthe motion begins here";
    }
    const std::string detail = NodeDetail(node);
    if (!detail.empty()) {
        // A pose's detail already begins with "time"; the fields of other kinds are bare numbers
        // and need the keyword in front.
        text += "\n" + (node.kind == NodeKind::Pose ? detail : keyword + " " + detail);
    }
    const std::vector<std::uint16_t> axes = ShownAxisValues(node, view.motion.enabledAxes);
    if (!axes.empty()) {
        text += "\naxes:";
        for (std::size_t axis = 0; axis < axes.size(); ++axis) {
            text += (axis == 0 ? " " : ", ") + std::to_string(axes[axis]);
        }
    }
    if (view.motion.format == ImageFormat::V1R4 && node.kind == NodeKind::Pose &&
        ShownFlags(node) != 0) {
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%08X", static_cast<unsigned>(ShownFlags(node)));
        text += std::string("\nflags ") + flags;
    }
    // An added start node has no indices of its own in the file, so none are shown.
    if (node.origin != NodeOrigin::AddedStart) {
        text += "\nnextIndex " + std::to_string(node.nextIndex) + ", jumpIndex " +
                std::to_string(node.jumpIndex);
    }
    if (!view.reachable[static_cast<std::size_t>(position)]) {
        text += "\nno link from the start node reaches it";
    }
    // The view holds indices into motion.findings for each position, not the findings themselves.
    for (const std::size_t k : view.nodeFindings[static_cast<std::size_t>(position)]) {
        const Finding& finding = view.motion.findings[k];
        text += std::string("\n") + SeverityWord(finding.severity) + " " + finding.code +
                " (line " + std::to_string(finding.line) + "): " + finding.message;
    }
    return text;
}

std::string LinkWord(LinkKind kind) {
    switch (kind) {
        case LinkKind::Next:
            return "next";
        case LinkKind::Loop:
            return "loop";
        case LinkKind::Condition:
            return "condition";
    }
    return "link";
}

std::string LinkDescription(const ModelLink& link, const MotionView& view) {
    const std::string field = link.kind == LinkKind::Next ? "nextIndex" : "jumpIndex";
    // A negative target stands for an index that matches no node. WordN is tested first because
    // its outcome is the same for next links and jumps; in the other formats it depends on the
    // kind.
    if (link.to < 0) {
        std::string consequence;
        if (view.motion.format == ImageFormat::WordN) {
            consequence = "the library refuses the file";
        } else if (link.kind == LinkKind::Next) {
            consequence = "the motion ends after this node";
        } else {
            consequence = "the board's target is the end of the motion";
        }
        return field + " " + std::to_string(link.index) + " of node " + std::to_string(link.from) +
               " names no node: " + consequence;
    }
    std::string text = "node " + std::to_string(link.from) + " \u2192 node " +
                       std::to_string(link.to) + " (" + LinkWord(link.kind);
    // `to` is a position in the list as shown and `index` is the number in the file. They can part
    // when the library adds or moves a node: index 1 leading to position 2 reads "(loop, the
    // file's jumpIndex 1)".
    if (link.index != link.to) {
        text += ", the file's " + field + " " + std::to_string(link.index);
    }
    return text + ")";
}

std::string SeverityWord(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

}  // namespace koltra2::render
