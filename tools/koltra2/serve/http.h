// The control center's HTTP server: the one part of the tool that knows the
// HTTP library, Debian's libmicrohttpd. It binds the address; puts every
// request before the guard as soon as its head is in, before any of its
// body is taken; serves the page's files; and hands each request of the
// route table, as a value, to its handler on a worker thread of its own,
// the connection set aside meanwhile, so that a long request (a load's
// progress waits up to 10 s; the board's calls take their turns) holds
// neither the library's one thread nor any other request. A connection
// costs no thread while it idles: the workers grow with the requests under
// way, not with the connections. Every answer carries the page's headers:
// its content security policy, and no caching, framing or sniffing.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_HTTP_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_HTTP_H

#include <cstddef>
#include <memory>
#include <string>

#include "api/api.h"
#include "request_guard.h"

namespace koltra2::serve {

// The most bytes a request's body may hold, counted as they come, after a
// chunked coding is taken off (no other coding or encoding is taken): a
// model of 256 nodes of 62 axes each is about 160 KB of JSON as the editor
// sends it.
inline constexpr std::size_t LONGEST_BODY = std::size_t{1} << 20;

// The page's content security policy: scripts, styles and requests of its
// own origin only, no inline script, no frame, no form that leaves.
std::string ContentSecurityPolicy();

class HttpServer {
  public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on `address` at `port` (0: any free one): the port, or 0 with
    // the reason. Until Open, every request is turned away (503).
    int Listen(const std::string& address, int port, std::string& failure);
    // The address listened on, as numbers ("127.0.0.1", "0.0.0.0", "::1").
    const std::string& ListeningOn() const { return listening_; }
    // Answers the requests from now on: the guard judges each, the center's
    // handlers answer them. Both outlast the server.
    void Open(const RequestGuard& guard, api::Center& center);
    // No request is taken from now on; those under way are answered, then
    // every connection closes.
    void Close();

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::string listening_;
};

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_HTTP_H
