// /api/board: the board as typed resources, each call run by its command's
// row as the command line runs it, its numbers read into their types and
// held to the row's ranges before anything is sent; and its loads.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "api/api.h"
#include "board/board_facts.h"
#include "cli/words.h"
#include "model/motion_json.h"
#include "motion_document.h"
#include "motion_edits.h"
#include "utf.h"

namespace koltra2::serve::api {

namespace {

// A number of a body, in the range the row of `command` takes as its
// argument `k`.
std::optional<long long> Argument(const Request& request, const char* field, const char* command,
                                  std::size_t k, Answer& refusal) {
    const auto [low, high] = BoardService::ArgumentRange(command, k);
    return WholeField(request.body, field, low, high, refusal);
}

// "10,11,0x20-0x2F": variable numbers and ranges of them, each one of the
// board's; nothing, with the reason, when the list is anything else.
std::optional<std::vector<int>> VariableNumbers(const std::string& text, std::string& failure) {
    std::vector<int> numbers;
    const long long last = cli::VARIABLE_COUNT - 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        const std::size_t dash = item.find('-', 1);
        const auto low = cli::ParseInteger(item.substr(0, dash), 0, last);
        const auto high =
            dash == std::string::npos ? low : cli::ParseInteger(item.substr(dash + 1), 0, last);
        if (!low || !high || *high < *low) {
            failure = "'" + item + "' is no variable number from 0 to " + std::to_string(last) +
                      ", nor a range N-M of them";
            return std::nullopt;
        }
        for (long long number = *low; number <= *high; ++number) {
            numbers.push_back(static_cast<int>(number));
        }
        if (numbers.size() > VARIABLES_A_REQUEST) {
            failure =
                "a request reads at most " + std::to_string(VARIABLES_A_REQUEST) + " variables";
            return std::nullopt;
        }
        start = end + 1;
    }
    return numbers;
}

// The axis profile a load of the editor's motion is held to: the served
// folder's, beside the file the motion was opened from (or is to be saved
// as), as a load of the file holds it; for a motion of no file, the
// folder's own. Its temporary file lies in no motion's folder.
void HoldToProfile(const Center& center, const std::string& file, BoardService::LoadPlan& plan) {
    namespace fs = std::filesystem;
    std::u16string folder = util::Utf8ToUtf16(Utf8FromPath(center.folder.Root()));
    if (!file.empty()) {
        if (const FoundFile place = center.folder.Place(file);
            place.status == 200 && place.folder) {
            folder = place.folder->Path();
        }
    }
    const std::u16string profile = folder + u"/" + std::u16string(motion::PROFILE_FILE_NAME);
    std::error_code error;
    plan.profileBeside = false;
    if (fs::is_regular_file(fs::symlink_status(fs::path(profile), error))) {
        plan.profile = util::Utf16ToUtf8(profile);
    }
}

// A load of a motion held here, through a private temporary file.
Answer StartMotionLoad(Center& center, const motion::Motion& motion, BoardService::LoadPlan plan) {
    Answer refusal;
    std::optional<ModelLoad> load = PrepareMotionLoad(motion, refusal);
    if (!load) {
        return refusal;
    }
    plan.name = load->name;
    plan.shown = load->shown;
    plan.edited = true;
    plan.hold = std::move(load->hold);
    plan.imageStamp = motion::StampJson(ImageStamp(motion));
    HoldToProfile(center, motion.file, plan);
    return center.board.StartLoad(std::move(plan));
}

}  // namespace

Answer GetStatus(Center& center, const Request&) {
    return center.board.Status();
}

Answer GetInfo(Center& center, const Request&) {
    return center.board.Info();
}

Answer Play(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<long long> number = Argument(request, "number", "play", 0, refusal);
    return number ? center.board.Play(*number) : refusal;
}

Answer Stop(Center& center, const Request&) {
    return center.board.Stop();
}

Answer Cancel(Center& center, const Request&) {
    return center.board.Cancel();
}

Answer Servo(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<bool> on = FlagField(request.body, "on", refusal);
    return on ? center.board.Servo(*on) : refusal;
}

Answer GetVariables(Center& center, const Request& request) {
    std::string failure = "name the variables: ?numbers=10,11,20-29";
    const auto given = request.query.find("numbers");
    const std::optional<std::vector<int>> numbers =
        given != request.query.end() ? VariableNumbers(given->second, failure) : std::nullopt;
    if (!numbers) {
        return Refuse(400, failure);
    }
    return center.board.Variables(*numbers);
}

Answer SetVariable(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<long long> number = Argument(request, "number", "set", 0, refusal);
    // The command line's row passes every value to the library, which keeps
    // its low 16 bits; the page is held to what the variable can hold.
    const std::optional<long long> value =
        number ? WholeField(request.body, "value", cli::VARIABLE_LOWEST, cli::VARIABLE_HIGHEST,
                            refusal)
               : std::nullopt;
    if (!value && number) {
        refusal.body["error"] = refusal.body["error"].get<std::string>() +
                                ": a variable holds 16 bits, and any other value would lose some";
    }
    return value ? center.board.Set(*number, *value) : refusal;
}

Answer StartLoad(Center& center, const Request& request) {
    Answer refusal;
    if (request.body.contains("model")) {
        // The motion as the editor holds it, unsaved.
        const std::optional<motion::Motion> motion = ModelOfBody(request.body, refusal);
        return motion ? StartMotionLoad(center, *motion, {}) : refusal;
    }
    const std::optional<std::string> file = TextField(request.body, "file", refusal);
    // The bytes read from the file found, in a copy of their own: what the
    // name leads to later is never loaded.
    std::optional<ModelLoad> load =
        file ? PrepareFileLoad(center.folder, *file, refusal) : std::nullopt;
    if (!load) {
        return refusal;
    }
    BoardService::LoadPlan plan;
    plan.name = load->name;
    plan.shown = load->shown;
    plan.edited = false;
    plan.hold = std::move(load->hold);
    // What the board will hold, as the library compiles those bytes.
    plan.imageStamp =
        motion::StampJson(ImageStamp(motion::ReadMotionBytes(load->bytes, load->shown).motion));
    // The copy lies in no motion's folder: the profile is the one beside the
    // file in DIR.
    HoldToProfile(center, load->shown, plan);
    return center.board.StartLoad(std::move(plan));
}

Answer TryPose(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<motion::Motion> model = ModelOfBody(request.body, refusal);
    if (!model) {
        return refusal;
    }
    const std::optional<long long> node = WholeField(
        request.body, "node", 0, static_cast<long long>(model->nodes.size()) - 1, refusal);
    const auto [low, high] = BoardService::ArgumentRange("play", 0);
    const std::optional<long long> number =
        !node                             ? std::nullopt
        : request.body.contains("number") ? WholeField(request.body, "number", low, high, refusal)
                                          : std::optional<long long>(1);
    if (!number) {
        return refusal;
    }
    const motion::Motion::Node& pose = model->nodes[static_cast<std::size_t>(*node)];
    if (pose.kind != motion::NodeKind::Pose) {
        return Refuse(400, "node " + std::to_string(*node) + " is no pose: a pose is tried alone");
    }
    // The pose alone, played from the start to its end: one transfer.
    motion::Motion tried;
    if (const motion::Refusal refused = motion::SequenceMotion(model->format, {pose}, tried);
        refused.Refused()) {
        return Refuse(422, "nothing was loaded: " + motion::RefusalText(refused));
    }
    tried.encoding = model->encoding;
    tried.profile = model->profile;
    tried.file = model->file;
    BoardService::LoadPlan plan;
    plan.play = *number;
    plan.pose = "node " + std::to_string(*node) +
                (model->file.empty() ? "" : " of " + model->file) + " alone";
    return StartMotionLoad(center, tried, std::move(plan));
}

Answer GetLoad(Center& center, const Request& request) {
    Answer refusal;
    const auto after = WholeParameter(request, "after", 0, 0, 1LL << 40, refusal);
    const auto wait = after
                          ? WholeParameter(request, "wait", 0, 0, LONGEST_PROGRESS_WAIT_MS, refusal)
                          : std::nullopt;
    if (!wait) {
        return refusal;
    }
    return {200,
            {{"load", center.board.LoadState(static_cast<std::uint64_t>(*after),
                                             std::chrono::milliseconds(*wait))}}};
}

}  // namespace koltra2::serve::api
