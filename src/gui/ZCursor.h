#pragma once
// ZCursor: a mouse cursor of the control tree: an image with its hot spot
// (image pixels), or none for a standard cursor. The window system keeps
// the platform cursor it builds in the tag set. User-interface thread.
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"
#include "core/ZTagSet.h"
#include "core/ZTypes.h"

class ZBitmap;

// The standard cursors, in the order documents store them.
struct ZStdCursor {
  // DropAllowed and DropRefused show a drag over a control that takes or
  // refuses the dragged item; documents cannot name them (empty keywords).
  enum Enum : int32 {
    Arrow, Wait, Cross, IBeam, Link, No, Pen, Eraser, Selection, Move, Size, ArrowUD, ArrowLR, Hollow,
    DropAllowed, DropRefused
  };
  static constexpr int Count = 16;
  static constexpr Enum Fallback = Arrow;
  static constexpr const char* Names[Count] = {"arrow",     "wait", "cross", "ibeam",   "link",    "no",
                                               "pen",       "eraser", "selection", "move", "size", "arrowud",
                                               "arrowlr",   "hollow", "",      ""};
  // Arrow for an empty or unknown text; nothing names the last two.
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZStdCursor>(text); }
};

class ZCursor {
public:
  ZCursor() = default;
  ZCursor(const ZCursor&) = delete;
  ZCursor& operator=(const ZCursor&) = delete;

  // Not owned; null for a standard cursor.
  ZBitmap* Image = nullptr;
  int16 HotSpotX = 0;
  int16 HotSpotY = 0;
  ZTagSet<8> Tags;
};
