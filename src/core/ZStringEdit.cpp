// Editing members of the strings: splitting, words, replacement, sentence and
// short forms.
#include <new>

#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringList.h"

template <int N>
void ZStringT<N>::Split(ZChar separator, ZStringList& list) const {
  SplitT(typename CutOffClassificators::SpecificCharacter(separator), list, ZStringT<60>());
}

template <int N>
void ZStringT<N>::ExtractWords(ZStringList& words, char joinNumbers) const {
  // The end of the alphanumeric run that starts at p.
  auto runEnd = [this](int p) {
    while (p < Length && IsAlphanumeric((*this)[p])) ++p;
    return p;
  };
  // Each pass appends one word; a pass that finds only separators up to the
  // end appends an empty one. With joinNumbers the look-ahead past the last
  // word consumes trailing separators, so no empty word follows it.
  int p = 0;
  while (p < Length) {
    while (p < Length && !IsAlphanumeric((*this)[p])) ++p;
    int end = runEnd(p);
    ZStringT<60> word = GetSubString(p, end - p);
    int next = end;
    if (joinNumbers) {
      for (;;) {
        int start = end;
        while (start < Length && !IsAlphanumeric((*this)[start])) ++start;
        if (start >= Length) {
          next = Length;
          break;
        }
        int digitsEnd = start;
        while (digitsEnd < Length && IsDigit((*this)[digitsEnd])) ++digitsEnd;
        if (digitsEnd == start || (digitsEnd < Length && IsAlphanumeric((*this)[digitsEnd]))) {
          next = start;
          break;
        }
        word << ZStringT<60>(" ") << GetSubString(start, digitsEnd - start);
        end = digitsEnd;
      }
    }
    words.Add(word);
    p = next;
  }
}

template <int N>
int ZStringT<N>::ReplaceAll(ZChar from, ZChar to) {
  if (Length == 0) return 0;
  PrepareToModify();
  ZChar* units = Units();
  int count = 0;
  for (int i = 0; i < Length; ++i) {
    if (units[i] == from) {
      units[i] = to;
      ++count;
    }
  }
  return count;
}

template <int N>
int ZStringT<N>::ReplaceText(const ZStringT<60>& what, const ZStringT<60>& with, bool caseSensitive) {
  const int patternLength = what.GetLength();
  if (patternLength == 0) return 0;  // an empty pattern would match everywhere
  ZStringT<60> pattern(what);
  if (!caseSensitive) pattern.LowerCase();

  // Matches left to right; the search goes on behind each match, which is
  // where it goes on behind each inserted replacement.
  ZListT<int32, ZItemType::Value, 1, 16> matches;
  for (int p = SearchForward(pattern, 0, !caseSensitive); p >= 0;
       p = SearchForward(pattern, p + patternLength, !caseSensitive))
    matches.Add(p);
  const int count = matches.GetCount();
  if (count == 0) return 0;

  const int64 newLength = int64(Length) + int64(count) * (with.GetLength() - patternLength);
  if (newLength >= INT_MAX) throw std::bad_alloc();
  ZStringT result;
  ZChar* out = result.InitializeUnits(int(newLength));
  auto copyOwn = [this](ZChar* to, int from, int n) {
    if (StorageMode == Literal)
      ZPrivate::ZCopyUnits(to, Storage.Text + from, n);
    else
      ZPrivate::ZCopyUnits(to, Units() + from, n);
  };
  int from = 0;
  for (int i = 0; i < count; ++i) {
    copyOwn(out, from, matches[i] - from);
    out += matches[i] - from;
    if (const char* literal = with.GetLiteral())
      ZPrivate::ZCopyUnits(out, literal, with.GetLength());
    else
      ZPrivate::ZCopyUnits(out, with.GetUnits(), with.GetLength());
    out += with.GetLength();
    from = matches[i] + patternLength;
  }
  copyOwn(out, from, Length - from);
  *this = static_cast<ZStringT&&>(result);
  return count;
}

template <int N>
void ZStringT<N>::Replace(int index, int count, const ZStringT<60>& text) {
  // Indexes outside the text are not supported; they are clamped so that
  // nothing is written outside it.
  index = index < 0 ? 0 : (index > Length ? Length : index);
  if (static_cast<const void*>(&text) == static_cast<const void*>(this)) {
    const ZStringT<60> copy(text);
    Replace(index, count, copy);
    return;
  }
  Delete(index, count);
  const int add = text.GetLength();
  if (add == 0) return;
  if (add > INT_MAX - 1 - Length) throw std::bad_alloc();
  const int old = Length;
  PrepareToModifyAndResize(old + add);
  ZChar* units = Units();
  std::memmove(units + index + add, units + index, size_t(old - index) * sizeof(ZChar));
  if (const char* literal = text.GetLiteral())
    ZPrivate::ZCopyUnits(units + index, literal, add);
  else
    ZPrivate::ZCopyUnits(units + index, text.GetUnits(), add);
  SetModifiedLength(old + add);
}

template <int N>
ZStringT<N> ZStringT<N>::GetSentence() const {
  ZStringT result(*this);
  const typename CutOffClassificators::Whitespace whitespace;
  result.CutOffFromBeginningT(whitespace);
  result.CutOffFromEndT(whitespace);
  if (result.IsEmpty()) return result;
  result.PrepareToModify();
  ZChar* units = result.Units();
  units[0] = ZCharacter::ToUpper(units[0]);
  bool lowerAfterFirst = false;
  for (int i = 1; i < result.Length && !lowerAfterFirst; ++i) lowerAfterFirst = units[i] >= u'a' && units[i] <= u'z';
  if (!lowerAfterFirst)
    for (int i = 1; i < result.Length; ++i) units[i] = ZCharacter::ToLower(units[i]);
  return result;
}

template <int N>
ZStringT<N> ZStringT<N>::GetSmartShortened(int maximum) const {
  if (maximum >= Length) return *this;
  ZStringList words;
  SplitT(typename CutOffClassificators::Whitespace(), words, ZStringT<60>());
  int total = 0, longest = 0;
  for (ZStringT<60>& word : words) {
    const int length = word.GetLength();
    if (length > 0 && word[0] >= u'a' && word[0] <= u'z') {
      word.PrepareToModify();
      word.GetWritableUnits()[0] = ZCharacter::ToUpper(word[0]);
    }
    total += length;
    if (length > longest) longest = length;
  }
  if (total <= maximum) return words.GetString();

  // Cut every word to the longest common length that fits.
  auto cutAll = [&words](int length) {
    for (ZStringT<60>& word : words) word = word.GetSubString(0, length);
  };
  for (int cap = longest; cap > 1;) {
    const int shorter = cap - 1;
    int sum = 0;
    for (const ZStringT<60>& word : words) sum += word.GetLength() < shorter ? word.GetLength() : shorter;
    if (sum <= maximum) {
      cutAll(shorter);
      return words.GetString();
    }
    if (cap < 3) break;
    cap = shorter;
  }
  cutAll(1);
  return words.GetString().GetSubString(0, maximum);
}

using ZCutOff = ZStringT<60>::CutOffClassificators;
template void ZStringT<60>::CutOffFromBeginningT(const ZCutOff::Whitespace&);
template void ZStringT<60>::CutOffFromBeginningT(const ZCutOff::WhitespaceAndNumber&);
template void ZStringT<60>::CutOffFromEndT(const ZCutOff::Whitespace&);
template void ZStringT<60>::CutOffFromEndT(const ZCutOff::WhitespaceAndNumber&);
template void ZStringT<60>::CutOffInsideT(const ZCutOff::Whitespace&);
template void ZStringT<60>::CutOffInsideT(const ZCutOff::BadCharacter&);
template void ZStringT<60>::CutOffInsideT(const ZCutOff::AllExceptAlpha&);
template void ZStringT<60>::SplitT(const ZCutOff::Whitespace&, ZStringList&, const ZStringT<60>&) const;
template void ZStringT<60>::SplitT(const ZCutOff::SpecificCharacter&, ZStringList&, const ZStringT<60>&) const;

#define Z_STRING_EDIT(N)                                                             \
  template void ZStringT<N>::Split(ZChar, ZStringList&) const;                       \
  template void ZStringT<N>::ExtractWords(ZStringList&, char) const;                 \
  template int ZStringT<N>::ReplaceAll(ZChar, ZChar);                                \
  template int ZStringT<N>::ReplaceText(const ZStringT<60>&, const ZStringT<60>&, bool); \
  template void ZStringT<N>::Replace(int, int, const ZStringT<60>&);                 \
  template ZStringT<N> ZStringT<N>::GetSentence() const;                             \
  template ZStringT<N> ZStringT<N>::GetSmartShortened(int) const;

Z_STRING_EDIT(4)
Z_STRING_EDIT(24)
Z_STRING_EDIT(60)
