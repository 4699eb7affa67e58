#pragma once
// ZStyleArt: the built-in standard icons and cursors of the default skin,
// drawn by tools/gen_style.py and compiled in. Every entry is a zlib stream:
// an icon inflates to a "MASK" stream (read it with ZAlphaMask::Load through
// a ZZLibStream), a cursor to a 64 x 64 32-bit TGA meant for a pixel scale
// of 2, its hot spot in image pixels. The tables are constant data: any
// thread may read them; nothing allocates or throws.
#include "core/ZTypes.h"

struct ZStyleArt {
  struct Entry {
    int32 Size;
    const uint8* Data;
  };
  struct CursorEntry {
    int32 HotSpotX;
    int32 HotSpotY;
    int32 Size;
    const uint8* Data;
  };
  // The two icon sets, by their side in pixels.
  static constexpr int LargeIconSize = 26;
  static constexpr int SmallIconSize = 13;
  static constexpr int IconCount = 138;
  static constexpr int CursorCount = 16;
  static constexpr int CursorSize = 64;

  // The 138 icons in ZStdIcon order, 26 x 26 when large is set, else 13 x 13.
  static const Entry* GetIconSet(bool large);
  // Icon i of a set; i outside 0..137 gives an entry of size 0 and no data.
  static Entry GetIcon(bool large, int i);
  // The 16 cursors in ZStdCursor order (the two drag cursors share their
  // picture); i outside 0..15 gives an entry of size 0 and no data.
  static CursorEntry GetCursor(int i);
};
