// The control center's requests beside its page's files: one handler per
// resource, each a plain function from a request value to an answer value
// (api/exchange.h), and the one table of routes the server dispatches by.
//
//   GET  /api/session                 the board driven, the folder served, and
//                                     the facts the page needs (session.cpp)
//   GET  /api/motions                 the motion files of the folder (folder.cpp)
//   GET  /api/motion?file=F           one motion file (motion.cpp; motion_document.h)
//   PUT  /api/motion?file=F           {"model", "revision", "format"?, "encoding"?}:
//                                     the editor's motion saved (motion_edits.h)
//   POST /api/motion/check            {"model"}: the checker's findings on it
//   POST /api/motion/edit             {"model", "edits"?, "zoom"?}: the editor's
//                                     motion edited by the library's rules,
//                                     checked and drawn (motion_editing.h)
//   POST /api/motion/new              {"format", "encoding"?, "axes"}: a new motion
//   GET  /api/motion/stamp?file=F     what the file holds now: its stamp
//   GET  /api/board/status            the status, or the load under way (board.cpp)
//   GET  /api/board/info              the board's information
//   POST /api/board/play              {"number": N}
//   POST /api/board/stop, /cancel     {}
//   POST /api/board/servo             {"on": true or false}
//   GET  /api/board/variables?numbers=N,M-K,...   the variables, one get each
//   POST /api/board/variables         {"number": N, "value": V}: one set
//   POST /api/board/load              {"file"}, or {"model"} for the editor's
//                                     motion as it stands: starts a load
//   GET  /api/board/load?after=V&wait=MS          the load's progress and end
//   POST /api/board/try               {"model", "node", "number"?}: the pose
//                                     alone loaded (one transfer) and played
//   GET  /api/sim, POST /api/sim      the simulated board's settings (sim.cpp)
//   GET  /api/sim/trace?after=N       its trace
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_API_API_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_API_API_H

#include <string_view>
#include <vector>

#include "api/exchange.h"
#include "board/board_facts.h"
#include "board_service.h"
#include "motion_folder.h"

namespace koltra2::serve::api {

// What the handlers work on: the folder served and the board driven.
struct Center {
    const MotionFolder& folder;
    BoardService& board;
};

using Handler = Answer (*)(Center& center, const Request& request);

struct Route {
    const char* method;  // a GET route takes HEAD too
    const char* path;
    Handler handler;
};

// Every route, once.
const std::vector<Route>& Routes();
// The route of a request; null when none, with `pathKnown` true when the
// path has routes of other methods.
const Route* FindRoute(std::string_view method, std::string_view path, bool& pathKnown);

// The longest a request for a load's progress waits for a change.
inline constexpr int LONGEST_PROGRESS_WAIT_MS = 10000;
// The most variables one request reads: all of them.
inline constexpr std::size_t VARIABLES_A_REQUEST = link::VARIABLE_COUNT;

Answer GetSession(Center& center, const Request& request);

Answer ListMotions(Center& center, const Request& request);

Answer GetMotion(Center& center, const Request& request);
Answer PutMotion(Center& center, const Request& request);
Answer CheckMotion(Center& center, const Request& request);
Answer EditMotion(Center& center, const Request& request);
Answer NewMotion(Center& center, const Request& request);
Answer GetMotionStamp(Center& center, const Request& request);

Answer GetStatus(Center& center, const Request& request);
Answer GetInfo(Center& center, const Request& request);
Answer Play(Center& center, const Request& request);
Answer Stop(Center& center, const Request& request);
Answer Cancel(Center& center, const Request& request);
Answer Servo(Center& center, const Request& request);
Answer GetVariables(Center& center, const Request& request);
Answer SetVariable(Center& center, const Request& request);
Answer StartLoad(Center& center, const Request& request);
Answer GetLoad(Center& center, const Request& request);
Answer TryPose(Center& center, const Request& request);

Answer GetSimulation(Center& center, const Request& request);
Answer SetSimulation(Center& center, const Request& request);
Answer GetTrace(Center& center, const Request& request);

}  // namespace koltra2::serve::api

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_API_API_H
