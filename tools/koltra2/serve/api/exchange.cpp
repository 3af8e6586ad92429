/*
 * Reads a request's body and parameters into typed values, and builds the refusal when one does
 * not fit. Each reader returns the value or nothing and writes `refusal` only in the second case,
 * so a caller tests the result and then hands `refusal` back as its answer. The field readers look
 * names up in a body that BodyJson has already accepted as an object; the parameter readers use
 * the request's query instead.
 */
#include "api/exchange.h"

#include "cli/words.h"

namespace koltra2::serve {

namespace {

std::string Range(long long low, long long high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

Answer Refuse(int status, const std::string& message) {
    return {status, Json{{"error", message}}};
}

std::optional<Json> BodyJson(std::string_view text, Answer& refusal) {
    // Thrown from the parser's callback as a level opens past the limit:
    // the parse stops there, and what it made goes.
    struct TooDeep {};
    Json body;
    try {
        // `depth` counts the levels already open, so the outermost object starts at 0. With a
        // limit of 32, the level starting at depth 31 is the last one taken and the next throws.
        body = Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start ||
                 event == Json::parse_event_t::array_start) &&
                depth >= MOST_JSON_DEPTH) {
                throw TooDeep{};
            }
            // True keeps the value; false would drop it from the result without an error.
            return true;
        });
    } catch (const TooDeep&) {
        refusal = Refuse(400, "the body's JSON nests more than " + std::to_string(MOST_JSON_DEPTH) +
                                  " levels deep");
        return std::nullopt;
    } catch (const Json::parse_error& error) {
        refusal = Refuse(400, std::string("the body is not JSON: ") + error.what());
        return std::nullopt;
    }
    // Text such as [] or 3 parses without an error, so the kind is checked separately.
    if (!body.is_object()) {
        refusal = Refuse(400, "the body is a JSON object, {...}");
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> TextField(const Json& body, const char* name, Answer& refusal) {
    const auto field = body.find(name);
    // An empty string is still text and passes.
    if (field == body.end() || !field->is_string()) {
        refusal = Refuse(400, std::string("the body names no \"") + name + "\" as text");
        return std::nullopt;
    }
    return field->get<std::string>();
}

std::optional<bool> FlagField(const Json& body, const char* name, Answer& refusal) {
    const auto field = body.find(name);
    // Nothing is converted: 1 and "true" are refused.
    if (field == body.end() || !field->is_boolean()) {
        refusal = Refuse(400, std::string("\"") + name + "\" is true or false");
        return std::nullopt;
    }
    return field->get<bool>();
}

std::optional<long long> WholeField(const Json& body, const char* name, long long low,
                                    long long high, Answer& refusal) {
    // Read as the JSON holds it, signed or not, and held to the range before
    // it is narrowed: a number past the range, 2^64 - 1 among them, is none.
    const auto field = body.find(name);
    // This test comes first because is_number_integer() is also true for unsigned values. Read as
    // signed, 2^64 - 1 would become -1 and pass a range of -5 to 5.
    if (field != body.end() && field->is_number_unsigned()) {
        const auto value = field->get<unsigned long long>();
        // A negative `high` must be ruled out before the cast. A motion without nodes gives the
        // range 0 to -1, and -1 cast to unsigned would let node 0 through.
        if (high >= 0 && value <= static_cast<unsigned long long>(high) &&
            static_cast<long long>(value) >= low) {
            return static_cast<long long>(value);
        }
    } else if (field != body.end() && field->is_number_integer()) {
        const auto value = field->get<long long>();
        if (value >= low && value <= high) {
            return value;
        }
    }
    // A missing field, a value out of range and a number written with a fraction, even 1.0, all
    // end here.
    refusal = Refuse(400, std::string("\"") + name + "\" is " + Range(low, high));
    return std::nullopt;
}

std::optional<long long> WholeParameter(const Request& request, const char* name,
                                        long long fallback, long long low, long long high,
                                        Answer& refusal) {
    const auto given = request.query.find(name);
    if (given == request.query.end()) {
        // The fallback is returned as it stands, without being held to the range.
        return fallback;
    }
    const std::optional<long long> value = cli::ParseInteger(given->second, low, high);
    if (!value) {
        refusal = Refuse(400, std::string(name) + " is " + Range(low, high));
    }
    return value;
}

std::optional<std::string> FileParameter(const Request& request, Answer& refusal) {
    const auto given = request.query.find("file");
    if (given == request.query.end()) {
        refusal = Refuse(400, "name the motion file: " + request.path + "?file=NAME");
        return std::nullopt;
    }
    // Passed on unchecked, even when empty; finding the file is left to the caller.
    return given->second;
}

}  // namespace koltra2::serve
