/*
 * Wraps each call of Wait in a function without arguments or result, so that a test table can hold
 * them as plain pointers; an exception from Wait passes through to the caller.
 */
#include "wait_forms.h"

#include <chrono>

#include "koltra2.hpp"

namespace wait_forms {

void UntilTheMotionEnds() {
    koltra2::Wait();
}

void AtMostThirtySeconds() {
    koltra2::Wait(std::chrono::seconds(30));
}

void AtMostThreeHundredMs() {
    koltra2::Wait(std::chrono::milliseconds(300));
}

void AtMostThirtyMsPollingEvery5() {
    koltra2::Wait(std::chrono::milliseconds(30), std::chrono::milliseconds(5));
}

void AtMostAMinutePollingEvery5() {
    koltra2::Wait(std::chrono::seconds(60), std::chrono::milliseconds(5));
}

void ForeverPollingEvery5() {
    koltra2::Wait(koltra2::WaitForever, std::chrono::milliseconds(5));
}

}  // namespace wait_forms
