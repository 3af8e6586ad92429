// A count with its noun, as the tools tell a person: "1 node", "3 warnings".
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_PLURAL_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_PLURAL_H

#include <cstddef>
#include <string>

namespace koltra2::cli {

// Every noun the tools count takes an 's'.
inline std::string Plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_PLURAL_H
