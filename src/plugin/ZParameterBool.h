#pragma once
// The parameter kinds that are not number ranges:
//  - ZParameterBool: an on/off switch;
//  - ZParameterGroup: a group header of the editor that opens a section,
//    may be collapsed, may carry a stored switch of its own and may own a
//    preset manager for its section;
//  - ZParameterMulti: a stand-in without storage that forwards every
//    operation to an indexed value of a parameter set (ZParameterMultiHost);
//  - ZParameterStringList: an enumeration over a list of texts;
//  - ZValueTextByParameter, ZValueParameterTextProxy and
//    ZParameterTextProxy: a continuous value, and the parameter over it,
//    whose texts are those of another parameter.
//
// Switches hold one byte (their own, or one of the owning object that the
// set-up code binds): the edited and the processing value at once, so a
// change is visible to the audio thread without interpolation. Ratios of
// 0.5 and more are on. Every write and every load sets the changed mark,
// which the owner clears when it has taken the change.
//
// Texts are "On" and "Off"; "Off", "false" and "0" (any letter case, no
// diacritics) parse as 0, every other text as 1.
//
// Threads as ZParameter: set-up, Store and editor operations on the main
// thread; SetParameterEdited on the caller's thread (it runs
// OnChangeProcessing there for switches). Nothing here takes a lock or
// allocates outside texts, documents and set-up.

#include "core/ZLock.h"
#include "gui/values/ZTypeStorage.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"

class ZParameterMultiHost;
class ZPresetManager;

// How an editor shows a switch; nothing outside the editor reads it.
enum ZParameterButtonType : int32 {};

class ZParameterBool : public ZParameterWithGUI {
public:
  ZParameterBool() = default;
  ~ZParameterBool() override;

  int GetParameterType() const override { return 4; }
  // On for 0.5 and more. False when the state stays; otherwise writes it,
  // sets the changed mark, queues OnChangeGUI, then marks the plug-in's
  // pending change (NotifyPlugin) and runs OnChangeProcessing at once.
  bool SetParameterEdited(double ratio) override;
  double GetParameterEdited() override { return IsOn() ? 1.0 : 0.0; }
  double GetParameterDefaultValue() override { return Default ? 1.0 : 0.0; }
  int GetParameterValueCount() override { return 2; }
  ZStringT<60> GetParameterValueText() override;
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override;
  double ParseParameterValueText(const ZStringT<60>& text) override;
  // Saving: nothing when the switch equals the default (unless generic),
  // else the int8 0 or 1. Loading: on for any non-zero number, the default
  // without the attribute (or for NaN); sets the changed mark.
  void Store(ZXmlStore& store, bool generic) override;

  // Set-up: Initialize, Stepped on, default and value set, changed mark
  // set, the editor settings kept. Main thread.
  void SetB(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help,
            bool defaultValue, ZParameterButtonType buttonType = ZParameterButtonType(0),
            bool presentation = false);
  // Stores the switch under a name of the owner's choosing: saving writes
  // the int8 only when it differs from defaultValue; loading takes any
  // non-zero number as on, defaultValue without the attribute. Reads no
  // setting and leaves the changed mark alone.
  void StoreValue(ZXmlStore& store, const ZStringT<60>& name, bool defaultValue);

  bool IsOn() const { return ZPrivate::ZLoadStored(*ValueRef) != 0; }
  // Writes the state and sets the changed mark; no events.
  void SetOn(bool on) {
    ZPrivate::ZStoreStored(*ValueRef, on ? 1 : 0);
    ZPrivate::ZStoreStored(Changed, 1);
    PublishEdited();
  }
  // Reads and writes a byte of the owner from now on (it outlives this
  // parameter); the current state is not copied.
  void BindValue(char& byte) { ValueRef = &byte; }
  char* GetValueReference() const { return ValueRef; }
  bool GetDefault() const { return Default != 0; }
  bool IsChanged() const { return ZPrivate::ZLoadStored(Changed) != 0; }
  void ClearChanged() { ZPrivate::ZStoreStored(Changed, 0); }
  ZParameterButtonType GetButtonType() const { return ButtonType; }
  uint32 GetPresentation() const { return Presentation; }

private:
  char Own = 0;
  char* ValueRef = &Own;
  char Changed = 0;
  char Default = 0;
  uint32 Presentation = 0;
  ZParameterButtonType ButtonType = ZParameterButtonType(0);
};

class ZParameterGroup : public ZParameterWithGUI {
public:
  // Group settings.
  enum GroupSetting : uint8 {
    // The collapse state is stored (not in presets).
    Collapsible = 1 << 0,
    // The collapse state of documents that do not name one.
    CollapsedByDefault = 1 << 1,
    // The group carries a stored on/off switch.
    HasSwitch = 1 << 2,
    // Editor presentation.
    Presentation = 1 << 3,
  };

  ZParameterGroup() = default;
  // Deletes the preset manager.
  ~ZParameterGroup() override;

  int GetParameterType() const override { return 7; }
  // As a switch's, without the processing steps: writes, marks, queues
  // OnChangeGUI; false when the state stays.
  bool SetParameterEdited(double ratio) override;
  double GetParameterEdited() override { return IsOn() ? 1.0 : 0.0; }
  double GetParameterDefaultValue() override { return Default ? 1.0 : 0.0; }
  int GetParameterValueCount() override { return 2; }
  // Random settings from the preset manager's presets, when there is one.
  void GenerateRandomSettingsSmart() override;
  ZStringT<60> GetParameterValueText() override;
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override;
  double ParseParameterValueText(const ZStringT<60>& text) override;
  // The switch (HasSwitch) as a switch's, the collapse state under the
  // identifier followed by "Collapsed" (Collapsible; written when collapsed
  // or CollapsedByDefault; never loaded from presets), and the preset
  // manager's state in the sub-item named by the identifier followed by
  // "PresetManager" (removed again when it stays empty).
  void Store(ZXmlStore& store, bool generic) override;
  void RemoveEditorReferences() override {
    EditorControl = nullptr;
    SecondEditor = nullptr;
  }
  // When an editor control exists: its visibility follows Visible.
  void UpdateEditorState() override;
  // UpdateEditorState, then the preset manager's preset name.
  void SetupGUI() override;

  // Set-up of a group with a stored switch: group settings cleared, the
  // presentation bit, EditorTouch off, expanded, two columns; Initialize;
  // Stepped and HasSwitch on; default and switch set, changed mark set.
  void SetG(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help,
            bool presentation, bool defaultValue);
  // Set-up of a group without a switch: as above with the switch off and
  // HostExcluded on (the host is not offered the group).
  void SetG(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help,
            bool presentation);

  bool GetGroupSetting(GroupSetting setting) const { return (GroupSettings & setting) != 0; }
  void SetGroupSetting(GroupSetting setting, bool on) {
    GroupSettings = on ? uint8(GroupSettings | setting) : uint8(GroupSettings & ~setting);
  }
  bool IsOn() const { return ZPrivate::ZLoadStored(*ValueRef) != 0; }
  void SetOn(bool on) {
    ZPrivate::ZStoreStored(*ValueRef, on ? 1 : 0);
    ZPrivate::ZStoreStored(Changed, 1);
    PublishEdited();
  }
  bool GetDefault() const { return Default != 0; }
  bool IsChanged() const { return ZPrivate::ZLoadStored(Changed) != 0; }
  void ClearChanged() { ZPrivate::ZStoreStored(Changed, 0); }
  // 0 expanded, otherwise collapsed (-1: collapsed by default).
  int8 GetCollapsed() const { return Collapsed; }
  void SetCollapsed(int8 collapsed) { Collapsed = collapsed; }
  uint8 GetColumns() const { return Columns; }
  void SetColumns(uint8 columns) { Columns = columns; }
  // Takes ownership of the manager (null: none), deleting the previous one.
  void SetPresetManager(ZPresetManager* manager);
  ZPresetManager* GetPresetManager() const { return PresetManager; }
  ZControl* GetSecondEditor() const { return SecondEditor; }
  void SetSecondEditor(ZControl* control) { SecondEditor = control; }

private:
  // The steps both forms of SetG share.
  void SetupGroup(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help,
                  bool presentation);
  void StorePresetManager(ZXmlStore& store, const ZStringT<60>& identifier);

  uint8 Columns = 0;
  char Own = 0;
  char* ValueRef = &Own;
  char Changed = 0;
  char Default = 0;
  uint8 GroupSettings = 0;
  int8 Collapsed = 0;
  ZPresetManager* PresetManager = nullptr;
  ZControl* SecondEditor = nullptr;
};

// A parameter standing for value Index of a parameter set: every operation
// goes to the host's operation of that index. Entries appended by
// ZList<ZParameterMulti, 0>::SetCount have no host yet; until one is set
// the operations act as ZParameter's.
class ZParameterMulti : public ZParameter {
public:
  ZParameterMulti() = default;
  ZParameterMulti(ZParameterMultiHost* host, int32 index) : Host(host), Index(index) {}
  ~ZParameterMulti() override;

  int GetParameterType() const override;
  // The host's, then the base steps (pending change, OnChangeProcessing).
  void SetParameterProcessing(double ratio) override;
  // The host's, then OnChangeGUI queued; the host's result.
  bool SetParameterEdited(double ratio) override;
  double GetParameterProcessing() override;
  double GetParameterEdited() override;
  void InitializeByEdited() override;
  void CopyValueToPrevious() override;
  // The host's name of the index (one form only).
  ZStringT<60> GetParameterName(bool shortForm) const override;
  ZStringT<60> GetParameterValueText() override;
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override;
  double ParseParameterValueText(const ZStringT<60>& text) override;

  ZParameterMultiHost* Host = nullptr;
  int32 Index = 0;
};

// An enumeration over a list of texts that its owner keeps.
class ZParameterStringList : public ZParameterEnumBaseT<ZValueStaticStringList> {
public:
  ZParameterStringList() = default;
  ~ZParameterStringList() override;
};

// A number value (0..1 unless set otherwise) whose texts are those of
// another parameter, the proxied one: GetRatioText and ParseRatioText ask
// it, under the lock GetCurrentProxyLock gives (waiting for it). Without a
// proxied parameter the value shows as a percentage ("50.0%") and typed
// numbers are percents. A value whose text calls come back into it on the
// same thread (a proxy showing it, directly or through others) gets an
// empty text (or ratio 0) for the inner call instead of recursing. Only
// the same thread counts: calls from other threads wait for the lock and
// get their texts. Any thread; nothing here allocates beyond the texts.
// The lock may throw ZException "Could not acquire lock." only for
// synchronizers that refuse a waiting Enter.
class ZValueTextByParameter : public ZValueNumber<double, double, 0, 0> {
public:
  ZValueTextByParameter() = default;

  // The parameter whose texts are shown; null: none.
  virtual ZParameter* GetProxy() const { return nullptr; }
  // The lock held while the proxied parameter is read; null: none.
  virtual ZSynchronizer* GetCurrentProxyLock() const { return nullptr; }

  // GetRatioText of the current ratio.
  ZStringT<60> GetText_() const override { return GetRatioText(GetRatio()); }
  // ParseRatioText, then the value of that ratio (changed flag, write when
  // different, range); true when it wrote, also when the range then took
  // the value back.
  bool SetText_(const ZStringT<60>& text) override;
  ZStringT<60> GetRatioText(double ratio) const override;
  double ParseRatioText(const ZStringT<60>& text) const override;
};

class ZParameterTextProxy;

// The value of a ZParameterTextProxy: the proxied parameter and its lock are
// the provider's.
class ZValueParameterTextProxy : public ZValueTextByParameter {
public:
  ZValueParameterTextProxy() = default;

  ZParameter* GetProxy() const override;
  ZSynchronizer* GetCurrentProxyLock() const override;

  void SetProvider(ZParameterTextProxy* provider) { Provider = provider; }
  ZParameterTextProxy* GetProvider() const { return Provider; }

private:
  ZParameterTextProxy* Provider = nullptr;
};

extern template class ZParameterDoubleT<ZValueParameterTextProxy, double>;

// A continuous parameter that shows the texts of another parameter (the one
// a controller targets, say): its host and editor texts are the proxied
// parameter's; storing and modulation are those of every continuous
// parameter. Subclasses find the proxied parameter (GetProxy); without one,
// or when it is the proxy itself, the proxy shows its own value as a
// percentage. The host texts (GetParameterValueText, ...From01, Parse...)
// go through the value, which holds the proxy lock and stops re-entry.
class ZParameterTextProxy : public ZParameterDoubleT<ZValueParameterTextProxy, double> {
public:
  ZParameterTextProxy() { Value.SetProvider(this); }
  ~ZParameterTextProxy() override;

  virtual ZParameter* GetProxy() { return nullptr; }
  // The lock kept for reading the proxied parameter.
  virtual ZSynchronizer* GetCurrentProxyLock() { return ProxyLock; }
  // The owner's lock guarding the proxied parameter (it outlives this one).
  void SetProxyLock(ZSynchronizer* lock) { ProxyLock = lock; }

private:
  ZSynchronizer* ProxyLock = nullptr;
};
