// /api/sim: the simulated board's settings and its live trace; a board's own
// library has none.
#include <cstdint>

#include "api/api.h"

namespace koltra2::serve::api {

Answer GetSimulation(Center& center, const Request&) {
    return center.board.Simulation();
}

Answer SetSimulation(Center& center, const Request& request) {
    return center.board.Simulate(request.body);
}

Answer GetTrace(Center& center, const Request& request) {
    Answer refusal;
    const auto after = WholeParameter(request, "after", 0, 0, 1LL << 40, refusal);
    return after ? center.board.Trace(static_cast<std::uint64_t>(*after)) : refusal;
}

}  // namespace koltra2::serve::api
