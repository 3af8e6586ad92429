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
#ifndef KOLTRA2_HPP
#define KOLTRA2_HPP

#include <chrono>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "KOLTRA2_SDK.h"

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

// A call returned another code than Result::Ok. what() names the call and
// the code: "KOLTRA2_LoadMotion: KOLTRA2_ERR_FILE".
class Error : public std::runtime_error {
  public:
    Error(Result code, const char* call)
        : std::runtime_error(std::string(call) + ": " + ResultName(code)), code_(code) {}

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
    detail::Check(LoadMotion(file, std::nothrow), "KOLTRA2_LoadMotion");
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

// Polls the status every `interval` until no motion runs. Throws Error
// with Result::ErrComm when the status cannot be read.
inline void Wait(std::chrono::milliseconds interval = std::chrono::milliseconds(50)) {
    while (GetStatus() == Status::Busy) {
        std::this_thread::sleep_for(interval);
    }
}
// The same, for at most `timeout`: throws TimeoutError when a motion still
// runs then.
inline void Wait(std::chrono::steady_clock::duration timeout,
                 std::chrono::milliseconds interval = std::chrono::milliseconds(50)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (GetStatus() == Status::Busy) {
        const auto left = deadline - std::chrono::steady_clock::now();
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

}  // namespace koltra2

#endif  // KOLTRA2_HPP
