// The route table: each route once, found by its method and path; a path
// with routes of other methods known as such; HEAD read as GET.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/api.h"

namespace koltra2::serve {
namespace {

TEST(Routes, EachRouteIsFoundByItsMethodAndPathAlone) {
    std::set<std::string> seen;
    for (const api::Route& route : api::Routes()) {
        const std::string key = std::string(route.method) + " " + route.path;
        EXPECT_TRUE(seen.insert(key).second) << key << " twice";
        bool known = false;
        EXPECT_EQ(api::FindRoute(route.method, route.path, known), &route) << key;
        EXPECT_TRUE(known);
        EXPECT_NE(route.handler, nullptr) << key;
        EXPECT_EQ(std::string(route.path).rfind("/api/", 0), 0u) << key;
    }
    bool known = false;
    EXPECT_EQ(api::FindRoute("HEAD", "/api/session", known),
              api::FindRoute("GET", "/api/session", known));
    EXPECT_EQ(api::FindRoute("DELETE", "/api/motion", known), nullptr);
    EXPECT_TRUE(known);
    EXPECT_EQ(api::FindRoute("GET", "/api/nothing", known), nullptr);
    EXPECT_FALSE(known);
    EXPECT_EQ(api::FindRoute("GET", "/api/session/", known), nullptr);
    EXPECT_EQ(api::FindRoute("get", "/api/session", known), nullptr);
}

}  // namespace
}  // namespace koltra2::serve
