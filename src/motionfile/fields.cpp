/*
 * Cuts a zero-terminated line into fields and turns text into numbers. The extractors search
 * forward, copy what lies between the brackets into the caller's buffer and return the place to
 * resume, so a line is consumed left to right. Each result has to be checked for null before it is
 * passed on, because the searches dereference it at once. The number parsers report no errors:
 * malformed text still yields a value.
 */
#include "motionfile/fields.h"

#include <algorithm>
#include <cstdint>

namespace koltra2::motionfile {
namespace {

const TextUnit* FindUnit(const TextUnit* text, TextUnit unit) {
    for (; *text != 0; ++text) {
        if (*text == unit) {
            return text;
        }
    }
    return nullptr;
}

const TextUnit* FindPair(const TextUnit* text, TextUnit unit) {
    for (; text[0] != 0; ++text) {
        // text[0] is non-zero here, so text[1] is at worst the terminator. The earliest pair wins:
        // of "]]]" the first two units match and the third is left over.
        if (text[0] == unit && text[1] == unit) {
            return text;
        }
    }
    return nullptr;
}

void CopyUnits(const TextUnit* from, const TextUnit* to, TextUnit* out) {
    while (from != to) {
        *out++ = *from++;
    }
    *out = 0;
}

// What wide-text conversion to an integer passes over before the number: the
// Unicode white space characters.
bool IsWhiteSpace(TextUnit unit) {
    switch (unit) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return unit >= 0x2000 && unit <= 0x200A;
    }
}

// The ASCII digits and the fullwidth digits U+FF10 to U+FF19, which editors
// for East Asian text produce; -1 for anything else.
int DecimalDigit(TextUnit unit) {
    if (unit >= u'0' && unit <= u'9') {
        return unit - u'0';
    }
    if (unit >= 0xFF10 && unit <= 0xFF19) {
        return unit - 0xFF10;
    }
    return -1;
}

int HexDigit(TextUnit unit) {
    if (unit >= u'0' && unit <= u'9') {
        return unit - u'0';
    }
    if (unit >= u'A' && unit <= u'Z') {
        return unit - u'A' + 10;
    }
    if (unit >= u'a' && unit <= u'z') {
        return unit - u'a' + 10;
    }
    return 0;
}

}  // namespace

const TextUnit* ExtractField(const TextUnit* text, TextUnit* out) {
    out[0] = 0;
    const TextUnit* open = FindUnit(text, u'[');
    if (open == nullptr) {
        return nullptr;
    }
    // Searching from open + 1 lets "[]" succeed with an empty field; only the non-null result
    // tells it from a missing one.
    const TextUnit* close = FindUnit(open + 1, u']');
    if (close == nullptr) {
        return nullptr;
    }
    CopyUnits(open + 1, close, out);
    return close + 1;
}

const TextUnit* ExtractNameField(const TextUnit* text, TextUnit* out) {
    out[0] = 0;
    const TextUnit* open = FindPair(text, u'[');
    if (open == nullptr) {
        return nullptr;
    }
    const TextUnit* close = FindPair(open + 2, u']');
    if (close == nullptr) {
        return nullptr;
    }
    CopyUnits(open + 2, close, out);
    return close + 2;
}

int ParseHexWord(const TextUnit* text) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (text[i] == 0) {
            return 0;
        }
        // Digits above F carry into the next place: "001G" gives 1 * 16 + 16 = 32, the same as
        // "0020".
        value = value * 16 + HexDigit(text[i]);
    }
    return value;
}

std::int32_t ParseDecimal(const TextUnit* text) {
    while (IsWhiteSpace(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == u'+' || *text == u'-') {
        negative = *text == u'-';
        ++text;
    }
    // 2^31 is where both directions saturate: -2^31 is the lowest value, and
    // anything from 2^31 up is above the highest.
    constexpr std::int64_t CAP = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (int digit = DecimalDigit(*text); digit >= 0; digit = DecimalDigit(*++text)) {
        // Capping at every digit keeps the product within 10 * 2^31 + 9, so 64 bits suffice
        // however long the digit string is.
        magnitude = std::min(magnitude * 10 + digit, CAP);
    }
    if (negative) {
        // A magnitude of 2^31 negates to exactly INT32_MIN; the positive path has to stop one
        // lower.
        return static_cast<std::int32_t>(-magnitude);
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, INT32_MAX));
}

}  // namespace koltra2::motionfile
