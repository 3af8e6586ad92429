/*
 * Turns the command line's words into options, operands and numbers. A cursor moves forward over
 * the argument list, and one flag, set when a "--" is passed, makes each later word an operand.
 * Done, Peek and Next step over that "--" before they look at a word, so even a mere look may move
 * the cursor; Value does not, and takes the raw next word. The number parsers keep no state and
 * give nothing for text they can't read whole, while LooksNumeric tests only how a word begins.
 */
#include "words.h"

#include <cstdio>

namespace koltra2::cli {

std::optional<long long> ParseInteger(std::string_view text, long long low, long long high) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty text, a sign alone and a bare "0x", none of which has a digit left to read.
    if (i == text.size()) {
        return std::nullopt;
    }
    // Far beyond every range the tool takes, yet safe from overflow.
    constexpr long long CEILING = 1LL << 40;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + digit;
        // Tested after each digit, so value enters the next step at 2^40 at most, and 2^40 * 16 +
        // 15 is far below the type's limit.
        if (value > CEILING) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseSeconds(std::string_view text, long long low, long long high) {
    double whole = 0;
    double fraction = 0;
    double scale = 1;
    bool point = false;
    int digits = 0;
    int decimals = 0;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && !point) {
            whole = whole * 10 + (c - '0');
            ++digits;
        } else if (c >= '0' && c <= '9' && decimals < 3) {
            scale /= 10;
            fraction += (c - '0') * scale;
            ++decimals;
        } else {
            return std::nullopt;
        }
        // No more digits are read than the range can use.
        if (whole > static_cast<double>(high)) {
            return std::nullopt;
        }
    }
    const double seconds = whole + fraction;
    // "2." and ".5" are both refused: a point needs digits on either side. A fourth decimal has
    // already ended the loop.
    if (digits == 0 || (point && decimals == 0) || seconds < static_cast<double>(low) ||
        seconds > static_cast<double>(high)) {
        return std::nullopt;
    }
    return seconds;
}

bool LooksNumeric(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
    }
    // One digit is enough: "5x" passes here and is left for the parser to refuse.
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

std::string HexNumber(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

bool IsHelp(const Word& word) {
    return word.option && (word.text == HELP_OPTION || word.text == HELP_ALIAS);
}

void Words::PassEndOfOptions() {
    if (!optionsEnded_ && next_ < args_.size() && args_[next_] == "--") {
        optionsEnded_ = true;
        ++next_;
    }
}

bool Words::Done() {
    PassEndOfOptions();
    return next_ >= args_.size();
}

Word Words::Read(const std::string& text) const {
    if (optionsEnded_ || text.size() < 2 || text[0] != '-' || LooksNumeric(text)) {
        return {text, false, std::nullopt};
    }
    const std::size_t equals = text.find('=');
    // Splits at the first '=', so "--a=b=c" carries "b=c". A short option is not split: "-o=x" is
    // one name.
    if (text[1] == '-' && equals != std::string::npos) {
        return {text.substr(0, equals), true, text.substr(equals + 1)};
    }
    return {text, true, std::nullopt};
}

std::optional<Word> Words::Peek() {
    if (Done()) {
        return std::nullopt;
    }
    return Read(args_[next_]);
}

Word Words::Next() {
    PassEndOfOptions();
    // The index is not checked, so Done or Peek must first have told that a word is left.
    return Read(args_[next_++]);
}

std::optional<std::string> Words::Value(const Word& option) {
    // "--output=" gives an empty string here, which differs from no value at all.
    if (option.attached) {
        return option.attached;
    }
    if (next_ >= args_.size()) {
        return std::nullopt;
    }
    return args_[next_++];
}

std::optional<std::string> Words::NumericValue(const Word& option) {
    if (option.attached) {
        return option.attached;
    }
    const std::optional<Word> next = Peek();
    if (!next || next->option || !LooksNumeric(next->text)) {
        return std::nullopt;
    }
    return Next().text;
}

}  // namespace koltra2::cli
