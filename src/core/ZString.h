#pragma once
// ZStringT: the framework's string of 16-bit units (ZChar).
//
// N is the inline capacity in units; ZStringT<60> is the ordinary string,
// ZStringT<24> the compact one (variants, hashed keys), ZStringT<4> the one for
// set-up names that are nearly always literals. Capacities convert into each
// other and share heap blocks.
//
// Storage modes:
//  - literal: a borrowed, 0-terminated 8-bit text that the string neither
//    owns nor frees. Only arrays of const char are borrowed (string literals
//    and constant arrays, which must outlive every string that borrows them);
//    a const char* or char* pointer is always copied.
//  - inline: up to N-1 units inside the object.
//  - shared: a heap block shared by copies through an atomic reference
//    count, copied on the first modification (copy on write).
// The text is always followed by a 0 terminator. 8-bit text is widened one
// byte per unit with sign extension (byte E9 hex becomes U+FFE9).
//
// A string object holds no pointer into itself, so containers may move it by
// a plain byte copy. Copies of one text may live and die on different threads;
// one object must not be modified on one thread while another uses it.
// Operations that need memory may allocate and throw std::bad_alloc; nothing
// else here throws. Comparisons and searches never allocate, except SearchT
// and SearchFromEndT, which fold a copy of their pattern.
//
// There is deliberately no operator==: names are compared with Compare (case
// of A..Z and diacritics ignored), other texts with CompareCS (case kept,
// diacritics still ignored).
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/ZChar.h"
#include "core/ZTypes.h"

class ZBuffer;
class ZStringList;
class ZStringFormatter;
class ZVariant;
template <int N>
class ZStringT;

namespace ZPrivate {
// Asks for a copy whose short text is copied as whole words (see ZStringT).
struct ZWordCopy {};
// The body of ZStringT<60>::CutOffHTMLTags (with the entity decoder).
void ZCutOffHTMLTags(ZStringT<60>& text);

// Heap blocks of shared text: int32 capacity (whole block in bytes, header
// included), int32 atomic reference count, then the units and a terminator.
// Functions take and return the address of the first unit.
struct ZStringHeap {
  // Bytes of a block for n characters: the smallest power of two that holds
  // 2n+10. Throws std::bad_alloc beyond what an int32 capacity can describe.
  static int32 BlockSizeFor(int n);
  // New block with room for n characters and reference count 1.
  static ZChar* Allocate(int n);
  // A block that only the caller references, grown in place (realloc) to hold
  // n characters when its capacity is too small.
  static ZChar* Grow(ZChar* units, int n);
  static void AddRef(ZChar* units);
  // Drops one reference; frees the block with the last one.
  static void Release(ZChar* units);
  static int32 GetReferenceCount(const ZChar* units);
  static int32 GetCapacity(const ZChar* units);
};

template <class P>
concept ZCharPointer = std::is_same_v<P, const char*> || std::is_same_v<P, char*>;

// The framework's own UTF-8 rules, shared by the strings and the text codecs.
//
// Decoding: U+FEFF is dropped wherever it stands; a sequence broken by a
// byte that is not a continuation byte becomes U+0001 and that byte goes with
// it; stray continuation bytes and F8..FF are skipped; a zero byte ends the
// text; a sequence cut off by the end vanishes; code points from U+10000 on
// become surrogate pairs (overlong forms and encoded surrogates pass).
// Writes at most count units to out and returns how many it wrote.
int64 ZDecodeUTF8(const uint8* bytes, int64 count, ZChar* out);
// Encoding: surrogate pairs are joined, lone surrogates dropped (a high one
// followed by neither surrogate together with the character after it), and
// U+10FE01..U+10FEFF written as the one raw byte of their low 8 bits.
// Writes at most 3 * count bytes to out and returns how many it wrote.
int64 ZEncodeUTF8(const ZChar* units, int64 count, uint8* out);

}  // namespace ZPrivate

template <int N>
class ZStringT {
  static_assert(N >= 4, "the inline buffer must hold a pointer");
  template <int>
  friend class ZStringT;
  // Checks that its numbers may share the place of a text: the storage mode
  // lies where it reads it.
  friend class ::ZVariant;

public:
  // A formatter over a copy of the pattern, filled by chained arg calls
  // (ZStringFormatter.h defines it).
  static ZStringFormatter Format(const ZStringT<60>& pattern);

  enum Mode : int32 { Literal = 0, Inline = 1, Shared = 2 };
  static constexpr int Capacity = N;
  // Count that makes the comparison templates run to the terminators.
  static constexpr int WholeText = INT_MAX;

  // --- Construction, assignment, destruction ---------------------------

  ZStringT() noexcept { InitializeEmptyString(); }
  // Borrows a constant array (a string literal); no copy is made. An array
  // without a terminator is copied instead.
  template <size_t K>
  ZStringT(const char (&text)[K]) {
    InitializeFromArray(text, K);
  }
  // Copies a writable array: its contents may change after this call.
  template <size_t K>
  ZStringT(char (&text)[K]) {
    InitializeCopy(text, strnlen(text, K));
  }
  // Copies the text a pointer refers to (null gives the empty string).
  template <ZPrivate::ZCharPointer P>
  ZStringT(P text) {
    InitializeCopy(text, text ? std::strlen(text) : 0);
  }
  // Copies count units; count -1 reads up to a 0 unit.
  explicit ZStringT(const ZChar* units, int count = -1);

  ZStringT(const ZStringT& other) {
    // Short texts are copied whole here, without a call (and without a
    // jump: most copied texts are short).
    if (other.StorageMode == Inline) [[likely]] {
      Length = other.Length;
      StorageMode = Inline;
      std::memcpy(&Storage, &other.Storage, sizeof Storage);
    } else {
      AttachFresh(other);
    }
  }
  // The same copy with a short text's length, mode and room copied as
  // whole words: fewer stores where the ZBX reader makes names by the
  // million.
  ZStringT(const ZStringT& other, ZPrivate::ZWordCopy) {
    if (other.StorageMode == Inline) [[likely]] {
      static_assert(sizeof(ZStringT) == 2 * sizeof(int32) + sizeof Storage, "a string is its length, mode and room");
      std::memcpy(static_cast<void*>(this), &other, sizeof *this);
    } else {
      AttachFresh(other);
    }
  }
  template <int M>
  ZStringT(const ZStringT<M>& other) {
    AttachFresh(other);
  }
  // Takes the other's storage; the other becomes empty.
  ZStringT(ZStringT&& other) noexcept {
    TakeFrom(other);
  }
  ~ZStringT() { Release(); }

  ZStringT& operator=(const ZStringT& other) { return Attach(other); }
  template <int M>
  ZStringT& operator=(const ZStringT<M>& other) {
    return Attach(other);
  }
  ZStringT& operator=(ZStringT&& other) noexcept {
    if (this != &other) {
      Release();
      TakeFrom(other);
    }
    return *this;
  }
  template <size_t K>
  ZStringT& operator=(const char (&text)[K]) {
    Release();
    InitializeFromArray(text, K);
    return *this;
  }
  template <size_t K>
  ZStringT& operator=(char (&text)[K]) {
    Release();
    InitializeCopy(text, strnlen(text, K));
    return *this;
  }
  template <ZPrivate::ZCharPointer P>
  ZStringT& operator=(P text) {
    Release();
    InitializeCopy(text, text ? std::strlen(text) : 0);
    return *this;
  }

  // --- Storage control ---------------------------------------------------

  // Makes this string a copy of other: a literal stays borrowed, a text
  // shorter than N goes inline, a longer one shares the other's heap block
  // (or gets a new block when other holds it inline in a larger capacity).
  // Releases this string's old text first; attaching a string to itself
  // changes nothing.
  template <int M>
  ZStringT& Attach(const ZStringT<M>& other) {
    if (static_cast<const void*>(&other) != static_cast<const void*>(this)) {
      Release();
      AttachFresh(other);
    }
    return *this;
  }

  // Gives the string private, writable 16-bit storage with room for at least
  // n characters, keeping its first min(n, length) characters. The caller
  // then writes through GetWritableUnits and ends with SetModifiedLength.
  void PrepareToModifyAndResize(int n) {
    // A new or emptied string asked for inline room, the common case of
    // building a short text, takes it at once.
    if (StorageMode == Literal && Length == 0 && n >= 0 && n < N) {
      StorageMode = Inline;
      Storage.Units[0] = 0;
      return;
    }
    ResizeForModifying(n);
  }
  // Copy on write without resizing.
  void PrepareToModify() { PrepareToModifyAndResize(Length); }
  // The private storage after a PrepareToModify call.
  ZChar* GetWritableUnits() { return Units(); }
  // Sets the length after writing n characters and writes the terminator; n
  // must not exceed the room asked for.
  void SetModifiedLength(int n) {
    Units()[n] = 0;
    Length = n;
  }

  // --- Reading -------------------------------------------------------------

  int GetLength() const { return Length; }
  bool IsEmpty() const { return Length == 0; }
  Mode GetMode() const { return Mode(StorageMode); }
  // The character at index 0..length (the terminator at length); a literal
  // byte is widened.
  ZChar operator[](int index) const {
    return StorageMode == Literal ? ZCharacter::Widen(Storage.Text[index]) : Units()[index];
  }
  // The borrowed 8-bit text in literal mode, else null.
  const char* GetLiteral() const { return StorageMode == Literal ? Storage.Text : nullptr; }
  // The 16-bit text in inline and shared mode, else null.
  const ZChar* GetUnits() const { return StorageMode == Literal ? nullptr : Units(); }

  // --- Editing ---------------------------------------------------------------

  // Appends the other text. Appending an empty text changes nothing (a
  // literal stays a literal).
  ZStringT& operator<<(const ZStringT<60>& other) { return Append(other); }
  template <int M>
    requires(M != 60)
  ZStringT& operator<<(const ZStringT<M>& other) {
    return Append(other);
  }

  // Removes count characters from index; a negative index or a count that
  // reaches nothing changes nothing, a count past the end is cut.
  void Delete(int index, int count);

  // count characters from start (a negative start counts as 0). The whole
  // text shares this string's storage.
  ZStringT GetSubString(int start, int count) const;

  // --- Comparison ----------------------------------------------------------
  // All return an int whose sign orders the left text against the right one.
  // A and B are char (8-bit literal text) or ZChar. They stop at the left
  // text's terminator or when count runs out, and read the right text no
  // further than one unit past the left one.

  // Key: case of A..Z and diacritics ignored.
  template <class A, class B>
  static int CompareStringsTemplate(const A* a, const B* b, int count);
  // Key: case kept, diacritics ignored.
  template <class A, class B>
  static int CompareStringsCSTemplate(const A* a, const B* b, int count);
  // Natural order: at the start of the text and after a space or control
  // character, runs of digits (with '+' and '-', which add nothing to the
  // value) compare by their numeric value; everything else by the
  // insensitive key. Preset 9 orders before Preset 10, abc10 before abc9.
  template <class A, class B>
  static int CompareStringsAlphaNumTemplate(const A* a, const B* b, int count);

  // count characters of left from leftIndex against right from rightIndex;
  // 0 when count is below 1. Indexes outside a text are clamped to it.
  template <int L, int R>
  static int CompareStrings(const ZStringT<L>& left, int leftIndex, const ZStringT<R>& right, int rightIndex,
                            int count);
  template <int L, int R>
  static int CompareStringsCS(const ZStringT<L>& left, int leftIndex, const ZStringT<R>& right,
                              int rightIndex, int count);

  // Whole-text forms (the templates with the count WholeText).
  template <int M = 60>
  int Compare(const std::type_identity_t<ZStringT<M>>& other) const {
    return WithTexts(*this, 0, other, 0, [](auto a, auto b) { return CompareStringsTemplate(a, b, WholeText); });
  }
  template <int M = 60>
  int CompareCS(const std::type_identity_t<ZStringT<M>>& other) const {
    return WithTexts(*this, 0, other, 0, [](auto a, auto b) { return CompareStringsCSTemplate(a, b, WholeText); });
  }
  template <int M = 60>
  int CompareAlphaNum(const std::type_identity_t<ZStringT<M>>& other) const {
    return WithTexts(*this, 0, other, 0,
                     [](auto a, auto b) { return CompareStringsAlphaNumTemplate(a, b, WholeText); });
  }

  // --- Search (-1: not found) ----------------------------------------------
  // None of the searches removes diacritics.

  // First occurrence at or after start, ignoring the case of A..Z.
  template <int M = 60>
  int SearchT(std::type_identity_t<ZStringT<M>> pattern, int start) const {
    pattern.LowerCase();
    return SearchForward(pattern, start, true);
  }
  // First occurrence at or after start, units compared exactly.
  template <int M = 60>
  int SearchCST(const std::type_identity_t<ZStringT<M>>& pattern, int start) const {
    return SearchForward(pattern, start, false);
  }
  // Last occurrence beginning at or before start, ignoring the case of A..Z.
  template <int M = 60>
  int SearchFromEndT(std::type_identity_t<ZStringT<M>> pattern, int start) const {
    pattern.LowerCase();
    return SearchBackward(pattern, start, true);
  }
  // Last occurrence beginning at or before start, units compared exactly.
  template <int M = 60>
  int SearchFromEndCST(const std::type_identity_t<ZStringT<M>>& pattern, int start) const {
    return SearchBackward(pattern, start, false);
  }

  // --- Case and diacritics, in place -----------------------------------------

  // A..Z to a..z; every other unit unchanged.
  void LowerCase();
  // a..z to A..Z; every other unit unchanged.
  void UpperCase();
  // Every unit through ZCharacter::GetWithoutDiacritics.
  void RemoveDiacritics();

  // --- Numbers ---------------------------------------------------------------
  // Number texts are written with '.' and read by the rules below whatever
  // the locale of the process. Nothing here reports an error.

  // Sets the text to value written in base (2..16) with the digits of
  // ZCharacter::HexaCharacters, padded on the left with fill to minDigits
  // (at most 62) characters; a negative value gets '-' before the padding.
  void InitializeInt(long long value, char base = 10, char minDigits = 0, ZChar fill = u' ');
  // Sets the text to value with decimals digits: 0 gives the nearest 32-bit
  // integer (halves to even); 1..9 fixed notation, magnitudes below 1e-6
  // written as 0; 10..99 general notation with that many significant digits.
  void InitializeFloat(double value, char decimals);
  ZStringT& operator=(double value) {
    InitializeFloat(value, 4);
    return *this;
  }
  // The leading decimal number, ',' taken as '.': C whitespace skipped, an
  // optional sign, digits with an optional point, an optional exponent.
  // Characters are first reduced as by CreateASCII. 0 when there is no
  // number; "inf", "nan" and hexadecimal forms are none. Out of range gives
  // an infinity or zero of the number's sign.
  double GetDouble() const;
  // An optional '-' and the digits of base (10: 0-9 only; else 0-9, A-F and
  // a-f below the base) from index 0, accumulated in 32 bits (wrapping). The
  // index where reading stopped goes to end when it is not null.
  int GetInt32(int base = 10, int* end = nullptr) const;

  // --- Trimming, splitting and replacing ---------------------------------------
  // The edits work in place on a private copy of the text.

  // A classificator tells for one character, through IsMatch, whether it is
  // cut off or, when splitting, whether it separates fields.
  struct CutOffClassificators {
    struct Whitespace {
      bool IsMatch(ZChar c) const { return c <= 32; }
    };
    struct WhitespaceAndNumber {
      bool IsMatch(ZChar c) const { return c <= 32 || (c >= u'0' && c <= u'9'); }
    };
    // Control characters other than tab and line feed (carriage return is
    // bad).
    struct BadCharacter {
      bool IsMatch(ZChar c) const { return (c >= 1 && c <= 8) || (c >= 11 && c <= 31); }
    };
    // Anything but A-Z, a-z and 0-9.
    struct AllExceptAlpha {
      bool IsMatch(ZChar c) const { return !IsAlphanumeric(c); }
    };
    struct SpecificCharacter {
      explicit SpecificCharacter(ZChar character) : Character(character) {}
      bool IsMatch(ZChar c) const { return c == Character; }
      ZChar Character;
    };
    // The characters a character filter rejects; defined with the filters.
    struct Filter;
  };

  // Removes the leading, the trailing, or all characters that match.
  template <class C>
  void CutOffFromBeginningT(const C& classificator);
  template <class C>
  void CutOffFromEndT(const C& classificator);
  template <class C>
  void CutOffInsideT(const C& classificator);

  // Appends the fields between separators to list: each separator that does
  // not directly follow a field adds empty; a separator at the end adds
  // nothing more; an empty text adds nothing. Lists of numbers get each field
  // as GetInt32 reads it in base 10. May allocate.
  template <class C, class L>
  void SplitT(const C& classificator, L& list, const typename L::Element& empty) const;
  // SplitT at one character, empty fields as empty strings.
  void Split(ZChar separator, ZStringList& list) const;
  // Appends the runs of A-Z, a-z and 0-9. With joinNumbers a run made only
  // of digits joins the word before it after one space ("Band 2").
  void ExtractWords(ZStringList& words, char joinNumbers) const;

  // Every unit from becomes to; returns the count. The text is made private
  // even when nothing matches (not when it is empty).
  int ReplaceAll(ZChar from, ZChar to);
  // Every occurrence of what (found as SearchCST, or SearchT when not case
  // sensitive) becomes with, left to right; the inserted text is not
  // searched again. Returns the count; an empty what replaces nothing.
  template <int A = 60, int B = 60>
  int ReplaceAllT(const std::type_identity_t<ZStringT<A>>& what, const std::type_identity_t<ZStringT<B>>& with,
                  char caseSensitive) {
    return ReplaceText(what, with, caseSensitive != 0);
  }
  // Every occurrence of the character, A-Z case ignored, becomes with.
  template <int M = 60>
  int ReplaceAllT(ZChar character, const std::type_identity_t<ZStringT<M>>& with) {
    const ZChar pattern[2] = {character, 0};
    return ReplaceText(ZStringT<60>(pattern, 1), with, false);
  }
  // ReplaceAllT of each character of characters by with; returns the sum.
  template <class R>
  int ReplaceAllCharacters(const ZStringT<60>& characters, const R& with) {
    const ZStringT<60> replacement(with);
    int count = 0;
    for (int i = 0; i < characters.GetLength(); ++i) count += ReplaceAllT<60>(characters[i], replacement);
    return count;
  }
  // Deletes count characters at index (0..length), then inserts text at
  // min(index, length).
  void Replace(int index, int count, const ZStringT<60>& text);

  // --- Forms -------------------------------------------------------------------

  // A trimmed copy with a capital first letter; an all-capitals text becomes
  // sentence case, mixed case is kept.
  ZStringT GetSentence() const;
  // At most maximum characters made of the capitalised words of the text,
  // each cut to the longest common length that fits ("distortion amount
  // left", 12: "DistAmouLeft").
  ZStringT GetSmartShortened(int maximum) const;
  // HTML to plain text, in place: line-break tags (any case) become line
  // feeds, other tags and stray ">" go (a "<" without a later ">" stays with
  // the rest), entity references are decoded and "&nbsp;" becomes a blank.
  template <int M = N>
    requires(M == 60)
  void CutOffHTMLTags() {
    ZPrivate::ZCutOffHTMLTags(*this);
  }

  // --- Similarity ----------------------------------------------------------------

  // Common-substring score of two texts: occurrences of each in the other
  // (A-Z case ignored) weigh most; else the longest matches of this text's
  // alphanumeric runs in other are summed.
  template <int M = 60>
    requires(N == 60)
  int GetSimilarity_SubStringsT(const std::type_identity_t<ZStringT<M>>& other) const;
  // The longest prefix, at most length characters, of text from index that
  // occurs anywhere in other (A-Z case ignored); 0 when length < 1.
  template <int A = 60, int B = 60>
    requires(N == 60)
  static int MaxSubString(const ZStringT<A>& text, int index, const ZStringT<B>& other, int length);

  // --- Bytes -----------------------------------------------------------------------
  // The terminate flag appends a 0 byte (a 0 unit for UTF-16).

  // One byte per character: a literal is copied as it is; a unit is reduced
  // by ZCharacter::GetWithoutDiacritics and keeps its low 8 bits. The buffer
  // owns its bytes.
  ZBuffer GetASCII(char terminate) const;
  ZBuffer CreateASCII(char terminate) const;
  // UTF-8 by ZEncodeUTF8 (a literal is copied as it is). Owns its bytes.
  ZBuffer GetUTF8(char terminate) const;
  // Replaces the text by the ZDecodeUTF8 decoding of the buffer's bytes.
  void SetUTF8(const ZBuffer& bytes);
  // The units. For 16-bit text the buffer is attached to the string's own
  // storage: valid only while the string lives unmodified. A literal gives
  // an owned buffer of widened units.
  ZBuffer GetUTF16(char terminate) const;

private:
  static bool IsDigit(ZChar c) { return c >= u'0' && c <= u'9'; }
  static bool IsLetter(ZChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
  static bool IsAlphanumeric(ZChar c) { return IsDigit(c) || IsLetter(c); }

  int ReplaceText(const ZStringT<60>& what, const ZStringT<60>& with, bool caseSensitive);

  static constexpr char EmptyStaticString[1] = {0};

  void InitializeEmptyString() {
    Length = 0;
    StorageMode = Literal;
    Storage.Text = EmptyStaticString;
  }
  void InitializeFromArray(const char* text, size_t size);
  void InitializeCopy(const char* text, size_t length);
  // Storage for n units (inline when n < N) with length n and terminator.
  ZChar* InitializeUnits(int n);
  template <int M>
  void AttachFresh(const ZStringT<M>& other);
  void TakeFrom(ZStringT& other);
  void ResizeForModifying(int n);
  void Release() {
    if (StorageMode == Shared) ZPrivate::ZStringHeap::Release(Storage.Heap);
  }
  template <int M>
  ZStringT& Append(const ZStringT<M>& other);

  ZChar* Units() { return StorageMode == Inline ? Storage.Units : Storage.Heap; }
  const ZChar* Units() const { return StorageMode == Inline ? Storage.Units : Storage.Heap; }

  // Calls f(textA, textB) with the two texts from the given indexes as
  // const char* or const ZChar*, whichever each string holds.
  template <int L, int R, class F>
  static int WithTexts(const ZStringT<L>& l, int li, const ZStringT<R>& r, int ri, F&& f);

  template <int M>
  int SearchForward(const ZStringT<M>& pattern, int start, bool foldText) const;
  template <int M>
  int SearchBackward(const ZStringT<M>& pattern, int start, bool foldText) const;

  int32 Length;
  int32 StorageMode;
  union {
    const char* Text;
    ZChar* Heap;
    ZChar Units[N];
  } Storage;
};

// --- Implementation ----------------------------------------------------------

namespace ZPrivate {

// Copies of n units or widened bytes; the ranges do not overlap.
inline void ZCopyUnits(ZChar* dst, const ZChar* src, int n) {
  if (n > 0) std::memcpy(dst, src, size_t(n) * sizeof(ZChar));
}
inline void ZCopyUnits(ZChar* dst, const char* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = ZCharacter::Widen(src[i]);
}

// A run character of the natural order.
inline bool ZIsRunCharacter(ZChar c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-'; }

// Length of the run at p, at most count characters.
template <class T>
int ZRunLength(const T* p, int count) {
  int n = 0;
  while (n < count && ZIsRunCharacter(ZCharacter::Widen(p[n]))) ++n;
  return n;
}

// Orders the numeric values of two runs: the digits of each run, '+' and '-'
// skipped, compared as a decimal number of any length (leading zeros do not
// count), so long runs never overflow.
template <class A, class B>
int ZCompareRunValues(const A* a, int na, const B* b, int nb) {
  auto significant = [](const auto* p, int n, int& first) {
    first = n;
    int digits = 0;
    for (int i = 0; i < n; ++i) {
      const ZChar c = ZCharacter::Widen(p[i]);
      if (c < u'0' || c > u'9') continue;
      if (first == n) {
        if (c == u'0') continue;
        first = i;
      }
      ++digits;
    }
    return digits;
  };
  int ia, ib;
  const int da = significant(a, na, ia), db = significant(b, nb, ib);
  if (da != db) return da < db ? -1 : 1;
  for (;;) {
    while (ia < na && (ZCharacter::Widen(a[ia]) < u'0' || ZCharacter::Widen(a[ia]) > u'9')) ++ia;
    while (ib < nb && (ZCharacter::Widen(b[ib]) < u'0' || ZCharacter::Widen(b[ib]) > u'9')) ++ib;
    if (ia >= na || ib >= nb) return 0;
    const ZChar ca = ZCharacter::Widen(a[ia]), cb = ZCharacter::Widen(b[ib]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++ia;
    ++ib;
  }
}

}  // namespace ZPrivate

template <int N>
ZStringT<N>::ZStringT(const ZChar* units, int count) {
  if (!units) count = 0;
  if (count < 0) {
    count = 0;
    while (units[count]) ++count;
  }
  ZPrivate::ZCopyUnits(InitializeUnits(count), units, count);
}

template <int N>
void ZStringT<N>::InitializeFromArray(const char* text, size_t size) {
  const size_t length = strnlen(text, size);
  if (length == size) {
    // No terminator inside the array: a borrowed text would run past it.
    InitializeCopy(text, length);
    return;
  }
  if (length > size_t(INT_MAX)) throw std::bad_alloc();
  Length = int32(length);
  StorageMode = Literal;
  Storage.Text = text;
}

template <int N>
void ZStringT<N>::InitializeCopy(const char* text, size_t length) {
  if (length > size_t(INT_MAX)) throw std::bad_alloc();
  const int n = int(length);
  ZPrivate::ZCopyUnits(InitializeUnits(n), text, n);
}

template <int N>
ZChar* ZStringT<N>::InitializeUnits(int n) {
  ZChar* units;
  if (n < N) {
    StorageMode = Inline;
    units = Storage.Units;
  } else {
    units = ZPrivate::ZStringHeap::Allocate(n);
    StorageMode = Shared;
    Storage.Heap = units;
  }
  units[n] = 0;
  Length = n;
  return units;
}

template <int N>
template <int M>
void ZStringT<N>::AttachFresh(const ZStringT<M>& other) {
  if (other.StorageMode == Literal) {
    Length = other.Length;
    StorageMode = Literal;
    Storage.Text = other.Storage.Text;
  } else if (M == N && other.StorageMode == Inline) {
    // The whole inline room in one fixed-size copy: cheaper than a copy of
    // the length's units.
    Length = other.Length;
    StorageMode = Inline;
    std::memcpy(&Storage, &other.Storage, sizeof Storage < sizeof other.Storage ? sizeof Storage : sizeof other.Storage);
  } else if (other.Length < N) {
    ZPrivate::ZCopyUnits(InitializeUnits(other.Length), other.Units(), other.Length);
  } else if (other.StorageMode == Shared) {
    ZPrivate::ZStringHeap::AddRef(other.Storage.Heap);
    Length = other.Length;
    StorageMode = Shared;
    Storage.Heap = other.Storage.Heap;
  } else {
    // A longer inline text only exists in a string with a larger buffer;
    // every path sets this string up, so none is left uninitialised.
    ZPrivate::ZCopyUnits(InitializeUnits(other.Length), other.Units(), other.Length);
  }
}

template <int N>
void ZStringT<N>::TakeFrom(ZStringT& other) {
  Length = other.Length;
  StorageMode = other.StorageMode;
  if (StorageMode == Inline)
    ZPrivate::ZCopyUnits(Storage.Units, other.Storage.Units, Length + 1);
  else if (StorageMode == Shared)
    Storage.Heap = other.Storage.Heap;
  else
    Storage.Text = other.Storage.Text;
  other.InitializeEmptyString();
}

template <int N>
void ZStringT<N>::ResizeForModifying(int n) {
  if (n < 0) n = 0;
  const int keep = n < Length ? n : Length;
  if (StorageMode == Inline) {
    if (n < N) return;
    ZChar* block = ZPrivate::ZStringHeap::Allocate(n);
    ZPrivate::ZCopyUnits(block, Storage.Units, keep);
    Storage.Heap = block;
    StorageMode = Shared;
  } else if (StorageMode == Literal) {
    const char* text = Storage.Text;
    ZChar* units;
    if (n < N) {
      StorageMode = Inline;
      units = Storage.Units;
    } else {
      units = ZPrivate::ZStringHeap::Allocate(n);
      StorageMode = Shared;
      Storage.Heap = units;
    }
    ZPrivate::ZCopyUnits(units, text, keep);
  } else if (ZPrivate::ZStringHeap::GetReferenceCount(Storage.Heap) < 2) {
    Storage.Heap = ZPrivate::ZStringHeap::Grow(Storage.Heap, n);
    return;
  } else {
    // Shared with other strings: copy out before dropping our reference, as
    // the others may release theirs at any time.
    ZChar* old = Storage.Heap;
    if (n < N) {
      StorageMode = Inline;
      ZPrivate::ZCopyUnits(Storage.Units, old, keep);
    } else {
      ZChar* block = ZPrivate::ZStringHeap::Allocate(n);
      ZPrivate::ZCopyUnits(block, old, keep);
      Storage.Heap = block;
    }
    ZPrivate::ZStringHeap::Release(old);
  }
  SetModifiedLength(keep);
}

template <int N>
template <int M>
ZStringT<N>& ZStringT<N>::Append(const ZStringT<M>& other) {
  if (other.Length == 0) return *this;
  // Only a string of the same capacity can be this one.
  if constexpr (M == N) {
    if (&other == this) {
      const ZStringT copy(*this);
      return Append(copy);
    }
  }
  const int old = Length, add = other.Length;
  if (add > INT_MAX - old) throw std::bad_alloc();
  PrepareToModifyAndResize(old + add);
  ZChar* dst = Units() + old;
  if (other.StorageMode == Literal)
    ZPrivate::ZCopyUnits(dst, other.Storage.Text, add);
  else
    ZPrivate::ZCopyUnits(dst, other.Units(), add);
  SetModifiedLength(old + add);
  return *this;
}

template <int N>
void ZStringT<N>::Delete(int index, int count) {
  if (index < 0 || index > Length) return;
  if (count > Length - index) count = Length - index;
  if (count < 1) return;
  PrepareToModify();
  ZChar* units = Units();
  std::memmove(units + index, units + index + count, size_t(Length - index - count + 1) * sizeof(ZChar));
  Length -= count;
}

template <int N>
ZStringT<N> ZStringT<N>::GetSubString(int start, int count) const {
  if (start < 0) start = 0;
  if (start >= Length) return ZStringT();
  const int n = count < Length - start ? count : Length - start;
  if (n <= 0) return ZStringT();
  if (start == 0 && n == Length) return *this;
  ZStringT result;
  ZChar* units = result.InitializeUnits(n);
  if (StorageMode == Literal)
    ZPrivate::ZCopyUnits(units, Storage.Text + start, n);
  else
    ZPrivate::ZCopyUnits(units, Units() + start, n);
  return result;
}

namespace ZPrivate {

// The comparison loop of both key families; equal units skip the key.
template <class A, class B, class Key>
int ZCompareByKey(const A* a, const B* b, int count, Key key) {
  for (; count > 0; --count, ++a, ++b) {
    const ZChar ua = ZCharacter::Widen(*a), ub = ZCharacter::Widen(*b);
    if (ua == ub) {
      if (ua == 0) return 0;
      continue;
    }
    const ZChar ka = key(ua), kb = key(ub);
    if (ka != kb) return int(ka) - int(kb);
  }
  return 0;
}

}  // namespace ZPrivate

template <int N>
template <class A, class B>
int ZStringT<N>::CompareStringsTemplate(const A* a, const B* b, int count) {
  return ZPrivate::ZCompareByKey(a, b, count, [](ZChar c) { return ZCharacter::InsensitiveKey(c); });
}

template <int N>
template <class A, class B>
int ZStringT<N>::CompareStringsCSTemplate(const A* a, const B* b, int count) {
  return ZPrivate::ZCompareByKey(a, b, count, [](ZChar c) { return ZCharacter::SensitiveKey(c); });
}

template <int N>
template <class A, class B>
int ZStringT<N>::CompareStringsAlphaNumTemplate(const A* a, const B* b, int count) {
  for (;;) {
    if (count <= 0) return 0;
    if (ZPrivate::ZIsRunCharacter(ZCharacter::Widen(*a)) && ZPrivate::ZIsRunCharacter(ZCharacter::Widen(*b))) {
      // Number step.
      int na = ZPrivate::ZRunLength(a, count), nb = ZPrivate::ZRunLength(b, count);
      const int order = ZPrivate::ZCompareRunValues(a, na, b, nb);
      if (order != 0) return order;
      const ZChar ea = ZCharacter::Widen(a[na]), eb = ZCharacter::Widen(b[nb]);
      if (ea == 0) return 0 - int(eb);
      if (eb == 0) return 1;
      if (ea <= 32) ++na;
      if (eb <= 32) ++nb;
      a += na;
      b += nb;
      count -= na < nb ? na : nb;
      continue;
    }
    // Text step, until a space or control character has been passed.
    for (;;) {
      if (count <= 0) return 0;
      const ZChar ka = ZCharacter::InsensitiveKey(ZCharacter::Widen(*a));
      const ZChar kb = ZCharacter::InsensitiveKey(ZCharacter::Widen(*b));
      if (ka != kb) return int(ka) - int(kb);
      if (ka == 0) return 0;
      ++a;
      ++b;
      --count;
      if (ka <= 32) break;
    }
  }
}

template <int N>
template <int L, int R, class F>
int ZStringT<N>::WithTexts(const ZStringT<L>& l, int li, const ZStringT<R>& r, int ri, F&& f) {
  li = li < 0 ? 0 : (li > l.Length ? l.Length : li);
  ri = ri < 0 ? 0 : (ri > r.Length ? r.Length : ri);
  if (l.StorageMode == Literal) {
    if (r.StorageMode == Literal) return f(l.Storage.Text + li, r.Storage.Text + ri);
    return f(l.Storage.Text + li, r.Units() + ri);
  }
  if (r.StorageMode == Literal) return f(l.Units() + li, r.Storage.Text + ri);
  return f(l.Units() + li, r.Units() + ri);
}

template <int N>
template <int L, int R>
int ZStringT<N>::CompareStrings(const ZStringT<L>& left, int leftIndex, const ZStringT<R>& right, int rightIndex,
                                int count) {
  if (count < 1) return 0;
  return WithTexts(left, leftIndex, right, rightIndex,
                   [count](auto a, auto b) { return CompareStringsTemplate(a, b, count); });
}

template <int N>
template <int L, int R>
int ZStringT<N>::CompareStringsCS(const ZStringT<L>& left, int leftIndex, const ZStringT<R>& right,
                                  int rightIndex, int count) {
  if (count < 1) return 0;
  return WithTexts(left, leftIndex, right, rightIndex,
                   [count](auto a, auto b) { return CompareStringsCSTemplate(a, b, count); });
}

namespace ZPrivate {

// Does pattern[0..n) occur at text? The text side is folded when asked (the
// pattern is then already lower case).
template <class T, class P>
bool ZMatchesAt(const T* text, const P* pattern, int n, bool foldText) {
  for (int j = 0; j < n; ++j) {
    ZChar c = ZCharacter::Widen(text[j]);
    if (foldText) c = ZCharacter::ToLower(c);
    if (c != ZCharacter::Widen(pattern[j])) return false;
  }
  return true;
}

}  // namespace ZPrivate

template <int N>
template <int M>
int ZStringT<N>::SearchForward(const ZStringT<M>& pattern, int start, bool foldText) const {
  if (start > Length) return -1;
  if (start < 0) start = 0;
  const int n = pattern.Length, last = Length - n;
  return WithTexts(*this, 0, pattern, 0, [&](auto text, auto pat) {
    for (int i = start; i <= last; ++i)
      if (ZPrivate::ZMatchesAt(text + i, pat, n, foldText)) return i;
    return -1;
  });
}

template <int N>
template <int M>
int ZStringT<N>::SearchBackward(const ZStringT<M>& pattern, int start, bool foldText) const {
  const int n = pattern.Length;
  if (start > Length - n) start = Length - n;
  if (start < 0) return -1;
  return WithTexts(*this, 0, pattern, 0, [&](auto text, auto pat) {
    for (int i = start; i >= 0; --i)
      if (ZPrivate::ZMatchesAt(text + i, pat, n, foldText)) return i;
    return -1;
  });
}

template <int N>
void ZStringT<N>::LowerCase() {
  PrepareToModify();
  ZChar* units = Units();
  for (int i = 0; i < Length; ++i) units[i] = ZCharacter::ToLower(units[i]);
}

template <int N>
void ZStringT<N>::UpperCase() {
  PrepareToModify();
  ZChar* units = Units();
  for (int i = 0; i < Length; ++i) units[i] = ZCharacter::ToUpper(units[i]);
}

template <int N>
void ZStringT<N>::RemoveDiacritics() {
  PrepareToModify();
  ZChar* units = Units();
  for (int i = 0; i < Length; ++i) units[i] = ZCharacter::GetWithoutDiacritics(units[i]);
}

template <int N>
template <class C>
void ZStringT<N>::CutOffFromBeginningT(const C& classificator) {
  PrepareToModify();
  const ZChar* units = Units();
  int n = 0;
  while (n < Length && classificator.IsMatch(units[n])) ++n;
  Delete(0, n);
}

template <int N>
template <class C>
void ZStringT<N>::CutOffFromEndT(const C& classificator) {
  PrepareToModify();
  const ZChar* units = Units();
  int n = Length;
  while (n > 0 && classificator.IsMatch(units[n - 1])) --n;
  if (n != Length) SetModifiedLength(n);
}

template <int N>
template <class C>
void ZStringT<N>::CutOffInsideT(const C& classificator) {
  PrepareToModify();
  ZChar* units = Units();
  int kept = 0;
  for (int i = 0; i < Length; ++i)
    if (!classificator.IsMatch(units[i])) units[kept++] = units[i];
  SetModifiedLength(kept);
}

template <int N>
template <class C, class L>
void ZStringT<N>::SplitT(const C& classificator, L& list, const typename L::Element& empty) const {
  using Element = typename L::Element;
  auto addField = [&](int start, int count) {
    const ZStringT field = GetSubString(start, count);
    if constexpr (std::is_convertible_v<const ZStringT&, Element>)
      list.Add(field);
    else
      list.Add(Element(field.GetInt32(10, nullptr)));
  };
  int p = 0;
  while (p < Length) {
    while (p < Length && classificator.IsMatch((*this)[p])) {
      list.Add(empty);
      ++p;
    }
    if (p >= Length) break;
    int end = p;
    while (end < Length && !classificator.IsMatch((*this)[end])) ++end;
    addField(p, end - p);
    p = end + 1;
  }
}

// The common classificators are compiled once, in the library.
extern template void ZStringT<60>::CutOffFromBeginningT(const ZStringT<60>::CutOffClassificators::Whitespace&);
extern template void ZStringT<60>::CutOffFromBeginningT(
    const ZStringT<60>::CutOffClassificators::WhitespaceAndNumber&);
extern template void ZStringT<60>::CutOffFromEndT(const ZStringT<60>::CutOffClassificators::Whitespace&);
extern template void ZStringT<60>::CutOffFromEndT(const ZStringT<60>::CutOffClassificators::WhitespaceAndNumber&);
extern template void ZStringT<60>::CutOffInsideT(const ZStringT<60>::CutOffClassificators::Whitespace&);
extern template void ZStringT<60>::CutOffInsideT(const ZStringT<60>::CutOffClassificators::BadCharacter&);
extern template void ZStringT<60>::CutOffInsideT(const ZStringT<60>::CutOffClassificators::AllExceptAlpha&);

extern template class ZStringT<4>;
extern template class ZStringT<24>;
extern template class ZStringT<60>;
