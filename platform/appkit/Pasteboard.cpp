/*
 * Implements the pasteboard calls and UTTypeConformsTo over one process-wide state: the items with
 * their flavors, who owns them, and a change count. Each PasteboardRef remembers the change count
 * it last saw. PasteboardClear and PasteboardPutItemFlavor raise the count and mark the calling
 * ref as caught up, so PasteboardSynchronize reports kPasteboardModified to other refs and after
 * WriteByAnotherProgram. Writing requires a PasteboardClear first, which makes this process the
 * owner. Most calls first return the matching ZPasteboardStandIn::Fail status when it is set, and
 * flavor type names are compared ignoring ASCII case.
 */
#include "appkit/Pasteboard.h"

#include <cstring>

namespace {

enum class ZPasteboardOwner { Nobody, ThisProcess, AnotherProgram };

// ChangeCount only grows: clear, put, Reset and writes by another program each raise it by one.
struct ZPasteboardState {
  std::vector<ZPasteboardStandIn::Item> Items;
  ZPasteboardOwner Owner = ZPasteboardOwner::Nobody;
  uint64_t ChangeCount = 0;
};

ZPasteboardState& GetPasteboardState() {
  static ZPasteboardState state;
  return state;
}

// Only ASCII letters are lowered; other bytes pass unchanged.
std::string ZPasteboardLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// IDs are compared as pointer values, so any value, null included, can name an item.
ZPasteboardStandIn::Item* FindPasteboardItem(PasteboardItemID id) {
  for (auto& item : GetPasteboardState().Items)
    if (item.ID == reinterpret_cast<uintptr_t>(id)) return &item;
  return nullptr;
}

// Each type's parents; a type conforms to everything above it.
struct ZConformance {
  const char* Type;
  const char* Parents[2];
};
// A type missing from the table conforms only to itself.
constexpr ZConformance ZConformanceTable[] = {
    {"public.item", {nullptr, nullptr}},
    {"public.content", {nullptr, nullptr}},
    {"public.data", {"public.item", nullptr}},
    {"public.text", {"public.data", "public.content"}},
    {"public.plain-text", {"public.text", nullptr}},
    {"public.utf8-plain-text", {"public.plain-text", nullptr}},
    {"public.utf16-plain-text", {"public.plain-text", nullptr}},
    {"public.utf16-external-plain-text", {"public.plain-text", nullptr}},
    {"public.rtf", {"public.text", nullptr}},
    {"public.html", {"public.text", nullptr}},
    {"public.image", {"public.data", "public.content"}},
    {"public.png", {"public.image", nullptr}},
    {"public.jpeg", {"public.image", nullptr}},
    {"public.tiff", {"public.image", nullptr}},
    {"public.url", {"public.data", nullptr}},
    {"public.file-url", {"public.url", nullptr}},
};

// The search recurses upward through parents. For example, public.utf8-plain-text reaches
// public.item through plain-text, text and data at depth 4. The depth limit stops the search
// beyond nine levels.
bool TypeConforms(const std::string& type, const std::string& target, int depth) {
  if (type == target) return true;
  if (depth > 8) return false;
  for (const auto& entry : ZConformanceTable)
    if (type == entry.Type)
      for (const char* parent : entry.Parents)
        if (parent && TypeConforms(parent, target, depth + 1)) return true;
  return false;
}

}  // namespace

struct OpaquePasteboardRef : __CFType {
  OpaquePasteboardRef() : __CFType(kZCFPasteboardTypeID) {}
  // Set at creation to the current count, so a new ref sees no modification until something
  // changes.
  uint64_t SeenChangeCount = 0;
};

OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* out) {
  if (!out) return paramErr;
  *out = nullptr;
  if (ZPasteboardStandIn::Fail.Create != noErr) return ZPasteboardStandIn::Fail.Create;
  // Any name other than the clipboard's gives paramErr.
  if (!name || std::strcmp(ZCFStringBytes(name), kPasteboardClipboardName) != 0) return paramErr;
  auto* pasteboard = new OpaquePasteboardRef;
  pasteboard->SeenChangeCount = GetPasteboardState().ChangeCount;
  *out = pasteboard;
  return noErr;
}

OSStatus PasteboardClear(PasteboardRef pasteboard) {
  if (!pasteboard) return paramErr;
  if (ZPasteboardStandIn::Fail.Clear != noErr) return ZPasteboardStandIn::Fail.Clear;
  ZPasteboardState& state = GetPasteboardState();
  state.Items.clear();
  state.Owner = ZPasteboardOwner::ThisProcess;
  // Only the clearing ref is marked as caught up; every other ref will see kPasteboardModified on
  // its next synchronize.
  pasteboard->SeenChangeCount = ++state.ChangeCount;
  return noErr;
}

PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard) {
  if (!pasteboard) return 0;
  ZPasteboardState& state = GetPasteboardState();
  // With this flag set, every call counts as a write by another program. The result then always
  // carries kPasteboardModified and never kPasteboardClientIsOwner.
  if (ZPasteboardStandIn::Fail.SynchronizeReportsForeignChange) {
    ++state.ChangeCount;
    state.Owner = ZPasteboardOwner::AnotherProgram;
  }
  PasteboardSyncFlags flags = 0;
  if (pasteboard->SeenChangeCount != state.ChangeCount) flags |= kPasteboardModified;
  if (state.Owner == ZPasteboardOwner::ThisProcess) flags |= kPasteboardClientIsOwner;
  // The ref is caught up afterwards, so a second call with no changes in between no longer reports
  // kPasteboardModified.
  pasteboard->SeenChangeCount = state.ChangeCount;
  return flags;
}

OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                 CFDataRef data, PasteboardFlavorFlags) {
  if (!pasteboard || !flavorType || !data) return paramErr;
  if (ZPasteboardStandIn::Fail.PutItemFlavor != noErr) return ZPasteboardStandIn::Fail.PutItemFlavor;
  ZPasteboardState& state = GetPasteboardState();
  // Writing is allowed only after this process cleared the pasteboard. After WriteByAnotherProgram
  // or Reset, a put gives notPasteboardOwnerErr until the next clear.
  if (state.Owner != ZPasteboardOwner::ThisProcess) return notPasteboardOwnerErr;
  ZPasteboardStandIn::Item* entry = FindPasteboardItem(item);
  if (!entry) {
    // Items are appended in the order of their first put, which fixes the 1-based indices of
    // PasteboardGetItemIdentifier.
    state.Items.push_back(ZPasteboardStandIn::Item{reinterpret_cast<uintptr_t>(item), {}});
    entry = &state.Items.back();
  }
  const std::string type = ZCFStringBytes(flavorType);
  for (const auto& flavor : entry->Flavors)
    if (ZPasteboardLower(flavor.Type) == ZPasteboardLower(type)) return duplicatePasteboardFlavorErr;
  const uint8_t* bytes = CFDataGetBytePtr(data);
  entry->Flavors.push_back({type, std::vector<uint8_t>(bytes, bytes + CFDataGetLength(data))});
  // Every successful put raises the count and marks the writing ref as caught up.
  pasteboard->SeenChangeCount = ++state.ChangeCount;
  return noErr;
}

OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* count) {
  if (!pasteboard || !count) return paramErr;
  if (ZPasteboardStandIn::Fail.GetItemCount != noErr) return ZPasteboardStandIn::Fail.GetItemCount;
  *count = ItemCount(GetPasteboardState().Items.size());
  return noErr;
}

OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index, PasteboardItemID* item) {
  if (!pasteboard || !item) return paramErr;
  if (ZPasteboardStandIn::Fail.GetItemIdentifier != noErr) return ZPasteboardStandIn::Fail.GetItemIdentifier;
  const auto& items = GetPasteboardState().Items;
  // Indices run from 1 to the item count; 0 or count+1 gives badPasteboardIndexErr.
  if (index < 1 || index > CFIndex(items.size())) return badPasteboardIndexErr;
  *item = reinterpret_cast<PasteboardItemID>(items[size_t(index - 1)].ID);
  return noErr;
}

OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item, CFArrayRef* flavorTypes) {
  if (!pasteboard || !flavorTypes) return paramErr;
  *flavorTypes = nullptr;
  if (ZPasteboardStandIn::Fail.CopyItemFlavors != noErr) return ZPasteboardStandIn::Fail.CopyItemFlavors;
  const ZPasteboardStandIn::Item* entry = FindPasteboardItem(item);
  if (!entry) return badPasteboardItemErr;
  std::vector<const void*> names;
  for (const auto& flavor : entry->Flavors)
    names.push_back(CFStringCreateWithCString(nullptr, flavor.Type.c_str(), kCFStringEncodingUTF8));
  *flavorTypes = CFArrayCreate(nullptr, names.data(), CFIndex(names.size()), &kCFTypeArrayCallBacks);
  // The array keeps its own references through kCFTypeArrayCallBacks, so the strings made above
  // are released here. The caller owns the array, whose flavors are in put order.
  for (const void* name : names) CFRelease(name);
  return noErr;
}

OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                      CFDataRef* data) {
  if (!pasteboard || !flavorType || !data) return paramErr;
  *data = nullptr;
  if (ZPasteboardStandIn::Fail.CopyItemFlavorData != noErr) return ZPasteboardStandIn::Fail.CopyItemFlavorData;
  const ZPasteboardStandIn::Item* entry = FindPasteboardItem(item);
  if (!entry) return badPasteboardItemErr;
  const std::string type = ZPasteboardLower(ZCFStringBytes(flavorType));
  for (const auto& flavor : entry->Flavors)
    if (ZPasteboardLower(flavor.Type) == type) {
      *data = CFDataCreate(nullptr, flavor.Bytes.data(), CFIndex(flavor.Bytes.size()));
      return *data ? noErr : paramErr;
    }
  return badPasteboardFlavorErr;
}

Boolean UTTypeConformsTo(CFStringRef type, CFStringRef conformsTo) {
  if (!type || !conformsTo) return false;
  // Both names are lowered, so "Public.PNG" conforms to "public.image".
  return TypeConforms(ZPasteboardLower(ZCFStringBytes(type)), ZPasteboardLower(ZCFStringBytes(conformsTo)), 0);
}

// Replaces all items and takes ownership away from this process. Each ref's next synchronize
// reports a modification without kPasteboardClientIsOwner.
void ZPasteboardStandIn::WriteByAnotherProgram(const std::vector<Item>& items) {
  ZPasteboardState& state = GetPasteboardState();
  state.Items = items;
  state.Owner = ZPasteboardOwner::AnotherProgram;
  ++state.ChangeCount;
}

// Returns a copy; changing it leaves the pasteboard as it is.
std::vector<ZPasteboardStandIn::Item> ZPasteboardStandIn::Contents() { return GetPasteboardState().Items; }

void ZPasteboardStandIn::Reset() {
  ZPasteboardState& state = GetPasteboardState();
  state.Items.clear();
  state.Owner = ZPasteboardOwner::Nobody;
  // The count still rises, so existing refs report the reset as a modification. Every Fail status
  // returns to its default.
  ++state.ChangeCount;
  Fail = ZPasteboardFailures();
}
