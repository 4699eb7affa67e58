#pragma once
// ZStringScanner: the reverse of ZStringFormatter. Matches a text against a
// pattern in the same placeholder language and cuts out the text standing at
// each placeholder; a chain of arg calls then converts the fields, in index
// order, into numbers:
//
//   int x = 0, y = 0;
//   ZStringScanner scan("{0},{1}", text);
//   scan.arg(x).arg(y);
//   if (scan.GetFieldCount() < 2) ... try "{0};{1}"
//
// Matching happens in the constructor and never fails: it stops at the first
// character that does not fit, keeping the fields read before it. A field
// ends at the pattern character that follows its placeholder (or, when that
// is white space or the end of the pattern, at the first white space of the
// text). A blank in the pattern matches any non-empty run of white space.
// Modifier 'x' reads the field as hexadecimal; widths and precisions are
// skipped.
//
// Outside the contract, and never touching memory outside the scanner: a
// placeholder index outside 0..31 consumes its field of text without storing
// or counting it; the field count never exceeds 32; a single '}' as the last
// pattern character is ignored.
//
// A scanner is a temporary used by one thread. The constructor throws
// ZException "Formatting string ends in an argument specification." when
// the pattern ends inside a placeholder; field texts of fewer than 60
// characters allocate nothing.
#include "core/ZString.h"
#include "core/ZTypes.h"

class ZStringScanner {
public:
  static constexpr int MaxFields = 32;

  ZStringScanner(ZStringT<60> pattern, const ZStringT<60>& text);
  ~ZStringScanner();
  ZStringScanner(const ZStringScanner&) = delete;
  ZStringScanner& operator=(const ZStringScanner&) = delete;

  // Each call converts the next field; once the fields are used up the
  // variable keeps its value. Integers: an optional '-' and the digits that
  // follow (hexadecimal with 'x'), computed in the target's width with
  // wrap-around; the value is always stored.
  // long long: 0 when the field holds no number, and the field counts as read.
  ZStringScanner& arg(long long& value);
  // int, short, char: a field without a leading '-' or digit stores 0 and
  // ends the reading: the field count drops to this field's index, so this
  // and every later call read nothing.
  ZStringScanner& arg(int& value);
  ZStringScanner& arg(short& value);
  ZStringScanner& arg(char& value);
  // Floating point as ZStringT::GetDouble reads it (',' or '.' as the
  // decimal point, 0 without a number).
  ZStringScanner& arg(double& value);
  ZStringScanner& arg(float& value);

  // Placeholders reached by the match, lowered by an integer field that held
  // no number: the count of values read when compared after the arg calls.
  int GetFieldCount() const { return FieldCount; }

private:
  struct Field {
    ZStringT<60> Text;
    uint8 Flags = 0;
  };
  enum : uint8 { Hexadecimal = 1, ForcedSign = 2 };

  template <class T, class U>
  void Match(const T* pattern, const U* text);
  // The next field to convert, or null when none is left.
  const Field* NextField() const;
  template <class I>
  ZStringScanner& ReadInteger(I& value, bool countsEmpty);
  double ReadDouble();

  Field Fields[MaxFields];
  ZStringT<60> Text;
  int32 FieldCount = 0;
  int32 NextFieldIndex = 0;
};
