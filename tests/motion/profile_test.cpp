// The axis profile: read strictly, found beside a motion file, and every
// pose held to its limits (at the limits is within them, one past is not;
// the value a node's last pose line leaves is the one held; an axis no line
// gives is 0); without a profile, a check says what it always said.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "motion.h"
#include "offline.h"
#include "profile/axis_profile.h"

namespace koltra2::motion {
namespace {

// Builds the path from KOLTRA2_SOURCE_DIR, so the data is found whatever folder the test runs in.
std::u16string Data(const std::string& name) {
    return (std::filesystem::path(KOLTRA2_SOURCE_DIR) / "tests/data/profile" / name).u16string();
}

// The part of a finding that the tests compare as whole lists. The message is left out and
// searched for fragments instead, so its other words may change without breaking these
// comparisons.
struct Seen {
    std::int64_t line;
    std::string code;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Seen.
// Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.line << " " << seen.code;
}

// Keeps the findings in the order given, so comparing the result also holds their order and
// number: one extra finding fails the test.
std::vector<Seen> Lines(const std::vector<Finding>& findings) {
    std::vector<Seen> seen;
    for (const Finding& finding : findings) {
        seen.push_back({finding.line, finding.code});
    }
    return seen;
}

TEST(AxisProfile, ReadsItsFieldsAndRefusesWhatIsNoProfileNamingTheField) {
    AxisProfile profile;
    std::string error;
    ASSERT_TRUE(ProfileFromJson(R"({"schema": 1, "timeUnitSeconds": 0.02, "axes": [
        {"name": "base", "lowest": 10, "highest": 20, "home": 15, "unit": "deg", "perUnit": 2,
         "zero": 15},
        {"name": "spare"}]})",
                                profile, error))
        << error;
    ASSERT_EQ(profile.axes.size(), 2u);
    EXPECT_EQ(profile.axes[0].lowest, 10);
    EXPECT_EQ(profile.axes[0].highest, 20);
    EXPECT_EQ(profile.axes[0].home, 15);
    EXPECT_EQ(profile.axes[0].unit, "deg");
    EXPECT_EQ(profile.axes[0].perUnit, 2);
    // The second axis gives only its name, so it gets the whole 16-bit range, 0 to 65535, and no
    // home.
    EXPECT_EQ(profile.axes[1].lowest, 0);
    EXPECT_EQ(profile.axes[1].highest, 65535);
    EXPECT_FALSE(profile.axes[1].home.has_value());
    EXPECT_EQ(profile.timeUnitSeconds, 0.02);
    // What its file holds reads back the same.
    AxisProfile again;
    ASSERT_TRUE(ProfileFromJson(ProfileToJson(profile), again, error)) << error;
    EXPECT_EQ(again, profile);

    // Each text is refused for the reason beside it, which need only be a part of the error. In
    // the home case, for example, the limits are 5 and 9, so a home of 10 lies outside them.
    const struct {
        const char* json;
        const char* error;
    } faults[] = {
        {R"({"axes": []})", "schema: missing"},
        {R"({"schema": 2, "axes": []})", "this reads schema 1"},
        {R"({"schema": 1})", "axes: missing"},
        {R"({"schema": 1, "axes": [], "speed": 1})", "'speed' is no field"},
        {R"({"schema": 1, "axes": [{"lowest": 1}]})", "axes[0].name: missing"},
        {R"({"schema": 1, "axes": [{"name": "a", "lowest": -1}]})", "axes[0].lowest: not a whole"},
        {R"({"schema": 1, "axes": [{"name": "a", "highest": 65536}]})", "axes[0].highest"},
        {R"({"schema": 1, "axes": [{"name": "a", "lowest": 5, "highest": 4}]})",
         "lies above its highest"},
        {R"({"schema": 1, "axes": [{"name": "a", "lowest": 5, "highest": 9, "home": 10}]})",
         "axes[0].home: 10 lies outside"},
        {R"({"schema": 1, "axes": [{"name": "a", "unit": "inch", "perUnit": 1}]})",
         "not deg or mm"},
        {R"({"schema": 1, "axes": [{"name": "a", "unit": "mm"}]})", "axes[0].perUnit: missing"},
        {R"({"schema": 1, "axes": [{"name": "a", "perUnit": 3}]})", "go with a unit"},
        {R"({"schema": 1, "timeUnitSeconds": 0, "axes": []})", "not a number above 0"},
        {"[", "not JSON"},
    };
    for (const auto& fault : faults) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search.
        std::string why;
        EXPECT_FALSE(ProfileFromJson(fault.json, profile, why)) << fault.json;
        EXPECT_NE(why.find(fault.error), std::string::npos) << fault.json << ": " << why;
    }
    std::string axes = R"({"schema": 1, "axes": [)";
    // The loop runs up to and including POSE_AXES, which makes one axis more than is allowed: the
    // 63 in the message means that 62 still pass. The closing brackets are added in the call
    // below.
    for (int k = 0; k <= POSE_AXES; ++k) {
        axes += std::string(k == 0 ? "" : ", ") + R"({"name": "a"})";
    }
    std::string why;
    EXPECT_FALSE(ProfileFromJson(axes + "]}", profile, why));
    EXPECT_NE(why.find("names 63 axes"), std::string::npos) << why;
}

TEST(AxisProfile, HoldsEveryPoseToItsLimitsWhereTheLinesLeaveThem) {
    // No profile is passed here, so the check takes the one beside the motion file.
    const CheckReport beyond = CheckMotionFile(Data("arm/beyond.txt"));
    EXPECT_EQ(Lines(beyond.findings), (std::vector<Seen>{{6, "beyond-axis-limit"},
                                                         {9, "short-value-list"},
                                                         {10, "beyond-axis-limit"},
                                                         {12, "beyond-axis-limit"}}));
    EXPECT_EQ(beyond.result, 0);  // the library loads it: the profile's is another verdict
    EXPECT_EQ(beyond.findings[0].severity, Severity::Error);
    // 3585 is 3584 + 1, the smallest value that breaks the upper limit.
    EXPECT_NE(beyond.findings[0].message.find("node 1's axis 1 (elbow) is 3585 (0x0E01), above "
                                              "its highest, 3584"),
              std::string::npos)
        << beyond.findings[0].message;
    EXPECT_NE(beyond.findings[2].message.find("no pose line gives it a value"), std::string::npos);
    EXPECT_NE(beyond.findings[3].message.find("below its lowest, 1024"), std::string::npos);

    // At the limits is within them.
    EXPECT_TRUE(CheckMotionFile(Data("arm/within.txt")).findings.empty());
    const CheckReport wordN = CheckMotionFile(Data("arm/beyond_wordn.txt"));
    EXPECT_EQ(Lines(wordN.findings), (std::vector<Seen>{{4, "beyond-axis-limit"}}));
    EXPECT_NE(wordN.findings[0].message.find("node 1's axis 0 (base) is 3073"), std::string::npos);

    // Named rather than beside, or none at all: no limits.
    ProfileRead none;
    // The same file as in the first check: the three limit findings go, and the short value list
    // stays because it does not depend on a profile.
    EXPECT_EQ(Lines(CheckMotionFile(Data("arm/beyond.txt"), none).findings),
              (std::vector<Seen>{{9, "short-value-list"}}));
}

TEST(AxisProfile, AProfileThatCannotBeReadIsAnErrorOfItsOwn) {
    const CheckReport broken = CheckMotionFile(Data("broken/within.txt"));
    ASSERT_EQ(Lines(broken.findings), (std::vector<Seen>{{0, "bad-profile"}}));
    EXPECT_NE(broken.findings[0].message.find("lies above its highest"), std::string::npos);
    // A profile asked for by name must exist. The error starts with the second argument, not with
    // the full path.
    const ProfileRead missing = ReadProfile(Data("nowhere.json"), "nowhere.json");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.error, "nowhere.json: there is no such file");
    // Looking beside a motion file and finding no profile is no error, unlike the named one above:
    // both found and error stay empty.
    EXPECT_FALSE(ProfileBeside(Data("nowhere/wave.txt")).found);
    EXPECT_TRUE(ProfileBeside(Data("nowhere/wave.txt")).error.empty());
}

TEST(AxisProfile, AMotionReadKeepsItsProfileAndIsCheckedInMemoryAgainstIt) {
    MotionRead read = ReadMotion(Data("arm/within.txt"));
    ASSERT_TRUE(read.motion.profile.has_value());
    EXPECT_EQ(read.motion.profile->axes[1].name, "elbow");
    // Through JSON and back, the profile goes along.
    Motion again;
    std::string error;
    ASSERT_TRUE(MotionFromJson(MotionToJson(read.motion), again, error)) << error;
    EXPECT_EQ(again, read.motion);
    // A value pushed past a limit in memory is found by the check there.
    Motion& motion = read.motion;
    // One past the elbow's highest, 3584. The motion is a reference into what was read, so only
    // memory changes and the file on disk stays within its limits.
    motion.nodes[2].axisValues[1] = 3585;
    Refusal refusal;
    // The check returns true even though it finds an error: findings go into the motion, while a
    // refusal is a separate outcome.
    ASSERT_TRUE(CheckMotion(motion, refusal)) << RefusalText(refusal);
    ASSERT_EQ(motion.findings.size(), 1u);
    EXPECT_EQ(motion.findings[0].code, "beyond-axis-limit");
    EXPECT_EQ(motion.findings[0].node, 2);
    // The value 3585 stays in place and only the profile goes. The empty list then shows that the
    // limit came from the profile, and that a new check replaces the earlier findings rather than
    // adding to them.
    motion.profile.reset();
    ASSERT_TRUE(CheckMotion(motion, refusal));
    EXPECT_TRUE(motion.findings.empty());
}

}  // namespace
}  // namespace koltra2::motion
