/*
 * Converts text between UTF-8 and UTF-16. Towards UTF-16, Decode checks and reads one sequence at
 * a time, and Utf8ToUtf16 turns it into one unit or a surrogate pair. Towards UTF-8, Convert joins
 * pairs into code points and hands them to AppendPoint; its two callers differ just in what
 * becomes of a surrogate without its partner. Malformed input stops no conversion, and nothing is
 * kept between calls.
 */
#include "utf.h"

namespace koltra2::util {

namespace {

// The sequence at `text[at]` as Utf8Sequence reads it; with `surrogates`
// the three-byte form of a surrogate is taken too.
std::size_t Decode(std::string_view text, std::size_t at, char32_t& point, bool surrogates) {
    // `at` must lie below text.size(). A return of 0 means malformed, and `point` may by then hold
    // a partial value.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could begin only overlong forms, and bytes from 0xF5 up only points past
    // 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (length > text.size() - at) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3F);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    // Some bad forms show only once decoded: E0 80 80 gives 0, below 0x800, and F4 90 80 80 gives
    // 0x110000.
    if (point < lowest || point > 0x10FFFF || (surrogate && !surrogates)) {
        return 0;
    }
    return length;
}

}  // namespace

std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& point) {
    return Decode(text, at, point, false);
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t point = 0;
        // A lone surrogate of a Windows name comes this way, so its
        // three-byte form is taken.
        const std::size_t length = Decode(text, i, point, true);
        if (length == 0) {
            // A byte that starts no valid sequence becomes the unit of its own value, 0xFF giving
            // U+00FF; moving on by one byte lets a good sequence right after it still be read.
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            point -= 0x10000;
            // U+1F600 leaves 0xF600 here, so the units are D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(point));
        }
        i += length;
    }
    return out;
}

namespace {

// What becomes of a surrogate without its partner.
enum class LoneSurrogate { Replaced, Kept };

constexpr char32_t REPLACEMENT = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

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

void Convert(std::u16string_view text, std::string& out, LoneSurrogate lone) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        if (IsHighSurrogate(point) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(point) || IsLowSurrogate(point)) {
            // Kept leaves the surrogate as it is, so AppendPoint writes D800 as ED A0 80.
            if (lone == LoneSurrogate::Replaced) {
                point = REPLACEMENT;
            }
        }
        AppendPoint(out, point);
    }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    Convert(text, out, LoneSurrogate::Replaced);
    return out;
}

// With a lone surrogate in it the result is not valid UTF-8: Utf8Sequence refuses that part, while
// Utf8ToUtf16 gives the same unit back.
std::string Utf16ToWtf8(std::u16string_view text) {
    std::string out;
    Convert(text, out, LoneSurrogate::Kept);
    return out;
}

}  // namespace koltra2::util
