// The C calls a host without a JSON library reads a profile's verdict and a
// file's loss with: the axis profile beside a file, named or none; findings
// read one by one; a read that fails names its file; what a file written
// elsewhere leaves out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "koltra2_motion.h"

namespace {

namespace fs = std::filesystem;

// The path is returned by value; its c_str() in a call's argument lasts until that whole statement
// ends, so the pointer must not be kept longer.
std::string Data(const std::string& name) {
    return (fs::path(KOLTRA2_SOURCE_DIR) / "tests/data" / name).string();
}

// Lists the findings in the library's order, with "!" after the code of each one whose error flag
// is set. EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::vector<std::string> Codes(const koltra2_motion* motion) {
    std::size_t count = 0;
    EXPECT_EQ(koltra2_motion_finding_count(motion, &count, nullptr), KOLTRA2_MOTION_OK);
    std::vector<std::string> codes;
    for (std::size_t k = 0; k < count; ++k) {
        koltra2_motion_finding finding{};
        EXPECT_EQ(koltra2_motion_get_finding(motion, k, &finding, nullptr), KOLTRA2_MOTION_OK);
        codes.push_back(std::string(finding.code) + (finding.error != 0 ? "!" : ""));
    }
    return codes;
}

TEST(ProfileCalls, HoldTheFileToTheProfileBesideItNamedOrNone) {
    const std::string file = Data("profile/arm/beyond_wordn.txt");
    koltra2_motion* beside = nullptr;
    ASSERT_EQ(koltra2_motion_read(file.c_str(), &beside, nullptr), KOLTRA2_MOTION_OK);
    EXPECT_EQ(Codes(beside), std::vector<std::string>{"beyond-axis-limit!"});
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    int result = -1;
    const char* reason = nullptr;
    ASSERT_EQ(koltra2_motion_get_verdict(beside, &result, &reason, nullptr), KOLTRA2_MOTION_OK);
    EXPECT_EQ(result, 0);  // the library loads it; the profile refuses it
    EXPECT_STREQ(reason, "");

    koltra2_motion* none = nullptr;
    ASSERT_EQ(koltra2_motion_read_with(file.c_str(), "", &none, nullptr), KOLTRA2_MOTION_OK);
    EXPECT_TRUE(Codes(none).empty());
    // A profile set, and the motion checked in memory against it.
    ASSERT_EQ(
        koltra2_motion_set_profile(none, Data("profile/arm/koltra2-axes.json").c_str(), nullptr),
        KOLTRA2_MOTION_OK);
    // The check is run again after each change of profile, before the findings are read.
    ASSERT_EQ(koltra2_motion_check(none, nullptr), KOLTRA2_MOTION_OK);
    EXPECT_EQ(Codes(none), std::vector<std::string>{"beyond-axis-limit!"});
    char* error = nullptr;
    // A profile that cannot be found is an error of this call itself, with a text the caller must
    // free, whereas the broken profile further down is told as a finding.
    EXPECT_EQ(koltra2_motion_set_profile(none, Data("profile/none.json").c_str(), &error),
              KOLTRA2_MOTION_ERR_FILE);
    EXPECT_NE(std::string(error).find("there is no such file"), std::string::npos) << error;
    koltra2_motion_free_text(error);
    // NULL takes the profile away: the same motion, checked again, has no finding left.
    ASSERT_EQ(koltra2_motion_set_profile(none, nullptr, nullptr), KOLTRA2_MOTION_OK);
    ASSERT_EQ(koltra2_motion_check(none, nullptr), KOLTRA2_MOTION_OK);
    EXPECT_TRUE(Codes(none).empty());

    koltra2_motion* broken = nullptr;
    ASSERT_EQ(koltra2_motion_read_with(
                  file.c_str(), Data("profile/broken/koltra2-axes.json").c_str(), &broken, nullptr),
              KOLTRA2_MOTION_OK);
    // The read itself succeeds. The list must match exactly, so the axis limit finding seen above
    // may not appear beside bad-profile.
    EXPECT_EQ(Codes(broken), std::vector<std::string>{"bad-profile!"});
    koltra2_motion_free(beside);
    koltra2_motion_free(none);
    koltra2_motion_free(broken);
}

TEST(ProfileCalls, AReadThatFailsNamesItsFileAndALossIsTold) {
    koltra2_motion* motion = nullptr;
    char* error = nullptr;
    const std::string missing = Data("profile/missing.txt");
    ASSERT_EQ(koltra2_motion_read(missing.c_str(), &motion, &error), KOLTRA2_MOTION_ERR_FILE);
    // The whole text is compared, so the path must come first, exactly as it was passed in.
    EXPECT_EQ(std::string(error), missing + ": the file cannot be opened: there is no such file");
    koltra2_motion_free_text(error);

    ASSERT_EQ(koltra2_motion_read(Data("check/empty_line_stops.txt").c_str(), &motion, nullptr),
              KOLTRA2_MOTION_OK);
    char* text = nullptr;
    ASSERT_EQ(koltra2_motion_left_out(motion, &text, nullptr), KOLTRA2_MOTION_OK);
    EXPECT_NE(std::string(text).find("which is empty"), std::string::npos) << text;
    // Text and motion are both freed before the same variables take the next file's results.
    koltra2_motion_free_text(text);
    koltra2_motion_free(motion);
    ASSERT_EQ(koltra2_motion_read(Data("check/clean.txt").c_str(), &motion, nullptr),
              KOLTRA2_MOTION_OK);
    ASSERT_EQ(koltra2_motion_left_out(motion, &text, nullptr), KOLTRA2_MOTION_OK);
    // A file that loses nothing gives an empty text, not a null pointer: EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ(text, "");
    koltra2_motion_free_text(text);
    koltra2_motion_free(motion);
}

}  // namespace
