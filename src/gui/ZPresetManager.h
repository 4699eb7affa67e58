#pragma once
// The least of the preset subsystem that preset-capable models carry: the
// base that saves and loads presets through the object's Store, the
// manager bound to its owner and folder, and the current preset's identity
// in a settings document. Browsing, files and the preset menus come with
// the preset subsystem.
#include "core/ZEvent.h"
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/ZPresetBase.h"

// A preset base whose presets are the object's own document form.
class ZPresetBaseWithStore : public ZPresetBase {
public:
  ~ZPresetBaseWithStore() override { Clear(); }

  // Saves or loads the object's settings on the store's current item.
  virtual void Store(ZXmlStore& store) = 0;

  // Writes the object's form into item. User-interface thread.
  bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) override {
    (void)kind;
    (void)control;
    (void)flags;
    (void)name;
    ZXmlStore store(item, ZXmlStore::Saving);
    Store(store);
    return true;
  }
  // Loads the object's form from item. User-interface thread; throws what
  // Store throws.
  bool LoadPreset(ZXmlItem& item, ZControl* control) override {
    (void)control;
    ZXmlStore store(item, 0);
    Store(store);
    return true;
  }
};

// The current preset of a manager, as stored in its owner's document.
struct ZPresetManagerState {
  ZStringT<60> CurrentPresetID;
  ZStringT<60> CurrentPresetName;

  // "CurrentPresetID" and "CurrentPresetName" on the store's item, each
  // written only when set; absent ones load empty.
  void Store(ZXmlStore& store) {
    ZXmlItem& item = store.GetItem();
    if (store.IsSaving()) {
      if (!CurrentPresetID.IsEmpty()) item.SetAttribute("CurrentPresetID", ZVariant(CurrentPresetID));
      if (!CurrentPresetName.IsEmpty()) item.SetAttribute("CurrentPresetName", ZVariant(CurrentPresetName));
      return;
    }
    CurrentPresetID = item.GetAttribute("CurrentPresetID", ZStringT<60>());
    CurrentPresetName = item.GetAttribute("CurrentPresetName", ZStringT<60>());
  }
};

// The presets of one owner in one folder.
class ZPresetManager : public ZEventTarget {
public:
  ZPresetManager() = default;
  ZPresetManager(const ZPresetManager&) = delete;
  ZPresetManager& operator=(const ZPresetManager&) = delete;

  // Binds the manager to its owner and its preset folder. Set-up only.
  void Initialize(ZPresetBase& owner, const ZStringT<60>& folder, ZControl* control, const ZStringT<60>& text) {
    Owner = &owner;
    Folder = folder;
    Control = control;
    Text = text;
  }

  ZPresetBase* Owner = nullptr;
  ZStringT<60> Folder;
  ZControl* Control = nullptr;
  ZStringT<60> Text;
  ZPresetManagerState State;
  // Raised when the user asks for a random preset.
  ZEvent<ZOnNotifyParams> OnRandomize;
};
