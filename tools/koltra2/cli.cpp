#include "cli.h"

#include <cstdio>

#include "KOLTRA2_SDK.h"

namespace koltra2::cli {

std::string ResultName(int code) {
    switch (code) {
        case KOLTRA2_OK:
            return "KOLTRA2_OK";
        case KOLTRA2_ERR_FILE:
            return "KOLTRA2_ERR_FILE";
        case KOLTRA2_ERR_FORMAT:
            return "KOLTRA2_ERR_FORMAT";
        case KOLTRA2_ERR_COMM:
            return "KOLTRA2_ERR_COMM";
        case KOLTRA2_BUSY:
            return "KOLTRA2_BUSY";
        case KOLTRA2_ERR_RANGE:
            return "KOLTRA2_ERR_RANGE";
        default:
            return "code " + std::to_string(code);
    }
}

std::string ResultMeaning(int code) {
    switch (code) {
        case KOLTRA2_OK:
            return "done";
        case KOLTRA2_ERR_FILE:
            return "the motion file name is empty or the file cannot be opened";
        case KOLTRA2_ERR_FORMAT:
            return "the motion file names no known format or cannot be compiled";
        case KOLTRA2_ERR_COMM:
            return "the link did not open, or a transfer failed";
        case KOLTRA2_BUSY:
            return "a motion is running";
        case KOLTRA2_ERR_RANGE:
            return "variable number above 255";
        default:
            return "a result the library does not name";
    }
}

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

bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "koltra2: %s\n", what.c_str());
    return EXIT_FAILED;
}

int UsageError(const std::string& what, const std::string& helpCommand) {
    const std::string help =
        helpCommand.empty() ? "koltra2 --help" : "koltra2 " + helpCommand + " --help";
    std::fprintf(stderr, "koltra2: %s (see '%s')\n", what.c_str(), help.c_str());
    return EXIT_USAGE;
}

}  // namespace koltra2::cli
