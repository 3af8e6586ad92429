#include "utf.h"

namespace koltra2::common {

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t point = lead;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            point = lead & 0x07;
        }
        bool wellFormed = i + static_cast<std::size_t>(extra) < text.size() || extra == 0;
        for (int k = 1; wellFormed && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                wellFormed = false;
            } else {
                point = (point << 6) | (next & 0x3F);
            }
        }
        // Overlong forms and points past U+10FFFF are not UTF-8. Surrogates
        // are not either, but a lone one of a Windows name comes this way.
        if (wellFormed && extra > 0 &&
            ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) ||
             point > 0x10FFFF)) {
            wellFormed = false;
        }
        if (!wellFormed) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(point));
        }
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

namespace {

// What becomes of a surrogate without its partner.
enum class LoneSurrogate { Replaced, Refused, Kept };

constexpr char32_t REPLACEMENT = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Checks nothing: a surrogate takes the three-byte branch, D800 giving ED A0 80, and Utf16ToWtf8
// relies on that.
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

// Converts; false when a lone surrogate was met and `lone` refuses it.
bool Convert(std::u16string_view text, std::string& out, LoneSurrogate lone) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        if (IsHighSurrogate(point) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Undoes the split in Utf8ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600. The low unit is used up with it and must be skipped.
            point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(point) || IsLowSurrogate(point)) {
            if (lone == LoneSurrogate::Refused) {
                return false;
            }
            if (lone == LoneSurrogate::Replaced) {
                point = REPLACEMENT;
            }
        }
        AppendPoint(out, point);
    }
    return true;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    Convert(text, out, LoneSurrogate::Replaced);
    return out;
}

bool Utf16ToUtf8Exactly(std::u16string_view text, std::string& out) {
    return Convert(text, out, LoneSurrogate::Refused);
}

std::string Utf16ToWtf8(std::u16string_view text) {
    std::string out;
    Convert(text, out, LoneSurrogate::Kept);
    return out;
}

}  // namespace koltra2::common
