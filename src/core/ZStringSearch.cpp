/*
 * Initialize stores the pattern's units after the same preparation that Search later applies to
 * the text, and fills the skip table. Search chooses the processor from mCaseSensitive and the
 * text's literal or unit form, then runs SearchT.
 */
#include "core/ZStringSearch.h"

namespace {

template <class Processor>
void PrepareUnits(const ZStringT<60>& pattern, ZChar* units) {
  for (int i = 0; i < pattern.GetLength(); ++i) units[i] = Processor::Process(pattern[i]);
}

}  // namespace

ZStringSearch::ZStringSearch() {
  for (int32& s : mShift) s = 1;
}

void ZStringSearch::Initialize(ZStringT<60> pattern, char caseSensitive) {
  mCaseSensitive = caseSensitive;
  const int m = pattern.GetLength();
  mPattern.Clear();
  mPattern.Allocate((long long)m * (long long)sizeof(ZChar));
  ZChar* units = reinterpret_cast<ZChar*>(mPattern.GetData());
  if (caseSensitive)
    PrepareUnits<ProcessorRemoveDiacritics>(pattern, units);
  else
    PrepareUnits<ProcessorRemoveDiacriticsLowerCase>(pattern, units);

  // A unit absent from the pattern skips the window and the unit past it; for "abc", a, b and c
  // give shifts 3, 2 and 1.
  for (int32& s : mShift) s = m + 1;
  for (int i = 0; i < m; ++i) mShift[units[i] & 0xFF] = m - i;
}

int ZStringSearch::Search(const ZStringT<60>& text, int start) const {
  // A negative start would read before the text.
  if (start < 0) start = 0;
  const int length = text.GetLength(), m = GetPatternLength();
  // This also rejects a pattern longer than the text.
  if (length - m < start) return -1;
  if (m < 1) return start;
  auto run = [&](const auto& processor) {
    if (const char* literal = text.GetLiteral()) return SearchT(literal, length, start, processor);
    return SearchT(text.GetUnits(), length, start, processor);
  };
  if (mCaseSensitive) return run(ProcessorRemoveDiacritics());
  return run(ProcessorRemoveDiacriticsLowerCase());
}
