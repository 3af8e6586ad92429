// The axis profile: what the robot beside a folder of motions is, axis by
// axis, as a small JSON file in that folder (docs/axis-profile.md): each
// axis's name, the lowest and the highest value it may be sent, its home
// value, and how a value reads in degrees or millimetres; and how long one
// unit of the board's time byte lasts. The checker holds every pose to the
// limits, and the views name the axes and tell time in seconds. A motion
// without a profile is checked and shown as it always was.
//
// Like motion.h, this header shows only standard types.
#ifndef KOLTRA2_MOTION_PROFILE_AXIS_PROFILE_H
#define KOLTRA2_MOTION_PROFILE_AXIS_PROFILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koltra2::motion {

// The version of the profile's JSON, its "schema" field.
inline constexpr int PROFILE_SCHEMA = 1;
// The profile's name in a folder of motions, which the tool, the library,
// Python and the control center look for beside a motion file.
inline constexpr std::u16string_view PROFILE_FILE_NAME = u"koltra2-axes.json";
// The longest profile file read.
inline constexpr std::uint64_t MOST_PROFILE_BYTES = std::uint64_t{1} << 20;

struct AxisLimits {
    std::string name;         // UTF-8, not empty
    std::int64_t lowest = 0;  // the values it may be sent, both included
    std::int64_t highest = 65535;
    std::optional<std::int64_t> home;  // where it rests; within the limits
    // How a value reads in a unit: "deg" or "mm", (value - zero) / perUnit;
    // empty for an axis known in its values alone.
    std::string unit;
    double perUnit = 0;
    double zero = 0;
    bool operator==(const AxisLimits&) const = default;
};

struct AxisProfile {
    std::string file;              // where it was read, as named; empty for one made in memory
    std::vector<AxisLimits> axes;  // axis 0 first; the axes after them are not limited
    // How long one unit of the board's time byte lasts, in seconds; none
    // when the profile does not say.
    std::optional<double> timeUnitSeconds;
    bool operator==(const AxisProfile&) const = default;
};

// A profile from its JSON: false, with the reason naming the field
// ("axes[2].lowest: not a whole number from 0 to 65535"), for text that is
// not a profile of schema 1.
bool ProfileFromJson(std::string_view json, AxisProfile& profile, std::string& error);
// The profile as its file holds it (its `file` aside).
std::string ProfileToJson(const AxisProfile& profile);

// A profile looked for: found, with the profile; or not found, with the
// reason when a file was there (or named) and is no profile.
struct ProfileRead {
    bool found = false;
    AxisProfile profile;
    std::string error;
};
// The named file, `shown` naming it in the profile and in the reasons (the
// name itself when empty).
ProfileRead ReadProfile(const std::u16string& fileName, const std::string& shown = "");
// The profile a file named `shown` holds, read by the caller: found, or the
// reason it is no profile.
ProfileRead ProfileOfText(std::string_view text, const std::string& shown);
// PROFILE_FILE_NAME in the folder of the named motion file: not found, and
// no reason, when there is none.
ProfileRead ProfileBeside(const std::u16string& motionFile);

// "axis 3", or "axis 3 (elbow)" where the profile names it; a profile may
// be null.
std::string AxisCalled(const AxisProfile* profile, std::size_t axis);
// The axis's short name for a column or a legend: its name, or "axisN".
std::string AxisLabel(const AxisProfile* profile, std::size_t axis);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_PROFILE_AXIS_PROFILE_H
