#pragma once
// The pictures built into the module for every style: the standard icons,
// once 26 and once 13 pixels square, and the standard cursors. Each entry
// is a zlib stream: an icon the stream form of a ZAlphaMask ("MASK", width,
// height, two zero words, the coverage bytes), a cursor an uncompressed
// 32-bit TGA image of 64 x 64 pixels (top-left origin) drawn at pixel scale
// 2, its hot spot in image pixels. An entry of size 0 has no picture yet.
#include "core/ZTypes.h"
#include "gui/ZCursor.h"
#include "gui/ZStdIcon.h"

struct ZStyleIconData {
  int32 Size;
  const uint8* Data;
};

struct ZStyleCursorData {
  int32 HotSpotX;
  int32 HotSpotY;
  int32 Size;
  const uint8* Data;
};

extern const ZStyleIconData ZStyleIcons26[ZStdIcon::Count];
extern const ZStyleIconData ZStyleIcons13[ZStdIcon::Count];
extern const ZStyleCursorData ZStyleCursors[ZStdCursor::Count];
