// The guard of the control center: a request goes on only with this run's
// token, naming this server's address as its Host, from this server's own
// page; a request that changes anything carries the token in its header;
// the page's own files need no token, only the right Host and origin.
#include "request_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace koltra2::serve {
namespace {

// Puts requests before a RequestGuard and compares the refusal's status with a table, 0 standing
// for no refusal. Both tables start from a request that passes and change only what a row is
// about, so a refusal can be laid to that change. The first table keeps one guard and varies the
// request; the second builds a guard for each row to vary the address and port listened on. The
// last two tests take the making of tokens and the comparing of secrets by themselves.
const std::string TOKEN = "0123456789abcdef0123456789abcdef";
// Differs from TOKEN in its last digit alone, so a comparison that looked only at the length or at
// a beginning would take it.
const std::string OTHER_TOKEN = "0123456789abcdef0123456789abcdee";

// Passes as it stands. Its Host has to agree with the address and port of the guard in the first
// test, or rows expected to give 0 would fail there.
RequestHeaders Get() {
    RequestHeaders request;
    request.method = "GET";
    request.host = "127.0.0.1:8042";
    request.headerToken = TOKEN;
    return request;
}

struct GuardRow {
    // Only labels a failing row; the guard is not given it.
    const char* name;
    RequestHeaders request;
    int status;  // 0: the request goes on
};

std::vector<GuardRow> Rows() {
    std::vector<GuardRow> rows;
    // Each call edits a fresh copy of the passing request, so no row inherits another's change.
    // The parameter is auto because each lambda has a type of its own.
    auto add = [&](const char* name, int status, auto change) {
        RequestHeaders request = Get();
        change(request);
        rows.push_back({name, request, status});
    };
    add("the page's own request", 0, [](RequestHeaders&) {});
    add("localhost, in any case", 0, [](RequestHeaders& r) { r.host = "LocalHost:8042"; });
    // A Host that is absent or empty gives 400, while one that is present but names another server
    // gives 403.
    add("no Host", 400, [](RequestHeaders& r) { r.host.reset(); });
    add("an empty Host", 400, [](RequestHeaders& r) { r.host = ""; });
    add("another site's name", 403, [](RequestHeaders& r) { r.host = "evil.example:8042"; });
    add("another port", 403, [](RequestHeaders& r) { r.host = "127.0.0.1:8043"; });
    // Without a port, http means port 80, which is not 8042. The same spelling passes in the next
    // test, where the guard listens on 80.
    add("no port", 403, [](RequestHeaders& r) { r.host = "127.0.0.1"; });
    add("its own origin", 0, [](RequestHeaders& r) { r.origin = "http://127.0.0.1:8042"; });
    add("another origin", 403, [](RequestHeaders& r) { r.origin = "http://evil.example"; });
    add("the null origin", 403, [](RequestHeaders& r) { r.origin = "null"; });
    add("the other loopback name's origin", 403,
        [](RequestHeaders& r) { r.origin = "http://localhost:8042"; });
    add("its origin over https", 403,
        [](RequestHeaders& r) { r.origin = "https://127.0.0.1:8042"; });
    add("same-origin fetch", 0, [](RequestHeaders& r) { r.fetchSite = "same-origin"; });
    // Browsers send "none" when the user started the navigation, so no other page is behind the
    // request.
    add("an address typed in", 0, [](RequestHeaders& r) { r.fetchSite = "none"; });
    // A site does not include the port, so a page on another port of this host arrives as
    // same-site, not cross-site.
    add("a page of another port", 403, [](RequestHeaders& r) { r.fetchSite = "same-site"; });
    add("another site's page", 403, [](RequestHeaders& r) { r.fetchSite = "cross-site"; });
    add("no token", 401, [](RequestHeaders& r) { r.headerToken.reset(); });
    add("another token", 401, [](RequestHeaders& r) { r.headerToken = OTHER_TOKEN; });
    // 31 of the 32 digits; the next row has 33, so a match of the common beginning is not enough
    // in either direction.
    add("the token cut short", 401,
        [](RequestHeaders& r) { r.headerToken = TOKEN.substr(0, TOKEN.size() - 1); });
    add("the token and more", 401, [](RequestHeaders& r) { r.headerToken = TOKEN + "0"; });
    add("an empty token", 401, [](RequestHeaders& r) { r.headerToken = ""; });
    // The address's token is enough for GET and HEAD. With POST and PUT the same token gives 403,
    // not 401: it is the right one in the wrong place.
    add("the token in the address", 0, [](RequestHeaders& r) {
        r.headerToken.reset();
        r.queryToken = TOKEN;
    });
    add("a POST with the header", 0, [](RequestHeaders& r) { r.method = "POST"; });
    add("a POST with the address's token alone", 403, [](RequestHeaders& r) {
        r.method = "POST";
        r.headerToken.reset();
        r.queryToken = TOKEN;
    });
    add("a PUT with the address's token alone", 403, [](RequestHeaders& r) {
        r.method = "PUT";
        r.headerToken.reset();
        r.queryToken = TOKEN;
    });
    add("a HEAD with the address's token", 0, [](RequestHeaders& r) {
        r.method = "HEAD";
        r.headerToken.reset();
        r.queryToken = TOKEN;
    });
    // pagePart waives the token only. The next two rows show that the origin and Host checks still
    // hold.
    add("the page's files without a token", 0, [](RequestHeaders& r) {
        r.headerToken.reset();
        r.pagePart = true;
    });
    add("the page's files for another site's page", 403, [](RequestHeaders& r) {
        r.headerToken.reset();
        r.pagePart = true;
        r.fetchSite = "cross-site";
    });
    add("the page's files under another name", 403, [](RequestHeaders& r) {
        r.headerToken.reset();
        r.pagePart = true;
        r.host = "rebound.example:8042";
    });
    // The waiver does not reach a POST. With no token anywhere the answer is 401, unlike the 403
    // for a token in the address.
    add("a POST to a page's file without a token", 401, [](RequestHeaders& r) {
        r.method = "POST";
        r.headerToken.reset();
        r.pagePart = true;
    });
    return rows;
}

TEST(RequestGuard, LetsThePagesOwnRequestsInAndNothingElse) {
    const RequestGuard guard(TOKEN, "127.0.0.1", 8042);
    for (const GuardRow& row : Rows()) {
        const std::optional<GuardRefusal> refusal = guard.Judge(row.request);
        // An empty optional becomes 0, so one comparison covers both passing and the exact
        // refusal.
        EXPECT_EQ(refusal ? refusal->status : 0, row.status) << row.name;
        if (refusal) {
            EXPECT_FALSE(refusal->message.empty()) << row.name;
        }
    }
}

TEST(RequestGuard, TakesTheAddressItListensOn) {
    struct Row {
        const char* address;
        int port;
        const char* host;
        const char* origin;  // null: none
        int status;
    };
    const Row rows[] = {
        {"10.0.0.2", 8042, "10.0.0.2:8042", "http://10.0.0.2:8042", 0},
        {"10.0.0.2", 8042, "127.0.0.1:8042", nullptr, 0},
        {"10.0.0.2", 8042, "10.0.0.3:8042", nullptr, 403},
        {"::1", 8042, "[::1]:8042", nullptr, 0},
        {"0.0.0.0", 8042, "192.168.1.5:8042", "http://192.168.1.5:8042", 0},
        {"0.0.0.0", 8042, "robot.local:8042", "http://evil.example", 403},
        {"::", 8042, "robot.local:8042", "http://robot.local:8042", 0},
        {"127.0.0.1", 80, "127.0.0.1", "http://127.0.0.1", 0},
        {"127.0.0.1", 80, "127.0.0.1:80", nullptr, 0},
        {"127.0.0.1", 80, "localhost", nullptr, 0},
        // The allowed names whole: a name that begins with one (DNS
        // rebinding to 127.0.0.1) or a port that begins with the port is
        // another.
        {"127.0.0.1", 80, "localhost.attacker.example", nullptr, 403},
        {"127.0.0.1", 80, "127.0.0.1.attacker.example", nullptr, 403},
        {"127.0.0.1", 8042, "127.0.0.1:80420", nullptr, 403},
        {"127.0.0.1", 8042, "localhost:8042.attacker.example", nullptr, 403},
    };
    for (const Row& row : rows) {
        const RequestGuard guard(TOKEN, row.address, row.port);
        // The token is right and in the header, so the status hangs on Host and origin alone.
        RequestHeaders request = Get();
        request.host = row.host;
        if (row.origin != nullptr) {
            request.origin = row.origin;
        }
        const std::optional<GuardRefusal> refusal = guard.Judge(request);
        EXPECT_EQ(refusal ? refusal->status : 0, row.status) << row.address << " " << row.host;
    }
}

TEST(RequestGuard, MakesTokensOfFreshRandomBytes) {
    const std::string first = MakeToken(24);
    const std::string second = MakeToken(24);
    // Each byte becomes two hexadecimal digits, so 24 bytes give 48.
    EXPECT_EQ(first.size(), 48u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, second);
}

TEST(RequestGuard, ComparesSecretsWhole) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    // Covers a difference in the first place, in the last, and in length either way round. Two
    // empty secrets count as the same.
    const Row rows[] = {
        {"abc", "abc", true}, {"abc", "abd", false}, {"ab", "abc", false}, {"abc", "ab", false},
        {"", "abc", false},   {"abc", "", false},    {"", "", true},       {"bbc", "abc", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SameSecret(row.a, row.b), row.same) << row.a << " " << row.b;
    }
}

}  // namespace
}  // namespace koltra2::serve
