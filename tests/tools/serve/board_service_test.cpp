// The board as the control center drives it, on the simulated board in
// strict mode: one load at a time, and no other call while it runs; every
// call checked as the command line checks it before anything is sent; the
// simulated board's settings taken whole or not at all; the newest trace
// lines kept.
#include "board_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serve_fixture.h"
#include "support/temp_files.h"

namespace koltra2::serve {
namespace {

using std::chrono::milliseconds;
using testing::Libraries;
using testing::WordNMotion;

class DrivenBoard : public ::testing::Test {
  protected:
    DrivenBoard() { Libraries().backDoor.reset(); }
    void TearDown() override {
        EXPECT_EQ(Libraries().backDoor.violations(), 0) << "the board's strict mode was offended";
    }

    // The trace lines made so far.
    std::uint64_t TraceLines() { return board_.Trace(UINT64_MAX).body["next"]; }

    const cli::BoardOptions options_;
    BoardService board_{Libraries(), options_, true};
    koltra2::testing::TempDir temp_;
};

TEST_F(DrivenBoard, RunsALoadAloneAndRefusesTheRestUntilItEnds) {
    // Thirteen poses make an image of seven transfers, a load of over half a second.
    const std::string file =
        temp_.Write("poses.txt", koltra2::testing::BytesOf(WordNMotion(13))).string();
    const Answer started = board_.StartLoad(file);
    ASSERT_EQ(started.status, 202) << started.body;
    EXPECT_EQ(started.body["state"], "running");

    const Answer second = board_.StartLoad(file);
    EXPECT_EQ(second.status, 409);
    EXPECT_NE(second.body["error"].get<std::string>().find("one load at a time"),
              std::string::npos);
    EXPECT_EQ(board_.Play(1).status, 409);
    EXPECT_EQ(board_.Variables({10}).status, 409);
    EXPECT_TRUE(board_.Loading());
    // The status of a board busy with a load is the load's, and no call.
    const Answer status = board_.Status();
    EXPECT_TRUE(status.body["status"].is_null());
    EXPECT_EQ(status.body["load"]["state"], "running");

    // The simulated board's settings stay as they are while it runs, and
    // questions of its back door from another thread, as the page asks
    // them, never get in the way of the load's calls.
    EXPECT_EQ(board_.Simulate({{"failOpen", 0}}).status, 409);
    std::atomic<bool> loaded{false};
    std::thread asking([&] {
        while (!loaded) {
            board_.Simulation();
        }
    });
    Json load = started.body;
    std::vector<int> shown;
    while (load["state"] == "running") {
        load = board_.LoadState(load["version"], milliseconds(10000));
        shown.push_back(load["done"]);
    }
    loaded = true;
    asking.join();
    EXPECT_EQ(load["entry"]["result"]["name"], "KOLTRA2_OK") << load;
    EXPECT_EQ(load["entry"]["result"]["meaning"], "done");
    EXPECT_EQ(load["total"], 7);
    EXPECT_EQ(load["done"], 7);
    // Each transfer told as it reached the board, none twice out of order.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.size(), 4u) << "the transfers told as they went";
    EXPECT_FALSE(board_.Loading());

    EXPECT_EQ(board_.Play(1).body["result"]["name"], "KOLTRA2_OK");
    EXPECT_EQ(board_.Status().body["status"]["result"]["name"], "KOLTRA2_BUSY");
    // A load while the motion runs: the library's own refusal.
    const Answer busy = board_.StartLoad(file);
    ASSERT_EQ(busy.status, 202);
    load = busy.body;
    while (load["state"] == "running") {
        load = board_.LoadState(load["version"], milliseconds(10000));
    }
    EXPECT_EQ(load["entry"]["result"]["name"], "KOLTRA2_BUSY");
    EXPECT_EQ(load["done"], 0);
}

TEST_F(DrivenBoard, RefusesALoadWithTheCheckersFindingsAndSendsNothing) {
    const std::string file =
        std::string(KOLTRA2_SOURCE_DIR) + "/tests/data/check/wordn_link_no_node.txt";
    Json load = board_.StartLoad(file).body;
    while (load["state"] == "running") {
        load = board_.LoadState(load["version"], milliseconds(10000));
    }
    const Json& entry = load["entry"];
    EXPECT_EQ(entry["result"]["name"], "KOLTRA2_ERR_FORMAT");
    EXPECT_NE(entry["reason"].get<std::string>().find("line 3: pose 0's nextIndex 7 names no pose"),
              std::string::npos)
        << entry;
    ASSERT_FALSE(entry["findings"].empty());
    EXPECT_EQ(entry["findings"][0]["severity"], "error");
    EXPECT_EQ(entry["findings"][0]["line"], 3);
    EXPECT_EQ(load["total"], 0);
    std::vector<std::uint8_t> image(250, 0xEE);
    Libraries().backDoor.readBoard(0x201A00, image.data(), image.size());
    EXPECT_EQ(image, std::vector<std::uint8_t>(250, 0));
}

TEST_F(DrivenBoard, NamesAnEditedMotionByItsOwnFileAndLetsItsTextGoAtTheEnd) {
    // The editor's text in a file of another name, which the page never sees.
    const auto file = temp_.Write("private-9f3a.txt",
                                  koltra2::testing::BytesOf("_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n"
                                                            "_ENABLE_AXIS:[1]\r\n"
                                                            "_POSE:[30][0x0800][7][-1]\r\n"));
    const std::string name = file.string();
    auto hold = std::make_shared<int>(0);
    const std::weak_ptr<int> held = hold;
    Json load = board_.StartLoad(name, "wave.txt", std::move(hold)).body;
    EXPECT_EQ(load["file"], "wave.txt");
    EXPECT_EQ(load["edited"], true);
    while (load["state"] == "running") {
        load = board_.LoadState(load["version"], milliseconds(10000));
    }
    const Json& entry = load["entry"];
    EXPECT_EQ(entry["result"]["name"], "KOLTRA2_ERR_FORMAT");
    ASSERT_FALSE(entry["findings"].empty());
    EXPECT_EQ(entry["findings"][0]["file"], "wave.txt");
    EXPECT_EQ(entry.dump().find("private-9f3a"), std::string::npos) << entry;
    EXPECT_TRUE(held.expired()) << "the load's text outlives the load";
    // A file of the folder is named as it is.
    load = board_.StartLoad(name).body;
    EXPECT_EQ(load["file"], name);
    EXPECT_EQ(load["edited"], false);
    while (load["state"] == "running") {
        load = board_.LoadState(load["version"], milliseconds(10000));
    }
}

TEST_F(DrivenBoard, RunsEachCallByItsRowAndLetsTheLibraryJudgeItsNumbers) {
    // What the command line passes on, the library judges.
    const Answer range = board_.Set(300, 1);
    EXPECT_EQ(range.body["result"]["name"], "KOLTRA2_ERR_RANGE");
    EXPECT_EQ(range.body["result"]["meaning"], "the variable number is above 255");
    EXPECT_EQ(range.body["command"], "set");
    EXPECT_EQ(range.body["arguments"], Json::array({"300", "1"}));
    EXPECT_EQ(board_.Set(10, -5).body["result"]["name"], "KOLTRA2_OK");
    EXPECT_EQ(board_.Servo(true).body["result"]["name"], "KOLTRA2_OK");
    const Json read = board_.Variables({10, 11, 252}).body["variables"];
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]["value"], -5);
    EXPECT_EQ(read[1]["value"], 0);
    EXPECT_EQ(read[2]["value"], 1);
    EXPECT_EQ(read[2]["arguments"], Json::array({"252"}));
    EXPECT_EQ(board_.Servo(false).body["arguments"], Json::array({"off"}));
    EXPECT_EQ(board_.Variables({252}).body["variables"][0]["value"], 0);
    // Each command by its own row, its call in the trace.
    struct Row {
        Answer (*call)(BoardService&);
        const char* command;
        const char* traced;
    };
    const Row rows[] = {
        {[](BoardService& b) { return b.Play(3); }, "play", "-- play 3"},
        {[](BoardService& b) { return b.Stop(); }, "stop", "-- stop"},
        {[](BoardService& b) { return b.Cancel(); }, "cancel", "-- cancel"},
        {[](BoardService& b) { return b.Info(); }, "info", "-- info"},
        {[](BoardService& b) { return b.Status(); }, "status", "-- status"},
    };
    for (const Row& row : rows) {
        const std::uint64_t before = TraceLines();
        const Answer answer = row.call(board_);
        ASSERT_EQ(answer.status, 200) << row.command << " " << answer.body;
        const Json& entry = answer.body.contains("status") ? answer.body["status"] : answer.body;
        EXPECT_EQ(entry["command"], row.command);
        const Json lines = board_.Trace(before).body["lines"];
        ASSERT_FALSE(lines.empty()) << row.command;
        EXPECT_NE(lines[0]["text"].get<std::string>().find(row.traced), std::string::npos)
            << row.command << ": " << lines[0];
    }
    // The rows' own ranges, which the page's numbers are held to.
    EXPECT_EQ(BoardService::ArgumentRange("play", 0),
              (std::pair<long long, long long>{INT_MIN, INT_MAX}));
    EXPECT_EQ(BoardService::ArgumentRange("set", 1),
              (std::pair<long long, long long>{INT_MIN, UINT_MAX}));
}

TEST_F(DrivenBoard, TakesTheSimulatedBoardsSettingsWholeOrNotAtAll) {
    const std::vector<Json> refused = {
        Json::array(),
        {{"failAllOpens", true}, {"failWrite", "2"}},
        {{"failAllOpens", true}, {"noSuchFault", 1}},
        {{"failAllOpens", 1}},
        {{"strict", "yes"}},
        {{"failOpen", -1}},
        {{"failOpen", 1.5}},
        {{"replyAfter", -2}},
        {{"motionMs", 1LL << 40}},
    };
    for (const Json& settings : refused) {
        EXPECT_EQ(board_.Simulate(settings).status, 400) << settings;
    }
    // None of the faults above was set.
    EXPECT_EQ(board_.Status().body["status"]["result"]["name"], "KOLTRA2_OK");
    EXPECT_EQ(board_.Simulation().body["settings"]["failAllOpens"], false);

    ASSERT_EQ(board_.Simulate({{"failAllOpens", true}}).status, 200);
    const Json failed = board_.Status().body["status"];
    // A status that cannot be read says so.
    EXPECT_EQ(failed["result"]["name"], "KOLTRA2_ERR_COMM");
    EXPECT_EQ(failed["reason"], "KOLTRA2_ERR_COMM: the link did not open");
    // The K-th open of the next load: the page's own questions meanwhile
    // leave it for the load, which opens the link for the status first.
    ASSERT_EQ(board_.Simulate({{"failAllOpens", false}, {"failOpen", 1}}).status, 200);
    EXPECT_EQ(board_.Simulation().body["settings"]["failOpen"], 1);
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(board_.Status().body["status"]["result"]["name"], "KOLTRA2_OK") << poll;
    }
    const std::string file =
        temp_.Write("poses.txt", koltra2::testing::BytesOf(WordNMotion(2))).string();
    Json load = board_.StartLoad(file).body;
    EXPECT_EQ(board_.Simulation().body["settings"]["failOpen"], 0) << "the load's own now";
    while (load["state"] == "running") {
        load = board_.LoadState(load["version"], milliseconds(10000));
    }
    EXPECT_EQ(load["entry"]["reason"],
              "the board's status could not be read; nothing was loaded (KOLTRA2_GetStatus: "
              "KOLTRA2_ERR_COMM: the link did not open)")
        << load;
    // Used by that load, or left unused, it is gone after it.
    EXPECT_EQ(board_.Status().body["status"]["result"]["name"], "KOLTRA2_OK");
    ASSERT_EQ(board_.Simulate({{"failWrite", 100}}).status, 200);
    load = board_.StartLoad(file).body;
    while (load["state"] == "running") {
        load = board_.LoadState(load["version"], milliseconds(10000));
    }
    EXPECT_EQ(load["entry"]["result"]["name"], "KOLTRA2_OK") << load;
    for (int poll = 0; poll < 100; ++poll) {
        ASSERT_EQ(board_.Status().body["status"]["result"]["name"], "KOLTRA2_OK") << poll;
    }
    EXPECT_EQ(board_.Simulation().body["settings"]["strict"], true);
}

TEST_F(DrivenBoard, SetsEachOfTheSimulatedBoardsFaultsByItsOwnCall) {
    struct Row {
        const char* name;
        int value;
        bool load;         // a fault of the next load's, else of the next call
        const char* told;  // in that load's or that status's reason or note
    };
    const Row rows[] = {
        {"failOpen", 1, true, "the link did not open"},
        {"failWrite", 1, true, "the write transfer of the read request failed"},
        {"replyAfter", -1, false, "the board did not answer in time"},
    };
    const std::string file =
        temp_.Write("poses.txt", koltra2::testing::BytesOf(WordNMotion(2))).string();
    for (const Row& row : rows) {
        ASSERT_EQ(board_.Simulate({{row.name, row.value}}).status, 200) << row.name;
        Json told = board_.Status().body["status"];
        if (row.load) {
            EXPECT_EQ(told["result"]["name"], "KOLTRA2_OK") << row.name;
            told = board_.StartLoad(file).body;
            while (told["state"] == "running") {
                told = board_.LoadState(told["version"], milliseconds(10000));
            }
        }
        EXPECT_NE(told.dump().find(row.told), std::string::npos) << row.name << ": " << told;
        ASSERT_EQ(board_.Simulate({{row.name, 0}}).status, 200) << row.name;
        EXPECT_EQ(board_.Status().body["status"]["result"]["name"], "KOLTRA2_OK") << row.name;
    }
    // A motion ends by itself once it has a length.
    ASSERT_EQ(board_.Simulate({{"motionMs", 1}}).status, 200);
    ASSERT_EQ(board_.Play(1).body["result"]["name"], "KOLTRA2_OK");
    Json status;
    for (int look = 0; look < 500; ++look) {
        status = board_.Status().body["status"];
        if (status["result"]["name"] != "KOLTRA2_BUSY") {
            break;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(status["result"]["name"], "KOLTRA2_OK") << status;
}

TEST_F(DrivenBoard, KeepsTheNewestTraceLinesNumbered) {
    board_.Status();
    const Json first = board_.Trace(0).body;
    ASSERT_FALSE(first["lines"].empty());
    EXPECT_EQ(first["lines"][0]["number"], 1);
    EXPECT_NE(first["lines"][0]["text"].get<std::string>().find("-- status"), std::string::npos)
        << first["lines"][0];
    EXPECT_EQ(first["dropped"], false);
    while (TraceLines() < TRACE_LINES_KEPT + 100) {
        board_.Status();
    }
    const std::uint64_t made = TraceLines();
    const Json late = board_.Trace(0).body;
    EXPECT_EQ(late["dropped"], true);
    EXPECT_EQ(late["lines"][0]["number"], made - TRACE_LINES_KEPT + 1);
    EXPECT_EQ(late["lines"].size(), TRACE_LINES_AN_ANSWER);
    EXPECT_EQ(late["next"], made - TRACE_LINES_KEPT + TRACE_LINES_AN_ANSWER);
    const Json last = board_.Trace(made - 1).body;
    ASSERT_EQ(last["lines"].size(), 1u);
    EXPECT_EQ(last["lines"][0]["number"], made);
    EXPECT_EQ(last["next"], made);
    EXPECT_EQ(last["dropped"], false);
    EXPECT_TRUE(board_.Trace(made).body["lines"].empty());
}

}  // namespace
}  // namespace koltra2::serve
