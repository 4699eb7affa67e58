#pragma once
// ZStringSearch: a pattern prepared once and then found quickly in many
// texts (Sunday's quick search), ignoring diacritics and, if asked, the case
// of A..Z.
//
// Pattern and texts are compared unit by unit after the same preparation:
// diacritics removed, and A..Z folded to a..z in insensitive mode. The shift
// table is indexed by the low 8 bits of a prepared unit; when several
// pattern units share those bits the last one sets the entry, which gives
// the shortest of their skips, so no match is ever skipped.
//
// Initialize allocates (std::bad_alloc on failure). Searching never
// allocates, copies or throws and only reads the object, so one prepared
// search may serve several threads as long as nobody re-initialises it.
#include "core/ZChar.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "data/ZBuffer.h"

class ZStringSearch {
public:
  // Preparation of a text unit in case-sensitive mode.
  struct ProcessorRemoveDiacritics {
    static ZChar Process(ZChar c) { return ZCharacter::SensitiveKey(c); }
  };
  // Preparation of a text unit in insensitive mode.
  struct ProcessorRemoveDiacriticsLowerCase {
    static ZChar Process(ZChar c) { return ZCharacter::InsensitiveKey(c); }
  };

  // An empty, case-insensitive pattern: every search returns its start.
  ZStringSearch();

  // Prepares the pattern; caseSensitive keeps the case of A..Z (diacritics
  // are removed either way). Replaces any earlier pattern and table.
  void Initialize(ZStringT<60> pattern, char caseSensitive);

  // Index of the first occurrence at or after start, or -1. An empty
  // pattern gives start when start is within the text. A negative start
  // counts as 0.
  int Search(const ZStringT<60>& text, int start) const;

  // The search loop over text[0, length) (T is char for borrowed literals,
  // whose bytes are widened like every literal, or ZChar); Processor
  // prepares each text unit and must be the one the pattern was prepared
  // with. Requires 0 <= start <= length - pattern length.
  template <class Processor, class T>
  int SearchT(const T* text, int length, int start, const Processor& processor) const;

  int GetPatternLength() const { return int(mPattern.GetSize() / sizeof(ZChar)); }
  bool IsCaseSensitive() const { return mCaseSensitive != 0; }

private:
  const ZChar* PatternUnits() const { return reinterpret_cast<const ZChar*>(mPattern.GetData()); }

  char mCaseSensitive = 0;
  // The prepared units, no terminator.
  ZBuffer mPattern;
  // Skip distance by the low 8 bits of the prepared unit just past the window.
  int32 mShift[256];
};

template <class Processor, class T>
int ZStringSearch::SearchT(const T* text, int length, int start, const Processor& processor) const {
  const ZChar* pattern = PatternUnits();
  const int m = GetPatternLength();
  const int last = length - m;
  for (int p = start; p <= last;) {
    int i = 0;
    while (i < m && processor.Process(ZCharacter::Widen(text[p + i])) == pattern[i]) ++i;
    if (i == m) return p;
    // The unit past the window decides the skip; at the end of the text
    // there is none and no further window fits.
    if (p == last) break;
    p += mShift[processor.Process(ZCharacter::Widen(text[p + m])) & 0xFF];
  }
  return -1;
}
