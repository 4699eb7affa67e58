#pragma once
// ZClipboard: the system clipboard. Text travels as UTF-16 in the flavour
// "public.utf16-plain-text"; a document as text, either "$" and base-64 of
// its compressed binary form or plain XML. Only the first item counts;
// writing replaces everything with one item of one flavour.
//
// User-interface thread only. Every failure of the system service throws a
// ZException (code 0, empty title) whose message names what failed; the
// clipboard is released before it leaves. A failed write may leave the
// clipboard cleared.
#include "core/ZString.h"

class ZBuffer;
class ZXmlItem;

class ZClipboard {
public:
  ZClipboard() = delete;

  // Replaces the clipboard with one item holding bytes as the flavour type.
  static void Set(const ZStringT<60>& type, const ZBuffer& bytes);
  // Fills bytes with the first flavour of the first item that conforms to
  // type. Throws "System clipboard is empty." without items and
  // "Clipboard is empty." when nothing conforms or the data is empty.
  static void Get(const ZStringT<60>& type, ZBuffer& bytes);
  // Puts a text on the clipboard.
  static void Set(const ZStringT<60>& text);
  // The clipboard text up to its first 0 character, each line end (CR LF,
  // CR or LF) one line feed, control characters other than tab and line
  // feed removed.
  static ZStringT<60> Get();
  // Puts a document on the clipboard: "$" and base-64 with base64 set,
  // XML text otherwise.
  static void Set(ZXmlItem& item, char base64);
  // Replaces item with the document on the clipboard (either form); a
  // clipboard without text, or with an empty one, clears it. The document reader's own failures pass through.
  static void Get(ZXmlItem& item);

  // The flavour of texts.
  static constexpr const char* TextType = "public.utf16-plain-text";
};
