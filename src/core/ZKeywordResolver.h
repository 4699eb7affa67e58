#pragma once
// Turns the keyword text of an enumeration back into its enumerator index,
// through a small chained hash table over the enumeration's Names table
// (N 8-bit keywords in enumerator order), built on the first lookup.
//
// Texts compare with the keywords ignoring ASCII case and diacritics, over
// the whole text. A text that is no keyword gives -1, after which the caller
// applies its own default. The hash covers only a short prefix of the text,
// folded for ASCII case, so a text with an accented letter inside that
// prefix normally lands in another chain and is not found.
//
// An empty text matches nothing, so empty entries of a table (enumerators
// without a keyword) are never found.
//
// Resolvers are meant as function-local statics. The first Get builds the
// table (no allocation); concurrent first lookups wait for the one that
// builds it; afterwards lookups only read and may run on any thread.
#include "core/ZString.h"
#include "core/ZTypes.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

template <int N, int = 2, class = int>
class ZKeywordResolver {
  static_assert(N > 0, "an enumeration has at least one keyword");

public:
  // names must hold N keywords (a null entry counts as the empty text) and
  // outlive the resolver.
  explicit ZKeywordResolver(const char* const* names) : mNames(names) {}

  // The enumerator index whose keyword equals text, or -1.
  int Get(const ZStringT<60>& text) {
    EnsureInitialized();
    if (text.GetLength() == 0) return -1;
    int s = Home(text, mPrefix);
    while (s != N) {
      if (Equals(text, Keyword(mSlot[s]))) return mSlot[s];
      s = mNext[s];
    }
    return -1;
  }

  // Chooses the hashed prefix length and lays out the slots and chains.
  void Initialize() {
    int longest = 0;
    for (int i = 0; i < N; ++i) longest = std::max(longest, int(std::strlen(Keyword(i))));
    mPrefix = ChoosePrefix(longest);

    int32 home[N];
    for (int i = 0; i < N; ++i) {
      home[i] = Home(Keyword(i), int(std::strlen(Keyword(i))), mPrefix);
      mSlot[i] = -1;
      mNext[i] = N;
    }
    bool placed[N] = {};
    for (int i = 0; i < N; ++i) {
      if (mSlot[home[i]] < 0) {
        mSlot[home[i]] = i;
        placed[i] = true;
      }
    }
    // Left-over keywords take the free slots in order and are chained
    // directly behind their home slot.
    int free = 0;
    for (int i = 0; i < N; ++i) {
      if (placed[i]) continue;
      while (mSlot[free] >= 0) ++free;
      mSlot[free] = i;
      mNext[free] = mNext[home[i]];
      mNext[home[i]] = free;
      ++free;
    }
  }

  // The enumerator index of text, or fallback for an empty text or one that
  // matches no keyword.
  int Parse(const ZStringT<60>& text, int fallback) {
    if (text.GetLength() == 0) return fallback;
    const int index = Get(text);
    return index < 0 ? fallback : index;
  }

  // The hashed prefix length (1 until the table is built).
  int GetPrefixLength() const { return mPrefix; }
  // The layout of slot s (0..N-1) once built: the enumerator it holds and
  // the next slot of its chain (N ends the chain).
  int GetSlotKeyword(int s) const { return mSlot[s]; }
  int GetSlotSuccessor(int s) const { return mNext[s]; }

private:
  const char* Keyword(int index) const { return mNames[index] ? mNames[index] : ""; }

  // Home slot of a text hashed over its first prefix characters: each
  // character folded for A..Z, its low byte read as a signed byte.
  template <class C>
  static int Home(const C* text, int length, int prefix) {
    const int m = length < prefix ? length : prefix;
    uint32 h = 1;
    for (int k = 1; k <= m; ++k) {
      const ZChar unit = ZCharacter::ToLower(ZCharacter::Widen(text[k - 1]));
      const int c = int8(uint8(unit & 0xFF));
      h ^= uint32(c * (k + 4));
    }
    return int(h % uint32(N));
  }
  static int Home(const ZStringT<60>& text, int prefix) {
    return text.GetLiteral() ? Home(text.GetLiteral(), text.GetLength(), prefix)
                             : Home(text.GetUnits(), text.GetLength(), prefix);
  }

  static bool Equals(const ZStringT<60>& text, const char* keyword) {
    const int order = text.GetLiteral()
                          ? ZStringT<60>::CompareStringsTemplate(text.GetLiteral(), keyword, ZStringT<60>::WholeText)
                          : ZStringT<60>::CompareStringsTemplate(text.GetUnits(), keyword, ZStringT<60>::WholeText);
    return order == 0;
  }

  // Prefers the shortest prefix that leaves at most two keywords per home
  // slot; otherwise the one with the fewest displaced keywords, weighed by
  // the longest chain.
  int ChoosePrefix(int longest) const {
    int best = INT_MAX;
    int chosen = 1;
    for (int b = 1; b <= longest; ++b) {
      int load[N] = {};
      for (int i = 0; i < N; ++i) ++load[Home(Keyword(i), int(std::strlen(Keyword(i))), b)];
      int maxLoad = 0, occupied = 0;
      for (int i = 0; i < N; ++i) {
        maxLoad = std::max(maxLoad, load[i]);
        occupied += std::max(load[i], 1);
      }
      const int cost = (occupied - N) * maxLoad;
      if (cost + b < best) {
        if (maxLoad < 3) return b;
        best = cost + b / 4;
        chosen = b;
      }
    }
    return chosen;
  }

  void EnsureInitialized() {
    int state = mState.load(std::memory_order_acquire);
    if (state == Built) return;
    if (state == Unbuilt && mState.compare_exchange_strong(state, Building, std::memory_order_acquire)) {
      Initialize();
      mState.store(Built, std::memory_order_release);
      return;
    }
    while (mState.load(std::memory_order_acquire) != Built) std::this_thread::yield();
  }

  enum : int32 { Unbuilt = 0, Building = 1, Built = 2 };

  const char* const* mNames;
  int32 mSlot[N];
  int32 mNext[N];
  int32 mPrefix = 1;
  std::atomic<int32> mState{Unbuilt};  // the initialised flag
};

// The enumeration convention: E holds Enum, Count, Names (at least Count
// keywords in enumerator order) and optionally Fallback, the enumerator of
// an empty text or one that names nothing (the first one without it).
// E::ParseString forwards here; each E gets its own resolver, built on its
// first lookup.
template <class E>
typename E::Enum ZParseKeyword(const ZStringT<60>& text) {
  static ZKeywordResolver<int(E::Count), 2, int> resolver(E::Names);
  int fallback = 0;
  if constexpr (requires { E::Fallback; }) fallback = int(E::Fallback);
  return typename E::Enum(resolver.Parse(text, fallback));
}
