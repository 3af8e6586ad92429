/*
 * Matches a request's method and path to the handler that answers it. FindRoute searches the one
 * table of Routes row by row, and reports apart whether the path is there under another method.
 */
#include "api/api.h"

namespace koltra2::serve::api {

const std::vector<Route>& Routes() {
    // Built on the first call and kept until the program ends, so the pointers FindRoute gives
    // stay valid.
    static const std::vector<Route> routes = {
        {"GET", "/api/session", GetSession},
        {"GET", "/api/motions", ListMotions},
        {"GET", "/api/motion", GetMotion},
        {"PUT", "/api/motion", PutMotion},
        {"POST", "/api/motion/check", CheckMotion},
        {"POST", "/api/motion/edit", EditMotion},
        {"POST", "/api/motion/new", NewMotion},
        {"GET", "/api/motion/stamp", GetMotionStamp},
        {"GET", "/api/board/status", GetStatus},
        {"GET", "/api/board/info", GetInfo},
        {"POST", "/api/board/play", Play},
        {"POST", "/api/board/stop", Stop},
        {"POST", "/api/board/cancel", Cancel},
        {"POST", "/api/board/servo", Servo},
        {"GET", "/api/board/variables", GetVariables},
        {"POST", "/api/board/variables", SetVariable},
        {"POST", "/api/board/load", StartLoad},
        {"GET", "/api/board/load", GetLoad},
        {"POST", "/api/board/try", TryPose},
        {"GET", "/api/sim", GetSimulation},
        {"POST", "/api/sim", SetSimulation},
        {"GET", "/api/sim/trace", GetTrace},
    };
    return routes;
}

const Route* FindRoute(std::string_view method, std::string_view path, bool& pathKnown) {
    pathKnown = false;
    // The table has no HEAD rows: a HEAD request takes the GET row of its path.
    const std::string_view asked = method == "HEAD" ? "GET" : method;
    for (const Route& route : Routes()) {
        if (route.path == path) {
            // Set before the method is compared: DELETE on /api/motion gives null with pathKnown
            // true, an unlisted path null with false.
            pathKnown = true;
            if (route.method == asked) {
                return &route;
            }
        }
    }
    return nullptr;
}

}  // namespace koltra2::serve::api
