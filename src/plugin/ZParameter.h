#pragma once
// The parameter model. A parameter is one setting of a plug-in that the
// editor edits, the host automates, presets and project states store and the
// audio code reads. It has two values:
//  - the edited value, which the user interface and the host read and set;
//  - the processing value, which the audio code reads.
// Both cross the operations below as ratios from 0 to 1; the kinds
// (continuous, integer, enumeration, switch, group, multi) hold them in
// their own units.
//
// Events and threads:
//  - OnChangeGUI is always queued once on ZEventProcessor::Global (a request
//    while a run is pending is merged into it), so its handlers run on the
//    user-interface tick. Any thread may request it.
//  - OnChangeProcessing runs at once on the thread that set the processing
//    value: the audio thread for automation and modulation. Its handlers
//    must be safe there (no allocation, no waiting).
//  - OnChangeEdited, OnStartAutomation, OnSendAutomation and OnTouch run at
//    once on the caller's thread (normally the main thread).
// ZOnNotifyParams and ZOnSystemEventParams carry the parameter as their
// sender in the control slot; FromSender recovers it.
//
// Nothing here throws except std::bad_alloc from texts and handler lists;
// exceptions of handlers stay inside the event machinery.
#include <atomic>
#include <limits>
#include <memory>

#include "core/ZEvent.h"
#include "core/ZString.h"
#include "gui/ZControl.h"
#include "plugin/ZAudioPlugin.h"

class ZValue;
class ZXmlItem;
class ZXmlStore;
class ZModulationManager;
class ZModulationProcessor;
struct ZParameterControlType;

class ZParameter : public ZEventTarget {
public:
  // One-bit settings of the settings word.
  enum Setting : uint32 {
    // Host automation is ramped in short sub-blocks.
    FineAutomation = 1u << 0,
    // Values apply at once, never through interpolated host automation.
    Stepped = 1u << 1,
    // Not registered with the host.
    HostExcluded = 1u << 2,
    HostListed = 1u << 3,
    // Counted in the host's parameter count, listed ahead of invisible ones.
    HostVisible = 1u << 4,
    // Attached to a host automation record.
    Automated = 1u << 5,
    // Setting the processing value sets the plug-in's pending-change mark.
    NotifyPlugin = 1u << 6,
    // Off as made; the multiband base clears it on its band panoramas,
    // mutes and bypasses. Nothing here reads it.
    Reserved7 = 1u << 7,
    Enabled = 1u << 10,
    // Takes part in the plug-in's Store.
    Stored = 1u << 15,
    // Stored in and loaded from preset documents too.
    InPresets = 1u << 16,
    // A registered editor forwards its gestures to OnTouch.
    EditorTouch = 1u << 17,
    // A registered editor's change event reaches OnParameterChangeHandler.
    EditorChange = 1u << 18,
    // Included when all automation values are sent to the host.
    SendWithAll = 1u << 19,
    // GetParameterName(true) returns the short name.
    UseShortName = 1u << 21,
    // A group's members are stored in generic mode by ZPlugin::StoreGroup.
    GenericGroupStore = 1u << 22,
    // Written by the processing (a meter): hosts show it read-only and
    // never automate it.
    FollowsAudio = 1u << 23,
    // Set by the product itself (a module's on/off switch or bank, which
    // its definition and macro controls drive and its state does not keep):
    // hosts show it read-only, never automate it, and their writes are
    // ignored, so a value set live sounds as the same state reloaded.
    SwitchedByProduct = 1u << 24,
  };
  // Either of the two classes hosts show read-only.
  static constexpr uint32 HostReadOnlySettings = FollowsAudio | SwitchedByProduct;
  static constexpr uint32 InitialSettings = HostListed | HostVisible | NotifyPlugin | Enabled | Stored | InPresets |
                                            EditorTouch | EditorChange | SendWithAll | GenericGroupStore;

  ZParameter() = default;
  ZParameter(const ZParameter&) = delete;
  ZParameter& operator=(const ZParameter&) = delete;
  ~ZParameter() override;

  // --- Virtual operations (kinds override them) -----------------------------

  // 1 continuous, 2 integer, 3 enumeration, 4 switch, 7 group.
  virtual int GetParameterType() const { return 1; }
  // The kind's value object; null here.
  virtual ZValue* GetValue() { return nullptr; }
  virtual ZStringT<60> GetHelpMessage() const { return ZStringT<60>(HelpText); }
  // Marks the plug-in's pending change (NotifyPlugin) and runs
  // OnChangeProcessing at once. Kinds store the value first, then call
  // this. Caller's thread; allocates nothing.
  virtual void SetParameterProcessing(double ratio);
  // Queues OnChangeGUI and returns true. Kinds store the value (clamped or
  // rounded) first and return whether it changed; the processing value is
  // not touched.
  //
  // Who writes values under which lock: host automation on the audio thread
  // writes edited and processing values while it holds the owner plug-in's
  // processing and state locks (it only tries them and drops the value when
  // either is busy); the processing road writes processing values under the
  // same two locks, and the edited values of what it drives (modulator and
  // macro-control targets, macro-control transitions and meters, MIDI
  // controller targets, meter parameters) only inside a processed block,
  // holding the target owner's two locks as well when another plug-in owns
  // the target (ZOwnerLock: tried, the write waits for a later block when
  // either is busy). An edit from the user-interface side (the editor's
  // controls and menus, undo, SetBypass) holds the owner's state lock,
  // waiting, around both setters, and reads values the audio thread writes
  // under it too (exclusively), except while blocks run: then an automated
  // host parameter's edit sets the edited value alone and hands the
  // processing value to the next block as a kept host value, and a macro
  // control's run waits for the next sub-block (no lock a block needs is
  // taken beside it); a load holds the processing and state
  // locks, but for a value load (ZAudioPlugin::ApplyValueLoad), which sets
  // edited values under the main lock alone and leaves the processing
  // values to the audio thread (a host point's edited value written at the
  // same time may win; the audio thread then keeps it). A save holds
  // neither (only the main lock): it reads the values, which are relaxed
  // atomics, as they stand. So no read sees half a write.
  // Host reads on other threads read only the published edited value
  // (PublishEdited below) and texts made from it.
  virtual bool SetParameterEdited(double ratio);
  virtual double GetParameterProcessing() { return GetParameterEdited(); }
  virtual double GetParameterEdited() { return 0; }
  // Kinds copy the edited value to the processing value.
  virtual void InitializeByEdited() {}
  // Kinds remember the edited value as the previous value.
  virtual void CopyValueToPrevious() {}
  virtual double GetParameterDefaultValue() { return 0.5; }
  // 0 for continuous kinds.
  virtual int GetParameterValueCount() { return 0; }
  virtual void EnsureRange() {}
  virtual void GenerateRandomSettingsSmart() {}
  virtual void GenerateRandomSettings() {}
  virtual bool SetGain(double gain) {
    (void)gain;
    return false;
  }
  virtual ZModulationProcessor* GetModulationProcessor() { return nullptr; }
  virtual ZAudioPlugin::ZMultiParameter* GetMultiParameter() { return nullptr; }
  virtual ZStringT<60> GetParameterName(bool shortForm) const {
    (void)shortForm;
    return ZStringT<60>();
  }
  virtual bool HasParameterIDForHost() { return false; }
  virtual ZStringT<60> GetParameterIDForHost(bool full) {
    (void)full;
    return ZStringT<60>();
  }
  // The text of the edited value.
  virtual ZStringT<60> GetParameterValueText() { return GetParameterValueTextFrom01(GetParameterEdited()); }
  virtual ZStringT<60> GetParameterValueTextFrom01(double ratio) {
    (void)ratio;
    return ZStringT<60>();
  }
  // The text's leading number (a comma counts as decimal point).
  virtual double ParseParameterValueText(const ZStringT<60>& text) { return text.GetDouble(); }
  virtual ZStringT<60> GetParameterUnitsName() { return ZStringT<60>(); }
  virtual void Store(ZXmlStore& store, bool generic) {
    (void)store;
    (void)generic;
  }

  // --- Change routing ----------------------------------------------------------

  // Passes an edited change on (called by the editor path after a control
  // changed the edited value):
  //  1. unless processingDone, an Automated parameter that is not Stepped
  //     runs OnStartAutomation (the automation record schedules the value;
  //     the processing value is not set here);
  //  2. otherwise SetParameterProcessing(GetParameterEdited()) at once;
  //  3. edited: OnChangeEdited at once;
  //  4. userInterface: OnChangeGUI queued once on the global processor.
  void NotifyChanged(bool edited, bool processingDone, bool userInterface);
  // Queues OnChangeGUI once on the global processor. Any thread.
  void QueueChangeGUI();

  // Handler of a registered editor's change event: NotifyChanged(true,
  // false, true).
  void OnParameterChangeHandler(ZOnNotifyParams& params);
  // Handler of a registered editor's system event: runs OnTouch at once with
  // this parameter as sender and the incoming system event.
  void OnParameterTouchHandler(ZOnSystemEventParams& params);

  void EnablePrepareGUI() {}
  // Binds an editor control: its change event to OnParameterChangeHandler
  // (EditorChange), its system event to OnParameterTouchHandler
  // (EditorTouch), its OnPerformActualise to OnChangeGUI, and this
  // parameter into its tag set under ZControl::ParameterTag.
  // User-interface thread.
  void RegisterEditor(ZControl& control);
  // The parameter RegisterEditor bound to the control, or null.
  // User-interface thread.
  static ZParameter* GetParameterByControl(ZControl& control) {
    return static_cast<ZParameter*>(control.Tags.Get(ZControl::ParameterTag));
  }

  // The other parameter of a pair edited together (an XY pad's two
  // axes), or null; borrowed, and both belong to one plug-in. Set and
  // cleared by the editor that pairs them. User-interface thread.
  ZParameter* GetPartner() const { return Partner; }
  void SetPartner(ZParameter* partner) { Partner = partner; }

  // The name with the section before it: section, " - " (left out when the
  // section already ends in "- "), name; the name alone for an empty section
  // and the section alone for an empty name.
  static ZStringT<60> AppendSectionName(const ZStringT<60>& section, const ZStringT<60>& name);

  // The parameter as the sender of its events, and back.
  ZControl* AsSender() { return reinterpret_cast<ZControl*>(this); }
  static ZParameter* FromSender(ZControl* sender) { return reinterpret_cast<ZParameter*>(sender); }

  // --- Data --------------------------------------------------------------------

  bool GetSetting(Setting setting) const { return (Settings & setting) != 0; }
  // FollowsAudio or SwitchedByProduct.
  bool IsHostReadOnly() const { return (Settings & HostReadOnlySettings) != 0; }
  void SetSetting(Setting setting, bool on) { Settings = on ? (Settings | setting) : (Settings & ~uint32(setting)); }
  uint32 GetSettings() const { return Settings; }

  int32 GetVersion() const { return Version; }
  void SetVersion(int32 version) { Version = version; }
  ZPlugin* GetPlugin() const { return Plugin; }
  // The owner (borrowed); the registry sets it when the parameter has none.
  void SetPlugin(ZPlugin* plugin) { Plugin = plugin; }
  int32 GetHostIndex() const { return HostIndex; }
  void SetHostIndex(int32 index) { HostIndex = index; }
  const ZStringT<4>& GetIdentifier() const { return Identifier; }
  const ZStringT<4>& GetHelpText() const { return HelpText; }

  // --- Linked parameters
  // The next parameter of a ring of linked parameters (reset together to
  // their defaults); null ends the chain. Borrowed: whoever links
  // parameters unlinks them before one goes.
  ZParameter* GetNextLinkedParameter() const { return NextLinked; }
  void SetNextLinkedParameter(ZParameter* next) { NextLinked = next; }

  // The user interface: the edited value changed.
  ZEvent<ZOnNotifyParams> OnChangeGUI;
  // The processing value was set.
  ZEvent<ZOnNotifyParams> OnChangeProcessing;
  // The user changed the edited value through an editor.
  ZEvent<ZOnNotifyParams> OnChangeEdited;
  // The edited value as its writer last published it, so that readers on
  // other threads (host reads, the OnChangeEdited handlers) need no state
  // lock: one that took it would make a block starting meanwhile pass dry.
  // Every writer of the edited value publishes after the write, on its own
  // thread: the kinds' SetParameterEdited, SetOn and SetEditedAndProcessing,
  // NotifyChanged after an editor's write, the macro controls' runs, and
  // the registry for all its records once a load or rebuild wrote them
  // (PublishHostValues). Any thread; never waits or allocates.
  void PublishEdited() { mPublishedEdited.store(GetParameterEdited(), std::memory_order_release); }
  // False while nothing was published.
  bool ReadPublishedEdited(double& value) const {
    value = mPublishedEdited.load(std::memory_order_acquire);
    return value == value;
  }

private:
  std::atomic<double> mPublishedEdited{std::numeric_limits<double>::quiet_NaN()};

public:
  // Runs instead of setting the processing value for an automated,
  // non-stepped parameter.
  ZEvent<ZOnNotifyParams> OnStartAutomation;
  // All automation values are sent while the plug-in has no host interface.
  ZEvent<ZOnNotifyParams> OnSendAutomation;
  // The system events an editor control dispatches.
  ZEvent<ZOnSystemEventParams> OnTouch;

protected:
  ZOnNotifyParams SenderParams() { return ZOnNotifyParams(AsSender()); }

  int32 Version = 0;
  uint32 Settings = InitialSettings;
  // The owning plug-in (borrowed); null until Initialize gives one.
  ZPlugin* Plugin = nullptr;
  ZParameter* Partner = nullptr;
  int32 HostIndex = 0;
  ZStringT<4> Identifier;
  ZStringT<4> HelpText;
  // Linked parameters.
  ZParameter* NextLinked = nullptr;
};

// The locks a writer holding its own plug-in's locks (a processed block, a
// macro control's run) adds before it writes a parameter another plug-in
// owns: that owner's processing and state locks. On a thread that must not
// wait (ZNoWaitScope: the audio thread) they are only tried, and IsHeld is
// false when either is busy; elsewhere they are waited for. A parameter of
// the writer itself, or without an owner, and no parameter need none (held
// at once). Allocates nothing.
class ZOwnerLock {
public:
  ZOwnerLock(const ZParameter* parameter, const ZPlugin* writer);
  ~ZOwnerLock();
  ZOwnerLock(const ZOwnerLock&) = delete;
  ZOwnerLock& operator=(const ZOwnerLock&) = delete;
  bool IsHeld() const { return mHeld; }

private:
  ZPlugin* mOwner = nullptr;
  int mEntered = 0;
  bool mHeld = true;
};

// A parameter with a display name, a short name, interface settings and the
// control that currently edits it. All parameters that plug-ins define are
// of this class.
class ZParameterWithGUI : public ZParameter {
public:
  enum InterfaceSetting : uint32 {
    Visible = 1u << 0,
    // Opens a new section (ends a group's stored range, starts a section
    // name when registering).
    SectionStart = 1u << 1,
    // Generic storage identifiers strip numbers.
    GenericStrip = 1u << 2,
  };
  static constexpr uint32 InitialInterfaceSettings = Visible | SectionStart | GenericStrip;

  ZParameterWithGUI() = default;
  ~ZParameterWithGUI() override;

  // The short name when shortForm is asked and UseShortName is on, else the
  // display name.
  ZStringT<60> GetParameterName(bool shortForm) const override;

  // No editor of its own: false.
  virtual bool CreateParameterEditorNoLabel(ZControl& parent, ZControl*& created, ZParameterControlType* type);
  // Forgets the editor control.
  virtual void RemoveEditorReferences() { EditorControl = nullptr; }
  // When an editor control exists: SetEnabled with Enabled, then SetVisible
  // with Visible on it. User-interface thread.
  virtual void UpdateEditorState();
  virtual void SetupGUI() { UpdateEditorState(); }
  virtual ZControl* CreateModulationButton(ZControl& parent) {
    (void)parent;
    return nullptr;
  }
  // The mark for no visualised value.
  static constexpr double NoValueVisualised = 1.7e308;
  virtual double GetValueVisualised() { return NoValueVisualised; }

  // Set-up (main thread, may allocate):
  //  - identifier "~": the display name becomes name, Stored goes off, the
  //    identifier stays;
  //  - else with a name: the display name becomes name, the identifier
  //    becomes identifier, or name when identifier is empty;
  //  - the help text becomes help;
  //  - with a plug-in: it becomes the owner and the parameter joins its
  //    parameter list.
  void Initialize(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier,
                  const ZStringT<60>& help);
  // Keeps the first display name as short name (when there is none yet) and
  // puts the section before the display name.
  void InsertSectionName(const ZStringT<60>& section);

  // --- Persistence ------------------------------------------------------------
  // A parameter is one attribute of the store's current item: "#" followed
  // by the identifier, or "parameter" followed by it in old documents. In
  // generic mode (GenericStrip on) control characters, spaces and digits
  // are cut from both ends of the name, so "Band 2" and "Band 3" share
  // "#Band".
  ZStringT<60> GetStorageIdentifier(bool newScheme, bool generic) const;
  // Whether the parameter takes part in this pass, and the attribute name
  // for the store's direction. False when Stored is off, when InPresets is
  // off and the document's root carries the preset mark, and when the name
  // would be the bare prefix (an empty identifier, or one the generic mode
  // strips to nothing): that name would overwrite the scheme marker "#".
  bool GetStoreAttribute(ZXmlStore& store, bool generic, ZStringT<60>& attribute) const;
  // The preset mark of the document that holds item (bit 0 of its root's
  // flags).
  static bool IsPresetDocument(const ZXmlItem& item);

  bool GetInterfaceSetting(InterfaceSetting setting) const { return (InterfaceSettings & setting) != 0; }
  const ZStringT<4>& GetName() const { return Name; }
  const ZStringT<4>& GetShortName() const { return ShortName; }
  void SetShortName(const ZStringT<4>& name) { ShortName = name; }
  ZControl* GetEditorControl() const { return EditorControl; }
  void SetEditorControl(ZControl* control) { EditorControl = control; }
  // The colour editors give the parameter (a group: its panel); alpha 0
  // means none.
  const ZColor& GetColor() const { return Color; }
  void SetColor(const ZColor& color) { Color = color; }

protected:
  uint32 InterfaceSettings = InitialInterfaceSettings;
  ZStringT<4> Name;
  ZStringT<4> ShortName;
  ZColor Color{0x80, 0x80, 0x80, 0};
  // Borrowed; null when no editor shows the parameter.
  ZControl* EditorControl = nullptr;
};

// The base of the continuous parameters: adds the optional modulation
// processor.
class ZParameterDoubleBase : public ZParameterWithGUI {
public:
  ZParameterDoubleBase();
  ~ZParameterDoubleBase() override;

  ZModulationProcessor* GetModulationProcessor() override { return Modulation.get(); }

  // Gain kinds give the block's linear gain ramp over count samples (gain
  // at the first sample, increment per sample, times factor) and whether
  // it ramps; here both outputs become 0 and the result is false.
  virtual bool ProcessGainParameter(int count, double& start, double& step, double factor);
  // Gain kinds: the gain's glide to the processing value over a fixed count
  // of samples, carried from block to block (each sample's gain from the
  // glide's own position, so that any cut of the samples gives the same
  // gains): the gains of the next min(count, the glide's rest) samples into
  // gains (room for ZSampleGlide::Length), times factor, and how many; the
  // gain after them, times factor, in constant. Audio thread; no allocation.
  // Here 0, and a constant of 0.
  virtual int ProcessGainGlide(int count, float* gains, double& constant, double factor);

  // Creates the modulation processor for (manager, this parameter, owning
  // audio plug-in) through the manager unless one exists. Main thread; may
  // allocate.
  void EnableModulation(ZModulationManager& manager);
  // Registers the parameter with the plug-in under the section, then lets
  // the modulation processor register its own parameters there.
  void AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section);

  // Per-block modulation state, cleared at construction and written only by
  // the continuous parameters' block preparation (audio thread).
  uint8 Ramp = 0;              // the processing value moved since the last block
  uint8 VoiceModulation = 0;   // the modulation processor modulates the voices
  uint8 ConstantModulation = 0;  // ... with an output constant across the block
  uint8 ConstantBlock = 0;     // no ramp and constant modulation
  double BlockStart = 0.0;     // processing value at the start of the block
  double BlockEnd = 0.0;       // ... and at its end
  // The value the user interface shows as in use; NoVisualisedValue = none.
  static constexpr double NoVisualisedValue = 1.7e308;
  double Visualised = NoVisualisedValue;

private:
  std::unique_ptr<ZModulationProcessor> Modulation;
};
