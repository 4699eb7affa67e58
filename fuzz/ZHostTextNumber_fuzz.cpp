// libFuzzer target of the validator's reading of the first number in a
// plug-in's parameter text: the span it finds lies within the text, starts
// at a sign or a digit, and its decimals stay bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tools/vandrell-host/ZTextNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0, end = 0;
  int decimals = -1;
  if (!ZFindTextNumber(text, start, end, decimals)) {
    if (text.find_first_of("0123456789") != std::string::npos) std::abort();
    return 0;
  }
  if (start >= end || end > text.size()) std::abort();
  const char first = text[start];
  if (!(first == '-' || first == '+' || (first >= '0' && first <= '9'))) std::abort();
  if (decimals < 0 || decimals > ZTextNumberMaxDecimals) std::abort();
  return 0;
}
