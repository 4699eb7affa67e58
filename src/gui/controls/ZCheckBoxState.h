#pragma once
// ZCheckBoxState: the three states of a check box, named by keyword in
// documents ("checkboxstate" values).
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

struct ZCheckBoxState {
  enum Enum : int32 { Off = 0, On, Grayed };
  static constexpr int Count = 3;
  static constexpr Enum Fallback = Off;
  static constexpr const char* Names[Count] = {"off", "on", "grayed"};
  // Any case; Off for an empty or unknown text.
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZCheckBoxState>(text); }
};
