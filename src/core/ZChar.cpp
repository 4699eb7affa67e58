/*
 * Backs the two out-of-line ZCharacter helpers: a binary search over the sorted diacritics table,
 * and hexadecimal digit conversion that throws for any other character.
 */
#include "core/ZChar.h"

#include "core/ZException.h"

const uint16 ZCharacter::RemoveDiacriticsTab[ZCharacter::RemoveDiacriticsCount][2] = {
#include "core/ZCharDiacritics.inc"
};

ZChar ZCharacter::LookUpWithoutDiacritics(ZChar c) {
  int lo = 0, hi = RemoveDiacriticsCount - 1;
  // The search relies on the table being sorted by character with no duplicates; a miss leaves c
  // unchanged.
  while (lo <= hi) {
    const int mid = (lo + hi) >> 1;
    const uint16 key = RemoveDiacriticsTab[mid][0];
    if (key == c) return ZChar(RemoveDiacriticsTab[mid][1]);
    if (key < c)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return c;
}

int ZCharacter::ConvertHexaToNumber(ZChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  throw ZException("", "Invalid character to be converted to a number.", 0);
}
