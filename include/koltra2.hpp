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
#ifndef KOLTRA2_HPP
#define KOLTRA2_HPP

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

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

// KOLTRA2_GetValue: variable `number` (0 to 255); 0 on any failure, as the
// C call cannot tell one.
inline short GetValue(int number) noexcept {
    return KOLTRA2_GetValue(number);
}

// KOLTRA2_SetValue: the low 16 bits of `value` to variable `number`.
inline Result SetValue(unsigned int number, int value, std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_SetValue(number, value));
}
inline void SetValue(unsigned int number, int value) {
    detail::Check(SetValue(number, value, std::nothrow), "KOLTRA2_SetValue");
}

// KOLTRA2_ServoPower.
inline Result ServoPower(bool on, std::nothrow_t) noexcept {
    return detail::AsResult(KOLTRA2_ServoPower(on ? 1 : 0));
}
inline void ServoPower(bool on) {
    detail::Check(ServoPower(on, std::nothrow), "KOLTRA2_ServoPower");
}

}  // namespace koltra2

#endif  // KOLTRA2_HPP
