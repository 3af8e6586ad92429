// A request of the control center and its answer, as values: what a handler
// takes and gives. The HTTP server (http.cpp) makes the one of what a
// browser sent and sends the other; a test makes and reads them itself.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_API_EXCHANGE_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_API_EXCHANGE_H

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace koltra2::serve {

using Json = nlohmann::ordered_json;

struct Request {
    std::string method;  // "GET", "POST", "PUT"
    std::string path;    // "/api/board/play"
    // The address's parameters, decoded; the first of a name given twice.
    std::map<std::string, std::string, std::less<>> query;
    // A POST's or a PUT's body, a JSON object; an empty object for others.
    Json body = Json::object();
};

struct Answer {
    int status = 200;
    Json body;  // the document
};

// {"error": MESSAGE}, the body of every refusal. 400 a request that cannot
// be understood, 401 no token or a wrong one, 403 what the guard or the
// folder refuses, 404 nothing there (a method a path does not take
// included), 409 the board busy with a load or a file changed since it was
// opened, 413 a body or a file beyond its limit, 415 a body that is not
// JSON, 422 a motion the writer cannot write. A refused request changes
// nothing.
Answer Refuse(int status, const std::string& message);

// The most levels of arrays and objects a body's JSON may nest: a model is
// four deep, and nothing of a deeper document is made, copied or printed.
inline constexpr int MOST_JSON_DEPTH = 32;

// A request's body as the JSON object it must be, its nesting held to
// MOST_JSON_DEPTH as it is read: nothing, with the refusal (400), when it is
// not JSON, nests deeper, or is no object.
std::optional<Json> BodyJson(std::string_view text, Answer& refusal);

// A request's values, each read into its type and checked against its
// range before it is used: the value, or nothing, with the refusal (400) in
// `refusal`, when it is missing or anything else.
std::optional<std::string> TextField(const Json& body, const char* name, Answer& refusal);
std::optional<bool> FlagField(const Json& body, const char* name, Answer& refusal);
std::optional<long long> WholeField(const Json& body, const char* name, long long low,
                                    long long high, Answer& refusal);
// A whole number of the address's parameters; `fallback` when it has none.
std::optional<long long> WholeParameter(const Request& request, const char* name,
                                        long long fallback, long long low, long long high,
                                        Answer& refusal);
// A parameter that names a file, which the request must give.
std::optional<std::string> FileParameter(const Request& request, Answer& refusal);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_API_EXCHANGE_H
