// The axis profile's JSON, read strictly: every field known, each value of
// its type and range, the first fault named by its place.
#include "profile/axis_profile.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "files.h"
#include "model/strict_json.h"
#include "motion.h"
#include "utf.h"

namespace koltra2::motion {

namespace {

using Json = nlohmann::ordered_json;

// Turns an axis profile's JSON into an AxisProfile and back, and builds the texts that name an
// axis to a person. ProfileBeside finds the file and hands it to ReadProfile, which loads the
// bytes for ProfileOfText; that calls ProfileFromJson, where one Reader passes through the
// top-level fields and each ReadAxis, gathering faults. Checks that depend on an earlier field ask
// Failed() first, and the caller's profile is replaced only when no fault was noted. ProfileToJson
// goes the other way through AxisJson.
constexpr std::int64_t LOWEST_VALUE = 0;
constexpr std::int64_t HIGHEST_VALUE = 65535;
constexpr const char* UNITS[] = {"deg", "mm"};

// An empty result means either that the field is absent, which is no fault here, or that it was
// refused and Fail was called; only Failed() tells the two apart, so callers ask it before they
// judge a default or a missing field.
class Reader : public StrictJson {
  public:
    // A value an axis takes, 0 to 65535.
    std::optional<std::int64_t> Value(const Json& object, const char* name,
                                      const std::string& where) {
        const auto found = object.find(name);
        if (found == object.end()) {
            return std::nullopt;
        }
        // The integer test comes first, so 5.0 and "5" are refused without a conversion. An
        // unsigned number too large for int64 turns negative when converted: 18446744073709551615
        // becomes -1 and fails the lower bound.
        if (!found->is_number_integer() || found->get<std::int64_t>() < LOWEST_VALUE ||
            found->get<std::int64_t>() > HIGHEST_VALUE) {
            Fail(where + "." + name, "not a whole number from 0 to 65535");
            return std::nullopt;
        }
        return found->get<std::int64_t>();
    }
    std::optional<double> Real(const Json& object, const char* name, const std::string& where) {
        const auto found = object.find(name);
        if (found == object.end()) {
            return std::nullopt;
        }
        if (!found->is_number() || !std::isfinite(found->get<double>())) {
            Fail(where + "." + name, "not a number");
            return std::nullopt;
        }
        return found->get<double>();
    }
};

void ReadAxis(Reader& reader, const Json& json, const std::string& where, AxisLimits& axis) {
    if (!json.is_object()) {
        reader.Fail(where, "not an object");
        return;
    }
    reader.OnlyKnown(json, where, {"name", "lowest", "highest", "home", "unit", "perUnit", "zero"});
    const auto name = json.find("name");
    if (name == json.end() || !name->is_string() || name->get<std::string>().empty()) {
        reader.Fail(where + ".name", "missing: the axis's name, a text");
        return;
    }
    axis.name = name->get<std::string>();
    // An absent limit leaves that side open to the full range. A refused one takes the same
    // default, which is why the comparison below needs Failed(): it would otherwise judge a number
    // the file never gave.
    axis.lowest = reader.Value(json, "lowest", where).value_or(LOWEST_VALUE);
    axis.highest = reader.Value(json, "highest", where).value_or(HIGHEST_VALUE);
    // Equal limits pass: an axis may be held to a single value.
    if (!reader.Failed() && axis.lowest > axis.highest) {
        reader.Fail(where, "its lowest, " + std::to_string(axis.lowest) +
                               ", lies above its highest, " + std::to_string(axis.highest));
    }
    axis.home = reader.Value(json, "home", where);
    // Both limits are allowed as home: with 100 to 900, a home of 900 passes and 901 is refused.
    if (!reader.Failed() && axis.home && (*axis.home < axis.lowest || *axis.home > axis.highest)) {
        reader.Fail(where + ".home", std::to_string(*axis.home) + " lies outside its limits, " +
                                         std::to_string(axis.lowest) + " to " +
                                         std::to_string(axis.highest));
    }
    const auto unit = json.find("unit");
    if (unit != json.end()) {
        bool known = false;
        for (const char* candidate : UNITS) {
            // is_string() must stand before get, which throws on a value of another type.
            known = known || (unit->is_string() && unit->get<std::string>() == candidate);
        }
        if (!known) {
            reader.Fail(where + ".unit", "not deg or mm");
            return;
        }
        axis.unit = unit->get<std::string>();
        const std::optional<double> perUnit = reader.Real(json, "perUnit", where);
        // perUnit divides when a value is read in its unit, so 0 is refused. A negative one is
        // accepted and reverses the axis: with zero 500 and perUnit -10, the value 400 reads as
        // (400 - 500) / -10 = 10.
        if (!reader.Failed() && (!perUnit || *perUnit == 0)) {
            reader.Fail(where + ".perUnit",
                        "missing: the values one " + axis.unit + " makes, a number other than 0");
        }
        // The 0 stands in only when a fault has been noted, and ProfileFromJson then discards the
        // axis.
        axis.perUnit = perUnit.value_or(0);
        axis.zero = reader.Real(json, "zero", where).value_or(0);
    } else if (json.contains("perUnit") || json.contains("zero")) {
        reader.Fail(where, "perUnit and zero go with a unit (deg or mm)");
    }
}

Json AxisJson(const AxisLimits& axis) {
    Json json;
    json["name"] = axis.name;
    json["lowest"] = axis.lowest;
    json["highest"] = axis.highest;
    if (axis.home) {
        json["home"] = *axis.home;
    }
    // perUnit and zero are written only along with a unit, since ReadAxis refuses them without
    // one.
    if (!axis.unit.empty()) {
        json["unit"] = axis.unit;
        json["perUnit"] = axis.perUnit;
        json["zero"] = axis.zero;
    }
    return json;
}

}  // namespace

bool ProfileFromJson(std::string_view text, AxisProfile& profile, std::string& error) {
    Json json;
    if (!ParseJsonText(text, json, error)) {
        return false;
    }
    if (!json.is_object()) {
        error = "not a profile: the document is no object";
        return false;
    }
    Reader reader;
    AxisProfile read;
    reader.OnlyKnown(json, "the profile", {"schema", "timeUnitSeconds", "axes"});
    const auto schema = json.find("schema");
    if (schema == json.end()) {
        reader.Fail("schema",
                    "missing: a profile says its schema, " + std::to_string(PROFILE_SCHEMA));
    } else if (!schema->is_number_integer() || schema->get<std::int64_t>() != PROFILE_SCHEMA) {
        // dump() shows the value as JSON, so a schema given as the text "1" appears with its
        // quotes and is not mistaken for the number.
        reader.Fail("schema", "it is " + schema->dump() + ", and this reads schema " +
                                  std::to_string(PROFILE_SCHEMA));
    }
    read.timeUnitSeconds = reader.Real(json, "timeUnitSeconds", "the profile");
    if (!reader.Failed() && read.timeUnitSeconds && *read.timeUnitSeconds <= 0) {
        reader.Fail("timeUnitSeconds", "not a number above 0");
    }
    // Fewer axes than a pose has, even an empty array, are accepted; only more are refused.
    const auto axes = json.find("axes");
    if (axes == json.end() || !axes->is_array()) {
        reader.Fail("axes", "missing: an array of the axes, axis 0 first");
    } else if (axes->size() > static_cast<std::size_t>(POSE_AXES)) {
        reader.Fail("axes", "it names " + std::to_string(axes->size()) + " axes, and a pose has " +
                                std::to_string(POSE_AXES));
    } else {
        for (std::size_t k = 0; k < axes->size() && !reader.Failed(); ++k) {
            AxisLimits axis;
            ReadAxis(reader, (*axes)[k], "axes[" + std::to_string(k) + "]", axis);
            read.axes.push_back(std::move(axis));
        }
    }
    if (reader.Failed()) {
        error = reader.Error();
        return false;
    }
    profile = std::move(read);
    return true;
}

// Nothing is checked on the way out: a profile made in memory with values out of range gives a
// text that ProfileFromJson refuses.
std::string ProfileToJson(const AxisProfile& profile) {
    Json json;
    json["schema"] = PROFILE_SCHEMA;
    if (profile.timeUnitSeconds) {
        json["timeUnitSeconds"] = *profile.timeUnitSeconds;
    }
    Json axes = Json::array();
    for (const AxisLimits& axis : profile.axes) {
        axes.push_back(AxisJson(axis));
    }
    json["axes"] = axes;
    // dump throws on a string that is not valid UTF-8, so axis names must be UTF-8.
    return json.dump(2) + "\n";
}

ProfileRead ReadProfile(const std::u16string& fileName, const std::string& shown) {
    ProfileRead read;
    const std::string name = shown.empty() ? util::Utf16ToWtf8(fileName) : shown;
    const util::PathStatus status = util::StatPath(fileName);
    util::InputFile input;
    // Open is tried only on a regular file; one that is there but will not open gets the second
    // reason below.
    if (status.kind != util::PathKind::Regular || !input.Open(fileName)) {
        read.error =
            name + ": " +
            (status.kind == util::PathKind::Missing ? "there is no such file"
                                                    : "it cannot be read as a regular file");
        return read;
    }
    // Checked before the buffer is allocated, so the file's size cannot ask for more than the
    // limit. A file of exactly 1048576 bytes is still read.
    if (input.Size() > MOST_PROFILE_BYTES) {
        read.error = name + ": it has " + std::to_string(input.Size()) +
                     " bytes, more than a profile is read to";
        return read;
    }
    std::string text(static_cast<std::size_t>(input.Size()), '\0');
    // Cut to the count ReadAt returns, so that a short read leaves no zero bytes at the end for
    // the parser to trip on.
    text.resize(input.ReadAt(0, text.data(), text.size()));
    return ProfileOfText(text, name);
}

ProfileRead ProfileOfText(std::string_view text, const std::string& shown) {
    ProfileRead read;
    std::string error;
    if (!ProfileFromJson(text, read.profile, error)) {
        read.error = shown + ": not an axis profile: " + error;
        return read;
    }
    // Set after the parse, because ProfileFromJson replaces the whole profile, its file name
    // included.
    read.profile.file = shown;
    read.found = true;
    return read;
}

ProfileRead ProfileBeside(const std::u16string& motionFile) {
    const std::u16string name = util::FileBeside(motionFile, PROFILE_FILE_NAME);
    // An empty error with found false tells the caller that there is simply no profile, while a
    // file that is there but faulty comes back with a reason.
    if (util::StatPath(name).kind == util::PathKind::Missing) {
        return {};
    }
    return ReadProfile(name);
}

std::string AxisCalled(const AxisProfile* profile, std::size_t axis) {
    std::string text = "axis " + std::to_string(axis);
    if (profile != nullptr && axis < profile->axes.size()) {
        text += " (" + profile->axes[axis].name + ")";
    }
    return text;
}

// Unlike AxisCalled, gives the name alone, and no space in the fallback: for axis 2 of a profile
// with two axes, "axis2" here and "axis 2" there.
std::string AxisLabel(const AxisProfile* profile, std::size_t axis) {
    if (profile != nullptr && axis < profile->axes.size()) {
        return profile->axes[axis].name;
    }
    return "axis" + std::to_string(axis);
}

}  // namespace koltra2::motion
