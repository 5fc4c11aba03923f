/*
 * Checks a fact store through its public calls: facts go in with add_fact, leave by equal value or
 * by whole kind, and are read back through all, first, first_if, count and for_each. Each test
 * fills a store of its own, so none relies on another having run. The two helpers handle
 * durations, whose single number makes stored order easy to compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/fact_store.h"

namespace {

using namespace store;

std::vector<std::int16_t> durations(const FactStore& facts) {
  std::vector<std::int16_t> values;
  for (const Duration& d : facts.all<Duration>()) values.push_back(d.hundredths);
  return values;
}

// Calls add_fact once per value in list order, repeats included.
FactStore with_durations(std::initializer_list<std::int16_t> values) {
  FactStore facts;
  for (auto v : values) facts.add_fact(Duration{v});
  return facts;
}

TEST(FactStoreOrder, RemovalsAndReaddsKeepAddedOrder) {
  FactStore facts = with_durations({1, 2, 3});
  ASSERT_TRUE(facts.remove_fact(Duration{3}));  // the last one
  facts.add_fact(Duration{4});
  EXPECT_EQ(durations(facts), (std::vector<std::int16_t>{1, 2, 4}));
  ASSERT_TRUE(facts.remove_fact(Duration{1}));  // the first one
  // An equal value added again goes to the end, not back to its old place: {2, 4} becomes {2, 4,
  // 1}.
  facts.add_fact(Duration{1});
  EXPECT_EQ(durations(facts), (std::vector<std::int16_t>{2, 4, 1}));
  EXPECT_EQ(facts.first<Duration>()->hundredths, 2);
}

TEST(FactStoreOrder, KindsAreKeptApart) {
  FactStore facts;
  facts.add_fact(Factor{1});
  facts.add_fact(Octave{1});
  facts.add_fact(Duration{1});
  // The stored facts also hold 1, so matching on the number without the kind would remove one of
  // them here.
  EXPECT_FALSE(facts.remove_fact(Blank{1}));
  EXPECT_TRUE(facts.remove_fact(Octave{1}));
  EXPECT_EQ(facts.count<Factor>(), 1u);
  EXPECT_EQ(facts.count<Duration>(), 1u);
  EXPECT_EQ(facts.count<Octave>(), 0u);
}

TEST(FactStoreRemove, TakesTheFirstEqualFactEachCall) {
  FactStore facts;
  facts.add_fact(Db{101, " 1", 101});
  facts.add_fact(Db{102, " 2", 102});
  facts.add_fact(Db{101, " 1", 101});
  facts.add_fact(Db{101, " 1", 999});
  // The order left shows which of the two equal facts went: by third field it is 102, 101, 999,
  // where dropping the later one would leave 101, 102, 999.
  EXPECT_TRUE(facts.remove_fact(Db{101, " 1", 101}));
  EXPECT_EQ(facts.all<Db>(),
            (std::vector<Db>{{102, " 2", 102}, {101, " 1", 101}, {101, " 1", 999}}));
  EXPECT_TRUE(facts.remove_fact(Db{101, " 1", 101}));
  EXPECT_FALSE(facts.remove_fact(Db{101, " 1", 101}));
  EXPECT_EQ(facts.all<Db>(), (std::vector<Db>{{102, " 2", 102}, {101, " 1", 999}}));
}

TEST(FactStoreRemove, NoMatchChangesNothing) {
  FactStore facts;
  facts.add_fact(Db{101, " 1", 101});
  facts.add_fact(Colors{ColorItem::frame, 7});
  // Comparing with a full copy covers the order and content of every kind, not just a count.
  FactStore before = facts;
  EXPECT_FALSE(facts.remove_fact(Db{101, "1 ", 101}));  // label differs byte for byte
  EXPECT_FALSE(facts.remove_fact(Colors{ColorItem::p_bkgrd, 7}));
  EXPECT_FALSE(facts.remove_fact(Notes{{}}));
  EXPECT_EQ(facts, before);
}

TEST(FactStoreRemove, DurationReplacementDropsEveryCurrentValue) {
  FactStore facts = with_durations({5, 7, 5});
  // Read once, before the loop: asking for the first value on each pass would move on to 7 and
  // empty the kind. Held at 5, the loop removes two facts and ends when the third call returns
  // false.
  const std::int16_t current = facts.first<Duration>()->hundredths;
  while (facts.remove_fact(Duration{current})) {
  }
  facts.add_fact(Duration{9});
  EXPECT_EQ(durations(facts), (std::vector<std::int16_t>{7, 9}));
}

TEST(FactStoreRemove, RemoveAllFactsEmptiesOneKind) {
  FactStore facts = with_durations({1, 2});
  facts.add_fact(Blank{116});
  facts.remove_all_facts(FactKind::duration);
  facts.remove_all_facts(FactKind::notes);  // empty already
  EXPECT_EQ(facts.count<Duration>(), 0u);
  EXPECT_EQ(facts.first<Blank>()->cell, 116);
}

TEST(FactStoreReaders, FirstIfTakesTheFirstMatchInStoredOrder) {
  FactStore facts;
  facts.add_fact(Colors{ColorItem::frame, 1});
  facts.add_fact(Colors{ColorItem::bkgrd, 2});
  facts.add_fact(Colors{ColorItem::bkgrd, 3});
  auto bkgrd = facts.first_if<Colors>([](const Colors& c) { return c.item == ColorItem::bkgrd; });
  ASSERT_TRUE(bkgrd);
  EXPECT_EQ(bkgrd->attr, 2);
  EXPECT_FALSE(facts.first_if<Colors>([](const Colors& c) { return c.item == ColorItem::tile; }));
  EXPECT_FALSE(facts.first<Octave>());
}

TEST(FactStoreReaders, CopiesOutliveRemovedFacts) {
  FactStore facts;
  const std::string long_label(100, 'x');  // past any small-string buffer
  facts.add_fact(Db{101, long_label, 101});
  facts.add_fact(Notes{{1, 2, 3}});
  // Both results are taken before the removals and the later add, which may reuse freed memory; a
  // result still pointing into the store could then show other text.
  auto db = facts.first<Db>();
  auto notes = facts.all<Notes>();
  ASSERT_TRUE(facts.remove_fact(*db));
  facts.remove_all_facts(FactKind::notes);
  facts.add_fact(Db{102, std::string(100, 'y'), 102});
  EXPECT_EQ(db->label, long_label);
  EXPECT_EQ(notes.at(0).list, (std::vector<std::int16_t>{1, 2, 3}));
}

TEST(FactStoreReaders, ForEachGoesKindByKindInStoredOrder) {
  FactStore facts;
  facts.add_fact(Octave{1});
  facts.add_fact(Duration{5});
  facts.add_fact(Colors{ColorItem::frame, 2});
  facts.add_fact(Duration{6});
  facts.add_fact(Db{101, " 1", 101});
  std::vector<Fact> seen;
  facts.for_each([&](const Fact& f) { seen.push_back(f); });
  // Duration 5 and 6 come out adjacent although a Colors fact was added between them.
  EXPECT_EQ(seen, (std::vector<Fact>{Db{101, " 1", 101}, Colors{ColorItem::frame, 2}, Duration{5},
                                     Duration{6}, Octave{1}}));
}

}  // namespace
