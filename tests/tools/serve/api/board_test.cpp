// /api/board, called as the server calls it: every number of a request read
// into its type and held to its command's range before anything reaches
// the board; the calls run by their rows; one load at a time.
#include <gtest/gtest.h>

#include <string>

#include "serve_fixture.h"

namespace koltra2::serve {
namespace {

using Board = testing::Center;

// One request and the refusal it must get. The words are a piece of the answer's "error" text, not
// the whole of it, and the status is 400 unless a row names another.
struct Refused {
    const char* what;
    const char* method;
    const char* path;
    std::map<std::string, std::string, std::less<>> query;
    Json body;
    const char* words;
    int status = 400;
};

TEST_F(Board, RefusesEveryValueOfTheWrongTypeOrRangeAndSendsNothing) {
    // The numbers sit just past a limit: 2147483648 is one more than a signed 32-bit integer
    // holds, and 4294967296 is 2^32, which cut to 32 bits would pass as 0. The list "0-255,0"
    // names 257 variables, one of them twice, so the limit of 256 counts names as asked for and
    // not distinct variables.
    const Refused rows[] = {
        {"play without a number", "POST", "/api/board/play", {}, Json::object(), "\"number\""},
        {"play of text", "POST", "/api/board/play", {}, {{"number", "1"}}, "\"number\""},
        {"play of a fraction", "POST", "/api/board/play", {}, {{"number", 1.5}}, "\"number\""},
        {"play past the row's range",
         "POST",
         "/api/board/play",
         {},
         {{"number", 2147483648LL}},
         "from -2147483648 to 2147483647"},
        {"play of 2^64 - 1, which wraps to -1",
         "POST",
         "/api/board/play",
         {},
         {{"number", 18446744073709551615ULL}},
         "\"number\""},
        {"servo of a word", "POST", "/api/board/servo", {}, {{"on", "on"}}, "true or false"},
        {"servo of a number", "POST", "/api/board/servo", {}, {{"on", 1}}, "true or false"},
        {"set without a value", "POST", "/api/board/variables", {}, {{"number", 10}}, "\"value\""},
        {"set past the row's range",
         "POST",
         "/api/board/variables",
         {},
         {{"number", 10}, {"value", 4294967296LL}},
         "\"value\""},
        {"variables unnamed",
         "GET",
         "/api/board/variables",
         {},
         Json::object(),
         "name the variables"},
        {"a variable past the last",
         "GET",
         "/api/board/variables",
         {{"numbers", "10,256"}},
         Json::object(),
         "'256'"},
        {"a variable below the first",
         "GET",
         "/api/board/variables",
         {{"numbers", "-1"}},
         Json::object(),
         "'-1'"},
        {"a range backwards",
         "GET",
         "/api/board/variables",
         {{"numbers", "5-3"}},
         Json::object(),
         "'5-3'"},
        {"one variable more than all",
         "GET",
         "/api/board/variables",
         {{"numbers", "0-255,0"}},
         Json::object(),
         "at most 256 variables"},
        {"a load of no file", "POST", "/api/board/load", {}, {{"name", "wave.txt"}}, "\"file\""},
        {"a load of what is no motion file",
         "POST",
         "/api/board/load",
         {},
         {{"file", "notes.md"}},
         "no motion file",
         403},
        {"a load of nothing there",
         "POST",
         "/api/board/load",
         {},
         {{"file", "none.txt"}},
         "no motion file",
         404},
        {"a load of a way out", "POST", "/api/board/load", {}, {{"file", "../x.txt"}}, "'..'"},
        {"a load of no model", "POST", "/api/board/load", {}, {{"model", 5}}, "\"model\""},
        {"progress after a negative version",
         "GET",
         "/api/board/load",
         {{"after", "-1"}},
         Json::object(),
         "after"},
        {"a wait past the longest",
         "GET",
         "/api/board/load",
         {{"wait", "10001"}},
         Json::object(),
         "from 0 to 10000"},
    };
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.what);
        // The trace is counted anew for each row, so a request that reaches the board fails under
        // its own row's name and not under a later one.
        const std::uint64_t before = TraceLines();
        const Answer answer = Ask(row.method, row.path, row.query, row.body);
        EXPECT_EQ(answer.status, row.status) << answer.body;
        EXPECT_NE(answer.body["error"].get<std::string>().find(row.words), std::string::npos)
            << answer.body;
        EXPECT_EQ(TraceLines(), before) << "something reached the board";
    }
    // The refused loads in the table must leave no load behind either; one that had started would
    // show here even if it had traced nothing by then.
    EXPECT_TRUE(Ask("GET", "/api/board/load").body["load"].is_null()) << "a load started";
}

TEST_F(Board, CallsTheBoardAsTheCommandLineDoes) {
    const Answer set = Ask("POST", "/api/board/variables", {}, {{"number", 10}, {"value", -5}});
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(set.body["command"], "set");
    // The arguments come back as text in the command's order, number before value, though the
    // request sent them as numbers. The extra parentheses keep the macro from splitting the braces
    // at their comma.
    EXPECT_EQ(set.body["arguments"], (Json{"10", "-5"}));
    EXPECT_EQ(set.body["result"]["meaning"], "done");
    EXPECT_EQ(Ask("POST", "/api/board/servo", {}, {{"on", true}}).body["result"]["name"],
              "KOLTRA2_OK");
    // The list mixes decimal and hexadecimal, 0xFC being 252, and the answers are checked in the
    // order asked for. Variable 10 must hold the -5 set above, so this read depends on that call
    // coming first.
    const Json read =
        Ask("GET", "/api/board/variables", {{"numbers", "10,0xFC"}}).body["variables"];
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]["value"], -5);
    EXPECT_EQ(read[1]["value"], 1);
    // All of them in one request, the most one reads.
    EXPECT_EQ(Ask("GET", "/api/board/variables", {{"numbers", "0-255"}}).body["variables"].size(),
              256u);
    // What the row takes, the library judges.
    EXPECT_EQ(Ask("POST", "/api/board/variables", {}, {{"number", 300}, {"value", 1}})
                  .body["result"]["name"],
              "KOLTRA2_ERR_RANGE");
    EXPECT_EQ(Ask("GET", "/api/board/info").body["command"], "info");
    // The calls from here on depend on their order: the play makes the status BUSY, and after the
    // stop and the cancel it must be OK again.
    EXPECT_EQ(Ask("POST", "/api/board/play", {}, {{"number", 1}}).body["result"]["name"],
              "KOLTRA2_OK");
    EXPECT_EQ(Ask("GET", "/api/board/status").body["status"]["result"]["name"], "KOLTRA2_BUSY");
    EXPECT_EQ(Ask("POST", "/api/board/stop", {}, Json::object()).body["command"], "stop");
    EXPECT_EQ(Ask("POST", "/api/board/cancel", {}, Json::object()).body["result"]["name"],
              "KOLTRA2_OK");
    EXPECT_EQ(Ask("GET", "/api/board/status").body["status"]["result"]["name"], "KOLTRA2_OK");
}

TEST_F(Board, LoadsAFileOrTheEditorsModelOneAtATime) {
    const Answer started = Ask("POST", "/api/board/load", {}, {{"file", "poses.txt"}});
    ASSERT_EQ(started.status, 202) << started.body;
    EXPECT_EQ(started.body["file"], "poses.txt");
    // This must arrive while the first load still runs, so nothing may wait for that load before
    // it. The play below is turned away with 409 for the same reason.
    const Answer second = Ask("POST", "/api/board/load", {}, {{"file", "wave.txt"}});
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(Ask("POST", "/api/board/play", {}, {{"number", 1}}).status, 409);
    // The first load is followed to its end before the next one is asked for, as a load still
    // running would answer that one with 409 too.
    const Json load = LoadToTheEnd(started.body);
    EXPECT_EQ(load["entry"]["result"]["name"], "KOLTRA2_OK") << load;
    EXPECT_EQ(load["done"], 11);
    EXPECT_EQ(load["total"], 11);

    // The editor's motion as it stands, named by the file it came from.
    Json model = Ask("GET", "/api/motion", {{"file", "wave.txt"}}).body["model"];
    // The change is made in the copy held here and not in wave.txt. The request carries the model
    // without a file name, so the name in the answer has to come from the model itself, and
    // "edited" tells it from a load of the file.
    model["nodes"][9]["poseTime"] = 61;
    const Answer edited = Ask("POST", "/api/board/load", {}, {{"model", model}});
    ASSERT_EQ(edited.status, 202) << edited.body;
    const Json end = LoadToTheEnd(edited.body);
    EXPECT_EQ(end["entry"]["result"]["name"], "KOLTRA2_OK") << end;
    EXPECT_EQ(end["file"], "wave.txt");
    EXPECT_EQ(end["edited"], true);
    EXPECT_EQ(end["entry"]["arguments"], Json{"wave.txt"});
    // One the writer refuses starts none.
    model["nodes"][3]["next"] = 99;
    const Answer refused = Ask("POST", "/api/board/load", {}, {{"model", model}});
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body["refusal"]["node"], 3);
    // The last load is still the edited one, by its id: the refused model has neither started a
    // load nor replaced the record of the one before.
    EXPECT_EQ(Ask("GET", "/api/board/load").body["load"]["id"], end["id"]);
}

}  // namespace
}  // namespace koltra2::serve
