#pragma once
// ZStringFormatter: builds a text from a pattern with numbered placeholders
// and a chain of arg calls, one per value:
//
//   ZStringT<60> text = ZStringFormatter("{0.2} dB").arg(gain);
//
// Placeholder syntax (shared with ZStringScanner): "{" index modifiers "}",
// the index 0..31 (no digits means 0). Modifiers: '+' forces a plus sign on
// positive numbers, 'x' writes integers in upper-case hexadecimal, '0' or a
// blank followed by up to two digits pads integers with that character to a
// width, '.' followed by up to two digits sets the decimals of floating-point
// values (4 when absent). Every other character inside the braces (':' and
// ';' as used in "{0:02}") is skipped. "{{" is a literal '{'; a '}' outside a
// placeholder makes the next character literal, so "}}" is a literal '}'.
//
// The pattern is parsed once, in the constructor; arg calls fill the slots in
// index order wherever their placeholders stand. A placeholder whose slot gets
// no arg call leaves nothing behind. When an index appears more than once,
// only its last occurrence receives the text.
//
// Outside the contract, and never touching memory outside the formatter:
// a placeholder index outside 0..31 is parsed and then ignored; arg calls
// beyond the highest index of the pattern, or for an index that does not
// occur in it, insert nothing; widths are clamped to 0..62 and negative
// precisions count as 0; a single '}' as the last character is dropped.
//
// A formatter is a short-lived value used by one thread. The constructor
// throws ZException "Formatting string ends in an argument specification."
// when the pattern ends inside a placeholder; building texts may throw
// std::bad_alloc. Numbers are always written with '.' as the decimal point.
// It lives on the stack and touches the heap only for results of 60
// characters and more.
#include <concepts>
#include <type_traits>

#include "core/ZString.h"
#include "core/ZTypes.h"

class ZStringFormatter {
public:
  static constexpr int MaxArguments = 32;
  static constexpr int MaxWidth = 62;
  static constexpr int DefaultPrecision = 4;

  // Parses the pattern; the result then holds its literal text.
  explicit ZStringFormatter(ZStringT<60> pattern);

  // Copies the slots and the fill state; the result text is shared, copy on
  // write.
  ZStringFormatter(const ZStringFormatter& other);
  ZStringFormatter& operator=(const ZStringFormatter& other);

  // Inserts the text as given (never parsed as a pattern); modifiers are
  // ignored.
  ZStringFormatter& arg(const ZStringT<60>& text);
  // Signed integer: "+" only for a forced sign and a value above 0, then the
  // digits padded with the fill to the width; a '-' stands before the padding.
  ZStringFormatter& arg(long long value);
  // Unsigned integer: "+" for a forced sign and a value other than 0.
  ZStringFormatter& arg(unsigned long long value);
  // Floating point with the slot's decimals; "+" for a forced sign and a
  // value above 1e-10.
  ZStringFormatter& arg(double value);

  // The other arithmetic types: signed integers, booleans and enumerators go
  // through the signed overload, unsigned integers through the unsigned one,
  // float through double.
  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) && (!std::is_same_v<T, long long>) &&
            (!std::is_same_v<T, unsigned long long>)
  ZStringFormatter& arg(T value) {
    if constexpr (std::is_enum_v<T>)
      return arg(static_cast<long long>(value));
    else if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
      return arg(static_cast<unsigned long long>(value));
    else
      return arg(static_cast<long long>(value));
  }
  ZStringFormatter& arg(float value) { return arg(double(value)); }

  // Any type with a GetString member (hashed keys, points): its text,
  // inserted as the string overload does.
  template <class T>
    requires requires(const T& t) {
      { t.GetString() } -> std::convertible_to<ZStringT<60>>;
    }
  ZStringFormatter& arg(const T& value) {
    return arg(ZStringT<60>(value.GetString()));
  }

  // The text built so far. Strings made from or assigned a formatter share
  // it (copy on write); reading does not end the formatter.
  const ZStringT<60>& GetString() const { return Result; }
  operator const ZStringT<60>&() const { return Result; }

private:
  struct Slot {
    int32 Position;    // insertion index in Result; -1: index not in the pattern
    uint8 Flags;       // Hexadecimal, ForcedSign
    int8 Width;        // minimum digit count of integers, 0..MaxWidth
    uint8 Fill;        // padding character of integers
    int8 Precision;    // decimals of floating-point values, 0..99
    uint8 Order;       // placeholders already at this position when parsed
  };
  enum : uint8 { Hexadecimal = 1, ForcedSign = 2 };
  static constexpr Slot UnusedSlot{-1, 0, 0, ' ', DefaultPrecision, 0};

  template <class T>
  void Parse(const T* pattern);
  template <class T>
  int ParsePlaceholder(const T* pattern, int i, int position);
  // The slot the next arg call fills, or null when that call inserts nothing
  // (the next-argument index still advances).
  const Slot* NextSlot() const;
  // Inserts an optional prefix character and the text at the next slot's
  // position, moves the positions of the later slots and advances.
  void Insert(char prefix, const ZChar* units, const char* bytes, int count);
  void Insert(char prefix, const ZStringT<60>& text) {
    Insert(prefix, text.GetUnits(), text.GetLiteral(), text.GetLength());
  }

  Slot Slots[MaxArguments];  // set up up to SlotCount only
  ZStringT<60> Result;
  int32 SlotCount = 0;
  int32 NextArgument = 0;
};

// Instantiated in ZStringFormatter.cpp: the string classes are explicit
// instantiations, so their members are not generated where used.
template <int N>
ZStringFormatter ZStringT<N>::Format(const ZStringT<60>& pattern) {
  return ZStringFormatter(pattern);
}
