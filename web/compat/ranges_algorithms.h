/*
 * Adds whole-range searches and counts to std::ranges when libc++ is older than version 15000.
 * find_if holds the one search loop: find, any_of and all_of call it, and none_of negates any_of.
 * count passes an equality test to count_if in the same way. The standard headers come before the
 * version test because they define the macro it reads.
 */
#pragma once
// Debian's emscripten ships the C++ library of LLVM 14, which has <ranges> but not yet the
// range algorithms. The web build includes this in every file so the shared code builds
// unchanged; a newer library has its own, and then this adds nothing.
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

namespace std::ranges {
namespace web_compat {

// The using declaration lets std::begin serve arrays and standard containers, while a type's own
// begin is still found through its namespace.
template <class Range>
constexpr auto begin_of(Range&& r) { using std::begin; return begin(r); }
template <class Range>
constexpr auto end_of(Range&& r) { using std::end; return end(r); }

// Returns the first match, or the end when there is none or the range is empty. The iterator
// points into r, so r must outlive it.
struct FindIf {
  template <class Range, class Pred, class Proj = std::identity>
  constexpr auto operator()(Range&& r, Pred pred, Proj proj = {}) const {
    auto it = begin_of(r);
    const auto last = end_of(r);
    for (; it != last; ++it) {
      if (std::invoke(pred, std::invoke(proj, *it))) break;
    }
    return it;
  }
};

struct Find {
  template <class Range, class T, class Proj = std::identity>
  constexpr auto operator()(Range&& r, const T& value, Proj proj = {}) const {
    // The projection runs inside FindIf, so x is already the projected value that gets compared.
    return FindIf{}(r, [&](const auto& x) { return x == value; }, proj);
  }
};

struct CountIf {
  template <class Range, class Pred, class Proj = std::identity>
  constexpr std::ptrdiff_t operator()(Range&& r, Pred pred, Proj proj = {}) const {
    std::ptrdiff_t n = 0;
    // auto&& also binds the temporary proxies that a range such as std::vector<bool> yields.
    for (auto&& x : r) n += std::invoke(pred, std::invoke(proj, x)) ? 1 : 0;
    return n;
  }
};

struct Count {
  template <class Range, class T, class Proj = std::identity>
  constexpr std::ptrdiff_t operator()(Range&& r, const T& value, Proj proj = {}) const {
    return CountIf{}(r, [&](const auto& x) { return x == value; }, proj);
  }
};

struct AnyOf {
  template <class Range, class Pred, class Proj = std::identity>
  constexpr bool operator()(Range&& r, Pred pred, Proj proj = {}) const {
    return FindIf{}(r, pred, proj) != end_of(r);
  }
};

// Searches for the first element that fails pred. For {2, 4, 5} and "is even" it stops at 5, which
// is not the end, so the answer is false. An empty range gives true.
struct AllOf {
  template <class Range, class Pred, class Proj = std::identity>
  constexpr bool operator()(Range&& r, Pred pred, Proj proj = {}) const {
    return FindIf{}(r, std::not_fn(pred), proj) == end_of(r);
  }
};

struct NoneOf {
  template <class Range, class Pred, class Proj = std::identity>
  constexpr bool operator()(Range&& r, Pred pred, Proj proj = {}) const {
    return !AnyOf{}(r, pred, proj);
  }
};

}  // namespace web_compat

// Objects rather than functions, so callers write std::ranges::find(r, v) and the call operator
// deduces the types.
inline constexpr web_compat::Find find{};
inline constexpr web_compat::FindIf find_if{};
inline constexpr web_compat::Count count{};
inline constexpr web_compat::CountIf count_if{};
inline constexpr web_compat::AnyOf any_of{};
inline constexpr web_compat::AllOf all_of{};
inline constexpr web_compat::NoneOf none_of{};

}  // namespace std::ranges

#endif
