// koltra2.hpp: the KOLTRA2 SDK's calls for C++17 hosts. Header-only, over the
// C calls of KOLTRA2_SDK.h: it adds no export and changes nothing the board
// is sent.
//
// Motion files are named by std::filesystem::path, results are
// koltra2::Result, and a call that does not succeed throws koltra2::Error,
// which carries the code:
//
//   koltra2::LoadMotion("examples/wave.txt");
//   koltra2::PlayMotion(1);
//   if (koltra2::GetStatus() == koltra2::Status::Busy) { ... }
//
// Each call also has a form that throws nothing and returns the code, chosen
// by std::nothrow:
//
//   if (koltra2::LoadMotion(file, std::nothrow) == koltra2::Result::Busy) { ... }
//
// koltra2::Wait polls the status until no motion runs:
//
//   koltra2::PlayMotion(1);
//   koltra2::Wait(std::chrono::seconds(30));  // throws koltra2::TimeoutError
//
// koltra2::motion reads, checks, compiles and writes motion files offline,
// over the C calls of koltra2_motion.h (link KOLTRA2::motion, or
// -lkoltra2_motion; no board library is needed):
//
//   auto wave = koltra2::motion::Motion::Read("examples/wave.txt");
//   std::string json = wave.ToJson();            // docs/motion-model.md
//   koltra2::motion::Image image = wave.Compile();
//   koltra2::motion::WriteOptions options;
//   options.encoding = "utf16";
//   wave.Write("wave_utf16.txt", options);
//
// and makes and edits motions by the library's editing rules, which keep
// every link on the node it names:
//
//   auto sweep = koltra2::motion::Motion::Create("POSEDEF_V1R4");
//   sweep.Append("StartMot");
//   for (int k = 0; k < 50; ++k) {
//       const std::size_t pose = sweep.Append("Pose");   // linked after the one before
//       sweep.SetAxis(pose, 0, 0x0800 + 16 * k);
//   }
//   sweep.Append("EndMot");
//   sweep.Check();                                       // its findings, in Findings()
#ifndef KOLTRA2_HPP
#define KOLTRA2_HPP

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "koltra2_motion.h"

namespace koltra2 {

// The result codes of KOLTRA2_SDK.h.
enum class Result : int {
    Ok = KOLTRA2_OK,
    ErrFile = KOLTRA2_ERR_FILE,
    ErrFormat = KOLTRA2_ERR_FORMAT,
    ErrComm = KOLTRA2_ERR_COMM,
    Busy = KOLTRA2_BUSY,
    ErrRange = KOLTRA2_ERR_RANGE,
};

// Whether a motion runs: the two answers of a status call that worked.
enum class Status : int {
    Idle = KOLTRA2_OK,
    Busy = KOLTRA2_BUSY,
};

// The code's C name, such as "KOLTRA2_ERR_COMM".
inline const char* ResultName(Result result) noexcept {
    return KOLTRA2_ResultName(static_cast<int>(result));
}

// A call returned another code than Result::Ok. what() names the call, what
// it was given where that says which (the motion file), and the code:
// "KOLTRA2_LoadMotion(examples/wave.txt): KOLTRA2_ERR_FILE".
class Error : public std::runtime_error {
  public:
    Error(Result code, const char* call)
        : std::runtime_error(std::string(call) + ": " + ResultName(code)), code_(code) {}
    Error(Result code, const char* call, const std::string& detail)
        : std::runtime_error(std::string(call) + "(" + detail + "): " + ResultName(code)),
          code_(code) {}

    Result code() const noexcept { return code_; }
    const char* name() const noexcept { return ResultName(code_); }

  private:
    Result code_;
};

// Thrown by Wait when a motion still runs at the end of its timeout.
class TimeoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace detail {

using FileNameText = std::basic_string<KOLTRA2_CHAR>;

// The name as the library takes it, UTF-16. False when it cannot be: a
// narrow name that is no valid text, or a zero unit inside, where the
// library's name would end.
inline bool ToFileNameText(const std::filesystem::path& file, FileNameText& text) noexcept {
    try {
#if defined(_WIN32)
        text = file.native();  // wchar_t, UTF-16 already
#else
        text = file.u16string();
#endif
    } catch (...) {
        return false;
    }
    return text.find(KOLTRA2_CHAR{0}) == FileNameText::npos;
}

inline Result AsResult(int code) noexcept {
    return static_cast<Result>(code);
}

inline void Check(Result code, const char* call) {
    if (code != Result::Ok) {
        throw Error(code, call);
    }
}

// A path as the library's messages show it: UTF-8 where it can be had.
inline std::string Shown(const std::filesystem::path& file) {
    try {
        const auto text = file.u8string();
        return std::string(text.begin(), text.end());
    } catch (...) {
        return "?";
    }
}

}  // namespace detail

// KOLTRA2_LoadMotion. Result::ErrFile also when the name cannot be given to
// the library as UTF-16 (then nothing was done).
inline Result LoadMotion(const std::filesystem::path& file, std::nothrow_t) noexcept {
    detail::FileNameText text;
    if (!detail::ToFileNameText(file, text)) {
        return Result::ErrFile;
    }
    return detail::AsResult(KOLTRA2_LoadMotion(text.c_str()));
}
inline void LoadMotion(const std::filesystem::path& file) {
    const Result code = LoadMotion(file, std::nothrow);
    if (code != Result::Ok) {
        throw Error(code, "KOLTRA2_LoadMotion", detail::Shown(file));
    }
}

// KOLTRA2_PlayMotion: the number's low 16 bits are sent.
inline Result PlayMotion(int motionNumber, std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_PlayMotion(motionNumber));
}
inline void PlayMotion(int motionNumber) {
    detail::Check(PlayMotion(motionNumber, std::nothrow), "KOLTRA2_PlayMotion");
}

// KOLTRA2_StopMotion.
inline Result StopMotion(std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_StopMotion());
}
inline void StopMotion() {
    detail::Check(StopMotion(std::nothrow), "KOLTRA2_StopMotion");
}

// KOLTRA2_CancelMotion.
inline Result CancelMotion(std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_CancelMotion());
}
inline void CancelMotion() {
    detail::Check(CancelMotion(std::nothrow), "KOLTRA2_CancelMotion");
}

// KOLTRA2_GetStatus: Result::Ok idle, Result::Busy running, Result::ErrComm.
inline Result GetStatus(std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_GetStatus());
}
// Throws Error with Result::ErrComm when the board could not be asked.
inline Status GetStatus() {
    const Result code = GetStatus(std::nothrow);
    if (code == Result::Busy) {
        return Status::Busy;
    }
    detail::Check(code, "KOLTRA2_GetStatus");
    return Status::Idle;
}

// Polls the status every `interval` until no motion runs, for at most
// `timeout` (any unit: std::chrono::seconds(30), milliseconds(300)), and
// throws TimeoutError when a motion still runs then; with no timeout, for as
// long as the motion runs. Throws Error with Result::ErrComm when the status
// cannot be read.
//
//   koltra2::Wait();                                   // until the motion ends
//   koltra2::Wait(std::chrono::seconds(30));           // at most 30 s
//   koltra2::Wait(std::chrono::milliseconds(300), std::chrono::milliseconds(5));
inline constexpr std::chrono::steady_clock::duration WaitForever =
    std::chrono::steady_clock::duration::max();
inline void Wait(std::chrono::steady_clock::duration timeout = WaitForever,
                 std::chrono::milliseconds interval = std::chrono::milliseconds(50)) {
    // Time spent is counted from the start, so that no deadline is added up
    // past the clock's range for a timeout as long as WaitForever.
    const auto start = std::chrono::steady_clock::now();
    while (GetStatus() == Status::Busy) {
        if (timeout == WaitForever) {
            std::this_thread::sleep_for(interval);
            continue;
        }
        const auto left = timeout - (std::chrono::steady_clock::now() - start);
        if (left <= std::chrono::steady_clock::duration::zero()) {
            throw TimeoutError("koltra2::Wait: a motion still runs at the end of the timeout");
        }
        std::this_thread::sleep_for(left < interval ? left : interval);
    }
}

// Variables are numbered by int in both calls: 0 to 255.

// KOLTRA2_GetValue: variable `number` (0 to 255); 0 on any failure, as the
// C call cannot tell one (and for a number outside 0 to 255, sending nothing).
inline short GetValue(int number) noexcept {
    return KOLTRA2_GetValue(number);
}

// KOLTRA2_SetValue: the low 16 bits of `value` to variable `number`;
// Result::ErrRange for a number outside 0 to 255 (negative ones too), and
// nothing is sent.
inline Result SetValue(int number, int value, std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_SetValue(static_cast<unsigned int>(number), value));
}
inline void SetValue(int number, int value) {
    detail::Check(SetValue(number, value, std::nothrow), "KOLTRA2_SetValue");
}

// KOLTRA2_ServoPower: on for true, off for false.
inline Result ServoPower(bool on, std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_ServoPower(on ? 1 : 0));
}
inline void ServoPower(bool on) {
    detail::Check(ServoPower(on, std::nothrow), "KOLTRA2_ServoPower");
}
// 1 and 0 as true and false. Any other number is refused before any call:
// std::invalid_argument, or Result::ErrRange from the nothrow form.
inline Result ServoPower(int on, std::nothrow_t) noexcept {
    if (on != 0 && on != 1) {
        return Result::ErrRange;
    }
    return ServoPower(on == 1, std::nothrow);
}
inline void ServoPower(int on) {
    if (on != 0 && on != 1) {
        throw std::invalid_argument("koltra2::ServoPower takes true or false (1 or 0), not " +
                                    std::to_string(on));
    }
    ServoPower(on == 1);
}
// A switch of any other type, which would turn into bool without a word
// ("off" and 0.5 are true), does not compile.
template <typename T>
Result ServoPower(T, std::nothrow_t) = delete;
template <typename T>
void ServoPower(T) = delete;

namespace motion {

// A call of the motion library failed. what() says why; a refusal of the
// writer begins with the node, "node 3: ...".
class Error : public std::runtime_error {
  public:
    Error(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    // KOLTRA2_MOTION_ERR_REFUSED, ...
    int code() const noexcept { return code_; }
    const char* name() const noexcept { return koltra2_motion_result_name(code_); }

  private:
    int code_;
};

// A compiled motion: the bytes the board receives at 0x201A00, and the
// listing, one instruction a line.
struct Image {
    std::vector<unsigned char> bytes;
    std::string listing;
};

// How a motion is written: a format ("POSEDEF_V1R4", "POSEDEF_WORD_N") and
// an encoding ("utf16", "ansi"), the motion's own when empty; where to keep
// the file being replaced; and whether to refuse a file changed since the
// motion was read from it.
struct WriteOptions {
    std::string format;
    std::string encoding;
    std::filesystem::path backup;
    bool unchangedSinceRead = false;
};

namespace detail {

// A path as the library takes it: UTF-8 on Windows, the system's bytes
// elsewhere.
inline std::string PathText(const std::filesystem::path& file) {
#if defined(_WIN32)
    const auto text = file.u8string();
    return std::string(text.begin(), text.end());
#else
    return file.native();
#endif
}

inline std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

inline std::string OptionsJson(const WriteOptions& options) {
    std::string json;
    const auto add = [&json](const char* name, const std::string& value) {
        json += (json.empty() ? "{" : ", ") + Quoted(name) + ": " + value;
    };
    if (!options.format.empty()) {
        add("format", Quoted(options.format));
    }
    if (!options.encoding.empty()) {
        add("encoding", Quoted(options.encoding));
    }
    if (!options.backup.empty()) {
        add("backup", Quoted(PathText(options.backup)));
    }
    if (options.unchangedSinceRead) {
        add("unchangedSinceRead", "true");
    }
    return json.empty() ? "{}" : json + "}";
}

// Throws the failure of a call that has returned `code` and set `error`.
inline void Check(int code, char* error) {
    if (code == KOLTRA2_MOTION_OK) {
        return;
    }
    const std::string text = error != nullptr ? error : koltra2_motion_result_name(code);
    koltra2_motion_free_text(error);
    throw Error(code, text);
}

inline std::string TakeText(char* text, std::size_t length) {
    std::string taken(text, length);
    koltra2_motion_free_text(text);
    return taken;
}

inline std::vector<unsigned char> TakeBytes(unsigned char* bytes, std::size_t length) {
    std::vector<unsigned char> taken(bytes, bytes + length);
    koltra2_motion_free_bytes(bytes);
    return taken;
}

}  // namespace detail

// A motion model: what the library reads from a motion file (its format,
// its encoding and every node), with the checker's findings and the
// verdict. Its JSON is the model's document of docs/motion-model.md.
class Motion {
  public:
    // Reads a motion file as KOLTRA2_LoadMotion reads it, and checks it; a
    // file the library refuses reads too, its verdict saying so. Throws
    // Error (KOLTRA2_MOTION_ERR_FILE) when it cannot be opened.
    static Motion Read(const std::filesystem::path& file) {
        koltra2_motion* motion = nullptr;
        char* error = nullptr;
        const int code = koltra2_motion_read(detail::PathText(file).c_str(), &motion, &error);
        detail::Check(code, error);
        return Motion(motion);
    }
    // The checker's report on a file, as JSON: {"file", "verdict", "findings"}.
    static std::string CheckFile(const std::filesystem::path& file) {
        char* report = nullptr;
        std::size_t length = 0;
        char* error = nullptr;
        const int code =
            koltra2_motion_check_file(detail::PathText(file).c_str(), &report, &length, &error);
        detail::Check(code, error);
        return detail::TakeText(report, length);
    }
    // A model from its JSON; Error (KOLTRA2_MOTION_ERR_JSON) names the field
    // of a document that is none.
    static Motion FromJson(std::string_view json) {
        koltra2_motion* motion = nullptr;
        char* error = nullptr;
        const int code = koltra2_motion_from_json(json.data(), json.size(), &motion, &error);
        detail::Check(code, error);
        return Motion(motion);
    }

    Motion(Motion&& other) noexcept : motion_(std::exchange(other.motion_, nullptr)) {}
    Motion& operator=(Motion&& other) noexcept {
        std::swap(motion_, other.motion_);
        return *this;
    }
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;
    ~Motion() { koltra2_motion_free(motion_); }

    std::string ToJson() const {
        char* json = nullptr;
        std::size_t length = 0;
        char* error = nullptr;
        const int code = koltra2_motion_to_json(motion_, &json, &length, &error);
        detail::Check(code, error);
        return detail::TakeText(json, length);
    }
    // Checks the motion as it stands, in memory: its findings and verdict
    // are made anew.
    void Check() {
        char* error = nullptr;
        const int code = koltra2_motion_check(motion_, &error);
        detail::Check(code, error);
    }
    // The image the board would receive, and its listing.
    Image Compile() const {
        unsigned char* image = nullptr;
        std::size_t length = 0;
        char* listing = nullptr;
        char* error = nullptr;
        const int code = koltra2_motion_compile(motion_, &image, &length, &listing, &error);
        detail::Check(code, error);
        Image compiled;
        compiled.bytes = detail::TakeBytes(image, length);
        compiled.listing = detail::TakeText(listing, std::char_traits<char>::length(listing));
        return compiled;
    }
    // The same motion in another format; what it cannot express is refused
    // (Error, KOLTRA2_MOTION_ERR_REFUSED), naming the node.
    Motion Convert(const std::string& format) const {
        koltra2_motion* converted = nullptr;
        char* error = nullptr;
        const int code = koltra2_motion_convert(motion_, format.c_str(), &converted, &error);
        detail::Check(code, error);
        return Motion(converted);
    }
    // A motion without nodes, of the format ("POSEDEF_V1R4",
    // "POSEDEF_WORD_N").
    static Motion Create(const std::string& format) {
        koltra2_motion* motion = nullptr;
        char* error = nullptr;
        const int code = koltra2_motion_create(format.c_str(), &motion, &error);
        detail::Check(code, error);
        return Motion(motion);
    }
    // Poses played in order: times[k] and the `axes` values from
    // values[k * axes] of pose k, between a start and an end (POSEDEF_V1R4).
    static Motion Sequence(const std::string& format, const std::vector<long long>& times,
                           std::size_t axes, const std::vector<long long>& values) {
        if (values.size() != times.size() * axes) {
            throw std::invalid_argument(
                "koltra2::motion::Motion::Sequence: " + std::to_string(values.size()) +
                " values for " + std::to_string(times.size()) + " poses of " +
                std::to_string(axes) + " axes");
        }
        koltra2_motion* motion = nullptr;
        char* error = nullptr;
        const int code = koltra2_motion_sequence(format.c_str(), times.size(), axes, times.data(),
                                                 values.data(), &motion, &error);
        detail::Check(code, error);
        return Motion(motion);
    }
    // A file read with its poses held to the axis profile `profile` (an empty
    // path: none; Read holds them to the one beside the file).
    static Motion ReadWithProfile(const std::filesystem::path& file,
                                  const std::filesystem::path& profile) {
        koltra2_motion* motion = nullptr;
        char* error = nullptr;
        const int code = koltra2_motion_read_with(
            detail::PathText(file).c_str(), detail::PathText(profile).c_str(), &motion, &error);
        detail::Check(code, error);
        return Motion(motion);
    }

    std::size_t NodeCount() const {
        std::size_t count = 0;
        detail::Check(koltra2_motion_node_count(motion_, &count, nullptr), nullptr);
        return count;
    }
    // The editing rules (koltra2_motion.h tells each): Insert and Append
    // return the new node's number. A refusal throws Error
    // (KOLTRA2_MOTION_ERR_REFUSED), the motion as it was.
    std::size_t Insert(std::size_t at, const std::string& kind) {
        Call(koltra2_motion_insert, at, kind.c_str());
        return at;
    }
    std::size_t Append(const std::string& kind) { return Insert(NodeCount(), kind); }
    void Remove(std::size_t node) { Call(koltra2_motion_remove, node); }
    void Move(std::size_t node, std::size_t to) { Call(koltra2_motion_move, node, to); }
    void MoveAfter(std::size_t node, std::size_t after) {
        Call(koltra2_motion_move_after, node, after);
    }
    void SetKind(std::size_t node, const std::string& kind) {
        Call(koltra2_motion_set_kind, node, kind.c_str());
    }
    // An edit as the JSON object koltra2_motion_edit takes.
    void Edit(const std::string& request) { Call(koltra2_motion_edit, request.c_str()); }

    std::string Kind(std::size_t node) const {
        const char* kind = nullptr;
        char* error = nullptr;
        detail::Check(koltra2_motion_get_kind(motion_, node, &kind, &error), error);
        return kind;
    }
    // A field by the model's name ("poseTime", "next" (-1: none), ...).
    long long Get(std::size_t node, const std::string& field) const {
        long long value = 0;
        char* error = nullptr;
        detail::Check(koltra2_motion_get(motion_, node, field.c_str(), &value, &error), error);
        return value;
    }
    void Set(std::size_t node, const std::string& field, long long value) {
        Call(koltra2_motion_set, node, field.c_str(), value);
    }
    long long Axis(std::size_t node, std::size_t axis) const {
        long long value = 0;
        char* error = nullptr;
        detail::Check(koltra2_motion_get_axis(motion_, node, axis, &value, &error), error);
        return value;
    }
    // Axis `axis` of pose `node`, which gets as many axes as that needs.
    void SetAxis(std::size_t node, std::size_t axis, long long value) {
        if (axis >= static_cast<std::size_t>(Get(node, "axisCount"))) {
            Set(node, "axisCount", static_cast<long long>(axis) + 1);
        }
        Call(koltra2_motion_set_axis, node, axis, value);
    }
    std::string Name(std::size_t node) const {
        char* name = nullptr;
        char* error = nullptr;
        detail::Check(koltra2_motion_get_name(motion_, node, &name, &error), error);
        return detail::TakeText(name, std::char_traits<char>::length(name));
    }
    void SetName(std::size_t node, const std::string& name) {
        Call(koltra2_motion_set_name, node, name.c_str());
    }
    // The axis profile the next Check holds the poses to; an empty path:
    // none.
    void SetProfile(const std::filesystem::path& profile) {
        const std::string text = detail::PathText(profile);
        Call(koltra2_motion_set_profile, profile.empty() ? nullptr : text.c_str());
    }

    // The findings of the reading or of the last Check.
    struct Finding {
        long long line = 0;  // 1 first; 0 for the file as a whole
        long long node = -1;
        bool error = false;
        std::string code;
        std::string message;
    };
    std::vector<Finding> Findings() const {
        std::size_t count = 0;
        detail::Check(koltra2_motion_finding_count(motion_, &count, nullptr), nullptr);
        std::vector<Finding> findings;
        for (std::size_t k = 0; k < count; ++k) {
            koltra2_motion_finding found{};
            char* error = nullptr;
            detail::Check(koltra2_motion_get_finding(motion_, k, &found, &error), error);
            findings.push_back(
                {found.line, found.node, found.error != 0, found.code, found.message});
        }
        return findings;
    }
    // What a file written from the motion leaves out of the one it was read
    // from; empty for nothing.
    std::string LeftOut() const {
        char* text = nullptr;
        char* error = nullptr;
        detail::Check(koltra2_motion_left_out(motion_, &text, &error), error);
        return detail::TakeText(text, std::char_traits<char>::length(text));
    }

    // The bytes Write would write.
    std::vector<unsigned char> Text(const WriteOptions& options = {}) const {
        unsigned char* bytes = nullptr;
        std::size_t length = 0;
        char* error = nullptr;
        const int code = koltra2_motion_text(motion_, detail::OptionsJson(options).c_str(), &bytes,
                                             &length, &error);
        detail::Check(code, error);
        return detail::TakeBytes(bytes, length);
    }
    // Writes the motion as the file, atomically: a refusal or a failure
    // (Error) leaves the file as it was. Back into the file it was read from,
    // it keeps that file's lines but those that must change; elsewhere it
    // is canonical. A file the library reads only in part is not written
    // over.
    void Write(const std::filesystem::path& file, const WriteOptions& options = {}) const {
        char* error = nullptr;
        const int code = koltra2_motion_write(motion_, detail::PathText(file).c_str(),
                                              detail::OptionsJson(options).c_str(), &error);
        detail::Check(code, error);
    }

  private:
    explicit Motion(koltra2_motion* motion) : motion_(motion) {}
    // Calls an edit of the motion with `arguments`, then the error.
    template <typename Function, typename... Arguments>
    void Call(Function function, Arguments... arguments) {
        char* error = nullptr;
        const int code = function(motion_, arguments..., &error);
        detail::Check(code, error);
    }
    koltra2_motion* motion_;
};

}  // namespace motion

}  // namespace koltra2

#endif  // KOLTRA2_HPP
