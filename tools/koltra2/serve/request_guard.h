// Who may ask the control center anything: a request comes from the page
// it serves, on this machine, with the run's token. The guard judges a
// request by its headers alone, before anything is read of its body or
// done: the Host header must name the address the server listens on (a
// page of another site that has a name of its own resolve to 127.0.0.1
// sends its own name), an Origin or Sec-Fetch-Site header must say the
// request comes from the server's own pages, and the token must come with
// it: in the X-Koltra2-Token header, which a page of another origin cannot
// set without asking first, or in the address (?token=) of a request that
// changes nothing, as a script may give it. No cookie carries it: a browser
// hands a cookie of 127.0.0.1 to every server there, whatever its port. The
// page and its files hold no secret and need no token (the page takes it
// from its address's fragment, which no server sees); a request that changes
// anything carries it in the header.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_REQUEST_GUARD_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_REQUEST_GUARD_H

#include <optional>
#include <string>
#include <vector>

namespace koltra2::serve {

// What the guard reads of a request; a header the request lacks is nothing.
struct RequestHeaders {
    std::string method;  // "GET", "POST", ...
    std::optional<std::string> host;
    std::optional<std::string> origin;
    std::optional<std::string> fetchSite;  // Sec-Fetch-Site
    std::optional<std::string> headerToken;
    std::optional<std::string> queryToken;
    // A GET of the page or one of its files, which are the same in every
    // copy of the tool: Host, Origin and Sec-Fetch-Site are judged, and no
    // token is needed.
    bool pagePart = false;
};

// Why the guard turns a request away: the HTTP status and the words.
struct GuardRefusal {
    int status = 0;  // 400, 401 or 403
    std::string message;
};

inline constexpr const char* TOKEN_HEADER = "X-Koltra2-Token";

class RequestGuard {
  public:
    // `address` is what the server listens on ("127.0.0.1", or what
    // --address gave); 0.0.0.0 and :: take any Host, which is the warning's
    // point.
    RequestGuard(std::string token, std::string address, int port);

    // Nothing when the request may go on; else why not.
    std::optional<GuardRefusal> Judge(const RequestHeaders& request) const;

    const std::string& Token() const { return token_; }

  private:
    bool HostAllowed(const std::string& host) const;

    std::string token_;
    int port_;
    bool anyHost_;
    std::vector<std::string> hosts_;
};

// A token of `bytes` random bytes, as hexadecimal; empty when the system
// gives no randomness.
std::string MakeToken(std::size_t bytes);

// True when `a` and `b` are equal, in a time that does not tell how much of
// them is.
bool SameSecret(const std::string& a, const std::string& b);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_REQUEST_GUARD_H
