#pragma once
// Helpers for tests of ZStringT: building 16-bit texts and reading texts back
// as std::u16string, which GoogleTest compares and prints.
#include <string>

#include "core/ZString.h"

// A 16-bit (inline or heap) string from a UTF-16 literal.
template <int N = 60>
ZStringT<N> Z16(const char16_t* text) {
  return ZStringT<N>(text, -1);
}

// The text as units, literal bytes widened.
template <int N>
std::u16string U16(const ZStringT<N>& s) {
  std::u16string out;
  for (int i = 0; i < s.GetLength(); ++i) out += s[i];
  return out;
}

// Header fields of a string's heap block.
template <int N>
int HeapCapacity(const ZStringT<N>& s) {
  return ZPrivate::ZStringHeap::GetCapacity(s.GetUnits());
}
template <int N>
int HeapCount(const ZStringT<N>& s) {
  return ZPrivate::ZStringHeap::GetReferenceCount(s.GetUnits());
}
