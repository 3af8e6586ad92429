// The strict reading of a JSON document the library takes (the motion
// model, the axis profile): every field known, and the first fault kept
// with the place it stands ("nodes[2].poseTime: ..."). Each document's own
// reader adds the values its fields take.
#ifndef KOLTRA2_MOTION_MODEL_STRICT_JSON_H
#define KOLTRA2_MOTION_MODEL_STRICT_JSON_H

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace koltra2::motion {

// The document of `text`: false, with the parser's reason, for text that
// is no JSON.
inline bool ParseJsonText(std::string_view text, nlohmann::ordered_json& json, std::string& error) {
    try {
        json = nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::ordered_json::parse_error& fault) {
        error = std::string("not JSON: ") + fault.what();
        return false;
    }
    return true;
}

class StrictJson {
  public:
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // The first fault is kept; the later ones follow from it.
    void Fail(const std::string& where, const std::string& what) {
        if (error_.empty()) {
            error_ = where + ": " + what;
        }
    }

    // Fields of `object` that are none of `known`.
    void OnlyKnown(const nlohmann::ordered_json& object, const std::string& where,
                   std::initializer_list<const char*> known) {
        for (auto item = object.begin(); item != object.end(); ++item) {
            bool found = false;
            for (const char* name : known) {
                found = found || item.key() == name;
            }
            if (!found) {
                Fail(where, "'" + item.key() + "' is no field of it");
            }
        }
    }

  private:
    std::string error_;
};

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_MODEL_STRICT_JSON_H
