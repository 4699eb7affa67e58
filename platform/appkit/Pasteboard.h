#pragma once
// Stand-in for Carbon's pasteboard service and the type-conformance call.
// One process-wide general pasteboard ("com.apple.pasteboard.clipboard")
// holds items, each with flavours (a type name and bytes). This process owns
// it after PasteboardClear; another program (a test, through
// ZPasteboardStandIn) can write to it and take the owner mark, as a real
// one would. Every call has a failure switch. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "corefoundation/CFArray.h"
#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFString.h"
#include "mach/sync.h"  // OSStatus, noErr, paramErr

struct OpaquePasteboardRef;
using PasteboardRef = OpaquePasteboardRef*;
using PasteboardItemID = void*;
using ItemCount = unsigned long;
using PasteboardSyncFlags = uint32_t;
using PasteboardFlavorFlags = uint32_t;

inline const char* const kPasteboardClipboardName = "com.apple.pasteboard.clipboard";

enum : PasteboardSyncFlags { kPasteboardModified = 1u << 0, kPasteboardClientIsOwner = 1u << 1 };
enum : PasteboardFlavorFlags { kPasteboardFlavorNoFlags = 0 };

constexpr OSStatus badPasteboardSyncErr = -25130;
constexpr OSStatus badPasteboardIndexErr = -25131;
constexpr OSStatus badPasteboardItemErr = -25132;
constexpr OSStatus badPasteboardFlavorErr = -25133;
constexpr OSStatus duplicatePasteboardFlavorErr = -25134;
constexpr OSStatus notPasteboardOwnerErr = -25135;

// A reference to the general pasteboard; only its name is accepted
// (paramErr otherwise). Release it with CFRelease.
OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* out);
// Empties the pasteboard and makes this process its owner.
OSStatus PasteboardClear(PasteboardRef pasteboard);
// kPasteboardModified when it changed since this reference last looked
// (the reference then catches up), kPasteboardClientIsOwner while this
// process owns it.
PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard);
// Adds a flavour to an item (made when new); only the owner may
// (notPasteboardOwnerErr), a flavour once per item, data is required.
OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                 CFDataRef data, PasteboardFlavorFlags flags);
OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* count);
// index counts from 1.
OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index, PasteboardItemID* item);
// The item's flavour names in the order they were put (a new array).
OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item, CFArrayRef* flavorTypes);
// A new data object of the flavour's bytes.
OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                      CFDataRef* data);

// Whether a type conforms to another: equal (ignoring ASCII case), or an
// ancestor in the conformance table (text, images, URLs, data and item).
Boolean UTTypeConformsTo(CFStringRef type, CFStringRef conformsTo);

// Failure switches: a call whose switch is not noErr returns it and does
// nothing; with SynchronizeReportsForeignChange the next synchronisation
// answers as if another program had changed the pasteboard and taken the
// owner mark in between.
struct ZPasteboardFailures {
  OSStatus Create = noErr, Clear = noErr, PutItemFlavor = noErr, GetItemCount = noErr,
           GetItemIdentifier = noErr, CopyItemFlavors = noErr, CopyItemFlavorData = noErr;
  bool SynchronizeReportsForeignChange = false;
};

// What tests do to the pasteboard from outside this process. Not a
// platform interface.
struct ZPasteboardStandIn {
  struct Flavor {
    std::string Type;
    std::vector<uint8_t> Bytes;
  };
  struct Item {
    uintptr_t ID = 1;
    std::vector<Flavor> Flavors;
  };
  // Another program clears the pasteboard, puts items and takes the owner
  // mark.
  static void WriteByAnotherProgram(const std::vector<Item>& items);
  // What the pasteboard holds now.
  static std::vector<Item> Contents();
  // Empty, owned by nobody, no failures switched on.
  static void Reset();

  static inline ZPasteboardFailures Fail;
};
