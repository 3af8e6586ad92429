// GET /api/motions, called as the server calls it.
#include <gtest/gtest.h>

#include "serve_fixture.h"

namespace koltra2::serve {
namespace {

using Folder = testing::Center;

TEST_F(Folder, ListsTheMotionFilesInsideByName) {
    const Answer answer = Ask("GET", "/api/motions");
    ASSERT_EQ(answer.status, 200);
    Json names = Json::array();
    for (const Json& file : answer.body["files"]) {
        names.push_back(file["file"]);
        EXPECT_GT(file["bytes"].get<std::uint64_t>(), 0u);
    }
    // Arrays compare in order, so this holds the sorting too. The entry sub/deep.txt shows that
    // folders are walked into, and broken.txt that a file need not be well formed to be listed.
    EXPECT_EQ(names, (Json{"broken.txt", "poses.txt", "sub/deep.txt", "wave.txt"}));
    EXPECT_EQ(answer.body["complete"], true);
    EXPECT_EQ(answer.body["folder"], folder_.Shown());
}

}  // namespace
}  // namespace koltra2::serve
