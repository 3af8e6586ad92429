// What the control center's C++ suites share: the simulated board in strict
// mode, loaded once, motion files of their own making, and a center over a
// folder of them whose requests are made as values and dispatched by the
// route table, without a socket.
#ifndef KOLTRA2_TESTS_TOOLS_SERVE_SERVE_FIXTURE_H
#define KOLTRA2_TESTS_TOOLS_SERVE_SERVE_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "api/api.h"
#include "board/board_libraries.h"
#include "board_service.h"
#include "motion_folder.h"
#include "support/temp_files.h"

namespace koltra2::serve::testing {

inline const cli::BoardLibraries& Libraries() {
    static const std::optional<cli::BoardLibraries> libraries = [] {
        std::string failure;
        auto loaded =
            cli::LoadBoardLibraries({cli::BoardChoice::Kind::Simulated, "", "a test"}, failure);
        EXPECT_TRUE(loaded) << failure;
        return loaded;
    }();
    return *libraries;
}

// A POSEDEF_WORD_N motion of `poses` poses of one axis each, linked in order.
inline std::string WordNMotion(int poses) {
    std::string text = "_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n_ENABLE_AXIS:[1]\r\n";
    for (int i = 0; i < poses; ++i) {
        text += "_POSE:[30][0x0800][" + std::to_string(i + 1 < poses ? i + 1 : -1) + "][-1]\r\n";
    }
    return text;
}

// A center over a folder holding wave.txt (the example), poses.txt (twenty
// poses, eleven transfers), broken.txt (a link to no pose), notes.md and
// sub/deep.txt; the board simulated in strict mode, which every test leaves
// unoffended.
class Center : public ::testing::Test {
  protected:
    Center() {
        Libraries().backDoor.reset();
        // The library opens a file by its name in the folder.
        std::filesystem::current_path(folder_.Root());
    }
    ~Center() override { std::filesystem::current_path(KOLTRA2_SOURCE_DIR); }

    void TearDown() override {
        EXPECT_EQ(Libraries().backDoor.violations(), 0) << "the board's strict mode was offended";
    }

    // A request dispatched as the server dispatches it.
    Answer Ask(const std::string& method, const std::string& path,
               std::map<std::string, std::string, std::less<>> query = {},
               Json body = Json::object()) {
        bool known = false;
        const api::Route* route = api::FindRoute(method, path, known);
        EXPECT_NE(route, nullptr) << method << " " << path;
        if (route == nullptr) {
            return Refuse(404, "no route");
        }
        return route->handler(center_, Request{method, path, std::move(query), std::move(body)});
    }

    // The trace lines made so far: what reached the board.
    std::uint64_t TraceLines() { return board_.Trace(UINT64_MAX).body["next"]; }

    // A load followed to its end.
    Json LoadToTheEnd(Json load) {
        while (load.is_object() && load["state"] == "running") {
            load = Ask("GET", "/api/board/load",
                       {{"after", std::to_string(load["version"].get<std::uint64_t>())},
                        {"wait", "10000"}})
                       .body["load"];
        }
        return load;
    }

    static MotionFolder Served(const koltra2::testing::TempDir& temp) {
        std::filesystem::create_directories(temp.Path("sub"));
        std::filesystem::copy_file(std::string(KOLTRA2_SOURCE_DIR) + "/examples/wave.txt",
                                   temp.Path("wave.txt"));
        std::filesystem::copy_file(
            std::string(KOLTRA2_SOURCE_DIR) + "/tests/data/check/wordn_link_no_node.txt",
            temp.Path("broken.txt"));
        temp.Write("poses.txt", koltra2::testing::BytesOf(WordNMotion(20)));
        temp.Write("sub/deep.txt", koltra2::testing::BytesOf(WordNMotion(2)));
        temp.Write("notes.md", koltra2::testing::BytesOf(WordNMotion(2)));
        std::string failure;
        std::optional<MotionFolder> folder = MotionFolder::Open(temp.Path().string(), failure);
        EXPECT_TRUE(folder) << failure;
        return *folder;
    }

    koltra2::testing::TempDir temp_;
    MotionFolder folder_ = Served(temp_);
    const cli::BoardOptions options_;
    BoardService board_{Libraries(), options_, true};
    api::Center center_{folder_, board_};
};

}  // namespace koltra2::serve::testing

#endif  // KOLTRA2_TESTS_TOOLS_SERVE_SERVE_FIXTURE_H
