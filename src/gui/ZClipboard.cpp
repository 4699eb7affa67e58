#include "gui/ZClipboard.h"

#include <algorithm>

#include "appkit/Pasteboard.h"
#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"

namespace {

[[noreturn]] void ThrowClipboardError(const char* message) { throw ZException("", message); }

// Releases a Core Foundation object when the scope ends, however it ends.
template <class T>
struct ZClipboardReleaser {
  T Object = nullptr;
  ~ZClipboardReleaser() {
    if (Object) CFRelease(Object);
  }
};

CFStringRef MakeClipboardTypeName(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(1);
  return CFStringCreateWithCString(nullptr, reinterpret_cast<const char*>(utf8.GetData()), kCFStringEncodingUTF8);
}

PasteboardRef OpenClipboard() {
  CFStringRef name = CFStringCreateWithCString(nullptr, kPasteboardClipboardName, kCFStringEncodingUTF8);
  PasteboardRef pasteboard = nullptr;
  const OSStatus status = PasteboardCreate(name, &pasteboard);
  CFRelease(name);
  if (status != noErr || !pasteboard) ThrowClipboardError("Error accessing system clipboard.");
  return pasteboard;
}

}  // namespace

void ZClipboard::Set(const ZStringT<60>& type, const ZBuffer& bytes) {
  ZClipboardReleaser<PasteboardRef> pasteboard{OpenClipboard()};
  if (PasteboardClear(pasteboard.Object) != noErr) ThrowClipboardError("Error opening system clipboard.");
  // Another program may have taken the clipboard since it was cleared.
  const PasteboardSyncFlags flags = PasteboardSynchronize(pasteboard.Object);
  if (!(flags & kPasteboardClientIsOwner) || (flags & kPasteboardModified))
    ThrowClipboardError("Error opening system clipboard.");
  ZClipboardReleaser<CFDataRef> data{CFDataCreate(nullptr, bytes.GetData(), CFIndex(bytes.GetSize()))};
  if (!data.Object) ThrowClipboardError("Error copying data to system clipboard.");
  ZClipboardReleaser<CFStringRef> flavor{MakeClipboardTypeName(type)};
  if (!flavor.Object ||
      PasteboardPutItemFlavor(pasteboard.Object, reinterpret_cast<PasteboardItemID>(1), flavor.Object, data.Object,
                              kPasteboardFlavorNoFlags) != noErr)
    ThrowClipboardError("Error copying data to system clipboard.");
}

namespace {

enum ZClipboardRead { ClipboardRead, ClipboardNoItems, ClipboardNothingConforms };

// The first conforming flavour of the first item into bytes, or why there
// is none; failures of the service throw.
ZClipboardRead ReadClipboardFlavor(const ZStringT<60>& type, ZBuffer& bytes) {
  ZClipboardReleaser<PasteboardRef> pasteboard{OpenClipboard()};
  PasteboardSynchronize(pasteboard.Object);
  ItemCount count = 0;
  if (PasteboardGetItemCount(pasteboard.Object, &count) != noErr)
    ThrowClipboardError("Error accessing system clipboard.");
  if (count == 0) return ClipboardNoItems;
  PasteboardItemID item = nullptr;
  ZClipboardReleaser<CFArrayRef> flavors;
  if (PasteboardGetItemIdentifier(pasteboard.Object, 1, &item) != noErr ||
      PasteboardCopyItemFlavors(pasteboard.Object, item, &flavors.Object) != noErr)
    ThrowClipboardError("Error accessing system clipboard.");
  ZClipboardReleaser<CFStringRef> wanted{MakeClipboardTypeName(type)};
  const CFIndex flavorCount = CFArrayGetCount(flavors.Object);
  for (CFIndex i = 0; i < flavorCount; ++i) {
    auto flavor = static_cast<CFStringRef>(CFArrayGetValueAtIndex(flavors.Object, i));
    if (!wanted.Object || !UTTypeConformsTo(flavor, wanted.Object)) continue;
    ZClipboardReleaser<CFDataRef> data;
    if (PasteboardCopyItemFlavorData(pasteboard.Object, item, flavor, &data.Object) != noErr || !data.Object)
      ThrowClipboardError("Error getting data from system clipboard.");
    const CFIndex length = CFDataGetLength(data.Object);
    if (length <= 0) break;
    bytes.Allocate(length);
    std::copy_n(CFDataGetBytePtr(data.Object), length, bytes.GetData());
    return ClipboardRead;
  }
  return ClipboardNothingConforms;
}

// UTF-16 units up to the first 0, line ends made line feeds, control
// characters other than tab and line feed removed.
ZStringT<60> ClipboardText(const ZBuffer& bytes) {
  // Units in the processor's order; an odd last byte is no unit.
  const long long unitCount = bytes.GetSize() / 2;
  ZBuffer units;
  units.Allocate((unitCount + 1) * 2);
  std::copy_n(bytes.GetData(), unitCount * 2, units.GetData());
  units.GetData()[unitCount * 2] = units.GetData()[unitCount * 2 + 1] = 0;
  ZChar* text = reinterpret_cast<ZChar*>(units.GetData());
  // CR LF is one line end (one line feed); a lone CR is one too.
  long long out = 0;
  for (long long in = 0; text[in] != 0; ++in) {
    if (text[in] == 13) {
      if (text[in + 1] == 10) continue;
      text[out++] = 10;
    } else {
      text[out++] = text[in];
    }
  }
  ZStringT<60> result(text, int(out));
  result.CutOffInsideT(ZStringT<60>::CutOffClassificators::BadCharacter());
  return result;
}

}  // namespace

void ZClipboard::Get(const ZStringT<60>& type, ZBuffer& bytes) {
  switch (ReadClipboardFlavor(type, bytes)) {
    case ClipboardRead:
      return;
    case ClipboardNoItems:
      ThrowClipboardError("System clipboard is empty.");
    case ClipboardNothingConforms:
      break;
  }
  ThrowClipboardError("Clipboard is empty.");
}



void ZClipboard::Set(const ZStringT<60>& text) { Set(ZStringT<60>(TextType), text.GetUTF16(1)); }

ZStringT<60> ZClipboard::Get() {
  ZBuffer bytes;
  Get(ZStringT<60>(TextType), bytes);
  return ClipboardText(bytes);
}

void ZClipboard::Set(ZXmlItem& item, char base64) {
  if (base64) {
    Set(item.SaveBASE64());
    return;
  }
  ZMemoryStream stream;
  item.SaveXML(stream, 0, 0);
  ZStringT<60> text;
  text.SetUTF8(stream.GetZBufferAndDetach());
  Set(text);
}

void ZClipboard::Get(ZXmlItem& item) {
  // A clipboard without text is an empty document.
  ZBuffer bytes;
  const ZStringT<60> text =
      ReadClipboardFlavor(ZStringT<60>(TextType), bytes) == ClipboardRead ? ClipboardText(bytes) : ZStringT<60>();
  if (text.GetLength() == 0) {
    item.Clear();
    return;
  }
  const ZBuffer utf8 = text.GetUTF8(0);
  ZMemoryStream stream;
  stream.Write(utf8.GetData(), utf8.GetSize());
  stream.Seek(0, ZStream::Begin);
  item.Load(stream);
}
