#pragma once
// Where an object sits across a line or a cell of styled text, on each axis;
// documents name the places by keyword ("horizontalobjectlayout",
// "verticalobjectlayout" values).
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

struct ZHorizontalObjectLayout {
  enum Enum : int32 { Left = 0, Center, Right };
  static constexpr int Count = 3;
  static constexpr Enum Fallback = Center;
  static constexpr const char* Names[Count] = {"Left", "Center", "Right"};
  // Any case; Center for an empty or unknown text.
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZHorizontalObjectLayout>(text); }
};

struct ZVerticalObjectLayout {
  enum Enum : int32 { Top = 0, Center, Bottom };
  static constexpr int Count = 3;
  static constexpr Enum Fallback = Center;
  static constexpr const char* Names[Count] = {"Top", "Center", "Bottom"};
  // Any case; Center for an empty or unknown text.
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZVerticalObjectLayout>(text); }
};
