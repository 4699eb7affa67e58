#pragma once
// The least of the preset subsystem that preset-capable models carry: the
// base that saves and loads presets through the object's Store, the
// manager bound to its owner and folder, and the current preset's identity
// in a settings document. Browsing, files and the preset menus come with
// the preset subsystem.
#include "core/ZDateTime.h"
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/presets/ZPresetBase.h"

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
  // The library file's name: the explicit path's last component, else
  // name + ".presets".
  ZStringT<60> GetPresetFileName() const;
  // The library file: the explicit path, else the file name in the user
  // data folder (with global, in the all-users data folder); empty without
  // a name and a path.
  ZStringT<60> GetPresetFilePath(bool global = false) const;
  // The library's older name, name + "presets.xml", and its file in the
  // user data folder (empty with an explicit path).
  ZStringT<60> GetPresetFileNamePrev() const;
  ZStringT<60> GetPresetFilePathPrev() const;
  // Brings Library up to date with the file (nothing without a name and a
  // path). A library already read is read again only when the file's size
  // or modification time differs from what this manager last read or
  // wrote. A read library is compacted and, when that changed it, written
  // back at once. A missing file falls back to the older name's file, then
  // to the all-users file (read, never written there); an unreadable file
  // leaves the library as the failed load left it. The root is named
  // name + "presets" before reading and carries the preset flag. Only a
  // ZException of the all-users file's load passes on. User-interface
  // thread.
  void LoadXML();
  // Reads the file again whatever its size and time, without fall-backs;
  // a reading error is swallowed.
  void LoadXMLForced();
  // Records the size and modification time of the loaded file; a failed
  // query keeps what was read before it.
  void UpdateXMLTime();
  // The compaction every read and write runs: the folders inside the
  // "ONLINE EXCHANGE" folder are flattened into it, empty unnamed presets
  // deleted, and every named preset stored compressed (its name, "info",
  // "Favourite" and "ExchangeIndex" marks kept outside). An unnamed preset
  // with content stops the walk and the result is 0; otherwise non-zero
  // when the library changed.
  static int Compress(ZXmlItem& root);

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
  // The reload record: the path last read or written, its size and
  // modification time then.
  ZStringT<60> LoadedPath;
  int64 LoadedSize = 0;
  ZDateTime LoadedTime = ZPresetManager::InitialTime();
  ZPresetManagerState State;
  // The manager's own window while one is open (not owned); null until the
  // preset subsystem opens one.
  ZControl* Window = nullptr;
  // Executed after a preset was loaded, pasted or randomised into the
  // preset object.
  ZEvent<ZOnNotifyParams> OnChange;
  // Raised when the user asks for a random preset.
  ZEvent<ZOnNotifyParams> OnRandomize;

private:
  // 1 January 1980, 00:00.
  static ZDateTime InitialTime() {
    ZDateTime t;
    t.Date.Year = 1980;
    return t;
  }
  // Reads the file at the loaded path, compacts it and writes it back when
  // that changed it.
  void ReadLoadedFile();
};
