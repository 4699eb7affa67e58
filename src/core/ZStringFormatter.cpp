#include "core/ZStringFormatter.h"

#include <climits>
#include <cstring>
#include <new>

#include "core/ZException.h"

namespace {

bool IsPatternDigit(ZChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Slots from SlotCount on are never read, so they are set up only as the
// pattern reaches them.
ZStringFormatter::ZStringFormatter(ZStringT<60> pattern) {
  if (const char* bytes = pattern.GetLiteral())
    Parse(bytes);
  else
    Parse(pattern.GetUnits());
}

template <class T>
void ZStringFormatter::Parse(const T* pattern) {
  // The result never outgrows the pattern, so one allocation at most; the
  // literal characters are written straight into it.
  int length = 0;
  while (pattern[length]) ++length;
  Result.PrepareToModifyAndResize(length);
  ZChar* out = Result.GetWritableUnits();
  int n = 0, i = 0;
  for (;;) {
    const ZChar c = ZCharacter::Widen(pattern[i]);
    if (c == 0) break;
    if (c == u'{') {
      if (ZCharacter::Widen(pattern[i + 1]) == u'{') {
        out[n++] = u'{';
        i += 2;
      } else {
        i = ParsePlaceholder(pattern, i + 1, n);
      }
    } else if (c == u'}') {
      // Makes the next character literal; a '}' that ends the pattern has
      // nothing to escape and is dropped.
      const ZChar next = ZCharacter::Widen(pattern[i + 1]);
      if (next == 0) break;
      out[n++] = next;
      i += 2;
    } else {
      out[n++] = c;
      ++i;
    }
  }
  Result.SetModifiedLength(n);
}

template <class T>
int ZStringFormatter::ParsePlaceholder(const T* pattern, int i, int position) {
  // An optional '-' and decimal digits within the next maxChars characters;
  // only the characters used are consumed.
  auto readNumber = [&](int maxChars) {
    int used = 0, value = 0;
    bool negative = false;
    if (used < maxChars && ZCharacter::Widen(pattern[i]) == u'-') {
      negative = true;
      ++i;
      ++used;
    }
    while (used < maxChars && IsPatternDigit(ZCharacter::Widen(pattern[i]))) {
      value = value * 10 + (ZCharacter::Widen(pattern[i]) - u'0');
      ++i;
      ++used;
    }
    return negative ? -value : value;
  };

  const int index = readNumber(3);
  Slot ignored = UnusedSlot;
  Slot* slot = &ignored;
  if (index >= 0 && index < MaxArguments) {
    while (SlotCount <= index) Slots[SlotCount++] = UnusedSlot;
    slot = &Slots[index];
    slot->Position = position;
    int order = 0;
    for (int j = 0; j < SlotCount; ++j)
      if (j != index && Slots[j].Position == position) ++order;
    slot->Order = uint8(order);
  }

  for (;;) {
    const ZChar c = ZCharacter::Widen(pattern[i]);
    if (c == 0) throw ZException("", "Formatting string ends in an argument specification.");
    ++i;
    switch (c) {
      case u'}':
        return i;
      case u'+':
        slot->Flags |= ForcedSign;
        break;
      case u'x':
        slot->Flags |= Hexadecimal;
        break;
      case u'0':
      case u' ': {
        slot->Fill = uint8(c);
        const int width = readNumber(2);
        slot->Width = int8(width < 0 ? 0 : (width > MaxWidth ? MaxWidth : width));
        break;
      }
      case u'.': {
        const int precision = readNumber(2);
        slot->Precision = int8(precision < 0 ? 0 : precision);
        break;
      }
      default:
        break;
    }
  }
}

ZStringFormatter::ZStringFormatter(const ZStringFormatter& other)
    : Result(other.Result), SlotCount(other.SlotCount), NextArgument(other.NextArgument) {
  for (int j = 0; j < SlotCount; ++j) Slots[j] = other.Slots[j];
}

ZStringFormatter& ZStringFormatter::operator=(const ZStringFormatter& other) {
  if (this != &other) {
    Result = other.Result;
    SlotCount = other.SlotCount;
    NextArgument = other.NextArgument;
    for (int j = 0; j < SlotCount; ++j) Slots[j] = other.Slots[j];
  }
  return *this;
}

const ZStringFormatter::Slot* ZStringFormatter::NextSlot() const {
  if (NextArgument >= SlotCount || Slots[NextArgument].Position < 0) return nullptr;
  return &Slots[NextArgument];
}

void ZStringFormatter::Insert(char prefix, const ZChar* units, const char* bytes, int count) {
  const int index = NextArgument;
  if (NextArgument < SlotCount) ++NextArgument;
  if (index >= SlotCount) return;
  const Slot& slot = Slots[index];
  if (slot.Position < 0) return;

  const int added = count + (prefix ? 1 : 0);
  if (added == 0) return;
  const int length = Result.GetLength();
  if (added > INT_MAX - length) throw std::bad_alloc();
  const int at = slot.Position < length ? slot.Position : length;
  Result.PrepareToModifyAndResize(length + added);
  ZChar* text = Result.GetWritableUnits();
  std::memmove(text + at + added, text + at, size_t(length - at) * sizeof(ZChar));
  ZChar* dst = text + at;
  if (prefix) *dst++ = ZChar(prefix);
  if (bytes)
    for (int k = 0; k < count; ++k) dst[k] = ZCharacter::Widen(bytes[k]);
  else if (count > 0)
    std::memcpy(dst, units, size_t(count) * sizeof(ZChar));
  Result.SetModifiedLength(length + added);

  // Slots still to be filled keep their place relative to this text: behind
  // it when they stand further on or came later in the pattern at the same
  // position, in front of it when they came earlier.
  for (int j = index + 1; j < SlotCount; ++j) {
    Slot& other = Slots[j];
    if (other.Position > slot.Position)
      other.Position += added;
    else if (other.Position == slot.Position && other.Order > slot.Order)
      other.Position = at + added;
  }
}

ZStringFormatter& ZStringFormatter::arg(const ZStringT<60>& text) {
  Insert(0, text);
  return *this;
}

ZStringFormatter& ZStringFormatter::arg(long long value) {
  const Slot* slot = NextSlot();
  if (!slot) {
    Insert(0, nullptr, nullptr, 0);
    return *this;
  }
  ZStringT<60> digits;
  digits.InitializeInt(value, (slot->Flags & Hexadecimal) ? 16 : 10, char(slot->Width), ZChar(slot->Fill));
  Insert((slot->Flags & ForcedSign) && value > 0 ? '+' : 0, digits);
  return *this;
}

ZStringFormatter& ZStringFormatter::arg(unsigned long long value) {
  const Slot* slot = NextSlot();
  if (!slot) {
    Insert(0, nullptr, nullptr, 0);
    return *this;
  }
  // Digits from the right of a buffer that holds the widest padding; the
  // full 64-bit value, so not through the signed conversion.
  const unsigned base = (slot->Flags & Hexadecimal) ? 16 : 10;
  constexpr int End = MaxWidth + 2;
  ZChar buffer[End];
  int start = End;
  unsigned long long rest = value;
  do {
    buffer[--start] = ZChar(ZCharacter::HexaCharacters[rest % base]);
    rest /= base;
  } while (rest != 0);
  while (End - start < slot->Width) buffer[--start] = ZChar(slot->Fill);
  Insert((slot->Flags & ForcedSign) && value != 0 ? '+' : 0, buffer + start, nullptr, End - start);
  return *this;
}

ZStringFormatter& ZStringFormatter::arg(double value) {
  const Slot* slot = NextSlot();
  if (!slot) {
    Insert(0, nullptr, nullptr, 0);
    return *this;
  }
  ZStringT<60> number;
  number.InitializeFloat(value, char(slot->Precision));
  Insert((slot->Flags & ForcedSign) && value > 1e-10 ? '+' : 0, number);
  return *this;
}
