/*
 * Turns UTF-16 into UTF-8 in one pass, joining surrogate pairs into code points and writing each
 * as one to four bytes. Both public functions share that pass: one keeps the text with its
 * replacements, the other passes on whether any were needed.
 */
#include "text.h"

namespace koltra2::offline {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The first byte tells the length and each later one carries six bits: U+2014 becomes E2 80 94.
void AppendPoint(std::string& out, char32_t point) {
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

// Converts, and says whether every surrogate was paired.
bool Convert(std::u16string_view text, std::string& out) {
    bool exact = true;
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        // The bound is checked before the next unit is read, so a high surrogate at the very end
        // counts as unpaired.
        if (IsHighSurrogate(point) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the second unit is then skipped.
            point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(point) || IsLowSurrogate(point)) {
            point = REPLACEMENT;
            exact = false;
        }
        AppendPoint(out, point);
    }
    return exact;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    Convert(text, out);
    return out;
}

bool ToUtf8Exactly(std::u16string_view text, std::string& out) {
    return Convert(text, out);
}

}  // namespace koltra2::offline
