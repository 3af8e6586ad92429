/*
 * Turns an option's word into the int value of a motion enum, or nullopt for a word the library
 * doesn't name, so that both lookups share one signature.
 */
#include "formats.h"

#include "motion.h"
#include "offline.h"

namespace koltra2::cli {

std::optional<int> FormatWord(std::string_view word) {
    const std::optional<motion::ImageFormat> format = motion::FormatNamed(word);
    return format ? std::optional<int>(static_cast<int>(*format)) : std::nullopt;
}

std::optional<int> EncodingWord(std::string_view word) {
    const std::optional<motion::TextEncoding> encoding = motion::EncodingNamed(word);
    return encoding ? std::optional<int>(static_cast<int>(*encoding)) : std::nullopt;
}

}  // namespace koltra2::cli
