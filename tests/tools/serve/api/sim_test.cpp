// /api/sim, called as the server calls it: the simulated board's settings,
// every one checked before any is set, and its trace.
#include <gtest/gtest.h>

#include "serve_fixture.h"

namespace koltra2::serve {
namespace {

using Simulation = testing::Center;

TEST_F(Simulation, GivesItsSettingsAndTakesThemWholeOrNotAtAll) {
    const Json first = Ask("GET", "/api/sim").body;
    EXPECT_EQ(first["settings"], (Json{{"failAllOpens", false},
                                       {"failOpen", 0},
                                       {"failWrite", 0},
                                       {"replyAfter", 0},
                                       {"motionMs", 0},
                                       {"strict", true}}));
    EXPECT_EQ(first["violations"], 0);
    // The first two rows pair a good failAllOpens with a bad setting, so setting one before
    // checking the other would show in the comparison below. 18446744073709551615 is 2^64 - 1,
    // which read as a signed 64-bit number would be -1, a replyAfter that is taken. The low 32
    // bits of 1LL << 40 are all zero, so cut to 32 bits it would pass as 0.
    for (const Json& settings :
         {Json{{"failAllOpens", true}, {"explode", 1}},
          Json{{"failAllOpens", true}, {"failWrite", "2"}},
          Json{{"replyAfter", 18446744073709551615ULL}}, Json{{"replyAfter", -2}},
          Json{{"motionMs", 1LL << 40}}, Json{{"strict", "yes"}}}) {
        SCOPED_TRACE(settings.dump());
        EXPECT_EQ(Ask("POST", "/api/sim", {}, settings).status, 400);
    }
    EXPECT_EQ(Ask("GET", "/api/sim").body["settings"], first["settings"]);
    // -1 is the lowest replyAfter taken here; -2 was refused above.
    const Answer set = Ask("POST", "/api/sim", {}, {{"replyAfter", -1}, {"motionMs", 300}});
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(set.body["settings"]["replyAfter"], -1);
    EXPECT_EQ(set.body["settings"]["motionMs"], 300);
    // At -1 the board's calls go unanswered, so it is put back to 0.
    ASSERT_EQ(Ask("POST", "/api/sim", {}, {{"replyAfter", 0}}).status, 200);
}

TEST_F(Simulation, TellsItsTraceAfterALine) {
    // A board call first, so that the trace has lines to give.
    Ask("GET", "/api/board/status");
    const Json trace = Ask("GET", "/api/sim/trace", {{"after", "0"}}).body;
    ASSERT_FALSE(trace["lines"].empty());
    EXPECT_EQ(trace["lines"][0]["number"], 1);
    const std::uint64_t next = trace["next"];
    EXPECT_TRUE(
        Ask("GET", "/api/sim/trace", {{"after", std::to_string(next)}}).body["lines"].empty());
    EXPECT_EQ(Ask("GET", "/api/sim/trace", {{"after", "x"}}).status, 400);
}

}  // namespace
}  // namespace koltra2::serve
