#include "board_service.h"

#include <climits>
#include <optional>
#include <utility>

#include "KOLTRA2_SDK.h"
#include "board/board_facts.h"
#include "cli/help.h"
#include "zqsim.h"

namespace koltra2::serve {

namespace {

// "a, b and c": the names of a table's rows, as a refusal lists them.
template <typename Row, std::size_t N, typename Name>
std::string Listed(const Row (&rows)[N], Name name) {
    std::string text;
    for (std::size_t k = 0; k < N; ++k) {
        text += k == 0 ? "" : k + 1 == N ? " and " : ", ";
        text += name(rows[k]);
    }
    return text;
}

// Each result with its meaning beside its name, as the header tells it.
void AddMeaning(Json& entry) {
    Json& result = entry["result"];
    if (result.is_object() && result.contains("code")) {
        result["meaning"] = KOLTRA2_ResultMeaning(result["code"].get<int>());
    }
}

std::string Transfers(int done, int total) {
    return total > 0 ? std::to_string(done) + " of " + std::to_string(total) + " transfers"
                     : "compiling";
}

constexpr const char* NO_OTHER_CALL = "the board takes no other call until it ends";

// A setting of the simulated board, as a request gives it, the back door's
// call that sets it, and what it is when the server starts: the one list of
// them.
struct Setting {
    const char* name;
    bool flag;  // true or false; else a whole number in [low, high]
    long long low;
    long long high;
    decltype(&zqsimFailOpen) cli::BackDoor::*set;
    long long (*initial)(const cli::BoardOptions& options, bool strict);
};

long long None(const cli::BoardOptions&, bool) {
    return 0;
}

constexpr Setting SETTINGS[] = {
    {"failAllOpens", true, 0, 1, &cli::BackDoor::failAllOpens, None},
    {"failOpen", false, 0, INT_MAX, &cli::BackDoor::failOpen, None},
    {"failWrite", false, 0, INT_MAX, &cli::BackDoor::failWriteExec, None},
    {"replyAfter", false, ZQSIM_NEVER, INT_MAX, &cli::BackDoor::setReplyAfter, None},
    {"motionMs", false, 0, INT_MAX, &cli::BackDoor::setMotionDuration,
     [](const cli::BoardOptions& options, bool) -> long long { return options.motionMs; }},
    {"strict", true, 0, 1, &cli::BackDoor::setStrict,
     [](const cli::BoardOptions&, bool strict) -> long long { return strict ? 1 : 0; }},
};

Json SettingValue(const Setting& setting, long long value) {
    return setting.flag ? Json(value != 0) : Json(value);
}

const Setting* FindSetting(const std::string& name) {
    for (const Setting& setting : SETTINGS) {
        if (name == setting.name) {
            return &setting;
        }
    }
    return nullptr;
}

// Every text of `json` with `from` in it named `to` instead: the run names
// the file it was given.
void ReplaceInTexts(Json& json, const std::string& from, const std::string& to) {
    if (json.is_string()) {
        std::string text = json.get<std::string>();
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        json = text;
        return;
    }
    if (json.is_structured()) {
        for (Json& part : json) {
            ReplaceInTexts(part, from, to);
        }
    }
}

}  // namespace

BoardService::BoardService(const cli::BoardLibraries& libraries, const cli::BoardOptions& options,
                           bool strict)
    : libraries_(libraries),
      options_(options),
      run_(libraries_, options_, cli::BoardRun::Echo::Silent) {
    const cli::BackDoor& door = libraries_.backDoor;
    if (libraries_.simulated) {
        if (strict && door.setStrict != nullptr) {
            door.setStrict(1);
        }
        if (options_.motionMs > 0 && door.setMotionDuration != nullptr) {
            door.setMotionDuration(options_.motionMs);
        }
        if (door.setTraceSink != nullptr) {
            door.setTraceSink(&BoardService::TakeTraceLine, this);
        }
        // Each command's line in the trace names it, as the tool's --trace does.
        options_.trace = door.traceNote != nullptr;
    }
    settings_ = Json::object();
    for (const Setting& setting : SETTINGS) {
        settings_[setting.name] = SettingValue(setting, setting.initial(options_, strict));
    }
    run_.WatchLoads([this](int done, int total) { Watch(done, total); });
}

BoardService::~BoardService() {
    if (loader_.joinable()) {
        loader_.join();
    }
    if (libraries_.backDoor.setTraceSink != nullptr) {
        libraries_.backDoor.setTraceSink(nullptr, nullptr);
    }
}

std::optional<Answer> BoardService::RefusedWhileLoading(const char* why) const {
    const std::lock_guard<std::mutex> state(state_);
    if (!load_.running) {
        return std::nullopt;
    }
    return Refuse(409, "a load is running (" + Transfers(load_.done, load_.total) + "): " + why);
}

Json BoardService::Description() const {
    return {{"words", cli::BoardLine(libraries_)},
            {"library", libraries_.boardPath},
            {"simulated", libraries_.simulated},
            {"sdk",
             {{"library", libraries_.sdkPath},
              {"version",
               libraries_.sdkVersion.empty() ? Json(nullptr) : Json(libraries_.sdkVersion)}}}};
}

Json BoardService::RunCommand(const cli::Command& command) {
    Json entry = run_.RunOne(command);
    AddMeaning(entry);
    return entry;
}

std::pair<long long, long long> BoardService::ArgumentRange(const char* command, std::size_t k) {
    const cli::ValueRule& rule = cli::FindBoardCommand(command)->arguments.at(k).values.at(0);
    return {rule.low, rule.high};
}

Answer BoardService::Call(const char* command, cli::Args arguments) {
    const cli::BoardCommand* row = cli::FindBoardCommand(command);
    // The typed request's values, read into the command's own as the command
    // line reads them: the handler checked each against the same rows.
    cli::Command call;
    if (const std::string complaint = cli::ReadArguments(*row, arguments, call);
        !complaint.empty()) {
        return Refuse(400, cli::CommandSynopsis(row->name, row->arguments) + ": " + complaint);
    }
    const std::lock_guard<std::mutex> calls(calls_);
    if (std::optional<Answer> busy = RefusedWhileLoading(NO_OTHER_CALL)) {
        return *busy;
    }
    return {200, RunCommand(call)};
}

Answer BoardService::Play(long long number) {
    return Call("play", {std::to_string(number)});
}

Answer BoardService::Stop() {
    return Call("stop", {});
}

Answer BoardService::Cancel() {
    return Call("cancel", {});
}

Answer BoardService::Servo(bool on) {
    return Call("servo", {on ? "on" : "off"});
}

Answer BoardService::Info() {
    return Call("info", {});
}

Answer BoardService::Set(long long number, long long value) {
    return Call("set", {std::to_string(number), std::to_string(value)});
}

Answer BoardService::Variables(const std::vector<int>& numbers) {
    const cli::BoardCommand* row = cli::FindBoardCommand("get");
    const std::lock_guard<std::mutex> calls(calls_);
    if (std::optional<Answer> busy = RefusedWhileLoading(NO_OTHER_CALL)) {
        return *busy;
    }
    Json entries = Json::array();
    for (const int number : numbers) {
        const std::string text = std::to_string(number);
        entries.push_back(RunCommand({row, {{text, number}}, "get " + text}));
    }
    return {200, Json{{"variables", entries}}};
}

Answer BoardService::Status() {
    const std::lock_guard<std::mutex> calls(calls_);
    {
        const std::lock_guard<std::mutex> state(state_);
        if (load_.running) {
            return {200, Json{{"status", nullptr}, {"load", LoadJson()}}};
        }
    }
    Json entry = RunCommand({cli::FindBoardCommand("status"), {}, "status"});
    const std::lock_guard<std::mutex> state(state_);
    return {200, Json{{"status", entry}, {"load", LoadJson()}}};
}

Answer BoardService::StartLoad(const std::string& name, const std::string& shown,
                               std::shared_ptr<void> hold, bool edited) {
    const std::lock_guard<std::mutex> calls(calls_);
    std::unique_lock<std::mutex> state(state_);
    if (load_.running) {
        return Refuse(409, "a load of " + load_.file + " is running (" +
                               Transfers(load_.done, load_.total) +
                               "): one load at a time; this one was not started");
    }
    if (loader_.joinable()) {
        // The last load has ended; its thread is at its end.
        state.unlock();
        loader_.join();
        state.lock();
    }
    Load next;
    next.id = load_.id + 1;
    next.file = shown.empty() ? name : shown;
    next.edited = !shown.empty() && edited;
    next.running = true;
    next.version = load_.version + 1;
    next.hold = std::move(hold);
    load_ = std::move(next);
    loader_ = std::thread(&BoardService::RunLoad, this, name, shown);
    changed_.notify_all();
    return {202, LoadJson()};
}

void BoardService::RunLoad(std::string name, std::string shown) {
    // Calls are refused while the load runs, so the run is this thread's.
    Json entry = RunCommand(
        {cli::FindBoardCommand("load"), {{name}}, "load " + (shown.empty() ? name : shown)});
    if (!shown.empty()) {
        ReplaceInTexts(entry, name, shown);
    }
    // The load's text goes before the load is told finished.
    std::shared_ptr<void> held;
    {
        const std::lock_guard<std::mutex> state(state_);
        held = std::move(load_.hold);
    }
    held.reset();
    {
        const std::lock_guard<std::mutex> state(state_);
        load_.entry = std::move(entry);
        load_.running = false;
        ++load_.version;
    }
    changed_.notify_all();
}

void BoardService::Watch(int done, int total) {
    {
        const std::lock_guard<std::mutex> state(state_);
        load_.done = done;
        load_.total = total;
        ++load_.version;
    }
    changed_.notify_all();
}

Json BoardService::LoadJson() const {
    if (load_.id == 0) {
        return nullptr;
    }
    return {{"id", load_.id},
            {"file", load_.file},
            {"edited", load_.edited},
            {"state", load_.running ? "running" : "finished"},
            {"done", load_.done},
            {"total", load_.total},
            {"pauseMs", cli::MOTION_CHUNK_DELAY_MS},
            {"version", load_.version},
            {"entry", load_.entry}};
}

Json BoardService::LoadState(std::uint64_t after, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> state(state_);
    changed_.wait_for(state, wait, [&] { return load_.version > after || waitsEnded_; });
    return LoadJson();
}

void BoardService::EndWaits() {
    {
        const std::lock_guard<std::mutex> state(state_);
        waitsEnded_ = true;
    }
    changed_.notify_all();
}

bool BoardService::Loading() const {
    const std::lock_guard<std::mutex> state(state_);
    return load_.running;
}

std::optional<BoardService::LoadLeftState> BoardService::LoadLeft() const {
    const std::lock_guard<std::mutex> state(state_);
    if (!load_.running) {
        return std::nullopt;
    }
    return LoadLeftState{load_.file, load_.done, load_.total, cli::MOTION_CHUNK_DELAY_MS};
}

Answer BoardService::Simulation() {
    if (!libraries_.simulated) {
        return Refuse(404, "the board library " + libraries_.boardPath +
                               " is a board's own: it has no simulated board's controls");
    }
    // A back-door call holds the board as a board call does, so it waits
    // its turn among them; while a load runs, the count is the last one read.
    // The board's event sink takes the load's state inside a board call, so
    // the state is never held across one.
    const std::lock_guard<std::mutex> calls(calls_);
    bool running = false;
    {
        const std::lock_guard<std::mutex> state(state_);
        running = load_.running;
    }
    const cli::BackDoor& door = libraries_.backDoor;
    if (!running && door.violations != nullptr) {
        violations_ = door.violations();
    }
    const std::lock_guard<std::mutex> state(state_);
    return {200, Json{{"settings", settings_},
                      {"violations", violations_ >= 0 ? Json(violations_) : Json(nullptr)},
                      {"asOfLoad", load_.running}}};
}

Answer BoardService::Simulate(const Json& settings) {
    if (!libraries_.simulated) {
        return Simulation();
    }
    if (!settings.is_object()) {
        return Refuse(400, "the settings are a JSON object, such as {\"failAllOpens\": true}");
    }
    for (const auto& [name, value] : settings.items()) {
        const Setting* setting = FindSetting(name);
        if (setting == nullptr) {
            return Refuse(400, "the simulated board has no setting '" + name + "': " +
                                   Listed(SETTINGS, [](const Setting& row) { return row.name; }) +
                                   " are");
        }
        Answer refusal;
        if (setting->flag
                ? !FlagField(settings, setting->name, refusal)
                : !WholeField(settings, setting->name, setting->low, setting->high, refusal)) {
            return refusal;
        }
    }
    std::unique_lock<std::mutex> calls(calls_);
    if (std::optional<Answer> busy =
            RefusedWhileLoading("the simulated board's settings change between loads")) {
        return *busy;
    }
    const cli::BackDoor& door = libraries_.backDoor;
    for (const auto& [name, value] : settings.items()) {
        // Within the setting's range, which an int holds: checked above.
        const int number = value.is_boolean() ? (value.get<bool>() ? 1 : 0)
                                              : static_cast<int>(value.get<long long>());
        const Setting& setting = *FindSetting(name);
        if (const auto set = door.*setting.set; set != nullptr) {
            set(number);
        }
        const std::lock_guard<std::mutex> state(state_);
        settings_[name] = SettingValue(setting, number);
    }
    calls.unlock();
    return Simulation();
}

void BoardService::TakeTraceLine(const char* line, void* context) {
    auto* service = static_cast<BoardService*>(context);
    const std::lock_guard<std::mutex> trace(service->trace_);
    service->traceLines_.push_back({++service->traceNumber_, line});
    if (service->traceLines_.size() > TRACE_LINES_KEPT) {
        service->traceLines_.pop_front();
    }
}

Answer BoardService::Trace(std::uint64_t after) {
    if (!libraries_.simulated) {
        return Simulation();
    }
    const std::lock_guard<std::mutex> trace(trace_);
    Json lines = Json::array();
    std::uint64_t next = std::min(after, traceNumber_);
    for (const TraceLine& line : traceLines_) {
        if (line.number > after && lines.size() < TRACE_LINES_AN_ANSWER) {
            lines.push_back({{"number", line.number}, {"text", line.text}});
            next = line.number;
        }
    }
    const bool dropped =
        !traceLines_.empty() && traceLines_.front().number > after + 1 && after < traceNumber_;
    return {200, Json{{"lines", lines}, {"next", next}, {"dropped", dropped}}};
}

}  // namespace koltra2::serve
