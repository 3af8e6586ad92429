/*
 * Judges a request by its headers in a fixed order, where the first check that fails gives the
 * status and the words. The constructor works out once which Host values are accepted, and Judge
 * compares each request with that list and then with the token. The token is made by MakeToken and
 * compared by SameSecret.
 */
#include "request_guard.h"

#include <vector>

#include "system/serve_platform.h"

namespace koltra2::serve {

namespace {

// Changes only ASCII letters, whatever the locale, so other bytes stay as they came.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool IsWildcard(const std::string& address) {
    return address == "0.0.0.0" || address == "::" || address == "[::]";
}

// The comparison is exact, so any other method, "get" or OPTIONS included, counts as one that
// changes something.
bool ChangesNothing(const std::string& method) {
    return method == "GET" || method == "HEAD";
}

}  // namespace

RequestGuard::RequestGuard(std::string token, std::string address, int port)
    : token_(std::move(token)), port_(port), anyHost_(IsWildcard(address)) {
    std::vector<std::string> names = {"127.0.0.1", "localhost"};
    if (!anyHost_ && address != "127.0.0.1" && address != "localhost") {
        // An IPv6 address stands in brackets before a port.
        names.push_back(address.find(':') != std::string::npos && address.front() != '['
                            ? "[" + address + "]"
                            : address);
    }
    // With port 8042 and the address "::1" the list gains "[::1]:8042". On port 80 the bare name
    // is accepted too, since clients leave HTTP's default port out of Host.
    for (const std::string& name : names) {
        hosts_.push_back(Lower(name) + ":" + std::to_string(port_));
        if (port_ == 80) {
            hosts_.push_back(Lower(name));
        }
    }
}

bool RequestGuard::HostAllowed(const std::string& host) const {
    if (anyHost_) {
        return !host.empty();
    }
    // Whole names only: "localhost" does not let "localhost.attacker.example" in.
    const std::string wanted = Lower(host);
    for (const std::string& allowed : hosts_) {
        if (wanted == allowed) {
            return true;
        }
    }
    return false;
}

std::optional<GuardRefusal> RequestGuard::Judge(const RequestHeaders& request) const {
    if (!request.host || request.host->empty()) {
        return GuardRefusal{400, "the request names no Host"};
    }
    if (!HostAllowed(*request.host)) {
        return GuardRefusal{
            403, "Host '" + *request.host + "' is not this server's address (" + hosts_.front() +
                     "): a page that reaches it under a name of its own is refused"};
    }
    // Compared with the Host accepted just above, port included, so this check relies on that one
    // having run. An Origin of "null" matches no Host and is refused.
    if (request.origin && Lower(*request.origin) != "http://" + Lower(*request.host)) {
        return GuardRefusal{403, "a request from the origin '" + *request.origin +
                                     "' is refused: only the control center's own page may ask it"};
    }
    // Browsers send "none" when the user opens the address directly, as by typing it.
    if (request.fetchSite && *request.fetchSite != "same-origin" && *request.fetchSite != "none") {
        return GuardRefusal{403,
                            "a request from another page (Sec-Fetch-Site: " + *request.fetchSite +
                                ") is refused: only the control center's own page may ask it"};
    }
    // Stands after the Host and origin checks, so page files still pass those. A POST marked as a
    // page part goes on to the token.
    if (request.pagePart && ChangesNothing(request.method)) {
        return std::nullopt;
    }
    // The header wins: a wrong token there is refused even when the query holds the right one.
    std::optional<std::string> token = request.headerToken;
    if (!token) {
        token = request.queryToken;
    }
    if (!token) {
        return GuardRefusal{401,
                            "the request carries no token: open the address that koltra2 serve "
                            "printed, with its token"};
    }
    if (!SameSecret(*token, token_)) {
        return GuardRefusal{401,
                            "the request's token is not this run's: open the address that koltra2 "
                            "serve printed when it started"};
    }
    if (!ChangesNothing(request.method) && !request.headerToken) {
        return GuardRefusal{403, std::string("a ") + request.method +
                                     " request carries the token in the " + TOKEN_HEADER +
                                     " header, which only the control center's own page sends"};
    }
    return std::nullopt;
}

// Each byte gives two digits, high half first: 0xA7 becomes "a7", and 24 bytes make 48 characters.
std::string MakeToken(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (!system::RandomBytes(random.data(), random.size())) {
        return "";
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : random) {
        token += DIGITS[byte >> 4];
        token += DIGITS[byte & 15];
    }
    return token;
}

// The loop runs over the whole of `a` without stopping at a difference. `b` is repeated when
// shorter, so "abab" against "ab" differs in no byte, and only the length flag set at the start
// makes them unequal. The test for an empty `b` avoids a remainder by zero.
bool SameSecret(const std::string& a, const std::string& b) {
    unsigned difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i]) ^
                      static_cast<unsigned char>(b.empty() ? 0 : b[i % b.size()]);
    }
    return difference == 0;
}

}  // namespace koltra2::serve
