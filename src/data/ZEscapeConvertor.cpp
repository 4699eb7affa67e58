#include "data/ZEscapeConvertor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace {

// Reads a text's characters whatever its storage.
template <class F>
auto WithUnits(const ZStringT<60>& text, F&& f) {
  if (const char* literal = text.GetLiteral()) return f(literal);
  return f(text.GetUnits());
}

}  // namespace

const ZEscapeConvertor::Item ZEscapeConvertor::DefItems[DefItemCount] = {
    {u'&', "amp", "&amp;"},   {u'<', "lt", "&lt;"},       {u'>', "gt", "&gt;"},
    {u'\'', "apos", "&apos;"}, {u'"', "quot", "&quot;"}, {u'\n', "#10", "&#10;"},
};

ZCharReplacer::ZCharReplacer() {
  for (uint8& flag : Flags) flag = 0;
}

ZStringT<60> ZCharReplacer::Replace(const ZStringT<60>& text) const {
  const int length = text.GetLength();
  return WithUnits(text, [&](const auto* units) -> ZStringT<60> {
    // Sized first, then written in one go.
    long long total = 0;
    bool any = false;
    for (int i = 0; i < length; ++i) {
      const ZChar c = ZCharacter::Widen(units[i]);
      if (c < 256 && Flags[c]) {
        total += Texts[c].GetLength();
        any = true;
      } else {
        ++total;
      }
    }
    if (!any) return text;
    if (total > INT_MAX - 1) throw std::bad_alloc();
    ZStringT<60> result;
    result.PrepareToModifyAndResize(int(total));
    ZChar* out = result.GetWritableUnits();
    int n = 0;
    for (int i = 0; i < length; ++i) {
      const ZChar c = ZCharacter::Widen(units[i]);
      if (c < 256 && Flags[c]) {
        const ZStringT<60>& with = Texts[c];
        for (int j = 0; j < with.GetLength(); ++j) out[n++] = with[j];
      } else {
        out[n++] = c;
      }
    }
    result.SetModifiedLength(n);
    return result;
  });
}

ZEscapeConvertor::ZEscapeConvertor() : ItemCount(DefItemCount), Items(DefItems) {}

ZEscapeConvertor::~ZEscapeConvertor() { delete Encoder; }

void ZEscapeConvertor::InitializeEncoder() {
  auto* encoder = new ZCharReplacer();
  for (int i = 0; i < ItemCount; ++i) {
    const Item& item = Items[i];
    encoder->Set(item.Character, ZStringT<60>(item.Written));
  }
  delete Encoder;
  Encoder = encoder;
}

ZStringT<60> ZEscapeConvertor::ConvertSpecialChars(ZStringT<60> text) const {
  if (Encoder) return Encoder->Replace(text);
  for (int i = 0; i < ItemCount; ++i) text.ReplaceAllT<60>(Items[i].Character, ZStringT<60>(Items[i].Written));
  return text;
}

ZStringT<60> ZEscapeConvertor::ConvertEscapeSequencies(ZStringT<60> text) const {
  const int length = text.GetLength();
  int first = 0;
  while (first < length && text[first] != u'&') ++first;
  if (first >= length) return text;
  // Decoded in place: the text only gets shorter, and what is still to be
  // read lies after what is written.
  text.PrepareToModify();
  ZChar* const units = text.GetWritableUnits();
  int out = first;
  int i = first;
  while (i < length) {
    if (units[i] != u'&') {
      const int run = int(std::find(units + i, units + length, u'&') - (units + i));
      std::memmove(units + out, units + i, size_t(run) * sizeof(ZChar));
      out += run;
      i += run;
      continue;
    }
    const Item* match = nullptr;
    int nameLength = 0;
    for (int k = 0; k < ItemCount && !match; ++k) {
      const ZStringT<60> name(Items[k].Name);
      nameLength = name.GetLength();
      if (ZStringT<60>::CompareStrings(text, i + 1, name, 0, nameLength) == 0 && i + 1 + nameLength <= length)
        match = &Items[k];
    }
    if (!match) {
      units[out++] = u'&';
      ++i;
      continue;
    }
    units[out++] = match->Character;
    // The character after the name goes unseen; at the end only what is
    // there goes.
    i += 1 + nameLength + 1;
  }
  text.SetModifiedLength(out);
  // The storage a fresh copy of the result gets: inline when short, else a
  // block of its size.
  const bool fresh = out < ZStringT<60>::Capacity
                         ? text.GetMode() == ZStringT<60>::Inline
                         : ZPrivate::ZStringHeap::GetCapacity(units) == ZPrivate::ZStringHeap::BlockSizeFor(out);
  if (!fresh) return ZStringT<60>(units, out);
  return text;
}

ZStringT<60> ZEscapeConvertor::ConvertToXML(ZStringT<60> text) {
  static const ZEscapeConvertor convertor;
  return convertor.ConvertSpecialChars(std::move(text));
}

void ZPrivate::ZCutOffHTMLTags(ZStringT<60>& text) {
  text.ReplaceAllT("<br />", "\n", 0);
  text.ReplaceAllT("<br/>", "\n", 0);
  text.ReplaceAllT("<br>", "\n", 0);
  int position = 0;
  for (;;) {
    const int open = text.SearchCST(ZStringT<60>("<"), position);
    if (open < 0) break;
    const int close = text.SearchCST(ZStringT<60>(">"), open + 1);
    if (close < 0) break;
    text.Delete(open, close - open + 1);
    position = open;
  }
  text.ReplaceAllT(ZStringT<60>(">"), ZStringT<60>(), 1);
  static const ZEscapeConvertor convertor;
  text = convertor.ConvertEscapeSequencies(text);
  text.ReplaceAllT("&nbsp;", " ", 1);
}
