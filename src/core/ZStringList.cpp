/*
 * Joins, sorts, searches and word-scores ZStringList, keeps 8-bit copies for ZStringSet, and
 * scores the similarity of two ZStringT<60> texts. Both GetString overloads share Join, which
 * sizes the result once and then copies units straight into it. Sorting and sorted insertion hand
 * comparator objects to the base list's MergeSort and InsertSorted. ZStringSet carves copies out
 * of pages of PageSize bytes; mUsed starts at PageSize, so the first Add opens a page.
 */
#include "core/ZStringList.h"

#include <new>

#include "core/ZException.h"

namespace {

// Copies from the borrowed literal's bytes when the text has one, otherwise from its units; the
// caller advances out by the length.
void AppendUnits(ZChar* out, const ZStringT<60>& text) {
  if (const char* literal = text.GetLiteral())
    ZPrivate::ZCopyUnits(out, literal, text.GetLength());
  else
    ZPrivate::ZCopyUnits(out, text.GetUnits(), text.GetLength());
}

ZStringT<60> Join(const ZStringList& list, const ZStringT<60>* separator) {
  const int count = list.GetCount();
  if (count == 0) return ZStringT<60>();
  // Lengths are summed in int64 so that many long elements cannot overflow before the check; e.g.
  // lengths 2, 3, 4 with a separator of length 2 give 9 + 2 * 2 = 13.
  int64 total = 0;
  for (int i = 0; i < count; ++i) total += list[i].GetLength();
  if (separator) total += int64(separator->GetLength()) * (count - 1);
  if (total >= INT_MAX) throw std::bad_alloc();
  ZStringT<60> result;
  // The result is resized once and filled through the raw pointer; SetModifiedLength then fixes
  // the final length.
  result.PrepareToModifyAndResize(int(total));
  ZChar* out = result.GetWritableUnits();
  for (int i = 0; i < count; ++i) {
    if (separator && i > 0) {
      AppendUnits(out, *separator);
      out += separator->GetLength();
    }
    AppendUnits(out, list[i]);
    out += list[i].GetLength();
  }
  result.SetModifiedLength(int(total));
  return result;
}

int CompareAlphaNum(const ZStringT<60>& a, const ZStringT<60>& b) { return a.CompareAlphaNum(b); }

}  // namespace

ZStringT<60> ZStringList::GetString() const { return Join(*this, nullptr); }

ZStringT<60> ZStringList::GetString(const ZStringT<60>& separator) const { return Join(*this, &separator); }

void ZStringList::SortAlphaNum() {
  ComparatorUserFunction comparator(&CompareAlphaNum);
  MergeSort(comparator);
}

void ZStringList::Sort() {
  ComparatorMethod comparator;
  MergeSort(comparator);
}

int ZStringList::InsertSorted(const ZStringT<60>& value) {
  ComparatorMethod comparator;
  return Base::InsertSorted(value, comparator);
}

int ZStringList::BinarySearch(const ZStringT<60>& key) const {
  ComparatorMethodWithIndex comparator(*this);
  return ZAlgorithms::BinarySearch<1>(0, GetCount() - 1, comparator, key, 0);
}

int ZStringList::GetSimilarity_Words(const ZStringList& other) const {
  const int n = GetCount(), m = other.GetCount();
  int found = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      // Each word of this list counts at most once, but several equal words here can all match the
      // same word of other.
      if ((*this)[i].CompareCS(other[j]) == 0) {
        ++found;
        break;
      }
    }
  }
  // When found reaches either count, the score is INT_MAX less the larger distance; e.g. n = 3, m
  // = 5, found = 3 gives INT_MAX - 2.
  if (found >= n || found >= m) {
    const int dn = n - found < 0 ? found - n : n - found;
    const int dm = m - found < 0 ? found - m : m - found;
    return INT_MAX - (dn > dm ? dn : dm);
  }
  // The score wraps in 32 bits, as long runs may exceed it.
  uint32 sum = 0;
  for (int i = 0; i < n; ++i) {
    const ZStringT<60>& word = (*this)[i];
    for (int j = 0; j < m;) {
      if (word.Compare(other[j]) == 0) {
        int run = 1;
        while (i + run < n && j + run < m && (*this)[i + run].Compare(other[j + run]) == 0) ++run;
        // A run of k equal words adds (128k)², so a run of 2 adds 65536 and outweighs many prefix
        // matches; j then skips past the run.
        const uint32 weight = 128u * uint32(run);
        sum += weight * weight;
        j += run;
      } else {
        const ZStringT<60>& candidate = other[j];
        const int shorter = word.GetLength() < candidate.GetLength() ? word.GetLength() : candidate.GetLength();
        // Pairs that differ add the length of their common leading units; "house" against "horse"
        // adds 2.
        int prefix = 0;
        while (prefix < shorter && word[prefix] == candidate[prefix]) ++prefix;
        sum += uint32(prefix);
        ++j;
      }
    }
  }
  return int(sum);
}

const char* ZStringSet::Add(const ZStringT<60>& text) {
  // A literal already has stable bytes and is returned without copying.
  if (const char* literal = text.GetLiteral()) return literal;
  const int length = text.GetLength();
  // A copy plus its terminator must fit in one page.
  if (length >= PageSize) throw ZException("", "ZStringSet failure", ZException::CodeGeneral);
  if (mUsed + length + 1 > PageSize) {
    char* page = new char[PageSize];
    // If the list cannot take the page, the page is freed before rethrowing, so nothing leaks.
    try {
      mPages.Add(page);
    } catch (...) {
      delete[] page;
      throw;
    }
    mUsed = 0;
  }
  char* copy = mPages[mPages.GetCount() - 1] + mUsed;
  const ZChar* units = text.GetUnits();
  // Each unit loses its diacritics and keeps only its low 8 bits.
  for (int i = 0; i < length; ++i) copy[i] = char(ZCharacter::GetWithoutDiacritics(units[i]) & 0xFF);
  copy[length] = 0;
  mUsed += length + 1;
  return copy;
}

void ZStringSet::Clear() {
  for (char* page : mPages) delete[] page;
  mPages.Clear(0, 1);
  // Setting mUsed to PageSize makes the next Add open a new page instead of writing into a freed
  // one.
  mUsed = PageSize;
}

// --- Similarity of texts ------------------------------------------------------

template <int N>
template <int M>
  requires(N == 60)
int ZStringT<N>::GetSimilarity_SubStringsT(const std::type_identity_t<ZStringT<M>>& other) const {
  // Occurrences of each text in the other, each search one character after
  // the previous match.
  auto occurrences = [](const auto& text, const auto& pattern) {
    int found = 0;
    if (pattern.GetLength() == 0) return 0;
    for (int p = text.SearchT(pattern, 0); p >= 0; p = text.SearchT(pattern, p + 1)) ++found;
    return found;
  };
  // Each count of occurrences is weighted by the pattern's length; for "abab" against "ab", "ab"
  // occurs twice, giving 4, so the score is 4 * 1000 - 4 - 2 = 3994.
  const int64 weight = int64(occurrences(*this, other)) * other.GetLength() +
                       int64(occurrences(other, *this)) * GetLength();
  if (weight > 0) return int(weight * 1000 - GetLength() - other.GetLength());

  int sum = 0;
  // With no occurrence either way, each alphanumeric run of this text adds the longest prefix of
  // it found anywhere in other.
  for (int p = 0; p < Length;) {
    if (!IsAlphanumeric((*this)[p])) {
      ++p;
      continue;
    }
    int end = p;
    while (end < Length && IsAlphanumeric((*this)[end])) ++end;
    sum += MaxSubString(*this, p, other, end - p);
    p = end;
  }
  return sum;
}

// Tries every start in other and counts case-insensitively equal characters from text[index], up
// to length of them; text "cart" against other "a car" gives 3. A length below 1 or an index
// outside text gives 0.
template <int N>
template <int A, int B>
  requires(N == 60)
int ZStringT<N>::MaxSubString(const ZStringT<A>& text, int index, const ZStringT<B>& other, int length) {
  if (length < 1 || index < 0 || index >= text.GetLength()) return 0;
  int best = 0;
  for (int p = 0; p < other.GetLength(); ++p) {
    int k = 0;
    while (k < length && p + k < other.GetLength() && index + k < text.GetLength() &&
           ZCharacter::ToLower(text[index + k]) == ZCharacter::ToLower(other[p + k]))
      ++k;
    if (k > best) best = k;
  }
  return best;
}

template int ZStringT<60>::GetSimilarity_SubStringsT<60>(const ZStringT<60>&) const;
template int ZStringT<60>::MaxSubString<60, 60>(const ZStringT<60>&, int, const ZStringT<60>&, int);
