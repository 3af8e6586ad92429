#include "http.h"

#include <microhttpd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "system/serve_platform.h"
#include "web_assets.h"

namespace koltra2::serve {

namespace {

// What any connection may take, token or not: the connections held at once;
// the seconds one may idle (a request set aside for its handler does not
// idle); the time from its opening, or from its last answer, to the end of
// its next request's head, whatever it sends meanwhile; the memory for its
// head and buffers (a head larger is answered 431), and the header lines of
// a head. When CROWDED connections are held, each new one has the one that
// has waited longest for a head dropped: a page's request, whose head comes
// at once, finds room while others hold connections that send nothing.
constexpr unsigned CONNECTIONS = 256;
constexpr std::size_t CROWDED = 192;
constexpr unsigned IDLE_SECONDS = 10;
constexpr auto HEAD_DEADLINE = std::chrono::seconds(5);
constexpr std::size_t CONNECTION_MEMORY = 32 * 1024;
constexpr unsigned HEADER_LINES = 64;
// How often the connections are looked at for a head past its deadline.
constexpr auto SWEEP_EVERY = std::chrono::milliseconds(200);
// The handlers' threads: a few at first, one more whenever a request finds
// them all at work, up to one for each connection. A request holds one while
// its handler runs (a progress wait up to its end, a board call while the
// calls before it take their turns); a connection that idles holds none.
constexpr std::size_t FIRST_WORKERS = 4;

constexpr const char* JSON_TYPE = "application/json";
constexpr const char* TEXT_TYPE = "text/plain; charset=utf-8";

// What goes back: the status, the bytes and their type, and headers of the
// answer's own.
struct Reply {
    int status = 200;
    std::string content;
    const char* type = JSON_TYPE;
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply JsonReply(const Answer& answer) {
    return {answer.status,
            answer.body.dump(-1, ' ', false, Json::error_handler_t::replace),
            JSON_TYPE,
            {}};
}

Reply Refusal(int status, const std::string& message) {
    return JsonReply(Refuse(status, message));
}

const char* TypeOf(std::string_view name) {
    const auto ends = [&](std::string_view suffix) {
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    };
    if (ends(".js")) {
        return "text/javascript; charset=utf-8";
    }
    if (ends(".css")) {
        return "text/css; charset=utf-8";
    }
    return "text/html; charset=utf-8";
}

// One request on its connection, from its head to its answer.
struct Exchange {
    std::string method;
    std::string path;
    std::string body;
    std::uint64_t received = 0;  // the body's bytes as they came, kept or not
    // The answer: told by the head (a refusal, whose body is passed over),
    // or given by a handler.
    std::optional<Reply> reply;
};

// The handlers' threads and their queue.
class Workers {
  public:
    explicit Workers(std::size_t most) : most_(most) {}

    void Start(std::size_t count) {
        const std::lock_guard<std::mutex> lock(mutex_);
        while (threads_.size() < count) {
            Add();
        }
    }

    // Runs `job` on a worker, `before` first, under the queue's lock, so that
    // no job can run before it. False, and neither runs, once stopped.
    bool Post(const std::function<void()>& before, std::function<void()> job) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) {
                return false;
            }
            before();
            jobs_.push_back(std::move(job));
            if (idle_ < jobs_.size() && threads_.size() < most_) {
                Add();
            }
        }
        ready_.notify_one();
        return true;
    }

    // The jobs queued and running end, then the threads.
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        ready_.notify_all();
        // No thread is added once stopped.
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

  private:
    // With mutex_ held.
    void Add() {
        ++idle_;
        threads_.emplace_back([this] { Work(); });
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                --idle_;
                return;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            --idle_;
            lock.unlock();
            job();
            lock.lock();
            ++idle_;
        }
    }

    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;  // threads waiting for a job
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

// The connections held, and since when each has waited for a request's
// head: its opening, or its last answer; none while a request is under way.
// The library tells of each connection's opening and closing on its own
// thread, and of its closing before it closes the socket, so that a socket
// shut down here under the lock is still the connection's own.
class Connections {
  public:
    using Clock = std::chrono::steady_clock;

    void Opened(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info == nullptr) {
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        held_[connection] = {static_cast<std::intptr_t>(info->connect_fd), Clock::now(), false};
    }
    void Closed(MHD_Connection* connection) {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.erase(connection);
    }
    void HeadIn(MHD_Connection* connection) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto found = held_.find(connection); found != held_.end()) {
            found->second.waiting = std::nullopt;
        }
    }
    void Answered(MHD_Connection* connection) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto found = held_.find(connection); found != held_.end()) {
            found->second.waiting = Clock::now();
        }
    }
    // A connection comes: when the connections are crowded, the one that
    // has waited longest for a head goes.
    void MakeRoom() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (held_.size() < CROWDED) {
            return;
        }
        Held* longest = nullptr;
        for (auto& [connection, held] : held_) {
            if (held.waiting && !held.shut &&
                (longest == nullptr || *held.waiting < *longest->waiting)) {
                longest = &held;
            }
        }
        if (longest != nullptr) {
            ShutDown(*longest);
        }
    }
    // Drops the connections whose head has not come within its deadline.
    void Sweep() {
        const Clock::time_point now = Clock::now();
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [connection, held] : held_) {
            if (held.waiting && !held.shut && now - *held.waiting > HEAD_DEADLINE) {
                ShutDown(held);
            }
        }
    }

  private:
    struct Held {
        std::intptr_t socket;
        std::optional<Clock::time_point> waiting;
        bool shut;
    };
    // With mutex_ held: the library sees the connection end and closes it.
    static void ShutDown(Held& held) {
        system::ShutDownSocket(held.socket);
        held.shut = true;
    }

    std::mutex mutex_;
    std::map<MHD_Connection*, Held> held_;
};

// Runs `sweep` every SWEEP_EVERY until stopped.
class Sweeper {
  public:
    void Start(std::function<void()> sweep) {
        thread_ = std::thread([this, sweep = std::move(sweep)] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stopping_.wait_for(lock, SWEEP_EVERY, [this] { return stopped_; })) {
                lock.unlock();
                sweep();
                lock.lock();
            }
        });
    }
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stopping_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::thread thread_;
};

// "Host" in any case, as header names are.
bool SameName(const char* name, std::string_view wanted) {
    std::size_t k = 0;
    for (; name[k] != 0 && k < wanted.size(); ++k) {
        const char c =
            name[k] >= 'A' && name[k] <= 'Z' ? static_cast<char>(name[k] - 'A' + 'a') : name[k];
        if (c != wanted[k]) {
            return false;
        }
    }
    return k == wanted.size() && name[k] == 0;
}

class Server {
  public:
    MHD_Daemon* daemon = nullptr;
    std::atomic<const RequestGuard*> guard{nullptr};
    std::atomic<api::Center*> center{nullptr};
    Workers workers{CONNECTIONS};
    Connections connections;
    Sweeper sweeper;

    static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url,
                                const char* method, const char*, const char* upload,
                                std::size_t* uploadSize, void** context) {
        return static_cast<Server*>(self)->Take(connection, url, method, upload, uploadSize,
                                                context);
    }

    static void OnCompleted(void* self, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode) {
        delete static_cast<Exchange*>(*context);
        *context = nullptr;
        static_cast<Server*>(self)->connections.Answered(connection);
    }

    static void OnConnection(void* self, MHD_Connection* connection, void**,
                             MHD_ConnectionNotificationCode code) {
        Connections& held = static_cast<Server*>(self)->connections;
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            held.Opened(connection);
        } else {
            held.Closed(connection);
        }
    }

    static MHD_Result OnAccept(void* self, const sockaddr*, socklen_t) {
        static_cast<Server*>(self)->connections.MakeRoom();
        return MHD_YES;
    }

  private:
    MHD_Result Take(MHD_Connection* connection, const char* url, const char* method,
                    const char* upload, std::size_t* uploadSize, void** context) {
        auto* exchange = static_cast<Exchange*>(*context);
        if (exchange == nullptr) {
            // The head is in: judged before any of the body is taken.
            connections.HeadIn(connection);
            exchange = new Exchange{method, url, {}, 0, std::nullopt};
            *context = exchange;
            bool unbounded = false;
            exchange->reply = JudgeHead(connection, *exchange, unbounded);
            // A body of no length the library could count is not read at
            // all: the refusal goes at once, and the connection closes.
            return unbounded ? Send(connection, *exchange->reply) : MHD_YES;
        }
        if (*uploadSize != 0) {
            // Counted as it comes, kept only within the limit: a body past
            // it, or one that goes with a refusal, is passed over.
            exchange->received += *uploadSize;
            if (!exchange->reply && exchange->received > LONGEST_BODY) {
                exchange->body.clear();
                exchange->reply = TooLarge();
            } else if (!exchange->reply) {
                exchange->body.append(upload, *uploadSize);
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->reply) {
            return Send(connection, *exchange->reply);
        }
        return Dispatch(connection, *exchange);
    }

    static Reply TooLarge() {
        return Refusal(413, "the request's body is larger than " + std::to_string(LONGEST_BODY) +
                                " bytes, the most the control center takes");
    }

    static std::optional<std::string> Header(MHD_Connection* connection, const char* name,
                                             MHD_ValueKind kind = MHD_HEADER_KIND) {
        const char* value = MHD_lookup_connection_value(connection, kind, name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

    static std::size_t Count(MHD_Connection* connection, std::string_view name) {
        struct Asked {
            std::string_view name;
            std::size_t count;
        } asked{name, 0};
        MHD_get_connection_values(
            connection, MHD_HEADER_KIND,
            [](void* count, MHD_ValueKind, const char* key, const char*) {
                auto* wanted = static_cast<Asked*>(count);
                wanted->count += SameName(key, wanted->name) ? 1 : 0;
                return MHD_YES;
            },
            &asked);
        return asked.count;
    }

    // The guard's hook: a refusal, in words a browser shows for the page and
    // its parts; or a head the server does not take (too many lines, a body
    // of a length not given or encoded); or nothing to say. `unbounded` when
    // the library could not count the body's end.
    std::optional<Reply> JudgeHead(MHD_Connection* connection, const Exchange& exchange,
                                   bool& unbounded) const {
        const RequestGuard* judge = guard.load();
        if (judge == nullptr) {
            return Refusal(503, "the control center is starting");
        }
        const int lines = MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
        if (lines > static_cast<int>(HEADER_LINES)) {
            return Refusal(431, "the request's head holds " + std::to_string(lines) +
                                    " header lines, more than the " + std::to_string(HEADER_LINES) +
                                    " the control center reads");
        }
        if (Count(connection, "host") > 1) {
            return Refusal(400, "the request names more than one Host");
        }
        const bool reads = exchange.method == "GET" || exchange.method == "HEAD";
        RequestHeaders headers;
        headers.method = exchange.method;
        headers.host = Header(connection, MHD_HTTP_HEADER_HOST);
        headers.origin = Header(connection, "Origin");
        headers.fetchSite = Header(connection, "Sec-Fetch-Site");
        headers.headerToken = Header(connection, TOKEN_HEADER);
        headers.queryToken = Header(connection, "token", MHD_GET_ARGUMENT_KIND);
        headers.pagePart = reads && IsPagePart(exchange.path);
        if (const std::optional<GuardRefusal> refusal = judge->Judge(headers)) {
            if (exchange.path.rfind("/api/", 0) == 0) {
                return Refusal(refusal->status, refusal->message);
            }
            return Reply{
                refusal->status, "koltra2 serve: " + refusal->message + "\n", TEXT_TYPE, {}};
        }
        // The body's bytes are counted as they come, once the library has
        // taken off a chunked coding; anything else would have to be read
        // to its end, or decoded past the count.
        const std::optional<std::string> coding =
            Header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING);
        if (coding && !SameName(coding->c_str(), "chunked")) {
            unbounded = true;
            return Refusal(501,
                           "the body is sent as it is or chunked, not in the transfer "
                           "coding '" +
                               *coding + "'");
        }
        const std::optional<std::string> length =
            Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (!reads && !coding && !length) {
            unbounded = true;
            return Refusal(411,
                           "the body's length is not given: send Content-Length, or the "
                           "body chunked");
        }
        if (const std::optional<std::string> encoding =
                Header(connection, MHD_HTTP_HEADER_CONTENT_ENCODING);
            encoding && !SameName(encoding->c_str(), "identity")) {
            return Refusal(415, "the body is sent as it is, not in the encoding '" + *encoding +
                                    "', which would have to be decoded past its limit");
        }
        // A length past the limit is refused before a byte of it comes (a
        // number too long to read is past it).
        if (length && std::strtoull(length->c_str(), nullptr, 10) > LONGEST_BODY) {
            return TooLarge();
        }
        return std::nullopt;
    }

    // The page and its files: no secret in them, no token asked.
    static bool IsPagePart(const std::string& path) {
        if (path == "/" || path == "/favicon.ico") {
            return true;
        }
        for (const web::EmbeddedFile& file : web::WebFiles()) {
            if (path.size() == file.name.size() + 1 &&
                path.compare(1, std::string::npos, file.name) == 0) {
                return true;
            }
        }
        return false;
    }

    // The page and its parts, built into the tool; nothing when `path` names
    // none of them.
    std::optional<Reply> PagePart(const std::string& path) const {
        if (path == "/") {
            // It takes the token from its address's fragment, which reaches
            // no server, and sends it in a header of its own requests.
            return Reply{200, std::string(web::IndexPage()), TypeOf(".html"), {}};
        }
        // The page has no icon; a browser that asks for one gets nothing, not an error.
        if (path == "/favicon.ico") {
            return Reply{204, "", TEXT_TYPE, {}};
        }
        for (const web::EmbeddedFile& file : web::WebFiles()) {
            if (path.size() == file.name.size() + 1 &&
                path.compare(1, std::string::npos, file.name) == 0 &&
                file.bytes != web::IndexPage) {
                return Reply{200, std::string(file.bytes()), TypeOf(file.name), {}};
            }
        }
        return std::nullopt;
    }

    static std::map<std::string, std::string, std::less<>> Query(MHD_Connection* connection) {
        std::map<std::string, std::string, std::less<>> query;
        MHD_get_connection_values(
            connection, MHD_GET_ARGUMENT_KIND,
            [](void* values, MHD_ValueKind, const char* key, const char* value) {
                static_cast<std::map<std::string, std::string, std::less<>>*>(values)->emplace(
                    key, value != nullptr ? value : "");
                return MHD_YES;
            },
            &query);
        return query;
    }

    // A POST's or a PUT's body as the JSON object it must be; nothing, with
    // the refusal, when it is none.
    static std::optional<Json> BodyOf(MHD_Connection* connection, const Exchange& exchange,
                                      Reply& refusal) {
        const std::string type = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE).value_or("");
        if (type.rfind(JSON_TYPE, 0) != 0) {
            refusal = Refusal(415, "the body is JSON, sent as Content-Type: application/json");
            return std::nullopt;
        }
        Answer refused;
        std::optional<Json> body = BodyJson(exchange.body, refused);
        if (!body) {
            refusal = JsonReply(refused);
        }
        return body;
    }

    // The whole request is in: a part of the page at once, a request of the
    // route table on a worker, the connection set aside until its answer.
    MHD_Result Dispatch(MHD_Connection* connection, Exchange& exchange) {
        const bool reads = exchange.method == "GET" || exchange.method == "HEAD";
        if (reads) {
            if (std::optional<Reply> part = PagePart(exchange.path)) {
                return Send(connection, *part);
            }
        }
        bool pathKnown = false;
        const api::Route* route = api::FindRoute(exchange.method, exchange.path, pathKnown);
        if (route == nullptr) {
            return Send(connection, Refusal(404, "there is no " + exchange.method + " request " +
                                                     exchange.path + " in the control center"));
        }
        Request request{exchange.method, exchange.path, Query(connection), Json::object()};
        if (!reads) {
            Reply refusal;
            std::optional<Json> body = BodyOf(connection, exchange, refusal);
            if (!body) {
                return Send(connection, refusal);
            }
            request.body = std::move(*body);
        }
        exchange.body.clear();
        api::Center* served = center.load();
        const bool posted =
            workers.Post([connection] { MHD_suspend_connection(connection); },
                         [connection, &exchange, route, served, request = std::move(request)] {
                             exchange.reply = JsonReply(Run(*route, *served, request));
                             MHD_resume_connection(connection);
                         });
        if (!posted) {
            return Send(connection, Refusal(503, "the control center is ending"));
        }
        return MHD_YES;
    }

    static Answer Run(const api::Route& route, api::Center& served, const Request& request) {
        try {
            return route.handler(served, request);
        } catch (const std::exception& error) {
            return Refuse(500, std::string("the control center failed: ") + error.what());
        } catch (...) {
            return Refuse(500, "the control center failed");
        }
    }

    static MHD_Result Send(MHD_Connection* connection, const Reply& reply) {
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.content.size(), const_cast<char*>(reply.content.data()), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) {
            return MHD_NO;
        }
        static const std::string policy = ContentSecurityPolicy();
        const std::pair<const char*, const char*> page[] = {
            {MHD_HTTP_HEADER_CONTENT_TYPE, reply.type},
            {"Content-Security-Policy", policy.c_str()},
            {"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"X-Frame-Options", "DENY"},
            {"Cross-Origin-Resource-Policy", "same-origin"},
            {"Cache-Control", "no-store"},
        };
        for (const auto& [name, value] : page) {
            MHD_add_response_header(response, name, value);
        }
        for (const auto& [name, value] : reply.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        return queued;
    }
};

}  // namespace

struct HttpServer::State : Server {};

std::string ContentSecurityPolicy() {
    // The graph's colour keys come as style attributes of the drawing's own
    // making; no text of a motion file becomes markup.
    return "default-src 'none'; script-src 'self'; style-src 'self'; "
           "style-src-attr 'unsafe-inline'; img-src 'self'; connect-src 'self'; "
           "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

HttpServer::HttpServer() : state_(std::make_unique<State>()) {}

HttpServer::~HttpServer() {
    Close();
}

int HttpServer::Listen(const std::string& address, int port, std::string& failure) {
    system::ListeningAddress bound;
    if (!system::ResolveListeningAddress(address, port, bound, failure)) {
        return 0;
    }
    state_->workers.Start(FIRST_WORKERS);
    listening_ = bound.numeric;
    const unsigned flags =
        MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | (bound.ipv6 ? MHD_USE_IPv6 : 0);
    Server* server = state_.get();
    state_->daemon = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(port), &Server::OnAccept, server, &Server::OnRequest,
        server, MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(bound.bytes.data()),
        MHD_OPTION_CONNECTION_LIMIT, CONNECTIONS, MHD_OPTION_CONNECTION_TIMEOUT, IDLE_SECONDS,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY, MHD_OPTION_NOTIFY_COMPLETED,
        &Server::OnCompleted, server, MHD_OPTION_NOTIFY_CONNECTION, &Server::OnConnection, server,
        MHD_OPTION_END);
    if (state_->daemon == nullptr) {
        failure = "the address cannot be listened on";
        return 0;
    }
    state_->sweeper.Start([server] { server->connections.Sweep(); });
    const MHD_DaemonInfo* info = MHD_get_daemon_info(state_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info != nullptr ? info->port : port;
}

void HttpServer::Open(const RequestGuard& guard, api::Center& center) {
    state_->center = &center;
    state_->guard = &guard;
}

void HttpServer::Close() {
    // The requests set aside come back with their answers before the
    // library lets go of their connections.
    state_->workers.Stop();
    if (state_->daemon != nullptr) {
        // Every connection closes with it, whatever its client still sends.
        MHD_stop_daemon(state_->daemon);
        state_->daemon = nullptr;
    }
    state_->sweeper.Stop();
}

}  // namespace koltra2::serve
