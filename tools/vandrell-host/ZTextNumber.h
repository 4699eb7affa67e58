#pragma once
// The first number in a plug-in's parameter text, for comparing texts within
// the step they can show. Header-only: the validator keeps the framework out,
// and the fuzz target reaches it too. Any thread; never throws or allocates.
#include <algorithm>
#include <cctype>
#include <string>

// Decimals past double's precision show nothing more.
constexpr int ZTextNumberMaxDecimals = 30;

// The first number in text: where it starts and ends and the place of its
// last digit (10^-decimals, at most ZTextNumberMaxDecimals), or false.
inline bool ZFindTextNumber(const std::string& text, size_t& start, size_t& end, int& decimals) {
  start = text.find_first_of("0123456789");
  if (start == std::string::npos) return false;
  if (start > 0 && (text[start - 1] == '-' || text[start - 1] == '+')) --start;
  end = text.find_first_not_of("0123456789", text[start] == '-' || text[start] == '+' ? start + 1 : start);
  decimals = 0;
  if (end != std::string::npos && text[end] == '.' && end + 1 < text.size() && std::isdigit((unsigned char)text[end + 1])) {
    const size_t after = text.find_first_not_of("0123456789", end + 1);
    const size_t digits = (after == std::string::npos ? text.size() : after) - end - 1;
    decimals = int(std::min<size_t>(digits, ZTextNumberMaxDecimals));
    end = after;
  }
  if (end == std::string::npos) end = text.size();
  return true;
}
