#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "store/fact.h"

namespace store {

// The one store of typed facts. Each kind keeps its facts in the order they were added;
// nothing makes a fact unique. Readers get copies, so a value read stays valid after its
// fact is removed. A reader that wants one value takes the first match.
class FactStore {
 public:
  // Appends the fact at the end of its kind.
  void add_fact(Fact fact) {
    std::visit([this](auto&& f) { seq<std::decay_t<decltype(f)>>().push_back(std::move(f)); },
               std::move(fact));
  }

  // Removes the first fact equal to the pattern; false, changing nothing, when none is.
  bool remove_fact(const Fact& pattern) {
    return std::visit(
        [this](const auto& p) {
          auto& facts = seq<std::decay_t<decltype(p)>>();
          for (auto it = facts.begin(); it != facts.end(); ++it) {
            if (*it == p) {
              facts.erase(it);
              return true;
            }
          }
          return false;
        },
        pattern);
  }

  void remove_all_facts(FactKind kind) {
    switch (kind) {
      case FactKind::db: seq<Db>().clear(); break;
      case FactKind::blank: seq<Blank>().clear(); break;
      case FactKind::colors: seq<Colors>().clear(); break;
      case FactKind::duration: seq<Duration>().clear(); break;
      case FactKind::notes: seq<Notes>().clear(); break;
      case FactKind::factor: seq<Factor>().clear(); break;
      case FactKind::octave: seq<Octave>().clear(); break;
    }
  }

  // Copies of every fact of kind T, in stored order.
  template <class T>
  std::vector<T> all() const {
    return seq<T>();
  }

  // A copy of the first fact of kind T, or of the first one that `match` accepts.
  template <class T>
  std::optional<T> first() const {
    const auto& facts = seq<T>();
    if (facts.empty()) return std::nullopt;
    return facts.front();
  }
  template <class T, class Match>
  std::optional<T> first_if(Match match) const {
    for (const T& fact : seq<T>()) {
      if (match(fact)) return fact;
    }
    return std::nullopt;
  }

  template <class T>
  std::size_t count() const {
    return seq<T>().size();
  }

  // Visits every fact, kind by kind in FactKind order and within a kind in stored order.
  template <class Visit>
  void for_each(Visit visit) const {
    std::apply([&](const auto&... facts) { (visit_all(facts, visit), ...); }, kinds_);
  }

  friend bool operator==(const FactStore&, const FactStore&) = default;

 private:
  template <class T>
  std::vector<T>& seq() {
    return std::get<std::vector<T>>(kinds_);
  }
  template <class T>
  const std::vector<T>& seq() const {
    return std::get<std::vector<T>>(kinds_);
  }
  template <class Seq, class Visit>
  static void visit_all(const Seq& facts, Visit& visit) {
    for (const auto& fact : facts) visit(Fact{fact});
  }

  std::tuple<std::vector<Db>, std::vector<Blank>, std::vector<Colors>, std::vector<Duration>,
             std::vector<Notes>, std::vector<Factor>, std::vector<Octave>>
      kinds_;
};

}  // namespace store
