// /api/motion, called as the server calls it: a motion file read and shown,
// the editor's model saved through the writer, and checked as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "model/motion_json.h"
#include "motion_document.h"
#include "serve_fixture.h"

namespace koltra2::serve {
namespace {

namespace fs = std::filesystem;
using koltra2::testing::ReadBytes;
using Motions = testing::Center;

// A query and the refusal it must get, the words being a piece of the "error" text. The status has
// no default here, so each row states its own.
struct Refused {
    const char* what;
    std::map<std::string, std::string, std::less<>> query;
    int status;
    const char* words;
};

TEST_F(Motions, ShowsAMotionFileAsTheLibraryReadsIt) {
    const Answer answer = Ask("GET", "/api/motion", {{"file", "wave.txt"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body["file"], "wave.txt");
    EXPECT_EQ(answer.body["editable"], true);
    // What the file's one reading gives is what the library reads of it.
    const motion::MotionRead read = motion::ReadMotion(u"wave.txt", "wave.txt");
    // The whole document is compared, so the server may neither add to nor drop from what
    // MotionDocument makes of the library's reading. That reading opens wave.txt by a relative
    // path, which needs the working directory to be the served folder.
    EXPECT_EQ(answer.body, MotionDocument("wave.txt", read));
    EXPECT_EQ(answer.body["model"]["fileStamp"], motion::StampJson(read.motion.stamp));
    // A file of the folder's folders, by its way down.
    EXPECT_EQ(Ask("GET", "/api/motion", {{"file", "sub/deep.txt"}}).body["model"]["nodes"].size(),
              2u);
}

TEST_F(Motions, RefusesANameTheFolderRefuses) {
    // A name that is malformed or leads out of the folder gets 400, one of the wrong kind 403, and
    // a fitting name with no file behind it 404. The last two rows share their words, so the
    // status alone tells them apart.
    const Refused rows[] = {
        {"no name", {}, 400, "name the motion file"},
        {"a way out", {{"file", "../wave.txt"}}, 400, "'..'"},
        {"an absolute path", {{"file", "/etc/passwd.txt"}}, 400, "absolute"},
        {"no motion file", {{"file", "notes.md"}}, 403, "no motion file"},
        {"nothing there", {{"file", "none.txt"}}, 404, "no motion file"},
    };
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.what);
        const Answer answer = Ask("GET", "/api/motion", row.query);
        EXPECT_EQ(answer.status, row.status) << answer.body;
        EXPECT_NE(answer.body["error"].get<std::string>().find(row.words), std::string::npos)
            << answer.body;
    }
}

// The codes of the findings of a shown motion.
std::vector<std::string> Codes(const Json& document) {
    std::vector<std::string> codes;
    for (const Json& finding : document["model"]["findings"]) {
        codes.push_back(finding["code"]);
    }
    return codes;
}

// The axis profile beside a file is read from the folder, no link followed:
// a link to a profile outside it holds nothing to limits, and says why.
TEST_F(Motions, HoldAFileToTheProfileBesideItButFollowNoLinkToOne) {
    const fs::path arm = fs::path(KOLTRA2_SOURCE_DIR) / "tests" / "data" / "profile" / "arm";
    fs::copy_file(arm / "beyond.txt", "beyond.txt");
    // The link's target is a real profile with the same content as the one copied in below. An
    // absence of limit findings thus comes from the link not being followed, not from a target
    // that is missing or unreadable. The folder has to outlive the request made through the link.
    const koltra2::testing::TempDir outside;
    fs::copy_file(arm / "koltra2-axes.json", outside.Path("koltra2-axes.json"));

    // With an error code the call reports a failure instead of throwing, so where links cannot be
    // made the test goes on to its second half.
    std::error_code error;
    fs::create_symlink(outside.Path("koltra2-axes.json"), "koltra2-axes.json", error);
    // Windows without the right to make links has none of them.
    if (!error) {
        const Json linked = Ask("GET", "/api/motion", {{"file", "beyond.txt"}}).body;
        const std::vector<std::string> refused = Codes(linked);
        EXPECT_EQ(std::count(refused.begin(), refused.end(), "beyond-axis-limit"), 0) << linked;
        EXPECT_NE(linked.dump().find("a symbolic link, which the control center does not follow"),
                  std::string::npos)
            << linked;
        // This removes the link and not its target. It has to go first, because copy_file without
        // options fails when the destination exists.
        fs::remove("koltra2-axes.json");
    }
    fs::copy_file(arm / "koltra2-axes.json", "koltra2-axes.json");
    const std::vector<std::string> held =
        Codes(Ask("GET", "/api/motion", {{"file", "beyond.txt"}}).body);
    // The same file now breaks the limits, which proves that the zero count above was due to the
    // link and not to a motion that keeps within them.
    EXPECT_GT(std::count(held.begin(), held.end(), "beyond-axis-limit"), 0);
}

// Opens and saves through the same requests the editor would send. A save names its target in the
// query, while the body carries the model and the revision: the stamp the file had when it was
// opened, or null for a file that must not exist yet.
class Saves : public testing::Center {
  protected:
    Json Opened(const char* file) { return Ask("GET", "/api/motion", {{"file", file}}).body; }
    Answer Save(const std::string& file, Json body) {
        return Ask("PUT", "/api/motion", {{"file", file}}, std::move(body));
    }
};

TEST_F(Saves, WriteThroughTheWriterKeepTheOldVersionAndAnswerWithTheFileAsWritten) {
    const fs::path path = temp_.Path("poses.txt");
    // The bytes are read before the save, as the backup is compared with them afterwards.
    const koltra2::testing::Bytes original = ReadBytes(path);
    Json opened = Opened("poses.txt");
    Json model = opened["model"];
    model["nodes"][4]["poseTime"] = 31;
    const Answer saved = Save("poses.txt", {{"model", model}, {"revision", model["fileStamp"]}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.body["backup"], "poses.txt.bak");
    EXPECT_EQ(ReadBytes(temp_.Path("poses.txt.bak")), original);
    EXPECT_EQ(saved.body["model"]["nodes"][4]["poseTime"], 31);
    // The answer is the file as it now stands, read as the library reads it.
    EXPECT_EQ(saved.body["model"]["fileStamp"],
              motion::StampJson(motion::StampFile(path.u16string())));
    // The file is opened afresh and the fields that tell of the save are filled in by hand:
    // backup, namesLeft, leftOut and kept. Comparing the whole body then holds the rest of the
    // answer to what a plain GET gives.
    Json again = Opened("poses.txt");
    again["backup"] = saved.body["backup"];
    again["namesLeft"] = 0;
    // Back into the file it was read from: its lines kept, nothing left out.
    again["leftOut"] = nullptr;
    again["kept"] = true;
    EXPECT_EQ(saved.body, again);

    // The stamp it was opened with is stale now: nothing is written.
    const koltra2::testing::Bytes written = ReadBytes(path);
    const Answer stale =
        Save("poses.txt", {{"model", model}, {"revision", opened["model"]["fileStamp"]}});
    EXPECT_EQ(stale.status, 409);
    EXPECT_NE(stale.body["error"].get<std::string>().find("changed on disk since it was opened"),
              std::string::npos);
    EXPECT_EQ(ReadBytes(path), written);
    // The backup must still be the first version. A refused save that renewed it would replace the
    // original with the bytes written by the save before, and the original would be lost.
    EXPECT_EQ(ReadBytes(temp_.Path("poses.txt.bak")), original);

    // Save as: a new file in the format and encoding asked for.
    const Answer copy = Save("sub/copy.txt", {{"model", model},
                                              {"revision", nullptr},
                                              {"format", "POSEDEF_V1R4"},
                                              {"encoding", "utf16"}});
    ASSERT_EQ(copy.status, 200) << copy.body;
    // No file stood under this name before, so there is no old version to keep.
    EXPECT_TRUE(copy.body["backup"].is_null());
    EXPECT_EQ(copy.body["model"]["format"], "POSEDEF_V1R4");
    EXPECT_EQ(copy.body["model"]["encoding"], "utf16");
    // 0xFF is the first byte of the little-endian UTF-16 byte order mark, FF FE, so the encoding
    // is seen in the file itself and not just in the answer.
    EXPECT_EQ(ReadBytes(temp_.Path("sub/copy.txt"))[0], 0xFF);
}

TEST_F(Saves, RefuseWhatCannotBeSavedAndWriteNothing) {
    const Json model = Opened("wave.txt")["model"];
    const Json stamp = model["fileStamp"];
    // Two copies spoiled in different ways. This one still reads as a model but links to a node
    // that does not exist, which the writer refuses with 422. The next has a misspelt field added
    // to node 2, so it cannot be read as a model and gets 400.
    Json unwritable = model;
    unwritable["nodes"][3]["next"] = 99;
    Json unread = model;
    unread["nodes"][2]["poseTme"] = 3;
    struct Row {
        const char* what;
        const char* file;
        Json body;
        int status;
        const char* words;
    };
    // The 409 rows are those where the request is well formed but the disk disagrees: a null
    // revision for a file that exists, a stamp for one that does not, and a stamp of the right
    // shape that does not match. The revision "0123" has the wrong shape and so is a 400.
    const Row rows[] = {
        {"no revision", "wave.txt", {{"model", model}}, 400, "\"revision\""},
        {"a revision that is no stamp",
         "wave.txt",
         {{"model", model}, {"revision", "0123"}},
         400,
         "\"revision\""},
        {"no model", "wave.txt", {{"revision", stamp}}, 400, "\"model\""},
        {"a field no node has",
         "wave.txt",
         {{"model", unread}, {"revision", stamp}},
         400,
         "nodes[2]"},
        {"a link to no node",
         "wave.txt",
         {{"model", unwritable}, {"revision", stamp}},
         422,
         "node 3: its next names node 99"},
        {"an unknown format",
         "wave.txt",
         {{"model", model}, {"revision", stamp}, {"format", "POSEDEF"}},
         400,
         "POSEDEF_V1R4 or POSEDEF_WORD_N"},
        {"an unknown encoding",
         "wave.txt",
         {{"model", model}, {"revision", stamp}, {"encoding", "utf8"}},
         400,
         "ansi or utf16"},
        {"a new file's name that is taken",
         "poses.txt",
         {{"model", model}, {"revision", nullptr}},
         409,
         "is there already"},
        {"a file no longer there",
         "gone.txt",
         {{"model", model}, {"revision", stamp}},
         409,
         "no longer there"},
        {"a stale revision",
         "wave.txt",
         {{"model", model}, {"revision", {{"bytes", 1}, {"digest", "0123456789abcdef"}}}},
         409,
         "changed on disk since it was opened"},
        {"a way out", "../wave.txt", {{"model", model}, {"revision", nullptr}}, 400, "'..'"},
        {"no motion file",
         "notes.md",
         {{"model", model}, {"revision", nullptr}},
         403,
         "no motion file"},
    };
    // Both files that rows name as targets and that exist as motions are read before the table
    // runs and compared after it, so a write by any row shows.
    const koltra2::testing::Bytes wave = ReadBytes(temp_.Path("wave.txt"));
    const koltra2::testing::Bytes poses = ReadBytes(temp_.Path("poses.txt"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Answer answer = Save(row.file, row.body);
        EXPECT_EQ(answer.status, row.status) << answer.body;
        EXPECT_NE(answer.body["error"].get<std::string>().find(row.words), std::string::npos)
            << answer.body;
    }
    EXPECT_EQ(ReadBytes(temp_.Path("wave.txt")), wave);
    EXPECT_EQ(ReadBytes(temp_.Path("poses.txt")), poses);
    // A backup would betray a save begun and then given up, and gone.txt one that made the file
    // its revision said was there.
    EXPECT_FALSE(fs::exists(temp_.Path("wave.txt.bak")));
    EXPECT_FALSE(fs::exists(temp_.Path("gone.txt")));
}

TEST_F(Saves, OfOneFileSentTogetherAreOneAfterTheOtherAndOnlyTheFirstIsTaken) {
    // Each round, four edits of one opening, sent at once: one is saved, the
    // others find the file changed since it was opened, and nothing is lost
    // unsaid.
    constexpr int SAVES = 4;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Each round opens the file again, because the save taken in the round before has made the
        // earlier stamp stale.
        const Json model = Opened("poses.txt")["model"];
        // The answers are sized before the threads start, and each thread writes to its own
        // element, so they need no lock; they are read after the joins.
        std::vector<Answer> answers(SAVES);
        std::atomic<int> ready{0};
        std::vector<std::thread> savers;
        for (int k = 0; k < SAVES; ++k) {
            // The index k is captured by value, since the loop changes it while the threads run.
            // The rest is captured by reference and outlives them, as they are joined within the
            // round.
            savers.emplace_back([&, k] {
                Json edited = model;
                // Each edit has a value of its own across the rounds: round 2 with k = 3 gives 40
                // + 2 * 4 + 3 = 51, and the whole run covers 40 to 71. The value found in the file
                // thus names the save that wrote it.
                edited["nodes"][4]["poseTime"] = 40 + round * SAVES + k;
                ready.fetch_add(1);
                // Each thread spins until all four have counted themselves in, so the saves set
                // off as nearly together as can be had. Without this the first could be finished
                // before the last thread starts.
                while (ready.load() < SAVES) {
                }
                answers[static_cast<std::size_t>(k)] =
                    Save("poses.txt", {{"model", edited}, {"revision", model["fileStamp"]}});
            });
        }
        for (std::thread& saver : savers) {
            saver.join();
        }
        int saved = -1;
        for (int k = 0; k < SAVES; ++k) {
            const Answer& answer = answers[static_cast<std::size_t>(k)];
            if (answer.status == 200) {
                EXPECT_EQ(saved, -1) << "two saves of one opening were both taken";
                saved = k;
            } else {
                EXPECT_EQ(answer.status, 409) << answer.body;
                EXPECT_NE(answer.body["error"].get<std::string>().find("changed on disk"),
                          std::string::npos)
                    << answer.body;
            }
        }
        ASSERT_NE(saved, -1);
        // The file must hold the value of the save that was answered with 200. A save answered
        // with 409 that had written all the same would show here.
        EXPECT_EQ(Opened("poses.txt")["model"]["nodes"][4]["poseTime"], 40 + round * SAVES + saved);
    }
}

TEST_F(Motions, ChecksTheEditorsModelAsItStands) {
    Json model = Ask("GET", "/api/motion", {{"file", "wave.txt"}}).body["model"];
    Answer report = Ask("POST", "/api/motion/check", {}, {{"model", model}});
    ASSERT_EQ(report.status, 200) << report.body;
    // The answer holds either a refusal or a verdict, the other being null: a refusal if the model
    // cannot be written at all, a verdict if it can be and has been judged. Both cases come with
    // status 200 or a body to read, unlike the model of 5 at the end.
    EXPECT_TRUE(report.body["refusal"].is_null());
    EXPECT_EQ(report.body["verdict"]["result"], "KOLTRA2_OK");
    EXPECT_EQ(report.body["findings"], Json::array());
    model["nodes"][3]["next"] = 99;
    report = Ask("POST", "/api/motion/check", {}, {{"model", model}});
    EXPECT_EQ(report.body["refusal"]["node"], 3);
    EXPECT_TRUE(report.body["verdict"].is_null());
    // The findings come in the model's one shape, on their nodes.
    const Json broken = Ask("GET", "/api/motion", {{"file", "broken.txt"}}).body["model"];
    report = Ask("POST", "/api/motion/check", {}, {{"model", broken}});
    // The broken file still opens as a model and is judged rather than refused, so its faults come
    // as a verdict with findings.
    EXPECT_EQ(report.body["verdict"]["result"], "KOLTRA2_ERR_FORMAT");
    ASSERT_FALSE(report.body["findings"].empty());
    // The number of fields is compared with that of a default finding, so the check follows
    // FindingJson when its fields change.
    EXPECT_EQ(report.body["findings"][0].size(), motion::FindingJson(motion::Finding{}).size());
    EXPECT_EQ(report.body["findings"][0]["node"], 0);
    EXPECT_EQ(report.body["findings"][0]["file"], "broken.txt");
    EXPECT_EQ(Ask("POST", "/api/motion/check", {}, {{"model", 5}}).status, 400);
}

}  // namespace
}  // namespace koltra2::serve
