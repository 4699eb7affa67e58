/*
 * Implements the word parser's scans over the current line's 16-bit units. Each public operation
 * first calls EnsureLine, then loops with EnsureInside, which fetches the next line once Position
 * has passed the terminator at Length. Text that spans lines is gathered in a std::u16string and
 * turned into a ZStringT only at the end. Units and Length point into Line, so BindLine must
 * follow every change of Line before any scan reads a unit.
 */
#include "data/ZWordParser.h"

#include <cstring>
#include <string>

#include "core/ZException.h"

namespace {

ZStringT<60> ToString(const std::u16string& text) { return ZStringT<60>(text.data(), int(text.size())); }

// Only A-Z are lowered, by adding 32: 'Q' (81) becomes 'q' (113); every other unit, including
// non-ASCII letters, is returned unchanged.
ZChar FoldASCII(ZChar c) { return (c >= u'A' && c <= u'Z') ? ZChar(c + 32) : c; }

// Index of pattern (already folded) in units[0..count), A-Z case ignored;
// -1 when absent.
int SearchFolded(const ZChar* units, int count, const std::u16string& pattern) {
  const int n = int(pattern.size());
  // Tries every start in turn; an empty pattern (n 0) matches at once and returns 0.
  for (int i = 0; i + n <= count; ++i) {
    int j = 0;
    while (j < n && FoldASCII(units[i + j]) == pattern[size_t(j)]) ++j;
    if (j == n) return i;
  }
  return -1;
}

}  // namespace

ZWordParser::ZWordParser() {
  // Every code starts as a word character; the owner must still give code 0 the separator class,
  // because the scans treat the line terminator as a separator.
  std::memset(Classes, ClassWord, sizeof Classes);
  // Units has no initializer, so it is bound here to the empty Line before any scan can read it.
  BindLine();
}

void ZWordParser::SetText(const ZStringT<60>& text) {
  // With no source, NextLine ends the input as soon as this text is used up, so the text is the
  // whole input.
  Source = nullptr;
  Line = text;
  Position = 0;
  End = 0;
  BindLine();
}

void ZWordParser::SetSource(ZStreamTextReader* source) {
  Source = source;
  // An empty line leaves Position 0 equal to Length 0, so the first EnsureLine reads the first
  // line from the source.
  Line = ZStringT<60>();
  Position = 0;
  End = 0;
  BindLine();
}

void ZWordParser::BindLine() {
  // The scans read units directly; a borrowed 8-bit text is widened once.
  if (Line.GetLiteral()) Line.PrepareToModify();
  // Units points into Line's storage, so it must be rebound after every assignment to Line.
  Units = Line.GetUnits();
  Length = Line.GetLength();
}

bool ZWordParser::NextLine() {
  if (!Source) {
    End = 1;
    return false;
  }
  const bool got = Source->ReadLine(Line);
  // The binding is refreshed before got is checked, so Units never points at storage that ReadLine
  // may have replaced.
  BindLine();
  if (!got) {
    // At the end, the position rests on the terminator and the end flag stays set until the owner
    // clears it.
    Position = Length;
    End = 1;
    return false;
  }
  Position = 0;
  return true;
}

void ZWordParser::ThrowNoDelimiter() {
  End = 1;
  throw ZException("", "Invalid file contents. No ending delimiter found.", ZException::CodeReadWrite);
}

bool ZWordParser::SkipSeparators() {
  if (!EnsureLine()) return false;
  for (;;) {
    if (!EnsureInside()) return false;
    // At the terminator (Position equal to Length) the unit is skipped whatever its class, so the
    // next EnsureInside fetches a new line.
    if (Position < Length && GetClass(Units[Position]) != ClassSeparator) return true;
    ++Position;
  }
}

bool ZWordParser::SkipWhitespace() {
  if (!EnsureLine()) return false;
  for (;;) {
    if (!EnsureInside()) return false;
    if (Position < Length && Units[Position] > 32) return true;
    ++Position;
  }
}

ZStringT<60> ZWordParser::Read() {
  // A true result from SkipSeparators guarantees Position < Length, so Units[Position] is a real
  // character.
  if (!SkipSeparators()) return ZStringT<60>();
  // The special character is not consumed, so repeated Read calls return it again; ReadSpecChar or
  // SkipChar moves past it.
  if (GetClass(Units[Position]) == ClassSpecial) return ZStringT<60>(Units + Position, 1);
  const int start = Position;
  while (Position < Length && GetClass(Units[Position]) == ClassWord) ++Position;
  ZStringT<60> word = Line.GetSubString(start, Position - start);
  // A separator (or the line end) that ends the word is consumed.
  if (Position >= Length || GetClass(Units[Position]) == ClassSeparator) ++Position;
  return word;
}

ZChar ZWordParser::ReadSpecChar() {
  if (!SkipSeparators()) return 0;
  const ZChar c = Units[Position];
  if (GetClass(c) != ClassSpecial) return 0;
  ++Position;
  return c;
}

bool ZWordParser::ScanCollapsed(ZChar stop, std::u16string& out, bool spaceAfterLineEnd) {
  // Pending records whitespace seen since the last output; it becomes one space only when a
  // character or stop follows. With stop '>', the text "  ab  cd >" gives " ab cd ".
  bool pending = false;
  for (;;) {
    // A run that the end of input cuts off adds nothing.
    if (!EnsureInside()) return false;
    const ZChar c = Units[Position];
    // The terminator never counts as stop, even when stop is 0, because it lies at Position equal
    // to Length.
    if (c == stop && Position < Length) {
      // Position 0 means stop opens a line, so the pending run ended with the previous line's end;
      // that run is dropped unless spaceAfterLineEnd is set.
      if (pending && (spaceAfterLineEnd || Position > 0)) out += u' ';
      ++Position;
      return true;
    }
    // The terminator (code 0) is whitespace too: stepping past it makes EnsureInside load the next
    // line.
    if (c <= 32) {
      pending = true;
      ++Position;
      continue;
    }
    if (pending) {
      out += u' ';
      pending = false;
    }
    const int start = Position;
    while (Position < Length && Units[Position] > 32 && Units[Position] != stop) ++Position;
    out.append(Units + start, size_t(Position - start));
  }
}

ZStringT<60> ZWordParser::ReadToCharacterNoException(ZChar stop) {
  if (!EnsureLine()) return ZStringT<60>();
  std::u16string out;
  // The end of input is not an error here; the text gathered so far is returned and the end flag
  // is set.
  ScanCollapsed(stop, out, true);
  return ToString(out);
}

ZStringT<60> ZWordParser::ReadToCharacter(ZChar stop, char collapse) {
  if (!EnsureLine()) return ZStringT<60>();
  std::u16string out;
  if (collapse) {
    // Stop at the start of a line takes no space for the line end.
    if (!ScanCollapsed(stop, out, false)) ThrowNoDelimiter();
    return ToString(out);
  }
  for (;;) {
    if (!EnsureInside()) ThrowNoDelimiter();
    // At the terminator: stepping past it makes EnsureInside fetch the next line.
    if (Position >= Length) {
      // The line end is dropped: lines join without separator.
      ++Position;
      continue;
    }
    const int start = Position;
    while (Position < Length && Units[Position] != stop) ++Position;
    out.append(Units + start, size_t(Position - start));
    if (Position < Length) {
      ++Position;
      return ToString(out);
    }
  }
}

ZStringT<60> ZWordParser::ReadToSequence(const ZStringT<60>& sequence) {
  if (!EnsureLine()) return ZStringT<60>();
  std::u16string pattern;
  // The pattern is folded once; SearchFolded folds the token's units one by one.
  for (int i = 0; i < sequence.GetLength(); ++i) pattern += FoldASCII(sequence[i]);
  std::u16string out;
  for (;;) {
    for (;;) {
      if (!EnsureInside()) ThrowNoDelimiter();
      if (Position < Length && Units[Position] > 32) break;
      ++Position;
    }
    const int start = Position;
    while (Position < Length && Units[Position] > 32) ++Position;
    // The search stays inside one whitespace-free token. With sequence "-->" and token "abc-->x",
    // k is 3: "abc" is taken and the position lands on "x".
    const int k = SearchFolded(Units + start, Position - start, pattern);
    const int take = k < 0 ? Position - start : k;
    if (take > 0) {
      // Tokens are joined by one space; a sequence at the very start of a token (take 0) adds
      // nothing.
      if (!out.empty()) out += u' ';
      out.append(Units + start, size_t(take));
    }
    if (k >= 0) {
      // The rest of the token after the sequence stays unread.
      Position = start + k + int(pattern.size());
      return ToString(out);
    }
  }
}
