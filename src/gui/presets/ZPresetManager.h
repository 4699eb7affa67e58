#pragma once
// The preset manager: one preset object's presets, kept in one library
// document and file, loaded into the object, stepped through, drawn at
// random, mixed into random settings, exchanged through the clipboard and
// offered as caption buttons.
//
// Everything here runs on the user-interface thread; the document has no
// lock. Every random draw goes through ZRandT<ZRandBase, unsigned int>::Global.
#include "core/ZDateTime.h"
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZOnItemParams.h"
#include "core/ZString.h"
#include "data/ZFile.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/presets/ZPresetBase.h"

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
  ZStringT<60> CurrentPresetName;
  ZStringT<60> CurrentPresetID;

  // Saving writes only "CurrentPresetID" (when set). Loading takes the ID
  // (empty when absent) and "CurrentPresetName" when present, else derives
  // the name from the ID: its text after the last "~", or the whole ID.
  void Store(ZXmlStore& store);
};

// The presets of one preset object, kept in one library document: the file
// named after the manager (name + ".presets" in the user data folder) or an
// explicit path. The root item is name + "presets"; its children are
// folders ("Directory" with "Name") and presets ("preset" items, a
// compressed one holding its whole item in its value). A manager with
// neither name nor path has no file: its file operations return at once.
// User-interface thread only.
class ZPresetManager : public ZEventTarget {
public:
  // The preset window and its parts (gui/presets/ZPresetWindow.h).
  class ZPresetWindow;
  class ZPresetTree;
  class ZPresetTreeControl;
  class PresetListBox;

  // The "Presets" caption button; tells its manager when it goes.
  class ZPresetManagerCaptionButton : public ZCaptionButton {
  public:
    ZPresetManagerCaptionButton(ZPresetManager& manager, const ZStringT<60>& name, const ZContent& content);
    // Runs OnDestroy at once, the button as the event's data.
    ~ZPresetManagerCaptionButton() override;
    ZPresetManager& Manager;
    ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnDestroy;
  };

  // A folder of the library as the flat list sorts it.
  struct ZDirectoryItem {
    ZXmlItem* Item = nullptr;
    // By "Name" (absent: empty), ignoring case and diacritics.
    int Compare(const ZDirectoryItem& other) const;
  };

  ZPresetManager();
  ~ZPresetManager() override;
  ZPresetManager(const ZPresetManager&) = delete;
  ZPresetManager& operator=(const ZPresetManager&) = delete;

  // Binds the manager to its preset object, its name, its control and an
  // explicit library path (empty: the named file). A changed name or path
  // (ignoring case) drops the loaded library and closes the preset window.
  void Initialize(ZPresetBase& owner, const ZStringT<60>& name, ZControl* control, const ZStringT<60>& path);
  bool HasFile() const { return !Name.IsEmpty() || !Path.IsEmpty(); }

  // --- The library file ------------------------------------------------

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
  // Brings Library up to date with the file. A library already read is
  // read again only when the file's size or modification time differs from
  // what this manager last read or wrote. A read library is compacted and,
  // when that changed it, written back at once. A missing file falls back
  // to the older name's file, then to the all-users file (read, never
  // written there); an unreadable file leaves the library as the failed
  // load left it, and the next write first copies that file beside itself
  // as name + ".damaged". Only a ZException of the all-users file's load
  // passes on.
  void LoadXML();
  // Reads the file again whatever its size and time, without fall-backs;
  // a reading error is swallowed.
  void LoadXMLForced();
  // Records the size and modification time of the loaded file; a failed
  // query keeps what was read before it.
  void UpdateXMLTime();
  // The writer every change of the library ends with: preset flag on the
  // root, compaction, the plain binary form replacing the loaded file,
  // then the reload record. Throws the file's ZException (the change stays
  // in memory, the record is not updated).
  void SaveLibrary();
  // The compaction every read and write runs: the folders inside the
  // "ONLINE EXCHANGE" folder are flattened into it, empty unnamed presets
  // deleted, and every named preset stored compressed (its name, "info",
  // "Favourite" and "ExchangeIndex" marks kept outside). An unnamed preset
  // with content stops the walk and the result is 0; otherwise non-zero
  // when the library changed. Throws ZException for a preset holding a name
  // no document can store (from a damaged file); the presets compressed
  // before it stay compressed, that one and those after it stay as they are.
  static int Compress(ZXmlItem& root);

  // --- Identifiers and the flat list -------------------------------------

  // The folder path of item joined by "~": ancestors' "Name" (the root
  // excluded), then the item's own. The character is not used.
  static ZStringT<60> GetPresetIDBase(const ZXmlItem& item, char separator = '~');
  // A named preset's GetPresetIDBase; an unnamed one's "~" and its index
  // in list (-1 when absent).
  ZStringT<60> GetPresetID(const ZXmlItem& preset, const ZPointerList<ZXmlItem, 0>& list) const;
  // The index in list of the preset an identifier names, or -1 (also for a
  // "~" index beyond the int range).
  static int GetPresetIndexByID(const ZXmlItem& root, const ZPointerList<ZXmlItem, 0>& list,
                                const ZStringT<60>& id);
  // An identifier from an unnamed preset's own attributes. Throws
  // ZException "Cannot merge presets without names." for a preset with
  // sub-items.
  static ZStringT<60> GetPresetIDFromAttributes(const ZXmlItem& preset);
  // "name", or GetPresetIDFromAttributes without one (throwing as it).
  static ZStringT<60> GetPresetName(const ZXmlItem& preset);
  // Appends the presets of a folder, then of its sub-folders sorted by
  // "Name" (stable), depth-first; with skipRandomizer the folder's own
  // "Randomizer" and "Randomizer Multi" folders are left out.
  static void GetPresetList(ZXmlItem& folder, ZPointerList<ZXmlItem, 0>& list, bool skipRandomizer = false);
  // Sets "ExchangeIndex" to value on the presets of the folder tree (with
  // overwrite off, not on those that have one); returns how many.
  static int SetExchangeIndex(ZXmlItem& folder, bool overwrite, const ZStringT<60>& value);
  // "SharedAttribute0", "SharedAttribute1", ... from stored (or its
  // parent) onto extracted, up to the first missing number (100 at most).
  static void CopySharedAttributes(const ZXmlItem& stored, ZXmlItem& extracted);
  // The preset of a stored item: decompressed when compressed, else a deep
  // copy. Throws what reading the compressed form throws.
  static void LoadPresetXML(const ZXmlItem& stored, ZXmlItem& out);
  // Copies the presets and folders of source into destination, matching
  // presets by GetPresetName and folders by "Name" (ignoring case). Mode 1
  // replaces a matched preset, mode 2 adds it again; an exchange index of
  // 0 or more marks every copied preset. Returns how many presets were
  // added or replaced. Throws "Cannot merge presets without names." and the
  // missing-attribute error of a folder without "Name"; what was merged
  // before stays.
  static int Merge(ZXmlItem& destination, ZXmlItem& source, int exchangeIndex, int mode);

  // --- Operations -------------------------------------------------------

  // Loads a stored preset into the owner (decompressed, shared attributes
  // copied, preset flag set meanwhile); on success executes OnChange with
  // the control and lays the bound control out again. The current preset
  // does not change. False without a file, or when the owner fails.
  bool LoadPreset(ZXmlItem& stored, ZControl* control);
  // Loads the next (+1) or previous (-1) preset of the flat list (the
  // randomizer folders left out), wrapping; it becomes current and an open
  // preset window closes. False for an empty list.
  bool LoadNextPreset(ZControl* control, int step);
  // Loads a random preset of the flat list, other than the current one if
  // ten draws can find one; then OnRandomPreset. False for an empty list.
  bool SelectRandomPreset(ZControl* control);
  // Puts the owner's settings (also those presets leave out) on the
  // clipboard: XML text with Option held, else a "$" base-64 line.
  bool ClipboardCopy(ZControl* control);
  // Loads the clipboard's document into the owner without the preset flag;
  // the current preset stays.
  bool ClipboardPaste(ZControl* control);
  // Shows the current preset's name (or Caption) on the Presets button and
  // enables the manager's caption buttons when it has a file.
  void UpdatePresetName();
  // Closes the preset window when it is shown; otherwise opens a new one,
  // modal when asked or when control's window depends on another window.
  void ShowPresetWindow(ZControl& control, bool modal);
  // Deletes the preset window, if any.
  void DestroyPresetWindow();
  // Random settings mixed from the library's presets and loaded into the
  // owner (the randomizer folders steering the choice). Returns 0 when the
  // owner failed to load, else the pool size N (N x N in multi mode).
  int Randomize();

  // --- Caption buttons and handlers ---------------------------------------

  // The Presets button (and Previous, Next, Random preset as asked) on
  // control; returns the Presets button, owned by control.
  ZCaptionButton& CreateCaptionButton(ZControl& control, int showName, bool simple, bool randomPreset,
                                      bool previousNext);
  void CreateCaptionButtonsCopyPaste(ZControl& control);
  ZCaptionButton& CreateCaptionButtonRandom(ZControl& control, bool withText, bool bindHandler);

  void OnSelectPreset(ZOnItemParams<ZCaptionButton*>& params);
  void OnSelectPreset(ZOnClickParams& params);
  void OnLoadPreviousPreset(ZOnItemParams<ZCaptionButton*>& params);
  void OnLoadNextPreset(ZOnItemParams<ZCaptionButton*>& params);
  void OnSelectRandomPreset(ZOnItemParams<ZCaptionButton*>& params);
  void OnRandomizeHandler(ZOnItemParams<ZCaptionButton*>& params);
  void OnRandomizeHandler(ZOnClickParams& params);
  void OnClipboardCopy(ZOnItemParams<ZCaptionButton*>& params);
  void OnClipboardPaste(ZOnItemParams<ZCaptionButton*>& params);
  void OnPresetButtonDestroy(ZOnNotifyParams& params);

  // The library root's own presets, by index in document order.
  class Lister {
  public:
    explicit Lister(ZPresetManager& manager) : Manager(manager) {}
    // The n-th "preset" child of the root, extracted with the shared
    // attributes. Throws ZException "Preset hasn't been found." when there
    // is none. Does not read the file (call LoadXML first).
    void GetItemExtracted(int index, ZXmlItem& out);

  private:
    ZPresetManager& Manager;
  };

  ZStringT<60> Name;
  // Appended to "Probability" to name the randomizer's weights.
  ZStringT<60> RandomizerSuffix;
  ZStringT<60> Path;
  ZPresetBase* Owner = nullptr;
  ZControl* Control = nullptr;
  // The Presets button (not owned); null when none or after it went.
  ZCaptionButton* MainCaptionButton = nullptr;
  // Every caption button made here (not owned).
  ZPointerList<ZCaptionButton, 8> CaptionButtons;
  int ShowName = 1;
  ZFileFilter Filter;
  // Executed after a preset was loaded or pasted into the preset object
  // (and after successful random settings); carries the bound control.
  ZEvent<ZOnNotifyParams> OnChange;
  // Executed at the end of every Randomize; its data is the manager.
  ZEvent<ZOnNotifyParams> OnRandomize;
  // Executed after SelectRandomPreset; its data is the manager.
  ZEvent<ZOnNotifyParams> OnRandomPreset;
  ZPresetManagerState OwnState;
  ZPresetManagerState* State = &OwnState;
  ZXmlItem Library;
  // The reload record: the path last read or written, its size and
  // modification time then.
  ZStringT<60> LoadedPath;
  ZDateTime LoadedTime = ZPresetManager::InitialTime();
  int64 LoadedSize = 0;
  // The open preset window (owned); null while none.
  ZPresetWindow* Window = nullptr;
  ZStringT<60> Caption = ZStringT<60>("Presets");

private:
  // 1 January 1980, 00:00.
  static ZDateTime InitialTime() {
    ZDateTime t;
    t.Date.Year = 1980;
    return t;
  }
  // Reads the file at the loaded path, compacts it and writes it back when
  // that changed it; a failed read of an existing file is remembered.
  void ReadLoadedFile();
  // Writes Library to the loaded path, keeping a damaged file first.
  void WriteLoadedFile();
  void OnWindowDestroy(ZOnNotifyParams& params);
  // Makes a caption button of the table and adds it to control.
  ZCaptionButton& AddButton(ZControl& control, ZCaptionButton* button, int order, const char* help);
  // Takes entry of list as the current preset.
  void SetCurrent(const ZXmlItem& entry, const ZPointerList<ZXmlItem, 0>& list);

  // The file path as LoadXML made it for the current binding.
  ZStringT<60> FilePath;
  // Set by a failed read of an existing file until the next write or read.
  bool Damaged = false;
};
