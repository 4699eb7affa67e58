#pragma once
// ZEscapeConvertor: converts between plain text and its XML form with the
// six entity references of the framework (ampersand, less-than,
// greater-than, apostrophe, quotation mark and line feed, in that order).
// ZCharReplacer is the per-character replacement table behind the fast
// escaping path.
//
// A convertor or replacer belongs to the thread that uses it. The entity
// table is constant; the process-wide convertor of ConvertToXML has no
// encoder and is only read, so ConvertToXML may run on any thread. Nothing
// here reports an error: unknown references stay in the text. Results may
// allocate (std::bad_alloc).
#include "core/ZString.h"
#include "core/ZTypes.h"

// 256 per-code flags and replacement texts.
class ZCharReplacer {
public:
  ZCharReplacer();

  // One pass: a character below 256 whose flag is set becomes its text,
  // every other character is copied. A text with nothing to replace comes
  // back shared.
  ZStringT<60> Replace(const ZStringT<60>& text) const;

  void Set(ZChar c, const ZStringT<60>& replacement) {
    Flags[c] = 1;
    Texts[c] = replacement;
  }

private:
  uint8 Flags[256];
  ZStringT<60> Texts[256];
};

class ZEscapeConvertor {
public:
  // One entry of the entity table: the character and its entity name; the
  // written form is "&", the name and ";".
  struct Item {
    ZChar Character;
    char Name[5];
    char Written[7];
  };
  static constexpr int DefItemCount = 6;
  static const Item DefItems[DefItemCount];

  // Over the entity table, without encoder.
  ZEscapeConvertor();
  ZEscapeConvertor(const ZEscapeConvertor&) = delete;
  ZEscapeConvertor& operator=(const ZEscapeConvertor&) = delete;
  ~ZEscapeConvertor();

  // Builds the replacement table (replacing one built before).
  void InitializeEncoder();

  // Plain text to XML form: through the encoder when built, otherwise one
  // replacement pass per entry in table order (the ampersand first). Both
  // give the same text.
  ZStringT<60> ConvertSpecialChars(ZStringT<60> text) const;
  // XML form to plain text: after an ampersand, the first entity name that
  // matches (any letter case) and the one character after it (the
  // semicolon, not tested) become the entity's character; other references
  // stay as they are.
  ZStringT<60> ConvertEscapeSequencies(ZStringT<60> text) const;

  // ConvertSpecialChars through one process-wide convertor.
  static ZStringT<60> ConvertToXML(ZStringT<60> text);

private:
  int ItemCount;
  const Item* Items;
  ZCharReplacer* Encoder = nullptr;
};

namespace ZPrivate {
// The body of ZStringT<60>::CutOffHTMLTags: simple HTML to plain text.
// "<br>", "<br/>" and "<br />" (any letter case) become line feeds, other
// tags and stray ">" go, the entity references are decoded and "&nbsp;"
// becomes a space.
void ZCutOffHTMLTags(ZStringT<60>& text);
}  // namespace ZPrivate
