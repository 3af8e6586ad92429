// Names that mean the same thing on every platform the tests run on, written
// once here so the suites need no platform switches of their own.
#ifndef KOLTRA2_TESTS_SUPPORT_PLATFORM_NAMES_H
#define KOLTRA2_TESTS_SUPPORT_PLATFORM_NAMES_H

namespace koltra2::testing {

// The null device: it opens like a file but is a device.
#if defined(_WIN32)
inline constexpr char16_t NULL_DEVICE[] = u"NUL";
#else
inline constexpr char16_t NULL_DEVICE[] = u"/dev/null";
#endif

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_SUPPORT_PLATFORM_NAMES_H
