// GET /api/session, called as the server calls it: the facts the page
// needs, each from its home.
#include <gtest/gtest.h>

#include "http.h"
#include "link/register_map.h"
#include "motion.h"
#include "serve_fixture.h"

namespace koltra2::serve {
namespace {

using Session = testing::Center;

// Gives the first item of that name, or null. The pointer goes into `list` itself, so the list has
// to outlive it; the tests below search named locals, not an answer's temporary.
const Json* Named(const Json& list, const std::string& name) {
    for (const Json& item : list) {
        if (item["name"] == name) {
            return &item;
        }
    }
    return nullptr;
}

TEST_F(Session, NamesTheBoardTheFolderAndTheLimits) {
    const Answer answer = Ask("GET", "/api/session");
    ASSERT_EQ(answer.status, 200);
    const Json& session = answer.body;
    EXPECT_EQ(session["board"]["simulated"], true);
    EXPECT_EQ(session["folder"], folder_.Shown());
    EXPECT_EQ(session["limits"]["body"], LONGEST_BODY);
    EXPECT_EQ(session["limits"]["name"], LONGEST_NAME);
    EXPECT_EQ(session["limits"]["progressWaitMs"], api::LONGEST_PROGRESS_WAIT_MS);
    EXPECT_EQ(session["variables"]["count"], link::VARIABLE_COUNT);
    EXPECT_EQ(session["variables"]["servoPower"], link::SERVO_POWER_VARIABLE);
}

// The body's `motion` part is copied into `facts`, which keeps every pointer from Named valid to
// the end of the test.
TEST_F(Session, TellsTheKindsOfNodeTheirLinksAndTheWritersRanges) {
    const Json facts = Ask("GET", "/api/session").body["motion"];
    EXPECT_EQ(facts["backupSuffix"], ".bak");
    // POSEDEF_V1R4 holds every kind, POSEDEF_WORD_N poses alone.
    ASSERT_NE(Named(facts["formats"], "POSEDEF_V1R4"), nullptr);
    EXPECT_EQ((*Named(facts["formats"], "POSEDEF_V1R4"))["kinds"].size(), 7u);
    // The braces make a list of one, ["Pose"], so a bare string in the answer would not match.
    EXPECT_EQ((*Named(facts["formats"], "POSEDEF_WORD_N"))["kinds"], Json{"Pose"});
    EXPECT_EQ((*Named(facts["encodings"], "utf16"))["words"], "UTF-16LE");
    EXPECT_EQ((*Named(facts["encodings"], "ansi"))["words"], "8-bit text");
    struct Kind {
        const char* name;
        const char* keyword;
        bool hasNext;
        bool jumps;
    };
    // The rows take a kind with a next link alone, two that jump as well, and one with neither.
    for (const Kind& kind :
         {Kind{"Pose", "_POSE", true, false}, Kind{"Mif", "_MIF", true, true},
          Kind{"OldLoop", "_OLDLOOP", true, true}, Kind{"EndMot", "_ENDMOT", false, false}}) {
        SCOPED_TRACE(kind.name);
        const Json* given = Named(facts["kinds"], kind.name);
        ASSERT_NE(given, nullptr);
        EXPECT_EQ((*given)["keyword"], kind.keyword);
        EXPECT_EQ((*given)["hasNext"], kind.hasNext);
        EXPECT_EQ((*given)["jumps"], kind.jumps);
    }
    // The ranges are the writer's: its own table, as FieldRanges gives it.
    const Json& mif = (*Named(facts["kinds"], "Mif"))["fields"]["POSEDEF_V1R4"];
    ASSERT_FALSE(mif.empty());
    // Counted from 0, this is the third field. The whole object is compared, so a wrong name,
    // either bound or an added key fails it.
    EXPECT_EQ(mif[2], (Json{{"field", "mifArg3"}, {"low", 0}, {"high", 65535}}));
    const Json& pose = (*Named(facts["kinds"], "Pose"))["fields"]["POSEDEF_WORD_N"];
    std::size_t k = 0;
    for (const motion::FieldRange& range :
         motion::FieldRanges(motion::ImageFormat::WordN, motion::NodeKind::Pose)) {
        // Stops the test before `pose[k]` reads past a list shorter than the writer's table.
        ASSERT_LT(k, pose.size());
        EXPECT_EQ(pose[k]["field"], range.field);
        EXPECT_EQ(pose[k]["low"], range.low);
        EXPECT_EQ(pose[k]["high"], range.high);
        ++k;
    }
    // Catches the opposite case, a list longer than the table, whose extra fields the loop never
    // reaches.
    EXPECT_EQ(k, pose.size());
}

}  // namespace
}  // namespace koltra2::serve
