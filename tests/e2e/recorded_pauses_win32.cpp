// On Windows the library pauses with kernel32's Sleep, which a test program
// cannot stand in for: the pauses pass as real ones.
#include "recorded_pauses.h"

namespace koltra2::testing {

bool RecordPauses(bool /*on*/) {
    return false;
}

std::vector<std::uint32_t> TakeRecordedPauses() {
    return {};
}

}  // namespace koltra2::testing
