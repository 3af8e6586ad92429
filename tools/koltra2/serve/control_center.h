// The control center's requests, on an HTTP server of Debian's
// cpp-httplib. Every request passes the guard before anything else is read
// or done; a request the guard lets through gets its answer as JSON, or the
// page and its parts, each a file of its own built into the tool:
//
//   GET  /                     the page (?token=T gives it the token's cookie)
//   GET  /app.js, ...          its scripts and styles (web/)
//   GET  /api/session          the board driven, the folder served, the limits
//   GET  /api/motions          the motion files of the folder
//   GET  /api/motion?file=F    one motion file, drawn (motion_document.h)
//   PUT  /api/motion?file=F    {"model", "revision", "format"?, "encoding"?}:
//                              the editor's motion saved (motion_edits.h)
//   POST /api/motion/check     {"model"}: the checker's findings on it
//   GET  /api/board/status     the status, or the load under way
//   POST /api/board/call       {"command", "arguments"}: play, stop, cancel,
//                              status, get, set, servo, info
//   GET  /api/board/variables?numbers=N,M,...   the variables, one get each
//   POST /api/board/load       {"file"}, or {"model"} for the editor's
//                              motion as it stands: starts a load
//   GET  /api/board/load?after=V&wait=MS        the load's progress and end
//   GET  /api/sim, POST /api/sim                the simulated board's settings
//   GET  /api/sim/trace?after=N                 its trace
//
// A refusal is {"error": MESSAGE} with its status (as text for the page
// and its parts): 400 a request that cannot be understood, 401 no token or
// a wrong one, 403 what the guard or the folder refuses, 404 nothing there
// (a method a path does not take included), 409 the board busy with a
// load or a file changed since it was opened, 413 a body beyond the limit,
// 415 a body that is not JSON, 422 a motion the writer cannot write. A
// refused request changes nothing.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_CONTROL_CENTER_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_CONTROL_CENTER_H

#include <cstddef>
#include <string>

#include "board_service.h"
#include "motion_folder.h"
#include "request_guard.h"

namespace httplib {
class Server;
}

namespace koltra2::serve {

// The most bytes a request's body may hold: a model of 256 nodes of 62
// axes each is about 310 KB of JSON, 125 KB as the editor sends it.
inline constexpr std::size_t LONGEST_BODY = std::size_t{1} << 20;
// The longest a request for a load's progress waits for a change.
inline constexpr int LONGEST_PROGRESS_WAIT_MS = 10000;

class ControlCenter {
  public:
    ControlCenter(const MotionFolder& folder, BoardService& board, const RequestGuard& guard)
        : folder_(folder), board_(board), guard_(guard) {}

    // What `server` needs before it binds its socket: its threads, limits
    // and the socket's options.
    static void Prepare(httplib::Server& server);
    // Sets up `server`'s guard, routes and headers.
    void Route(httplib::Server& server) const;

  private:
    const MotionFolder& folder_;
    BoardService& board_;
    const RequestGuard& guard_;
};

// The page's content security policy: scripts, styles and requests of its
// own origin only, no inline script, no frame, no form that leaves.
std::string ContentSecurityPolicy();

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_CONTROL_CENTER_H
