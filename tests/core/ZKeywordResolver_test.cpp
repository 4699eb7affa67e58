/*
 * Tests ZKeywordResolver, which maps a keyword from a fixed table to its index, ignoring case and
 * accents, and returns -1 for any other text. The lookup table is built on the first Get. Before
 * that, GetPrefixLength reports 1; afterwards it reports the hashed prefix length chosen for the
 * table. Keywords that share a home slot are chained through successor links, and a match is still
 * compared in full, so texts that differ only beyond the prefix are rejected. Parse returns a
 * given default for unknown text, and threads doing their first lookups at the same time must all
 * get correct answers.
 */
#include "core/ZKeywordResolver.h"

#include "core/ZString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Keyword tables as the enumerations keep them (null-terminated).
const char* const StdFontNames[] = {"normal", "bold", "italic", "small", "large1", "large2", "large3", "large4", nullptr};
const char* const ThreadPriorityNames[] = {"Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical", nullptr};
const char* const ADSRTempoSyncNames[] = {"Off",
                                          "Straight",
                                          "Straight & Triplets (4)",
                                          "Straight & Triplets (8)",
                                          "Straight & Triplets (16)",
                                          "1/16",
                                          "1/8",
                                          "1/4",
                                          nullptr};
const char* const EnvelopeItemTypeNames[] = {"Mode 1",   "Mode 2",   "Mode 3", "Free 1", "Double 1",  "Double 2", "Smooth 1",
                                             "Smooth 2", "Stairs",   "Pulses", "Saw",    "Triangles", "Sines",    nullptr};
const char* const ChannelModeNames[] = {"Left + Right",
                                        "Left",
                                        "Right",
                                        "Mono",
                                        "Stereo",
                                        "Mono + Stereo",
                                        "Left + Right (neg)",
                                        "Left & zero Right",
                                        "Right & zero Left",
                                        "Mono & zero Stereo",
                                        "Stereo & zero Mono",
                                        "Surround",
                                        "Ambisonics",
                                        nullptr};
const char* const SmoothingNames[] = {"Mode 1", "Mode 2", nullptr};

// Reads the char16_t literal as ZChar units, so accented test texts can be written as u literals.
ZStringT<60> Units(const char16_t* text) { return ZStringT<60>(reinterpret_cast<const ZChar*>(text)); }

// A copy held as 16-bit units, upper-cased.
ZStringT<60> UpperUnits(const char* text) {
  ZStringT<60> s{std::string(text).c_str()};
  s.UpperCase();
  return s;
}

// N is the keyword count. The array holds N+1 entries because of the trailing nullptr.
template <int N>
void ExpectEveryKeywordResolves(const char* const (&names)[N + 1], int wantPrefix, const char* table) {
  ZKeywordResolver<N, 2, int> resolver(names);
  for (int i = 0; i < N; ++i) {
    EXPECT_EQ(resolver.Get(ZStringT<60>(names[i])), i) << table << " " << names[i];
    EXPECT_EQ(resolver.Get(UpperUnits(names[i])), i) << table << " " << names[i];
    // Adding '#' must miss, which shows the whole keyword is compared and not just its start.
    EXPECT_EQ(resolver.Get(ZStringT<60>((std::string(names[i]) + "#").c_str())), -1) << table << " " << names[i];
  }
  // Checked after the lookups above, which built the table and set the prefix length.
  EXPECT_EQ(resolver.GetPrefixLength(), wantPrefix) << table;
}

TEST(ZKeywordResolver, EveryKeywordOfATableResolvesToItsIndex) {
  ExpectEveryKeywordResolves<8>(StdFontNames, 6, "StdFont");
  ExpectEveryKeywordResolves<7>(ThreadPriorityNames, 1, "ThreadPriority");
  ExpectEveryKeywordResolves<8>(ADSRTempoSyncNames, 3, "ADSRTempoSync");
  ExpectEveryKeywordResolves<13>(EnvelopeItemTypeNames, 8, "EnvelopeItemType");
  ExpectEveryKeywordResolves<13>(ChannelModeNames, 5, "ChannelMode");
  ExpectEveryKeywordResolves<2>(SmoothingNames, 1, "Smoothing");
}

TEST(ZKeywordResolver, CaseAccentsAndPrefix) {
  // Static locals are constructed only once, so the tables built here are reused if the test runs
  // again.
  static ZKeywordResolver<8, 2, int> fonts(StdFontNames);
  static ZKeywordResolver<13, 2, int> channels(ChannelModeNames);
  static ZKeywordResolver<7, 2, int> priorities(ThreadPriorityNames);
  // Each got value is computed while the array is initialized, so the first Get on each resolver
  // builds its table.
  struct Case {
    const char* name;
    int got, want;
  } cases[] = {
      {"normal", fonts.Get("normal"), 0},
      {"NORMAL", fonts.Get("NORMAL"), 0},
      {"Normal", fonts.Get("Normal"), 0},
      {"trailing blank", fonts.Get("Normal "), -1},
      {"empty", priorities.Get(""), -1},
      {"prefix of a keyword", priorities.Get("Hig"), -1},
      // Differs only beyond the hashed prefix (5): still compared in full.
      {"beyond prefix", channels.Get("Stereo & zero Mona"), -1},
      // Accented beyond the prefix: the insensitive comparison finds it.
      {"accent beyond prefix", channels.Get(Units(u"Stereo & z\u00e9ro Mono")), 10},
      // Accented inside the prefix: hashes to another chain.
      {"accent inside prefix", fonts.Get(Units(u"n\u00e9rmal")), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ZKeywordResolver, FirstLookupBuildsTheTableOnce) {
  ZKeywordResolver<8, 2, int> resolver(StdFontNames);
  // Before any lookup the prefix length reads 1. The first Get builds the table and sets it to 6
  // for the font names.
  EXPECT_EQ(resolver.GetPrefixLength(), 1);
  EXPECT_EQ(resolver.Get("bold"), 1);
  EXPECT_EQ(resolver.GetPrefixLength(), 6);
  EXPECT_EQ(resolver.Get("large4"), 7);
  // A second lookup leaves the prefix length alone, so the table is built only once.
  EXPECT_EQ(resolver.GetPrefixLength(), 6);
}

TEST(ZKeywordResolver, WorkedBuildOfThreeKeywords) {
  // "off" and "on" share home slot 2, "grayed" sits at 1: the second pass
  // puts "on" into slot 0 and chains it behind slot 2.
  const char* const names[] = {"off", "on", "grayed"};
  // There is no trailing nullptr here: N=3 covers the whole array.
  ZKeywordResolver<3, 2, int> resolver(names);
  EXPECT_EQ(resolver.Get("ON"), 1);
  EXPECT_EQ(resolver.GetPrefixLength(), 1);
  // Slot 0 holds "on" and ends its chain (successor 3, equal to N), slot 1 holds "grayed", and
  // slot 2 holds "off" linked to slot 0. So "ON" first meets "off" in slot 2, fails the
  // comparison, and follows the link to slot 0.
  const int slots[] = {1, 2, 0}, successors[] = {3, 3, 0};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(resolver.GetSlotKeyword(s), slots[s]) << s;
    EXPECT_EQ(resolver.GetSlotSuccessor(s), successors[s]) << s;
  }
}

TEST(ZKeywordResolver, EmptyEntriesAreNeverFound) {
  // Enumerators without a keyword: the build succeeds and only the named
  // entries resolve; the empty text is no keyword.
  const char* const someEmpty[] = {"arrow", "wait", "", nullptr};
  ZKeywordResolver<4, 2, int> resolver(someEmpty);
  // The empty text never resolves, even though the table contains an empty entry.
  EXPECT_EQ(resolver.Get(""), -1);
  EXPECT_EQ(resolver.Get("WAIT"), 1);
  // Parse returns its second argument when the text resolves to nothing, for both empty and
  // unknown text.
  EXPECT_EQ(resolver.Parse("", 1), 1);
  EXPECT_EQ(resolver.Parse("busy", 1), 1);
  EXPECT_EQ(resolver.Parse("arrow", 1), 0);

  const char* const allEmpty[] = {"", "", ""};
  // With only empty entries the build still succeeds, and the prefix length stays at 1.
  ZKeywordResolver<3, 2, int> empty(allEmpty);
  EXPECT_EQ(empty.Get(""), -1);
  EXPECT_EQ(empty.GetPrefixLength(), 1);
}

TEST(ZKeywordResolver, ConcurrentFirstLookupsAgree) {
  ZKeywordResolver<13, 2, int> resolver(EnvelopeItemTypeNames);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Each thread starts at a different keyword, so the first lookups all arrive while the table
    // is being built.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (int i = 0; i < 13; ++i)
          if (resolver.Get(ZStringT<60>(EnvelopeItemTypeNames[(i + t) % 13])) != (i + t) % 13) ++wrong[t];
    });
  }
  for (auto& t : threads) t.join();
  // Each thread writes only its own counter in wrong, and all counters must stay zero.
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
