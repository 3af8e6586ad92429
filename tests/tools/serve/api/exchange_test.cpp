// A request's body read as the JSON object it must be, its nesting held to
// its limit while it is read: at the limit it is taken, one level past it it
// is refused, and so is a document of any depth beyond, which nothing copies
// or prints.
#include "api/exchange.h"

#include <gtest/gtest.h>

#include <string>

namespace koltra2::serve {
namespace {

// {"deep": [[...]]}: the object, and `arrays` arrays in it.
std::string Nested(int arrays) {
    return "{\"deep\": " + std::string(static_cast<std::size_t>(arrays), '[') +
           std::string(static_cast<std::size_t>(arrays), ']') + "}";
}

// {"a": {"a": ... 1}}: `levels` objects.
std::string Objects(int levels) {
    std::string text;
    for (int k = 0; k < levels; ++k) {
        text += "{\"a\": ";
    }
    return text + "1" + std::string(static_cast<std::size_t>(levels), '}');
}

TEST(BodyJson, TakesJsonToItsDepthAndNoDeeper) {
    const struct {
        std::string text;
        bool taken;
        const char* words;  // of the refusal
    } rows[] = {
        {Nested(MOST_JSON_DEPTH - 1), true, ""},
        {Nested(MOST_JSON_DEPTH), false, "nests more than 32 levels deep"},
        {Nested(500000), false, "nests more than 32 levels deep"},
        // Objects count as arrays do.
        {Objects(MOST_JSON_DEPTH), true, ""},
        {Objects(MOST_JSON_DEPTH + 1), false, "nests more than 32 levels deep"},
        {"{\"model\": {\"nodes\": [{\"axisValues\": [1, 2]}]}}", true, ""},
        {"{\"number\": ", false, "not JSON"},
        {"[1, 2]", false, "a JSON object"},
        {"", false, "not JSON"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 60));
        Answer refusal;
        const std::optional<Json> body = BodyJson(row.text, refusal);
        EXPECT_EQ(body.has_value(), row.taken);
        if (!row.taken) {
            EXPECT_EQ(refusal.status, 400);
            EXPECT_NE(refusal.body["error"].get<std::string>().find(row.words), std::string::npos)
                << refusal.body;
        }
    }
}

}  // namespace
}  // namespace koltra2::serve
