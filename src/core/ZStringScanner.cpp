/*
 * Matches a text against a placeholder pattern and then converts the cut-out fields into numbers.
 * The constructor copies the text into Text and dispatches on whether the pattern and Text borrow
 * 8-bit literals or hold units, so Match runs for each combination. Match walks the pattern and
 * the text together, storing substrings of Text in Fields by placeholder index. The arg calls then
 * consume Fields in order through NextFieldIndex, and an integer field without a number lowers
 * FieldCount.
 */
#include "core/ZStringScanner.h"

#include <type_traits>

#include "core/ZException.h"

namespace {

bool IsDigit(ZChar c) { return c >= u'0' && c <= u'9'; }
// Zero is excluded so that runs of blanks stop at the terminator.
bool IsBlank(ZChar c) { return c != 0 && c <= 32; }

// The value of a digit in base 10 or 16, -1 for any other character.
int DigitValue(ZChar c, bool hexadecimal) {
  if (IsDigit(c)) return c - u'0';
  if (hexadecimal) {
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  }
  return -1;
}

}  // namespace

ZStringScanner::ZStringScanner(ZStringT<60> pattern, const ZStringT<60>& text) : Text(text) {
  auto withText = [&](const auto* p) {
    if (const char* bytes = Text.GetLiteral())
      Match(p, bytes);
    else
      Match(p, Text.GetUnits());
  };
  if (const char* bytes = pattern.GetLiteral())
    withText(bytes);
  else
    withText(pattern.GetUnits());
}

ZStringScanner::~ZStringScanner() = default;

template <class T, class U>
void ZStringScanner::Match(const T* pattern, const U* text) {
  auto P = [pattern](int k) { return ZCharacter::Widen(pattern[k]); };
  auto X = [text](int k) { return ZCharacter::Widen(text[k]); };
  int p = 0, t = 0;
  // Matches one literal pattern character at the text position.
  auto literal = [&](ZChar c) {
    // A blank in the pattern needs at least one blank in the text and then consumes the whole run.
    if (c <= 32) {
      if (!IsBlank(X(t))) return false;
      while (IsBlank(X(t))) ++t;
      return true;
    }
    if (X(t) != c) return false;
    ++t;
    return true;
  };

  while (P(p) != 0 && X(t) != 0) {
    const ZChar c = P(p);
    // "{{" matches a single '{' in the text.
    if (c == u'{' && P(p + 1) == u'{') {
      if (X(t) != u'{') return;
      p += 2;
      ++t;
    } else if (c == u'{') {
      ++p;
      // The index: an optional '-' and digits within three characters.
      int used = 0, index = 0;
      bool negative = false;
      if (P(p) == u'-') {
        negative = true;
        ++p;
        ++used;
      }
      while (used < 3 && IsDigit(P(p))) {
        index = index * 10 + (P(p) - u'0');
        ++p;
        ++used;
      }
      if (negative) index = -index;
      Field* field = index >= 0 && index < MaxFields ? &Fields[index] : nullptr;
      // Each placeholder that has a field counts, even when its index repeats; a repeated index
      // overwrites the earlier text.
      if (field && FieldCount < MaxFields) ++FieldCount;

      for (;;) {
        const ZChar m = P(p);
        if (m == 0) throw ZException("", "Formatting string ends in an argument specification.");
        ++p;
        if (m == u'}') break;
        if (m == u'x' && field) field->Flags |= Hexadecimal;
        if (m == u'+' && field) field->Flags |= ForcedSign;
        if (m == u'0' || m == u' ' || m == u'.') {
          // Widths and precisions mean nothing when reading.
          int skipped = 0;
          if (P(p) == u'-') {
            ++p;
            ++skipped;
          }
          while (skipped < 2 && IsDigit(P(p))) {
            ++p;
            ++skipped;
          }
        }
      }

      // For "{0},{1}" on "12,34", field 0 stops at ',' and gives "12". Field 1 has the end of the
      // pattern as its delimiter, so it runs to the first unit of 32 or below, the terminator
      // included, and gives "34".
      const ZChar delimiter = P(p);
      int end = t;
      if (delimiter <= 32)
        while (X(end) > 32) ++end;
      else
        while (X(end) != 0 && X(end) != delimiter) ++end;
      if (field) field->Text = Text.GetSubString(t, end - t);
      t = end;
    } else if (c == u'}') {
      // A '}' outside a placeholder makes the next pattern character literal, so "}}" matches one
      // '}'.
      const ZChar next = P(p + 1);
      if (next == 0) return;  // nothing left to make literal
      if (!literal(next)) return;
      p += 2;
    } else if (c <= 32) {
      if (!literal(c)) return;
      while (IsBlank(P(p))) ++p;
    } else {
      if (!literal(c)) return;
      ++p;
    }
  }
}

const ZStringScanner::Field* ZStringScanner::NextField() const {
  if (NextFieldIndex >= FieldCount || NextFieldIndex >= MaxFields) return nullptr;
  return &Fields[NextFieldIndex];
}

template <class I>
ZStringScanner& ZStringScanner::ReadInteger(I& value, bool countsEmpty) {
  const Field* field = NextField();
  if (!field) return *this;
  // Unsigned arithmetic of the target's width: overflow wraps.
  using U = std::make_unsigned_t<I>;
  const ZStringT<60>& s = field->Text;
  const bool hexadecimal = field->Flags & Hexadecimal;
  int k = 0;
  const bool negative = s[0] == u'-';
  if (negative) k = 1;
  U number = 0;
  // Digits are read up to the first non-digit; with 'x', "ff" gives 255, and into a char "300"
  // wraps to 44.
  for (int d; (d = DigitValue(s[k], hexadecimal)) >= 0; ++k) number = U(number * U(hexadecimal ? 16 : 10) + U(d));
  if (negative) number = U(U(0) - number);
  value = I(number);
  // k counts a lone '-' too, so "-" stores 0 and still counts as read.
  if (k > 0 || countsEmpty) {
    ++NextFieldIndex;
  } else {
    value = 0;
    // Lowering FieldCount to this index makes NextField return null from now on.
    FieldCount = NextFieldIndex;
  }
  return *this;
}

ZStringScanner& ZStringScanner::arg(long long& value) { return ReadInteger(value, true); }
ZStringScanner& ZStringScanner::arg(int& value) { return ReadInteger(value, false); }
ZStringScanner& ZStringScanner::arg(short& value) { return ReadInteger(value, false); }
ZStringScanner& ZStringScanner::arg(char& value) { return ReadInteger(value, false); }

// Callers check NextField first, so the index is always in range.
double ZStringScanner::ReadDouble() { return Fields[NextFieldIndex++].Text.GetDouble(); }

ZStringScanner& ZStringScanner::arg(double& value) {
  if (NextField()) value = ReadDouble();
  return *this;
}

ZStringScanner& ZStringScanner::arg(float& value) {
  if (NextField()) value = float(ReadDouble());
  return *this;
}
