// Conversions between numbers and text. They never consult the process
// locale: a host may run with a comma locale, and documents must read back
// the same everywhere.
#include <charconv>
#include <cmath>
#include <string>

#include "core/ZString.h"

namespace {

// The byte a unit becomes in 8-bit text (as CreateASCII writes it).
char AsciiByte(ZChar c) { return char(ZCharacter::GetWithoutDiacritics(c) & 0xFF); }

// isspace of the "C" locale.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of the 8-bit text byteAt(0 .. n-1), read as
// strtod reads decimal numbers in the "C" locale (infinities, NaNs and
// hexadecimal forms excepted).
template <class ByteAt>
double ParseLeadingNumber(int n, ByteAt byteAt) {
  int i = 0;
  while (i < n && IsCSpace(byteAt(i))) ++i;
  bool negative = false;
  if (i < n && (byteAt(i) == '+' || byteAt(i) == '-')) negative = byteAt(i++) == '-';

  // The number goes to from_chars, which takes no '+' and no whitespace.
  std::string text;
  if (negative) text += '-';
  int integerDigits = 0, digits = 0, firstSignificant = -1;
  auto takeDigits = [&] {
    while (i < n && IsDecimalDigit(byteAt(i))) {
      const char c = byteAt(i++);
      if (firstSignificant < 0 && c != '0') firstSignificant = digits;
      text += c;
      ++digits;
    }
  };
  takeDigits();
  integerDigits = digits;
  if (i < n && byteAt(i) == '.') {
    ++i;
    text += '.';
    takeDigits();
  }
  if (digits == 0) return 0.0;

  // An exponent counts only with at least one digit.
  int64 exponent = 0;
  if (i < n && (byteAt(i) == 'e' || byteAt(i) == 'E')) {
    int j = i + 1;
    bool negativeExponent = false;
    if (j < n && (byteAt(j) == '+' || byteAt(j) == '-')) negativeExponent = byteAt(j++) == '-';
    if (j < n && IsDecimalDigit(byteAt(j))) {
      text += negativeExponent ? "e-" : "e";
      for (; j < n && IsDecimalDigit(byteAt(j)); ++j) {
        text += byteAt(j);
        if (exponent < 1000000000) exponent = exponent * 10 + (byteAt(j) - '0');
      }
      if (negativeExponent) exponent = -exponent;
    }
  }

  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range of double: the digits' decimal magnitude tells an
    // overflow from an underflow.
    const int64 magnitude = int64(integerDigits) - firstSignificant + exponent;
    value = magnitude > 0 ? HUGE_VAL : 0.0;
    if (negative) value = -value;
  } else if (error != std::errc()) {
    value = 0.0;
  }
  return value;
}

}  // namespace

template <int N>
void ZStringT<N>::InitializeInt(long long value, char base, char minDigits, ZChar fill) {
  // Bases outside 2..16 and paddings beyond 62 are not supported; they are
  // clamped so that no digit table or buffer is overrun.
  const unsigned radix = base < 2 ? 2u : (base > 16 ? 16u : unsigned(base));
  const int minimum = minDigits < 0 ? 0 : (minDigits > 62 ? 62 : int(minDigits));
  constexpr int Room = 72;  // 64 binary digits and a sign
  ZChar text[Room];
  int start = Room;
  uint64 magnitude = value < 0 ? 0 - uint64(value) : uint64(value);
  do {
    text[--start] = ZChar(ZCharacter::HexaCharacters[magnitude % radix]);
    magnitude /= radix;
  } while (magnitude != 0);
  while (Room - start < minimum) text[--start] = fill;
  if (value < 0) text[--start] = u'-';
  Release();
  ZPrivate::ZCopyUnits(InitializeUnits(Room - start), text + start, Room - start);
}

template <int N>
void ZStringT<N>::InitializeFloat(double value, char decimals) {
  char text[1024];
  int length;
  if (decimals <= 0) {
    // Nearest integer, halves to even; out of range and NaN give the
    // processor's "integer indefinite", the lowest 32-bit value.
    const double rounded = std::nearbyint(value);
    const int32 whole = rounded >= -2147483648.0 && rounded <= 2147483647.0 ? int32(rounded) : INT32_MIN;
    InitializeInt(whole, 10, 0, u' ');
    return;
  } else if (decimals <= 9) {
    if (std::fabs(value) < 1e-6) value = 0.0;
    length = int(std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, int(decimals)).ptr - text);
  } else {
    const int digits = decimals > 99 ? 99 : int(decimals);
    length = int(std::to_chars(text, text + sizeof(text), value, std::chars_format::general, digits).ptr - text);
  }
  Release();
  InitializeCopy(text, size_t(length));
}

template <int N>
double ZStringT<N>::GetDouble() const {
  if (StorageMode == Literal) {
    const char* text = Storage.Text;
    return ParseLeadingNumber(Length, [text](int i) { return text[i] == ',' ? '.' : text[i]; });
  }
  const ZChar* units = Units();
  return ParseLeadingNumber(Length, [units](int i) { return units[i] == u',' ? '.' : AsciiByte(units[i]); });
}

template <int N>
int ZStringT<N>::GetInt32(int base, int* end) const {
  int i = 0;
  const bool negative = Length > 0 && (*this)[0] == u'-';
  if (negative) ++i;
  uint32 value = 0;
  for (; i < Length; ++i) {
    const ZChar c = (*this)[i];
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base != 10 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else if (base != 10 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else
      break;
    if (digit >= base) break;
    value = value * uint32(base) + uint32(digit);
  }
  if (end) *end = i;
  return int(negative ? 0 - value : value);
}

#define Z_STRING_NUMBERS(N)                                                          \
  template void ZStringT<N>::InitializeInt(long long, char, char, ZChar);            \
  template void ZStringT<N>::InitializeFloat(double, char);                          \
  template double ZStringT<N>::GetDouble() const;                                    \
  template int ZStringT<N>::GetInt32(int, int*) const;

Z_STRING_NUMBERS(4)
Z_STRING_NUMBERS(12)
Z_STRING_NUMBERS(24)
Z_STRING_NUMBERS(60)
