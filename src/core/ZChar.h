#pragma once
// The character unit of all framework text and the per-character rules that
// comparisons, searches and byte conversions share. Everything here is pure
// and may be called from any thread, the audio thread included.
#include "core/ZTypes.h"

// One UTF-16 code unit. Surrogate pairs are never validated: text is handled
// unit by unit.
using ZChar = char16_t;

// Character helpers. ZChar is a plain unit type, so its helpers live in this
// struct instead of being members of ZChar.
struct ZCharacter {
  // (character, base character) pairs, sorted by character, no duplicates:
  // every unit from U+00C0 on whose canonical decomposition has two or more
  // code points, mapped to the first code point of its full decomposition
  // (Hangul syllables, U+0344 and the Balinese letters excepted). Generated
  // by tools/gen_diacritics.py.
  static constexpr int RemoveDiacriticsCount = 988;
  static const uint16 RemoveDiacriticsTab[RemoveDiacriticsCount][2];

  // Lowest and highest units of the table; units outside need no lookup.
  static constexpr ZChar FirstDiacritic = 0x00C0;
  static constexpr ZChar LastDiacritic = 0xFB4E;

  // The base character of c, or c itself when the table has no row for it.
  static ZChar GetWithoutDiacritics(ZChar c) {
    if (c < FirstDiacritic || c > LastDiacritic) return c;
    return LookUpWithoutDiacritics(c);
  }

  // Only A..Z have case in the framework.
  static constexpr ZChar ToLower(ZChar c) { return (c >= u'A' && c <= u'Z') ? ZChar(c + 32) : c; }
  static constexpr ZChar ToUpper(ZChar c) { return (c >= u'a' && c <= u'z') ? ZChar(c - 32) : c; }

  // Key of the case- and diacritics-insensitive comparisons.
  static ZChar InsensitiveKey(ZChar c) { return ToLower(GetWithoutDiacritics(c)); }
  // Key of the case-sensitive comparisons: diacritics are still removed.
  static ZChar SensitiveKey(ZChar c) { return GetWithoutDiacritics(c); }

  // An 8-bit character as a unit: the byte is sign-extended (E9 hex becomes
  // U+FFE9), so bytes from 80 hex on never match the table.
  static constexpr ZChar Widen(char c) { return ZChar(int16(int8(c))); }
  static constexpr ZChar Widen(ZChar c) { return c; }

  // Digit characters of number texts in bases 2..16 (upper-case letters).
  static constexpr char HexaCharacters[17] = "0123456789ABCDEF";

  // The value 0..15 of a hexadecimal digit (0-9, A-F, a-f). Throws
  // ZException "Invalid character to be converted to a number." otherwise.
  static int ConvertHexaToNumber(ZChar c);

private:
  static ZChar LookUpWithoutDiacritics(ZChar c);
};
