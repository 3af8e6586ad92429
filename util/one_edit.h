// The rule by which the checker and the tool offer "did you mean": a word one edit from a
// known one, for keywords of a motion file and for the tool's own commands
// alike.
#ifndef KOLTRA2_UTIL_ONE_EDIT_H
#define KOLTRA2_UTIL_ONE_EDIT_H

#include <string>
#include <string_view>
#include <utility>

namespace koltra2::util {

// True when `a` becomes `b` by one edit: a unit inserted, dropped or
// changed, or two neighbouring units exchanged; or when they differ in the
// case of ASCII letters alone. Units are char (ASCII) or char16_t.
template <typename Unit>
bool OneEditApart(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b) {
    const auto upper = [](Unit unit) {
        return unit >= Unit('a') && unit <= Unit('z') ? static_cast<Unit>(unit - 'a' + 'A') : unit;
    };
    std::basic_string<Unit> left;
    std::basic_string<Unit> right;
    for (const Unit unit : a) {
        left.push_back(upper(unit));
    }
    for (const Unit unit : b) {
        right.push_back(upper(unit));
    }
    if (left == right) {
        return true;
    }
    if (left.size() > right.size()) {
        std::swap(left, right);
    }
    std::size_t i = 0;
    while (i < left.size() && left[i] == right[i]) {
        ++i;
    }
    const std::basic_string_view<Unit> l(left);
    const std::basic_string_view<Unit> r(right);
    if (left.size() + 1 == right.size()) {
        return l.substr(i) == r.substr(i + 1);
    }
    if (left.size() != right.size()) {
        return false;
    }
    if (l.substr(i + 1) == r.substr(i + 1)) {
        return true;
    }
    return i + 1 < l.size() && l[i] == r[i + 1] && l[i + 1] == r[i] &&
           l.substr(i + 2) == r.substr(i + 2);
}

}  // namespace koltra2::util

#endif  // KOLTRA2_UTIL_ONE_EDIT_H
