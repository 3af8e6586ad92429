/*
 * Runs board commands for the request handlers through one BoardRun and turns each result into a
 * JSON answer. A call takes calls_, then looks at load_ under state_; a load runs on its own
 * thread without calls_, and its running flag keeps the other calls off the run and its options.
 * Stop, cancel and servo off that come meanwhile are queued in load_, and that thread runs them
 * before it clears the flag. Progress raises load_.version and wakes the requests waiting in
 * LoadState. Trace lines go a separate way, under trace_ alone.
 */
#include "board_service.h"

#include <algorithm>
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
        // The first row is tested before the last, so a table of one row gets no separator, and
        // two rows read "a and b" without a comma.
        text += k == 0 ? "" : k + 1 == N ? " and " : ", ";
        text += name(rows[k]);
    }
    return text;
}

// Each result with its meaning beside its name, as the header tells it.
void AddMeaning(Json& entry) {
    // The lookup adds a null "result" to an entry that has none; such an entry gets no meaning.
    Json& result = entry["result"];
    if (result.is_object() && result.contains("code")) {
        result["meaning"] = KOLTRA2_ResultMeaning(result["code"].get<int>());
    }
}

// A total of 0 means that the image is still being made; 3 and 12 give "3 of 12 transfers".
std::string Transfers(int done, int total) {
    return total > 0 ? std::to_string(done) + " of " + std::to_string(total) + " transfers"
                     : "compiling";
}

constexpr const char* NO_OTHER_CALL = "the board takes no other call until it ends";

// Gives -1 for an entry whose result is absent or not an object, as when the call was not made.
int ResultCode(const Json& entry) {
    const auto result = entry.find("result");
    return result != entry.end() && result->is_object() ? (*result)["code"].get<int>() : -1;
}

// Whether an entry's result is the board's answer: the call went through,
// and the board answered it (the note of a read-back left unanswered says
// the library's mirror decided); with the reason when it is not.
bool Answered(const Json& entry, bool busyAnswers, std::string& why) {
    const int code = ResultCode(entry);
    // Busy counts as an answer only where the caller says so: a busy board has replied to a
    // status, but a get must come back OK to carry a value.
    if (code != KOLTRA2_OK && !(busyAnswers && code == KOLTRA2_BUSY)) {
        why = entry.contains("reason") ? entry["reason"].get<std::string>()
                                       : std::string("the call was not made");
        return false;
    }
    // Tested after the code, so that an OK result with a note still counts as unanswered.
    if (entry.contains("note")) {
        why = entry["note"].get<std::string>();
        return false;
    }
    return true;
}

// What a board library without events leaves unsaid.
constexpr const char* UNTOLD_STATUS =
    "a board's own library does not tell whether the board answered; without an answer, its "
    "mirror of board memory decides";
// Given only when the status reads on both sides went through; otherwise the value is marked
// unknown, with the link's failure as the reason.
constexpr const char* UNTOLD_VALUE =
    "a board's own library cannot tell a read that failed, which gives 0, from a value; the "
    "status read before and after it worked";

// A setting of the simulated board, as a request gives it, the back door's
// call that sets it, and what it is when the server starts: the one list of
// them.
struct Setting {
    const char* name;
    bool flag;  // true or false; else a whole number in [low, high]
    long long low;
    long long high;
    // Names the member of BackDoor that holds the call, not the call itself, so this constant
    // table serves whichever library is loaded. The member can be null and is tested before use.
    decltype(&zqsimFailOpen) cli::BackDoor::*set;
    long long (*initial)(const cli::BoardOptions& options, bool strict);
    // Set when the next load starts, so that it counts that load's calls
    // alone, and cleared when it ends.
    bool nextLoad = false;
};

long long None(const cli::BoardOptions&, bool) {
    return 0;
}

// A row ending in true is a fault of the next load: Simulate stores its number instead of calling
// `set`, and StartLoad puts its shown value back to 0. Simulate tells the two such rows apart by
// their `set` member, so another one needs a place of its own there.
constexpr Setting SETTINGS[] = {
    {"failAllOpens", true, 0, 1, &cli::BackDoor::failAllOpens, None},
    {"failOpen", false, 0, INT_MAX, &cli::BackDoor::failOpen, None, true},
    {"failWrite", false, 0, INT_MAX, &cli::BackDoor::failWriteExec, None, true},
    {"replyAfter", false, ZQSIM_NEVER, INT_MAX, &cli::BackDoor::setReplyAfter, None},
    {"motionMs", false, 0, INT_MAX, &cli::BackDoor::setMotionDuration,
     [](const cli::BoardOptions& options, bool) -> long long { return options.motionMs; }},
    {"strict", true, 0, 1, &cli::BackDoor::setStrict,
     [](const cli::BoardOptions&, bool strict) -> long long { return strict ? 1 : 0; }},
};

// A flag travels as 1 or 0 but is shown as true or false; a number, such as 250 for "motionMs", is
// shown as it is.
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
        // The search goes on behind the text just put in, so a `to` that contains `from` is not
        // replaced again: "a" to "aa" turns "ba" into "baa" and ends.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        json = text;
        return;
    }
    // Objects and arrays alike; the loop over an object visits its values, so the keys keep their
    // text.
    if (json.is_structured()) {
        for (Json& part : json) {
            ReplaceInTexts(part, from, to);
        }
    }
}

}  // namespace

// The libraries are held by reference and must outlive this object. run_ is built on the member
// options_, not on the argument, because the changes made below and in RunLoad go to that member.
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
            // The sink keeps `this` as its context, so the destructor has to take it back before
            // the object goes.
            door.setTraceSink(&BoardService::TakeTraceLine, this);
        }
        // Each command's line in the trace names it, as the tool's --trace does.
        options_.trace = door.traceNote != nullptr;
    }
    // The page has no --force to offer.
    options_.offerForce = false;
    // Before the first load there is only the state "none" to tell: no file, count or load id.
    held_.json = {{"state", held_.state}};
    settings_ = Json::object();
    for (const Setting& setting : SETTINGS) {
        settings_[setting.name] = SettingValue(setting, setting.initial(options_, strict));
    }
    // The callback takes state_ while a load's command is running, so RunLoad must not hold state_
    // when it runs one.
    run_.WatchLoads([this](int done, int total) { Watch(done, total); });
}

BoardService::~BoardService() {
    // The thread uses this object and can still cause trace lines, so it is joined before the sink
    // is removed. A load under way is waited for, with the calls queued behind it.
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

std::optional<Answer> BoardService::QueuedWhileLoading(Queued call) {
    std::unique_lock<std::mutex> state(state_);
    if (!load_.running) {
        return std::nullopt;
    }
    // Calls are compared by their words: two requests to stop during one load leave one "stop" in
    // the queue, and both are answered with 202.
    const bool already =
        std::any_of(load_.queued.begin(), load_.queued.end(),
                    [&](const Queued& queued) { return queued.words == call.words; });
    // Copied first, since `call` may be moved into the queue and the answer names it either way.
    const std::string words = call.words;
    if (!already) {
        load_.queued.push_back(std::move(call));
        ++load_.version;
    }
    // Counts the pauses still to come, not the time of the transfers themselves: at 9 of 12
    // transfers it is three pauses. While the total is not known, -1 becomes null in the answer.
    const int left = load_.total > 0
                         ? (load_.total - load_.done) * static_cast<int>(cli::MOTION_CHUNK_DELAY_MS)
                         : -1;
    Json answer = {{"queued", words},
                   {"after", "the load of " + load_.plan.shown},
                   {"msLeft", left >= 0 ? Json(left) : Json(nullptr)},
                   {"load", LoadJson()}};
    state.unlock();
    changed_.notify_all();
    return Answer{202, answer};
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

// The caller must have the run to itself: calls_ held with no load running, or on the load's own
// thread.
Json BoardService::RunCommand(const cli::Command& command) {
    Json entry = run_.RunOne(command);
    AddMeaning(entry);
    return entry;
}

std::pair<long long, long long> BoardService::ArgumentRange(const char* command, std::size_t k) {
    // Only the argument's first value rule is read. The command must be one of the table's, and
    // `at` throws for an argument that the row does not have.
    const cli::ValueRule& rule = cli::FindBoardCommand(command)->arguments.at(k).values.at(0);
    return {rule.low, rule.high};
}

std::optional<cli::Command> BoardService::Read(const char* command, const cli::Args& arguments,
                                               Answer& refusal) {
    const cli::BoardCommand* row = cli::FindBoardCommand(command);
    // The typed request's values, read into the command's own as the command
    // line reads them: the handler checked each against the same rows.
    cli::Command call;
    // An empty complaint means that the arguments were read. Otherwise the refusal puts the
    // command's synopsis before the complaint.
    if (const std::string complaint = cli::ReadArguments(*row, arguments, call);
        !complaint.empty()) {
        refusal = Refuse(400, cli::CommandSynopsis(row->name, row->arguments) + ": " + complaint);
        return std::nullopt;
    }
    return call;
}

Answer BoardService::Call(const char* command, cli::Args arguments, bool queued) {
    Answer refusal;
    // Read before any lock is taken, so bad arguments get their 400 even while a load runs.
    const std::optional<cli::Command> call = Read(command, arguments, refusal);
    if (!call) {
        return refusal;
    }
    // Held from the check for a load until the command has ended; StartLoad takes the same lock,
    // so no load can begin between the two.
    const std::lock_guard<std::mutex> calls(calls_);
    if (queued) {
        // With no load running nothing is queued, and the call goes on to run at once.
        if (std::optional<Answer> waiting = QueuedWhileLoading({call->text, command, arguments})) {
            return *waiting;
        }
    } else if (std::optional<Answer> busy = RefusedWhileLoading(NO_OTHER_CALL)) {
        return *busy;
    }
    // A command that fails on the board is still a 200: the failure is told in the entry.
    return {200, RunCommand(*call)};
}

Answer BoardService::Play(long long number) {
    // The number goes as text, because Read takes arguments in the form the command line gives
    // them.
    return Call("play", {std::to_string(number)});
}

Answer BoardService::Stop() {
    return Call("stop", {}, true);
}

Answer BoardService::Cancel() {
    return Call("cancel", {}, true);
}

Answer BoardService::Servo(bool on) {
    // Power switched on by itself once a load ends is no one's wish.
    return Call("servo", {on ? "on" : "off"}, !on);
}

Answer BoardService::Info() {
    return Call("info", {});
}

Answer BoardService::Set(long long number, long long value) {
    return Call("set", {std::to_string(number), std::to_string(value)});
}

Answer BoardService::Variables(const std::vector<int>& numbers) {
    const cli::BoardCommand* row = cli::FindBoardCommand("get");
    // This command and the gets below are built from their rows without Read, so the numbers must
    // have been checked by the caller.
    const cli::Command status{cli::FindBoardCommand("status"), {}, "status"};
    // Held over the whole series, so that no other request's call comes between the values and the
    // status reads that vouch for them.
    const std::lock_guard<std::mutex> calls(calls_);
    if (std::optional<Answer> busy = RefusedWhileLoading(NO_OTHER_CALL)) {
        return *busy;
    }
    // A board library without events leaves a read that failed looking like
    // a 0: the status, read before and after, tells whether the link worked.
    const bool told = run_.Events().Record() != nullptr;
    std::string linkFailed;
    if (!told) {
        std::string why;
        if (!Answered(RunCommand(status), true, why)) {
            linkFailed = "the status read before it failed (" + why + ")";
        }
    }
    Json entries = Json::array();
    // The reads are made even when the first status failed, so that each number asked for has an
    // entry.
    for (const int number : numbers) {
        const std::string text = std::to_string(number);
        entries.push_back(RunCommand({row, {{text, number}}, "get " + text}));
    }
    // One failed status is enough to doubt the values, so the second is read only when the first
    // worked.
    if (!told && linkFailed.empty()) {
        std::string why;
        if (!Answered(RunCommand(status), true, why)) {
            linkFailed = "the status read after it failed (" + why + ")";
        }
    }
    // A get that failed gives its own reason. One that looks good beside a failed status is
    // unknown because of the link; one between two good statuses is known but unverified. On a
    // library with events, a get that was answered needs no mark.
    for (Json& entry : entries) {
        std::string why;
        const bool answered = Answered(entry, false, why);
        entry["known"] = answered && linkFailed.empty();
        if (!answered) {
            entry["unknownBecause"] = why;
        } else if (!linkFailed.empty()) {
            entry["unknownBecause"] =
                "the link failed: " + linkFailed + ", and a read that fails gives 0";
        } else if (!told) {
            entry["unverified"] = UNTOLD_VALUE;
        }
    }
    return {200, Json{{"variables", entries}}};
}

Answer BoardService::Status() {
    const std::lock_guard<std::mutex> calls(calls_);
    {
        const std::lock_guard<std::mutex> state(state_);
        // A status asked for during a load is no error: the answer is a 200 with a null status,
        // and still carries the load's progress and what the board holds.
        if (load_.running) {
            return {200,
                    Json{{"status", nullptr},
                         {"known", false},
                         {"unknownBecause", "a load is running: " + std::string(NO_OTHER_CALL)},
                         {"load", LoadJson()},
                         {"held", held_.json}}};
        }
    }
    Json entry = RunCommand({cli::FindBoardCommand("status"), {}, "status"});
    std::string why;
    const bool known = Answered(entry, true, why);
    Json answer = {{"status", entry}, {"known", known}};
    if (!known) {
        answer["unknownBecause"] = why;
    } else if (run_.Events().Record() == nullptr) {
        answer["unverified"] = UNTOLD_STATUS;
    }
    // calls_ is still held, so no load has started since the check above.
    const std::lock_guard<std::mutex> state(state_);
    answer["load"] = LoadJson();
    answer["held"] = held_.json;
    return {200, answer};
}

Answer BoardService::StartLoad(LoadPlan plan) {
    // Waits for the call under way to end. It is released on return, while the load goes on; from
    // then on the running flag turns calls away.
    const std::lock_guard<std::mutex> calls(calls_);
    std::unique_lock<std::mutex> state(state_);
    if (load_.running) {
        return Refuse(409, "a load of " + load_.plan.shown + " is running (" +
                               Transfers(load_.done, load_.total) +
                               "): one load at a time; this one was not started");
    }
    // A thread that has ended stays joinable until it is joined, and assigning a new one over it
    // would end the program.
    if (loader_.joinable()) {
        // The last load has ended; its thread is at its end.
        state.unlock();
        // calls_ stays held while state_ is let go, so no other StartLoad can come in and start a
        // second thread.
        loader_.join();
        state.lock();
    }
    // From here on `shown` is what messages use, and RunLoad compares it with `name` to see
    // whether the texts need renaming.
    if (plan.shown.empty()) {
        plan.shown = plan.name;
    }
    Load next;
    // The first load gets 1, which leaves 0 to mean that there has been none.
    next.id = load_.id + 1;
    next.plan = std::move(plan);
    next.running = true;
    // Goes on from the last load's version instead of starting over: a page that waits with 17 is
    // woken by the new load's 18.
    next.version = load_.version + 1;
    // The faults armed for this load are its own from now on.
    next.failOpen = std::exchange(nextLoadFailOpen_, 0);
    next.failWrite = std::exchange(nextLoadFailWrite_, 0);
    for (const Setting& setting : SETTINGS) {
        if (setting.nextLoad) {
            settings_[setting.name] = 0;
        }
    }
    load_ = std::move(next);
    // The new thread first takes state_, which is held here until the return, so the answer shows
    // the load as it was before its first step.
    loader_ = std::thread(&BoardService::RunLoad, this);
    changed_.notify_all();
    return {202, LoadJson()};
}

void BoardService::RunLoad() {
    // Calls are refused while the load runs (those that wait for its end
    // are queued), so the run, its options and the board are this thread's.
    LoadPlan plan;
    int failOpen = 0;
    int failWrite = 0;
    {
        const std::lock_guard<std::mutex> state(state_);
        // Copied field by field to leave out `hold`: a second owner here would keep it alive until
        // this function ends.
        plan.name = load_.plan.name;
        plan.shown = load_.plan.shown;
        plan.profile = load_.plan.profile;
        plan.profileBeside = load_.plan.profileBeside;
        plan.play = load_.plan.play;
        failOpen = load_.failOpen;
        failWrite = load_.failWrite;
    }
    const cli::BackDoor& door = libraries_.backDoor;
    // A fault is touched only when this load has one, so a load without faults makes no back-door
    // call. With failOpen 2, the door gets 2 before the load and 0 after it.
    const auto arm = [&](int open, int write) {
        if (door.failOpen != nullptr && (failOpen > 0 || open > 0)) {
            door.failOpen(open);
        }
        if (door.failWriteExec != nullptr && (failWrite > 0 || write > 0)) {
            door.failWriteExec(write);
        }
    };
    arm(failOpen, failWrite);
    options_.profile = plan.profile;
    options_.profileBeside = plan.profileBeside;
    // The argument is the file to open, while the command's text carries the shown name. The
    // profile travels in options_, which later commands share, so it is put back right after.
    Json entry = RunCommand({cli::FindBoardCommand("load"), {{plan.name}}, "load " + plan.shown});
    options_.profile.clear();
    options_.profileBeside = true;
    const cli::CallRecord* record = run_.Events().Record();
    // -1 without a record, 0 when the last open failed, else the transfers counted in the record;
    // Hold treats the three differently.
    const int chunks = record == nullptr ? -1 : record->lastOpenFailed ? 0 : record->imageChunks;
    // A fault this load did not reach waits for no other.
    arm(0, 0);
    if (plan.shown != plan.name) {
        ReplaceInTexts(entry, plan.name, plan.shown);
    }
    // The load's text goes before the load is told finished.
    std::shared_ptr<void> held;
    bool playing = false;
    {
        const std::lock_guard<std::mutex> state(state_);
        held = std::move(load_.plan.hold);
        // A pose tried plays at once, unless a call waits to come first.
        playing = plan.play && ResultCode(entry) == KOLTRA2_OK && load_.queued.empty();
    }
    // Let go outside state_, so that whatever its release has to do keeps no reader of the state
    // waiting.
    held.reset();
    // Stays null when no pose is tried, when the load failed, when a queued call comes first, or
    // when the row does not take the number.
    Json play = nullptr;
    if (playing) {
        const std::string number = std::to_string(*plan.play);
        Answer refusal;
        if (const std::optional<cli::Command> call = Read("play", {number}, refusal)) {
            play = RunCommand(*call);
        }
    }
    {
        // The entry and the held image change under one lock, so no reader sees the one without
        // the other.
        const std::lock_guard<std::mutex> state(state_);
        load_.entry = std::move(entry);
        load_.play = std::move(play);
        Hold(load_.entry, chunks);
        ++load_.version;
    }
    // Waiting pages get the load's entry now, although its state stays "running" until the queue
    // is empty.
    changed_.notify_all();
    // The calls that waited for the end, in their order, before any other.
    for (;;) {
        Queued call;
        {
            const std::lock_guard<std::mutex> state(state_);
            // The empty queue is seen and the flag cleared under one lock, the one under which
            // QueuedWhileLoading tests the flag. A call is therefore either queued in time to run
            // here, or finds no load and runs by itself.
            if (load_.queued.empty()) {
                load_.running = false;
                ++load_.version;
                break;
            }
            call = load_.queued.front();
            // Taken out before it runs, so the same call arriving meanwhile is queued again and
            // not dropped as a repeat.
            load_.queued.erase(load_.queued.begin());
        }
        Answer refusal;
        const std::optional<cli::Command> command = Read(call.command, call.arguments, refusal);
        // A call whose arguments are refused leaves the refusal's body in its place, so `ran` gets
        // one element for each queued call.
        Json ran = command ? RunCommand(*command) : refusal.body;
        const std::lock_guard<std::mutex> state(state_);
        load_.ran.push_back(std::move(ran));
        ++load_.version;
    }
    changed_.notify_all();
}

// Of 12 transfers, a communication failure after 5 gives "part" with 5 done, and one after 0
// leaves the earlier description standing. With -1 the state is "unknown".
void BoardService::Hold(const Json& entry, int chunks) {
    const int code = ResultCode(entry);
    std::string state;
    int done = chunks;
    if (code == KOLTRA2_OK) {
        state = "whole";
        done = load_.total;
    } else if (code == KOLTRA2_ERR_COMM && chunks > 0) {
        state = "part";
    } else if (code == KOLTRA2_ERR_COMM && chunks < 0) {
        // The library tells no more than the failure: any part of the image
        // may be on the board.
        state = "unknown";
        // `chunks` is -1 here, so the last progress reported stands in for it.
        done = load_.done;
    } else {
        // Refused before the image, or failed before its first transfer:
        // the board holds what it held.
        return;
    }
    const LoadPlan& plan = load_.plan;
    held_.state = state;
    // The stamp goes only with a whole image, as a part of one does not match what the stamp
    // describes.
    held_.json = {{"state", state},
                  {"file", plan.shown},
                  {"edited", plan.edited},
                  {"pose", plan.pose.empty() ? Json(nullptr) : Json(plan.pose)},
                  {"done", done},
                  {"total", load_.total},
                  {"imageStamp", state == "whole" ? plan.imageStamp : Json(nullptr)},
                  {"load", load_.id}};
}

Json BoardService::Held() const {
    const std::lock_guard<std::mutex> state(state_);
    return held_.json;
}

void BoardService::Watch(int done, int total) {
    {
        const std::lock_guard<std::mutex> state(state_);
        load_.done = done;
        load_.total = total;
        // Rises with each report, so that a wait in LoadState sees it as news.
        ++load_.version;
    }
    changed_.notify_all();
}

Json BoardService::LoadJson() const {
    if (load_.id == 0) {
        return nullptr;
    }
    Json queued = Json::array();
    for (const Queued& call : load_.queued) {
        queued.push_back(call.words);
    }
    const LoadPlan& plan = load_.plan;
    // "finished" comes only after the queued calls have run, so an entry can stand beside
    // "running".
    return {{"id", load_.id},
            {"file", plan.shown},
            {"edited", plan.edited},
            {"state", load_.running ? "running" : "finished"},
            {"done", load_.done},
            {"total", load_.total},
            {"pauseMs", cli::MOTION_CHUNK_DELAY_MS},
            {"version", load_.version},
            {"entry", load_.entry},
            {"pose", plan.pose.empty() ? Json(nullptr) : Json(plan.pose)},
            {"play", load_.play},
            {"queued", queued},
            {"ran", load_.ran}};
}

Json BoardService::LoadState(std::uint64_t after, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> state(state_);
    // The condition is tested before the first sleep: at version 7, a request with 6 is answered
    // at once, one with 7 waits. When the time runs out, the state is given as it stands.
    changed_.wait_for(state, wait, [&] { return load_.version > after || waitsEnded_; });
    return LoadJson();
}

void BoardService::EndWaits() {
    {
        const std::lock_guard<std::mutex> state(state_);
        // Set under state_, so a wait cannot miss it between testing its condition and going to
        // sleep. It stays set, which ends later waits at once too.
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
    return LoadLeftState{load_.plan.shown, load_.done, load_.total, cli::MOTION_CHUNK_DELAY_MS};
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
    // With calls_ held, no load can start between the look at the flag and this call.
    if (!running && door.violations != nullptr) {
        violations_ = door.violations();
    }
    const std::lock_guard<std::mutex> state(state_);
    // The count is null until it has been read once, as when the first request comes during a
    // load.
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
    // This first pass reads only the request and the constant table, so it needs no lock; a bad
    // field here leaves the settings before it unchanged.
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
        // {"failOpen": 2} only stores the 2: the door is called by RunLoad, when the load that the
        // fault is meant for starts.
        if (setting.nextLoad) {
            (setting.set == &cli::BackDoor::failOpen ? nextLoadFailOpen_ : nextLoadFailWrite_) =
                number;
        } else if (const auto set = door.*setting.set; set != nullptr) {
            set(number);
        }
        // Taken after the back-door call, never across it, and only to guard settings_.
        const std::lock_guard<std::mutex> state(state_);
        settings_[name] = SettingValue(setting, number);
    }
    // Simulation takes calls_ itself, and a std::mutex must not be locked twice by the same
    // thread.
    calls.unlock();
    return Simulation();
}

void BoardService::TakeTraceLine(const char* line, void* context) {
    auto* service = static_cast<BoardService*>(context);
    // A lock of its own, because a line can come while a board call holds calls_.
    const std::lock_guard<std::mutex> trace(service->trace_);
    // Numbers start at 1 and keep rising when old lines are dropped, so the `after` of a page
    // keeps its meaning. The text is copied into the queue.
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
    // An `after` beyond the last line is brought down to it: with 50 lines so far, 900 gives a
    // `next` of 50, and the page goes on from there.
    std::uint64_t next = std::min(after, traceNumber_);
    for (const TraceLine& line : traceLines_) {
        // With 2500 lines to catch up on, three requests get 1000, 1000 and 500, each starting
        // from the `next` of the one before.
        if (line.number > after && lines.size() < TRACE_LINES_AN_ANSWER) {
            lines.push_back({{"number", line.number}, {"text", line.text}});
            next = line.number;
        }
    }
    // Tells of lines lost between `after` and the oldest one kept. After 5000 lines, 1001 is the
    // oldest: a page at 0 has missed some, a page at 1000 has not.
    const bool dropped =
        !traceLines_.empty() && traceLines_.front().number > after + 1 && after < traceNumber_;
    return {200, Json{{"lines", lines}, {"next", next}, {"dropped", dropped}}};
}

}  // namespace koltra2::serve
