/*
 * Walks the links outward from node 0, with a stack of nodes still to follow, and marks each node
 * it meets.
 */
#include "reach.h"

namespace koltra2::motion {

std::vector<bool> ReachedFromHead(const std::vector<std::vector<std::int64_t>>& leads) {
    std::vector<bool> reached(leads.size(), false);
    if (leads.empty()) {
        return reached;
    }
    const auto count = static_cast<std::int64_t>(leads.size());
    std::vector<std::int64_t> pending = {0};
    reached[0] = true;
    while (!pending.empty()) {
        const std::int64_t from = pending.back();
        pending.pop_back();
        for (const std::int64_t to : leads[static_cast<std::size_t>(from)]) {
            // A node is marked as it is pushed, so it is pushed only once and a ring of links
            // comes to an end.
            if (to >= 0 && to < count && !reached[static_cast<std::size_t>(to)]) {
                reached[static_cast<std::size_t>(to)] = true;
                pending.push_back(to);
            }
        }
    }
    return reached;
}

}  // namespace koltra2::motion
