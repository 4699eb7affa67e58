#pragma once
// Character filters: which characters a text entry takes, and which key
// groups an on-screen keyboard shows for it.
//
// The four filters are data-free global objects, shared by every thread and
// never freed; their operations are pure and never allocate or throw.
#include "core/ZChar.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

namespace ZCharFilter {

class Interface {
public:
  // True if the character is accepted.
  virtual bool IsGoodCharacter(ZChar c) const = 0;
  // Key groups for an on-screen keyboard: bit 0 (or bit 3) letters, bit 1
  // digits; bits 2 and 4 are set where the filter's value has them.
  virtual uint8 GetCharacterMask() const = 0;

protected:
  // Filters are never deleted through the interface.
  ~Interface() = default;
};

// Every character.
class AllFilter final : public Interface {
public:
  bool IsGoodCharacter(ZChar) const override { return true; }
  uint8 GetCharacterMask() const override { return 23; }
};

// A-Z, a-z and 0-9.
class AlphaStrictFilter final : public Interface {
public:
  bool IsGoodCharacter(ZChar c) const override {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
  }
  uint8 GetCharacterMask() const override { return 3; }
};

// '-' and 0-9.
class IntegerFilter final : public Interface {
public:
  bool IsGoodCharacter(ZChar c) const override { return c == u'-' || (c >= u'0' && c <= u'9'); }
  uint8 GetCharacterMask() const override { return 2; }
};

// ',', '-', '.' and 0-9 (',' for decimal commas typed by the user).
class FloatFilter final : public Interface {
public:
  bool IsGoodCharacter(ZChar c) const override {
    return c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
  }
  uint8 GetCharacterMask() const override { return 6; }
};

// Constant-initialised, so usable from any static initialiser. Not const:
// callers hand them around as Interface pointers and references.
inline constinit AllFilter All{};
inline constinit AlphaStrictFilter AlphaStrict{};
inline constinit IntegerFilter Integer{};
inline constinit FloatFilter Float{};

}  // namespace ZCharFilter

// Matches the characters a filter rejects, so CutOffInsideT with it keeps
// only accepted characters. Holds a reference: the filter must outlive it.
template <int N>
struct ZStringT<N>::CutOffClassificators::Filter {
  explicit Filter(const ZCharFilter::Interface& filter) : CharFilter(filter) {}
  bool IsMatch(ZChar c) const { return !CharFilter.IsGoodCharacter(c); }
  const ZCharFilter::Interface& CharFilter;
};
