// Every form of koltra2::Wait that the README and koltra2.hpp show, each
// written as a host writes it (wait_forms.cpp), so that the suite runs them
// and another compiler can be asked whether each call picks one function.
#ifndef KOLTRA2_TESTS_CXX_WAIT_FORMS_H
#define KOLTRA2_TESTS_CXX_WAIT_FORMS_H

namespace wait_forms {

void UntilTheMotionEnds();           // koltra2::Wait()
void AtMostThirtySeconds();          // koltra2::Wait(std::chrono::seconds(30))
void AtMostThreeHundredMs();         // koltra2::Wait(std::chrono::milliseconds(300))
void AtMostThirtyMsPollingEvery5();  // Wait(milliseconds(30), milliseconds(5))
void AtMostAMinutePollingEvery5();   // Wait(seconds(60), milliseconds(5))
void ForeverPollingEvery5();         // Wait(koltra2::WaitForever, milliseconds(5))

}  // namespace wait_forms

#endif  // KOLTRA2_TESTS_CXX_WAIT_FORMS_H
