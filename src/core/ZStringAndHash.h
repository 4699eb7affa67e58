#pragma once
// A short name with a precomputed hash of its case-folded text: the key of
// XML attribute names and other names looked up often. Keys compare by hash
// first, so keys that differ usually decide on one integer comparison.
//
// The hash folds only A..Z, so names match without regard to ASCII case but
// with regard to diacritics (é and e give different hashes). Keys are values;
// one shared read-only may be used on any thread. Building a key from a
// literal costs no allocation.
#include "core/ZString.h"
#include "core/ZTypes.h"

#include <type_traits>

template <int N>
class ZStringAndHashT {
public:
  // The empty key; its hash is 0.
  ZStringAndHashT() : mHash(0) {}
  // Borrows a literal.
  template <size_t K>
  ZStringAndHashT(const char (&text)[K]) : mText(text) {
    mHash = ComputeHash(mText);
  }
  ZStringAndHashT(const ZStringT<60>& text) : mHash(0) { SetString(text); }
  // A copy whose text is copied as ZStringT's word copy makes it.
  ZStringAndHashT(const ZStringAndHashT& other, ZPrivate::ZWordCopy copy)
      : mHash(other.mHash), mText(other.mText, copy) {}
  // A key of another capacity: the text is shared and the hash kept.
  template <int M>
    requires(M != N)
  ZStringAndHashT(const ZStringAndHashT<M>& other) : mHash(other.GetHash()), mText(other.GetString()) {}
  template <int M>
    requires(M != N)
  ZStringAndHashT& operator=(const ZStringAndHashT<M>& other) {
    mText.Attach(other.GetString());
    mHash = other.GetHash();
    return *this;
  }

  // Takes the text (shared as ZStringT::Attach shares it) and rehashes.
  template <int M>
  void SetString(const ZStringT<M>& text) {
    mText.Attach(text);
    mHash = ComputeHash(mText);
  }
  // Anything that yields a ZStringT<60> (a formatter's result text).
  template <class S>
    requires(std::is_convertible_v<const S&, ZStringT<60>>)
  void SetString(const S& source) {
    SetString(ZStringT<60>(source));
  }

  const ZStringT<N>& GetString() const { return mText; }
  uint32 GetHash() const { return mHash; }

  // 0 when the keys are equal: same hash and the same text ignoring case and
  // diacritics. Otherwise the hash difference decides, so only the test for
  // 0 is meaningful.
  template <int M>
  int Compare(const ZStringAndHashT<M>& other) const {
    if (mHash != other.GetHash()) return int32(mHash - other.GetHash());
    return mText.template Compare<M>(other.GetString());
  }

  // Bob Jenkins' one-at-a-time hash over the units of a text with A..Z
  // folded to a..z; 8-bit text is widened with sign extension. The empty
  // text hashes to 0.
  template <class C>
  static constexpr uint32 ComputeHash(const C* text, int length) {
    uint32 h = 0;
    for (int i = 0; i < length; ++i) {
      h += uint16(ZCharacter::ToLower(ZCharacter::Widen(text[i])));
      h += h << 10;
      h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
  }
  // mode: the ZStringT storage mode (literal text is 8-bit, else 16-bit).
  static uint32 ComputeHash(const void* text, int mode, int length) {
    return mode == ZStringT<N>::Literal ? ComputeHash(static_cast<const char*>(text), length)
                                        : ComputeHash(static_cast<const ZChar*>(text), length);
  }
  template <int M>
  static uint32 ComputeHash(const ZStringT<M>& text) {
    return text.GetLiteral() ? ComputeHash(text.GetLiteral(), text.GetLength())
                             : ComputeHash(text.GetUnits(), text.GetLength());
  }

private:
  uint32 mHash;
  ZStringT<N> mText;
};
