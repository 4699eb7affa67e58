#pragma once
// The least of the preset subsystem that preset-capable models carry: the
// base that saves and loads presets through the object's Store, the
// manager bound to its owner and folder, and the current preset's identity
// in a settings document. Browsing, files and the preset menus come with
// the preset subsystem.
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/ZPresetBase.h"

class ZCaptionButton;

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

// The presets of one preset object, kept in one library document: the file
// named after the manager (name + ".presets" in the user data folder) or an
// explicit path. The root item is name + "presets"; its children are
// folders ("Directory" with "Name") and presets ("preset" items, a
// compressed one holding its whole item in its value). User-interface
// thread.
class ZPresetManager : public ZEventTarget {
public:
  ZPresetManager() = default;
  ZPresetManager(const ZPresetManager&) = delete;
  ZPresetManager& operator=(const ZPresetManager&) = delete;

  // Binds the manager to its preset object, its name, its control and an
  // explicit library path (empty: the named file). A changed name or path
  // drops the loaded library.
  void Initialize(ZPresetBase& owner, const ZStringT<60>& name, ZControl* control, const ZStringT<60>& path) {
    Owner = &owner;
    Control = control;
    if (name.CompareCS(Name) == 0 && path.CompareCS(Path) == 0) return;
    Name = name;
    Path = path;
    Library.Clear();
  }
  // The library file: the explicit path, else name + ".presets" in the
  // user data folder; empty without either.
  ZStringT<60> GetPresetFilePath() const;
  // Reads the library file into Library (root named name + "presets", the
  // preset flag set). A missing or unreadable file leaves an empty library;
  // nothing without a name and a path.
  void LoadXML();

  // The presets of a folder and of its sub-folders (sorted by "Name"), in
  // the order the browser lists them.
  static void GetPresetList(ZXmlItem& folder, ZPointerList<ZXmlItem, 0>& list);
  // The preset of a stored item: decompressed when compressed, else a deep
  // copy. Throws what reading the compressed form throws.
  static void LoadPresetXML(const ZXmlItem& stored, ZXmlItem& out);

  // The presets of the manager's library, as listed.
  class Lister {
  public:
    explicit Lister(ZPresetManager& manager) : Manager(manager) {}
    // Loads the library and lists its presets.
    void Refresh();
    int GetCount() const { return Items.GetCount(); }
    // The preset at index, extracted, with the shared attributes
    // ("SharedAttribute0" on, from it or its folder). Throws ZException
    // "Preset hasn't been found." for an index outside the list.
    void GetItemExtracted(int index, ZXmlItem& out);

  private:
    ZPresetManager& Manager;
    ZPointerList<ZXmlItem, 0> Items;
  };

  // Puts the manager's "Presets" caption button on panel (the panel owns
  // it); the browsing behind it comes with the preset subsystem.
  ZCaptionButton& CreateCaptionButton(ZControl& panel);
  // Applies the preset at index of the library (as listed) to the preset
  // object, then executes OnChange with the manager's control as sender.
  // Throws ZException "Preset hasn't been found." for an index outside the
  // list, and what reading or applying the preset throws (OnChange then
  // does not run).
  void LoadPresetByIndex(int index);

  ZPresetBase* Owner = nullptr;
  ZStringT<60> Name;
  ZControl* Control = nullptr;
  ZStringT<60> Path;
  ZXmlItem Library;
  ZPresetManagerState State;
  // The manager's own window while one is open (not owned); null until the
  // preset subsystem opens one.
  ZControl* Window = nullptr;
  // Executed after a preset was loaded, pasted or randomised into the
  // preset object.
  ZEvent<ZOnNotifyParams> OnChange;
  // Raised when the user asks for a random preset.
  ZEvent<ZOnNotifyParams> OnRandomize;
};
