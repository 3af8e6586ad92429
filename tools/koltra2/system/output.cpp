#include "system/output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "system/system.h"
#include "utf.h"

namespace koltra2::system {

namespace {

// What stdout's first failed write said; empty while none failed.
std::string outputFailure;

// Blocks of LineBlock: large enough that a write per block costs little.
constexpr std::size_t BLOCK_BYTES = 65536;

bool IsControl(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

bool IsNoncharacter(char32_t point) {
    return (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE;
}

// Unicode's format characters (general category Cf, Unicode 15): they show
// nothing of their own and change how the text around them shows, as the
// bidirectional overrides and isolates do, or hide in it, as the zero-width
// ones, the byte order mark and the tags do. A name that holds one could
// pose as another.
bool IsFormat(char32_t point) {
    static constexpr char32_t FORMATS[][2] = {
        {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},
        {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    if (point < 0xAD) {
        return false;
    }
    for (const auto& range : FORMATS) {
        if (point >= range[0] && point <= range[1]) {
            return true;
        }
    }
    return false;
}

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits) {
    static const char DIGITS[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out.push_back(DIGITS[(value >> shift) & 0xF]);
    }
}

void AppendEscaped(std::string& out, char32_t point) {
    if (point < 0x100) {
        AppendHex(out, "\\x", point, 2);
    } else if (point < 0x10000) {
        AppendHex(out, "\\u", point, 4);
    } else {
        AppendHex(out, "\\U", point, 8);
    }
}

void Remember(int error) {
    if (outputFailure.empty()) {
        outputFailure = error != 0 ? std::strerror(error) : "a write failed";
    }
}

// True for a byte that may stand for itself whatever follows: printable
// ASCII.
bool PlainByte(char byte) {
    return byte >= 0x20 && byte < 0x7F;
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendTerminalText(out, text);
    return out;
}

void AppendTerminalText(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // Printable ASCII goes over in runs, eight bytes at a time while no
        // byte of them lies below 0x20 or at 0x7F and above.
        std::size_t plain = at;
        constexpr std::uint64_t ONES = 0x0101010101010101u;
        constexpr std::uint64_t HIGH = 0x8080808080808080u;
        for (std::uint64_t word = 0; plain + 8 <= text.size(); plain += 8) {
            std::memcpy(&word, text.data() + plain, 8);
            if ((((word - 0x20 * ONES) | (word + ONES) | word) & HIGH) != 0) {
                break;
            }
        }
        while (plain < text.size() && PlainByte(text[plain])) {
            ++plain;
        }
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) {
            break;
        }
        char32_t point = 0;
        const std::size_t length = util::Utf8Sequence(text, at, point);
        if (length == 0) {
            AppendHex(out, "\\x", static_cast<unsigned char>(text[at]), 2);
            ++at;
            continue;
        }
        if (IsControl(point) || IsNoncharacter(point) || IsFormat(point)) {
            AppendEscaped(out, point);
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
}

std::string TerminalLines(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        AppendTerminalText(out, text.substr(0, feed));
        if (feed == std::string_view::npos) {
            break;
        }
        out += '\n';
        text.remove_prefix(feed + 1);
    }
    return out;
}

std::string TerminalJson(std::string_view document) {
    std::string out;
    out.reserve(document.size());
    for (std::size_t at = 0; at < document.size();) {
        char32_t point = 0;
        const std::size_t length = util::Utf8Sequence(document, at, point);
        if (length == 0 || !(point == 0x7F || (point >= 0x80 && IsControl(point)) ||
                             IsNoncharacter(point) || IsFormat(point))) {
            out.append(document, at, length == 0 ? 1 : length);
            at += length == 0 ? 1 : length;
            continue;
        }
        if (point >= 0x10000) {
            const char32_t offset = point - 0x10000;
            AppendHex(out, "\\u", 0xD800 + (offset >> 10), 4);
            AppendHex(out, "\\u", 0xDC00 + (offset & 0x3FF), 4);
        } else {
            AppendHex(out, "\\u", point, 4);
        }
        at += length;
    }
    return out;
}

std::string DocumentText(std::string_view text) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = util::Utf8Sequence(text, at, point);
        const bool kept = point == '\t' || point == '\n' || point == '\r' ||
                          !(IsControl(point) || IsNoncharacter(point));
        if (length == 0 || !kept) {
            out += REPLACEMENT;
        } else {
            out.append(text, at, length);
        }
        at += length == 0 ? 1 : length;
    }
    return out;
}

void PrintRaw(std::FILE* stream, std::string_view bytes) {
    errno = 0;
    const std::size_t wrote = std::fwrite(bytes.data(), 1, bytes.size(), stream);
    if (stream == stdout && (wrote != bytes.size() || std::ferror(stdout) != 0)) {
        Remember(errno);
    }
    // What goes to stderr is seen at once, in step with stdout, also where
    // the C library buffers it (Windows, when it is not a console).
    if (stream == stderr) {
        std::fflush(stderr);
    }
}

void Flush(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) != 0 && stream == stdout) {
        Remember(errno);
    }
}

void PrintLine(std::FILE* stream, std::string_view text) {
    PrintRaw(stream, TerminalText(text) + "\n");
}

void PrintLines(std::FILE* stream, std::string_view text) {
    PrintRaw(stream, TerminalLines(text));
}

void LineBlock::Line(std::string_view text) {
    AppendTerminalText(text_, text);
    text_ += '\n';
    if (text_.size() >= BLOCK_BYTES) {
        Flush();
    }
}

void LineBlock::Flush() {
    if (!text_.empty()) {
        PrintRaw(stream_, text_);
        text_.clear();
    }
    system::Flush(stream_);
}

std::string StandardOutputFailure() {
    Flush(stdout);
    if (std::ferror(stdout) != 0) {
        Remember(0);
    }
    if (!outputFailure.empty() && StandardStreamClosedAtStart(1)) {
        return "standard output is closed";
    }
    return outputFailure;
}

}  // namespace koltra2::system
