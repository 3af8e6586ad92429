/*
 * Turns HTTP requests into calls on the motion folder and the board, and sends back JSON or the
 * page's parts. Prepare sets the threads and limits the server needs before it binds; Route
 * installs the guard, the error handlers and the paths. A request meets the guard first, then its
 * path's handler, which reads its input through Body, TextField or Parameter. These write the
 * refusal into the response themselves, so a handler that gets nothing from them returns. Handlers
 * run at once on the pool's threads and hold `this`, so the ControlCenter, its folder, board and
 * guard must outlive the server.
 */
#include "control_center.h"

#include <httplib.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/words.h"
#include "motion_document.h"
#include "motion_edits.h"
#include "page_parts.h"
#include "web_assets.h"

namespace koltra2::serve {

namespace {

using cli::Json;
using httplib::Request;
using httplib::Response;

// An answer of httplib's threads can outlive a request of its own; these
// keep one idle connection from holding a thread long.
constexpr int SERVER_THREADS = 32;
constexpr std::size_t KEEP_ALIVE_REQUESTS = 100;
constexpr time_t KEEP_ALIVE_SECONDS = 5;
// The most variables one request reads.
constexpr std::size_t VARIABLES_A_REQUEST = 256;

// Overwrites both status and body, so when it is called twice on one response the later answer
// wins; handlers therefore stop after a refusal.
void Send(Response& response, const Answer& answer) {
    response.status = answer.status;
    // Compact output with UTF-8 left as it is. The `replace` handler turns invalid UTF-8 into
    // U+FFFD where dump would otherwise throw, which matters because refusals can echo text from
    // the request.
    response.set_content(answer.body.dump(-1, ' ', false, Json::error_handler_t::replace),
                         "application/json");
}

struct Asset {
    const char* path;
    // A function rather than the bytes themselves: the table holds only pointers, and the view is
    // fetched when a request comes.
    std::string_view (*bytes)();
    // Route sends `nosniff`, under which a browser rejects a script or style whose declared type
    // does not fit, so each row of ASSETS must pair its path with the right type.
    const char* type;
};

constexpr const char* SCRIPT = "text/javascript; charset=utf-8";
constexpr const char* STYLE = "text/css; charset=utf-8";

// The page's parts; motion.css is the style of 'koltra2 show''s page, whose
// graph and timeline the motion panel shows.
const Asset ASSETS[] = {
    {"/app.js", web::AppScript, SCRIPT},       {"/api.js", web::ApiScript, SCRIPT},
    {"/board.js", web::BoardScript, SCRIPT},   {"/editor.js", web::EditorScript, SCRIPT},
    {"/motion.js", web::MotionScript, SCRIPT}, {"/sim.js", web::SimScript, SCRIPT},
    {"/app.css", web::AppStyle, STYLE},        {"/motion.css", render::PageStyle, STYLE},
};

// Keeps a header that is absent (nothing) apart from one that is present but empty (an empty
// string), so that the guard can tell the two cases.
std::optional<std::string> Header(const Request& request, const char* name) {
    if (!request.has_header(name)) {
        return std::nullopt;
    }
    return request.get_header_value(name);
}

// The request's body as a JSON object; nothing, after the refusal is sent,
// when it is none.
std::optional<Json> Body(const Request& request, Response& response) {
    const std::string type = request.get_header_value("Content-Type");
    // `rfind` at position 0 tests for a prefix, so "application/json; charset=utf-8" passes too. A
    // request without the header yields an empty string and gets the 415.
    if (type.rfind("application/json", 0) != 0) {
        Send(response, Refuse(415, "the body is JSON, sent as Content-Type: application/json"));
        return std::nullopt;
    }
    Json body;
    try {
        body = Json::parse(request.body);
    } catch (const Json::parse_error& error) {
        Send(response, Refuse(400, std::string("the body is not JSON: ") + error.what()));
        return std::nullopt;
    }
    // Valid JSON such as `[1]` or `5` parses but stops here with a 400, so the handlers can look
    // up keys in what they get.
    if (!body.is_object()) {
        Send(response, Refuse(400, "the body is a JSON object, {...}"));
        return std::nullopt;
    }
    return body;
}

// A text field of a body; nothing, after the refusal is sent, when it is not one.
std::optional<std::string> TextField(const Json& body, const char* name, Response& response) {
    const auto field = body.find(name);
    // A missing field and one of another type get the same refusal: both {} and {"file": 5} are
    // answered 400. An empty string is text and passes.
    if (field == body.end() || !field->is_string()) {
        Send(response, Refuse(400, std::string("the body names no \"") + name + "\" as text"));
        return std::nullopt;
    }
    return field->get<std::string>();
}

// A whole number of the request's address, `fallback` when it has none;
// nothing, after the refusal is sent, when it is not one in [low, high].
std::optional<long long> Parameter(const Request& request, const char* name, long long fallback,
                                   long long low, long long high, Response& response) {
    if (!request.has_param(name)) {
        return fallback;
    }
    const std::optional<long long> value =
        cli::ParseInteger(request.get_param_value(name), low, high);
    if (!value) {
        Send(response, Refuse(400, std::string(name) + " is a whole number from " +
                                       std::to_string(low) + " to " + std::to_string(high)));
    }
    return value;
}

// "10,11,0x20-0x2F": variable numbers and ranges of them, each from 0 to
// 255; nothing, with the reason, when the list is anything else.
std::optional<std::vector<int>> VariableNumbers(const std::string& text, std::string& failure) {
    // "10,20-22" gives 10, 20, 21, 22: numbers stay in the order asked, and repeated ones are
    // kept.
    std::vector<int> numbers;
    const long long last = 255;
    std::size_t start = 0;
    // `<=` rather than `<` lets an empty text, or the end of "10,", still form one last empty
    // item, which goes to ParseInteger instead of being dropped unseen.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        // The search starts at the second character, so a leading minus is not taken for the dash
        // of a range: "-5" is parsed whole and falls outside 0 to 255.
        const std::size_t dash = item.find('-', 1);
        const auto low = cli::ParseInteger(item.substr(0, dash), 0, last);
        const auto high =
            dash == std::string::npos ? low : cli::ParseInteger(item.substr(dash + 1), 0, last);
        if (!low || !high || *high < *low) {
            failure = "'" + item + "' is no variable number from 0 to 255, nor a range N-M of them";
            return std::nullopt;
        }
        for (long long number = *low; number <= *high; ++number) {
            numbers.push_back(static_cast<int>(number));
        }
        // Checked after each item, which adds at most 256 numbers, so the list cannot grow far
        // past the limit before it is refused. "0-255" gives exactly 256 and passes; "0-255,0"
        // gives 257 and does not.
        if (numbers.size() > VARIABLES_A_REQUEST) {
            failure =
                "a request reads at most " + std::to_string(VARIABLES_A_REQUEST) + " variables";
            return std::nullopt;
        }
        start = end + 1;
    }
    return numbers;
}

// Words for the statuses httplib sets on its own, without a body; the error handler in Route asks
// for them.
std::string ErrorMessage(const Request& request, int status) {
    switch (status) {
        case 404:
            return "there is no " + request.method + " request " + request.path +
                   " in the control center";
        case 413:
            return "the request's body is larger than " + std::to_string(LONGEST_BODY) +
                   " bytes, the most the control center takes";
        case 414:
            return "the request's address is too long";
        case 400:
            return "the request cannot be read";
        default:
            return "the request failed (HTTP " + std::to_string(status) + ")";
    }
}

}  // namespace

// `default-src 'none'` denies every kind of resource that has no directive of its own here, so a
// page that starts to use fonts or media, say, needs one added.
std::string ContentSecurityPolicy() {
    // The graph's colour keys come as style attributes of the drawing's own
    // making; no text of a motion file becomes markup.
    return "default-src 'none'; script-src 'self'; style-src 'self'; "
           "style-src-attr 'unsafe-inline'; img-src 'self'; connect-src 'self'; "
           "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

void ControlCenter::Prepare(httplib::Server& server) {
    // httplib takes ownership of the pool it is handed, hence the bare `new`.
    server.new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
    server.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
    server.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    // httplib itself answers a larger body with 413, before the route's handler runs; ErrorMessage
    // supplies the text from the same constant.
    server.set_payload_max_length(LONGEST_BODY);
    // An answer goes out at once, its head and its body alike, rather than
    // wait for the browser's acknowledgement of the head: the listening
    // socket hands the option to every connection it accepts.
    server.set_tcp_nodelay(true);
}

void ControlCenter::Route(httplib::Server& server) const {
    // These go out with refusals as well as with answers. The page at "/" holds the token and its
    // address may carry it, so `no-store` keeps caches from storing the page and `no-referrer`
    // keeps the address out of later requests.
    server.set_default_headers({
        {"Content-Security-Policy", ContentSecurityPolicy()},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    });

    // httplib calls this before it matches a path or reads a body, so the verdict can rest only on
    // the method, the address and the headers. `Handled` ends the request here, and no route runs.
    server.set_pre_routing_handler([this](const Request& request, Response& response) {
        // Header reads a single value, so with two Host lines the guard would judge one and never
        // see the other.
        if (request.get_header_value_count("Host") > 1) {
            Send(response, Refuse(400, "the request names more than one Host"));
            return httplib::Server::HandlerResponse::Handled;
        }
        RequestHeaders headers;
        headers.method = request.method;
        headers.host = Header(request, "Host");
        headers.origin = Header(request, "Origin");
        headers.fetchSite = Header(request, "Sec-Fetch-Site");
        headers.headerToken = Header(request, TOKEN_HEADER);
        // Token candidates from the header, the address and the cookie are passed on separately;
        // which of them counts is left to Judge.
        if (request.has_param("token")) {
            headers.queryToken = request.get_param_value("token");
        }
        headers.cookie = Header(request, "Cookie");
        if (const std::optional<GuardRefusal> refusal = guard_.Judge(headers)) {
            // A page opened without its token says why in words a browser shows.
            if (request.path.rfind("/api/", 0) != 0) {
                response.status = refusal->status;
                response.set_content("koltra2 serve: " + refusal->message + "\n",
                                     "text/plain; charset=utf-8");
            } else {
                Send(response, Refuse(refusal->status, refusal->message));
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const Request& request, Response& response) {
        // httplib calls this handler for every status from 400 up, including refusals already
        // written by Send or the guard. Without the test, their specific messages would be
        // replaced by the general ones.
        if (response.body.empty()) {
            Send(response, Refuse(response.status, ErrorMessage(request, response.status)));
        }
    });
    server.set_exception_handler(
        [](const Request&, Response& response, std::exception_ptr failure) {
            // The type of the failure can be learned only by rethrowing it; something thrown that
            // is no std::exception leaves "unknown" standing.
            std::string what = "unknown";
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                what = error.what();
            } catch (...) {
            }
            Send(response, Refuse(500, "the control center failed: " + what));
        });

    server.Get("/", [this](const Request&, Response& response) {
        // A copy for each request, since the token is written into it. The handler runs only once
        // the guard has let the request through, so a refused one gets no token.
        std::string page(web::IndexPage());
        if (const std::size_t place = page.find(web::TOKEN_PLACE); place != std::string::npos) {
            page.replace(place, web::TOKEN_PLACE.size(), guard_.Token());
        }
        // The page's own requests carry the token in a header; the cookie
        // lets its scripts and styles, and the page opened again, in.
        response.set_header("Set-Cookie", guard_.TokenCookie());
        response.set_content(page, "text/html; charset=utf-8");
    });
    // The page has no icon; a browser that asks for one gets nothing, not an error.
    server.Get("/favicon.ico", [](const Request&, Response& response) { response.status = 204; });
    for (const Asset& asset : ASSETS) {
        // `asset` refers to an element of the static ASSETS, so the captured reference stays valid
        // after the loop. Iterating by value would leave every handler with a dangling one.
        server.Get(asset.path, [&asset](const Request&, Response& response) {
            const std::string_view bytes = asset.bytes();
            response.set_content(bytes.data(), bytes.size(), asset.type);
        });
    }

    server.Get("/api/session", [this](const Request&, Response& response) {
        Send(response, {200,
                        {{"tool", KOLTRA2_VERSION},
                         {"board", board_.Description()},
                         {"folder", folder_.Shown()},
                         {"limits", {{"body", LONGEST_BODY}, {"name", LONGEST_NAME}}}}});
    });
    server.Get("/api/motions", [this](const Request&, Response& response) {
        bool complete = true;
        // Starts as an array so that an empty folder is answered with `[]`; a default Json would
        // be sent as `null`.
        Json files = Json::array();
        for (const ListedFile& file : folder_.List(complete)) {
            files.push_back({{"file", file.name}, {"bytes", file.bytes}});
        }
        Send(response,
             {200, {{"folder", folder_.Shown()}, {"files", files}, {"complete", complete}}});
    });
    server.Get("/api/motion", [this](const Request& request, Response& response) {
        if (!request.has_param("file")) {
            Send(response, Refuse(400, "name the motion file: /api/motion?file=NAME"));
            return;
        }
        // The name in the request is not used as a path: Find decides, and only its own name and
        // path go further. Any status but 200 comes with the text of the refusal.
        const FoundFile found = folder_.Find(request.get_param_value("file"));
        if (found.status != 200) {
            Send(response, Refuse(found.status, found.refusal));
            return;
        }
        Send(response, {200, MotionDocument(found.name, found.path)});
    });

    server.Get("/api/board/status",
               [this](const Request&, Response& response) { Send(response, board_.Status()); });
    server.Post("/api/board/call", [this](const Request& request, Response& response) {
        const std::optional<Json> body = Body(request, response);
        // When Body has failed, its refusal already stands in the response; skipping TextField
        // keeps it, and the one test below covers both failures.
        const std::optional<std::string> command =
            body ? TextField(*body, "command", response) : std::nullopt;
        if (!command) {
            return;
        }
        cli::Args arguments;
        // "arguments" may be left out, which means an empty list; any other non-list, `null`
        // included, is refused.
        const auto given = body->find("arguments");
        if (given != body->end() && !given->is_array()) {
            Send(response, Refuse(400, "\"arguments\" is a list: [\"10\", \"-5\"]"));
            return;
        }
        for (const Json& argument : given != body->end() ? *given : Json::array()) {
            // 1.5, 10.0, `true` and nested lists are refused here. The whole list is converted
            // before Call, so a bad last argument stops the command before it reaches the board.
            if (!argument.is_string() && !argument.is_number_integer()) {
                Send(response, Refuse(400, "each argument is text or a whole number, not " +
                                               argument.dump()));
                return;
            }
            // `dump` would put quotes around text, so text is taken with `get`; ["10", -5] becomes
            // the words 10 and -5.
            arguments.push_back(argument.is_string() ? argument.get<std::string>()
                                                     : argument.dump());
        }
        Send(response, board_.Call(*command, arguments));
    });
    server.Get("/api/board/variables", [this](const Request& request, Response& response) {
        // Preset for a request without "numbers"; VariableNumbers overwrites it with its own
        // reason when the list is bad.
        std::string failure = "name the variables: ?numbers=10,11,20-29";
        const std::optional<std::vector<int>> numbers =
            request.has_param("numbers")
                ? VariableNumbers(request.get_param_value("numbers"), failure)
                : std::nullopt;
        if (!numbers) {
            Send(response, Refuse(400, failure));
            return;
        }
        Send(response, board_.Variables(*numbers));
    });
    server.Put("/api/motion", [this](const Request& request, Response& response) {
        if (!request.has_param("file")) {
            Send(response, Refuse(400, "name the motion file: /api/motion?file=NAME"));
            return;
        }
        if (const std::optional<Json> body = Body(request, response)) {
            Send(response, SaveModel(folder_, request.get_param_value("file"), *body));
        }
    });
    server.Post("/api/motion/check", [](const Request& request, Response& response) {
        if (const std::optional<Json> body = Body(request, response)) {
            Send(response, CheckModel(*body));
        }
    });

    server.Post("/api/board/load", [this](const Request& request, Response& response) {
        const std::optional<Json> body = Body(request, response);
        // "model" is looked at first, so a body that holds both "model" and "file" loads the model
        // and ignores the file.
        if (body && body->contains("model")) {
            // The motion as the editor holds it, unsaved.
            Answer refusal;
            // PrepareModelLoad gives either a load or, through `refusal`, the answer to send
            // instead. `load` is not const, so that `hold` can be moved out of it.
            if (std::optional<ModelLoad> load = PrepareModelLoad(*body, refusal)) {
                Send(response, board_.StartLoad(load->name, load->shown, std::move(load->hold)));
            } else {
                Send(response, refusal);
            }
            return;
        }
        const std::optional<std::string> file =
            body ? TextField(*body, "file", response) : std::nullopt;
        if (!file) {
            return;
        }
        const FoundFile found = folder_.Find(*file);
        if (found.status != 200) {
            Send(response, Refuse(found.status, found.refusal));
            return;
        }
        Send(response, board_.StartLoad(found.name));
    });
    server.Get("/api/board/load", [this](const Request& request, Response& response) {
        const auto after = Parameter(request, "after", 0, 0, 1LL << 40, response);
        // "wait" is read only if "after" was good, so a second refusal cannot replace the first,
        // and testing `wait` alone is enough before both are dereferenced. The lower bound of 0
        // keeps the later cast to an unsigned type from wrapping.
        const auto wait = after
                              ? Parameter(request, "wait", 0, 0, LONGEST_PROGRESS_WAIT_MS, response)
                              : std::nullopt;
        if (!wait) {
            return;
        }
        Send(response, {200,
                        {{"load", board_.LoadState(static_cast<std::uint64_t>(*after),
                                                   std::chrono::milliseconds(*wait))}}});
    });

    server.Get("/api/sim",
               [this](const Request&, Response& response) { Send(response, board_.Simulation()); });
    server.Post("/api/sim", [this](const Request& request, Response& response) {
        if (const std::optional<Json> body = Body(request, response)) {
            Send(response, board_.Simulate(*body));
        }
    });
    server.Get("/api/sim/trace", [this](const Request& request, Response& response) {
        if (const auto after = Parameter(request, "after", 0, 0, 1LL << 40, response)) {
            Send(response, board_.Trace(static_cast<std::uint64_t>(*after)));
        }
    });
}

}  // namespace koltra2::serve
