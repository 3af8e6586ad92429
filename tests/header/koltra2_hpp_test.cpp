// The C++ header alone, as C++17.
#include "koltra2.hpp"

#include <chrono>
#include <type_traits>
#include <utility>

static_assert(static_cast<int>(koltra2::Result::Ok) == KOLTRA2_OK &&
              static_cast<int>(koltra2::Result::ErrFile) == KOLTRA2_ERR_FILE &&
              static_cast<int>(koltra2::Result::ErrFormat) == KOLTRA2_ERR_FORMAT &&
              static_cast<int>(koltra2::Result::ErrComm) == KOLTRA2_ERR_COMM &&
              static_cast<int>(koltra2::Result::Busy) == KOLTRA2_BUSY &&
              static_cast<int>(koltra2::Result::ErrRange) == KOLTRA2_ERR_RANGE);
static_assert(std::is_base_of_v<std::runtime_error, koltra2::Error>);
static_assert(std::is_same_v<decltype(KOLTRA2_TEXT("ab")), const KOLTRA2_CHAR (&)[3]>,
              "a literal of the library's text type");

void (*loadMotion)(const std::filesystem::path&) = koltra2::LoadMotion;
koltra2::Result (*loadMotionNoThrow)(const std::filesystem::path&,
                                     std::nothrow_t) noexcept = koltra2::LoadMotion;
koltra2::Status (*getStatus)() = koltra2::GetStatus;
short (*getValue)(int) noexcept = koltra2::GetValue;
// Both variable calls number variables by the same type.
void (*setValue)(int, int) = koltra2::SetValue;
koltra2::Result (*setValueNoThrow)(int, int, std::nothrow_t) noexcept = koltra2::SetValue;
// One Wait, its timeout first: a second overload would make Wait(seconds(30)) ambiguous.
void (*wait)(std::chrono::steady_clock::duration, std::chrono::milliseconds) = koltra2::Wait;
static_assert(std::is_base_of_v<std::runtime_error, koltra2::TimeoutError>);

// ServoPower takes a bool or an int; text, pointers and floating-point numbers,
// which would turn into true without a word, do not compile.
template <typename T, typename = void>
struct ServoPowerTakes : std::false_type {};
template <typename T>
struct ServoPowerTakes<T, std::void_t<decltype(koltra2::ServoPower(std::declval<T>()))>>
    : std::true_type {};
static_assert(ServoPowerTakes<bool>::value && ServoPowerTakes<int>::value);
static_assert(!ServoPowerTakes<const char*>::value && !ServoPowerTakes<double>::value &&
              !ServoPowerTakes<float>::value);
