#pragma once
// Texts for logs of recording drawers: a rectangle as "(l,t,r,b)", a colour
// as lower-case "rrggbbaa".
#include <cstdio>
#include <string>

#include "graphics/ZColor.h"
#include "graphics/ZRect.h"

inline std::string ZLogText(const ZRectT<int>& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

inline std::string ZLogText(const ZColor& c) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", c.R, c.G, c.B, c.A);
  return hex;
}
