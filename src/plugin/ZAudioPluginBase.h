#pragma once
// ZAudioPluginBase: the plug-in object as an audio plug-in. Adds to ZPlugin
// the MIDI processor and output, the link to the host facade, the parameter
// registry that numbers parameters for the host, the automation, MIDI and
// undo state, the notification events, bus names and level meters.
// ZAudioPlugin derives from it; it is never created on its own.
//
// The registry: one ZAutomaton record per exposed parameter. A record's
// position is the parameter's host index; records of HostVisible parameters
// stand first and only they are counted for the host (GetParameterCount).
// Each record carries the parameter's section-qualified identifier
// ("Section - Subsection - Name") as an interned 8-bit string. Outside
// InitializeParameters the registry is either empty or fully numbered with
// the records' handlers attached; records never move while numbered.
//
// Threads and locks: the registry is built and cleared on the main thread
// under the parameter lock (callers that change parameter sets also hold
// the processing and state locks, taken after it), and, while records
// change, under the parameter-set lock exclusively (taken last). Lookups
// read without a lock from the user-interface thread or under the
// parameter lock; host reads from any thread under the parameter-set lock
// shared (see "Host reads"). The audio thread only tries locks. Lock
// guards throw ZException "Could not acquire lock." when a lock cannot be
// taken.
#include <atomic>
#include <memory>
#include <vector>

#include "core/ZChainList.h"
#include "core/ZEvent.h"
#include "core/ZHashMap.h"
#include "core/ZLock.h"
#include "core/ZOnItemParams.h"
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "data/ZBuffer.h"
#include "data/ZXmlItem.h"
#include "graphics/ZColor.h"
#include "plugin/ZAudioPluginBaseLegacy.h"
#include "plugin/midi/ZMIDIProcessor.h"
#include "plugin/ZPlugin.h"

class ZAudioPluginInterface;
class ZControl;
class ZParameter;
class ZParameterExt;
struct ZOnSystemEventParams;
struct ZSystemEventParams;

// ZMIDIState, the host transport of one block: plugin/midi/ZMIDIProcessor.h.

// --- Block helpers: gain, pan and widening (the parameter types they take;
// their members open the class below).
class ZParameterDoubleBase;
class ZValueGainCO;
class ZValuePanorama;
class ZValueWidening;
template <class V, class T>
class ZParameterDoubleT;
template <class V>
class ZParameterGainT;
class ZValueVolumeSqr;
template <class V>
class ZParameterVolumeSqrT;

class ZAudioPluginBase : public ZPlugin, public ZMIDIProcessor, public ZMIDIOutBase {
public:
  // --- Block helpers: gain, pan and widening --------------------------------
  // Block operations for the modules' processing, on planar float channels.
  // Audio thread: no allocation, no lock, nothing thrown; n <= 0 does
  // nothing and leaves the parameters as they are. A gain parameter glides
  // to a new value over ZSampleGlide::Length samples, carried from block to
  // block (each sample's gain from the glide's position, so that the same
  // samples get the same gains however the blocks are cut); a panorama or
  // widening whose value moved since the previous block ramps linearly
  // over the block (sample i at start + i * step) and remembers its new
  // value; the explicit single-channel form takes its ramp. Work that would not
  // change the signal (gain 1 or a gain of 0 to add, the centre position,
  // no widening) is skipped by 1e-10 tests. add non-zero adds the result to
  // the destination instead of writing it. The plural forms walk
  // GetChannelCount() channels.

  // Copies each channel whose source and destination differ.
  void CopySourceToDestination(float** src, float** dst, int n);
  // Clears each channel.
  void ZeroDestination(float** dst, int n);
  // The gain parameter's block gain (ProcessGainParameter with factor),
  // applied in place.
  void ProcessGain(ZParameterDoubleBase& gain, float** channels, int n, double factor);
  // The same from src into dst.
  void ProcessGain(ZParameterDoubleBase& gain, float** src, float** dst, int n, double factor, char add);
  // One channel with the gain start + i * step (both rounded to float).
  void ProcessGainSingleChannel(float* src, float* dst, int n, double start, double step, char add);
  // One channel with the gain parameter's block gain.
  void ProcessGainSingleChannel(ZParameterDoubleBase& gain, float* src, float* dst, int n, double factor, char add);
  // Gain and position (the panorama value plus panOffset, limited to
  // -1..1) through the linear pan law, which moves the far channel into the
  // near one. Other channel counts than 2 get the gain only.
  void ProcessGainPan(ZParameterDoubleBase& gain, ZParameterDoubleT<ZValuePanorama, double>& pan, float** src,
                      float** dst, int n, double factor, double panOffset, char add);
  // The position alone through the linear pan law; the centre passes the
  // sources through (copied, or added with add).
  void ProcessPan(ZParameterDoubleT<ZValuePanorama, double>& pan, float* srcLeft, float* srcRight, float* dstLeft,
                  float* dstRight, int n, char add);
  // The same with the pan law scaled by 1 + (law - 1) * |position|, law =
  // 10^((x - 6) / 20) for the law parameter's x dB (6 dB: the linear law).
  void ProcessPan(ZParameterDoubleT<ZValuePanorama, double>& pan, ZParameterGainT<ZValueGainCO>& law, float* srcLeft,
                  float* srcRight, float* dstLeft, float* dstRight, int n, char add);
  // Widens the first two channels in place with the width 1 + value (0
  // mono, 1 unchanged, 2 double side), normalised to constant power with
  // normalise. Fewer than 2 channels: nothing.
  void ProcessWidening(ZParameterDoubleT<ZValueWidening, double>& widening, float** channels, int n, char normalise);

  // --- Registry record ------------------------------------------------------

  // One registry record. The registry registers the record as the target of
  // handlers on its parameter's events; clearing the record as an event
  // target removes them. Records are held by value and moved only before
  // they are numbered.
  class ZAutomaton : public ZEventTarget {
  public:
    ZAutomaton() = default;
    ZAutomaton(ZParameter* parameter, ZAudioPluginBase* plugin, const char* identifier, bool subPlugin)
        : Parameter(parameter), Plugin(plugin), Identifier(identifier), SubPlugin(subPlugin) {}

    // The edit came from the user: report it to the host (SendAutomation).
    void OnChangeEditedHandler(ZOnNotifyParams& params);
    // A mouse event on the parameter's control: TouchAutomation.
    void OnTouchHandler(ZOnSystemEventParams& params);
    // All automation values are being sent: report a changed edited value
    // to the host and record the old one for undo.
    void OnSendAutomationHandler(ZOnNotifyParams& params);
    // An edit of an automated, non-stepped parameter: schedule the
    // processing value (ramped while blocks are being processed, at once
    // otherwise).
    void OnStartAutomationHandler(ZOnNotifyParams& params);
    // The parameter's edited value, read under its owner's state lock: the
    // audio thread writes edited values only while it holds that lock (host
    // automation, macro controls). Waits for the lock except on a no-wait
    // thread, which gets false when the lock is busy.
    bool ReadEdited(double& value) const;

    // Not owned.
    ZParameter* Parameter = nullptr;
    // The plug-in whose registry holds the record; not owned.
    ZAudioPluginBase* Plugin = nullptr;
    // Interned in the plug-in's identifier pool; never null once added.
    const char* Identifier = "";
    // The edited value last reported to the host.
    double LastSentValue = 0.0;
    int32 HostIndex = -1;
    // Made by AddSubPluginParameter for a hosted plug-in's parameter.
    bool SubPlugin = false;
  };

  // --- Automation, MIDI and undo state (operated on by the automation,
  // MIDI scheduling and undo code) --------------------------------------------

  // One pending ramp of one host parameter.
  struct InterpolationState : ZChainElementT<InterpolationState> {
    static constexpr int MaxPoints = 64;
    struct Point {
      // Samples at the processing rate from the start of the next
      // sub-block (less Elapsed); zero or negative once passed.
      int32 Position;
      double Value;
    };
    int32 Index = 0;
    Point Points[MaxPoints];
    int8 Count = 0;
    // The parameter's FineAutomation setting at creation.
    uint8 Fine = 0;
    // Steps: each point's value holds from its position to the next point
    // (switches, and hosts whose points are immediate); else the value runs
    // in a line from point to point.
    uint8 Step = 0;
    // Samples processed in the current block and not yet taken off the
    // positions (that happens once per block, not per sub-block); 0
    // between blocks.
    int32 Elapsed = 0;
    // Point i's position from the start of the next sub-block.
    int64 PositionOf(int i) const { return int64(Points[i].Position) - Elapsed; }
  };

  // One queued MIDI message.
  struct MIDIEvent {
    int32 Position;
    uint8 Status;
    uint8 Data1;
    uint8 Data2;
    uint8 Extra;
  };

  enum ZUndoType : int32 { UndoSettings = 0, UndoParameters = 1 };
  // One undo step: a whole stored state, or old parameter values.
  struct ZUndoItem {
    struct Entry {
      int32 Index;
      double Value;
    };
    // The empty item "Undo" and an empty byte block.
    explicit ZUndoItem(ZUndoType type) : Type(type), Document(ZStringT<60>("Undo")) {}
    ZUndoType Type;
    ZXmlItem Document;
    // A packed copy of the stored settings.
    ZBuffer Packed;
    ZStaticList<Entry, 0> Entries;
  };
  // The bounded list of undo steps, oldest first.
  template <class Item>
  struct ZUndoListT {
    ZList<Item, 0> Items;
    // 0 to the item count; equals the count after a new step.
    int32 Position = 0;
    bool RedoSnapshot = false;
    // The newest parameter step while changes may merge into it.
    Item* CurrentParameterItem = nullptr;
    int64 LastParameterChange = 0;
    // The editor's buttons; null while the editor is closed.
    ZControl* UndoControl = nullptr;
    ZControl* RedoControl = nullptr;

    // --- Undo and redo (ZAudioPluginBaseUndo.cpp): user-interface thread.
    static constexpr int Limit = 32;
    bool IsUndoAvailable() const { return Position > 1 || (Position == 1 && Items.GetCount() == 1); }
    bool IsRedoAvailable() const { return Position < Items.GetCount(); }
    // Drops the steps a new one replaces (the undone ones, or the snapshot
    // a Redo reached), then appends item, dropping the oldest beyond limit.
    // With merge, a whole-state item equal to the newest whole-state item
    // is destroyed instead and false returned. May allocate.
    bool AddUndo(std::unique_ptr<Item> item, char merge, int limit);
    // One step back, one step forward: the item to load. Throw ZException
    // "Undo is not available." / "Redo is not available.".
    Item& Undo();
    Item& Redo();
    // Enables the editor's buttons as the steps allow.
    void UpdateControls() const;

  private:
    // Deletes items [first, count), forgetting the current parameter item
    // when it goes with them.
    void DeleteFrom(int first);
    void DeleteOldest();
  };

  // --- Status bits ----------------------------------------------------------------
  enum : uint8 {
    StatusParameterListEnabled = 1 << 0,
    StatusBit1 = 1 << 1,
    // Every ramp jumps to its last value before the next block.
    StatusFinalValuesRequest = 1 << 2,
    // Parameter-set changes do not rebuild the registry.
    StatusAvoidInitializeParameters = 1 << 3,
    // A grid slot's older "Bypass" attribute set this module's bypass.
    StatusBypassLoaded = 1 << 4,
  };
  // Bits of the processing flags.
  enum : uint8 { ProcessingFirstBlock = 1 << 1 };

  ~ZAudioPluginBase() override;

  // --- Virtual operations -------------------------------------------------------

  // Builds the registry (InitializeParameters(1)) and records the names
  // digest without telling the host.
  void InitializePlugin() override;
  // Forgets the parameter list and empties the registry.
  void DestroyPlugin() override;

  virtual int GetCurrentOutputBusCount() { return mOutputBusCount; }
  virtual void HostInfoChanged() {}
  // "In"; with two input buses bus 1 is "Sidechain"; with more, "In 1",
  // "In 2", ...
  virtual ZStringT<60> GetInputBusName(int bus);
  // "Out" below two output buses, else "Out 1", "Out 2", ...
  virtual ZStringT<60> GetOutputBusName(int bus);
  // The base part of the set-up, run with the processing and state locks
  // held: resets the transport cache, computes the meter coefficients from
  // the processing sample rate, brings every processing value to its edited
  // value, drops all ramps, sets the pending-change mark and queues
  // OnSetupGUI and OnSetup once for the user-interface tick.
  virtual void Setup_Locked();
  // User-interface thread: the parameters' SetupGUI, PrepareGUI, the undo
  // buttons' states and UpdateParameterNames(0).
  virtual void SetupGUI();
  virtual void PrepareGUI() {}
  // Any thread: asks the audio thread to apply every ramp's last value.
  virtual void Panic() { mStatus.fetch_or(StatusFinalValuesRequest, std::memory_order_relaxed); }
  virtual void ProgramChange(int low, int high) {
    (void)low;
    (void)high;
  }
  // The MIDI processor's program change; OnProgramChange follows on the
  // user-interface tick (only while the program-change switch is on).
  // Audio thread: no allocation, no waiting.
  void ProcessProgramChange(int offset, double position, char channel, char program) override;
  // The plug-in's own processing of one block (or sub-block) of samples at
  // the processing rate. Audio thread: no allocation, no waiting.
  virtual void ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
    (void)inputs;
    (void)outputs;
    (void)samples;
  }
  virtual void ProcessUpdate() {}
  virtual int GetLatency() { return 0; }
  virtual int GetTailSamples() { return -1; }
  virtual void ProcessSpace(int space) { (void)space; }
  virtual bool GetKeyName(int channel, int key, ZStringT<60>& name) {
    (void)channel;
    (void)key;
    (void)name;
    return false;
  }
  virtual void DestroyVoices() {}
  virtual bool UpdateParameterSet() { return false; }
  // Registers the plug-in's own parameter list, then the additional and the
  // registered parameter sets, all without a section.
  virtual void AddParameters();
  virtual void PostProcessParameters() {}
  virtual void InitializeParametersAfterChange() { InitializeParameters(1); }
  virtual void UpdatePluginParameterAssociations() {}
  // The number of host-visible records. Any thread: the rebuild publishes
  // it (0 while the registry is cleared and rebuilt).
  virtual int GetParameterCount() { return mHostParameterCount.load(std::memory_order_acquire); }
  // Rewrites an identifier into its backward-compatible form; false (and
  // unchanged) when there is none.
  virtual bool GetBCParameterID(ZStringT<60>& identifier) {
    (void)identifier;
    return false;
  }
  virtual bool IsParameterUsed(int index) {
    (void)index;
    return true;
  }
  virtual bool IsParameterAttached(ZParameter& parameter) {
    (void)parameter;
    return false;
  }
  virtual bool IsRandomParameterAllowed(int index) {
    (void)index;
    return true;
  }
  // Reports a changed edited value to the host through the facade (unless
  // sending is suppressed or the value is within 1e-8 of the last one
  // sent), records the old value for undo and remembers the new one.
  virtual void SendAutomation(int index, double value);
  virtual void ProcessParameterTouch(int index, double value) {
    (void)index;
    (void)value;
  }
  // Ends the merging of parameter changes into the current undo step.
  virtual void ProcessParameterUnTouch(int index, double value);
  virtual bool ProcessParameterRClick(int index, ZControl& control) {
    (void)index;
    (void)control;
    return false;
  }
  // Whether ProcessParameterRClick opens a menu for index: the press of
  // that click is the menu's too, so the control does not answer it.
  virtual bool OffersParameterRClickMenu(int index) const {
    (void)index;
    return false;
  }
  void GenerateMIDIEvent(int offset, char* bytes) override {
    (void)offset;
    (void)bytes;
  }

  // --- Registry -------------------------------------------------------------------

  // Appends a record for the parameter: identifier AppendSectionName(section,
  // the parameter's short-form name); the plug-in becomes the parameter's
  // owner when it has none. Main thread, under the parameter lock while
  // the registry is built; may allocate; throws ZException "ZStringSet
  // failure" for identifiers of 8192 characters or more.
  ZAutomaton* AddParameter(ZParameter& parameter, const ZStringT<60>& section);
  // The same after setting the version tag (the larger of tag and version
  // with keepHigher) and, for hostVisible 0 or more, HostVisible.
  ZAutomaton* AddParameter(ZParameter& parameter, const ZStringT<60>& section, int version, int hostVisible,
                           char keepHigher);
  // Appends a record for the parameter of a hosted plug-in's record under
  // section; the parameter's owner stays.
  ZAutomaton* AddSubPluginParameter(ZAutomaton& subRecord, const ZStringT<60>& section);
  // Registers a parameter list: group parameters open sections (a
  // SectionStart group a new one, others a subsection of the last one);
  // parameters with HostListed on and HostExcluded off get records.
  void AddParameters(ZPointerList<ZParameterWithGUI, 0>& list, const ZStringT<60>& section);
  // Lets each set register its parameters, then puts section in front of
  // the identifiers they got.
  void AddParametersExt(ZPointerList<ZParameterExt, 0>& sets, const ZStringT<60>& section);

  // Builds and numbers the registry when it is enabled and empty: records
  // of HostVisible parameters first (not for a sub-plug-in), handlers
  // attached, last sent values and processing values taken from the edited
  // values. Takes the parameter lock.
  void InitializeParameters(char updateAssociations);
  // Empties the registry (records, maps, word-list cache, identifier pool)
  // under the parameter lock. Swallows ZException; reports others.
  void ClearParameters();

  int GetAutomatonCount() const { return mAutomata.GetCount(); }
  ZAutomaton* GetAutomaton(int index) {
    return index >= 0 && index < mAutomata.GetCount() ? &mAutomata[index] : nullptr;
  }
  ZParameter* GetParameter(int index) {
    return index >= 0 && index < mAutomata.GetCount() ? mAutomata[index].Parameter : nullptr;
  }
  // The record's identifier, each byte widened as a signed 8-bit value;
  // empty outside the list.
  ZStringT<60> GetParameterID(int index);
  // The name shown to hosts ("Amount (Delay - Feedback)"), or with full the
  // whole identifier; a parameter's own host name takes precedence.
  ZStringT<60> GetParameterIDForHost(int index, bool full);
  // The parameter's index in this registry, or -1.
  int GetParameterIndex(ZParameter& parameter);
  // The stored index of an exact (case-sensitive) identifier, or null.
  int* SearchParameterIDHashMap(const ZStringT<60>& identifier);
  // The index of an identifier, its backward-compatible form or "Band 1 "
  // in front of it; -1 when none exists (and for an empty identifier).
  // Misses are reported once, after the load, on the user-interface tick.
  int GetParameterByIDIfExists(const ZStringT<60>& identifier);
  // Upper-case hex MD5 of the host-visible records' full host names;
  // empty for a sub-plug-in and without a facade. Any thread: a host read
  // (see below), empty on a no-wait thread while the lock is held.
  ZStringT<60> GetParameterNamesHash();
  // Tells the facade about changed (or, with force, any) parameter names.
  void UpdateParameterNames(char force);

  // --- Host reads ---------------------------------------------------------------
  // A host's reads of values, texts, names, units and counts, from any
  // thread. They take the parameter-set lock shared and nothing else:
  // never the processing or state lock, which the road holds for every
  // block. Only a rebuild of the records and a load's change of the macro
  // controls (names, texts, bindings; ZAudioPlugin::Store) hold that lock,
  // exclusively, so a read waits at most for those on the main thread,
  // never for a block; a no-wait thread (the audio thread) only tries it
  // and gets the fallback while they run (a name: the one published last).
  // Values are the parameters' published edited values
  // (ZParameter::PublishEdited), texts are made from those.
  // The bodies run under the lock and must take no other lock of the
  // plug-in. Never allocate apart from the texts; throw what the texts
  // throw.

  // The parameter-set lock (see above).
  ZRWLock& GetParameterSetLock() { return mParameterSetLock; }
  // Runs body(parameter) for the parameter of host record index under the
  // parameter-set lock, shared; false (body not run) for an index outside
  // the host count or the records, or on a no-wait thread during a
  // rebuild.
  template <class Body>
  bool ReadHostParameter(int index, Body&& body) {
    ZHostReadLock lock(*this);
    if (!lock.IsHeld() || index < 0 || index >= GetParameterCount() || index >= mAutomata.GetCount()) return false;
    ZParameter* parameter = mAutomata[index].Parameter;
    if (!parameter) return false;
    body(*parameter);
    return true;
  }
  // The published edited value of host record index (0..1); false as
  // ReadHostParameter, or while nothing was published.
  bool ReadHostValue(int index, double& value);
  // The text of the published edited value; empty where ReadHostValue
  // fails.
  ZStringT<60> ReadHostValueText(int index);
  // The host name of record index (GetParameterIDForHost); empty outside.
  // A no-wait thread that finds the lock held gets the name published last
  // (PublishHostNames) instead, without waiting.
  ZStringT<60> ReadHostName(int index, bool full);
  // Publishes every host record's names for no-wait readers, and frees the
  // table published before once no reader is in it (waits for them: they
  // only copy a name). Main thread, on the thread that changes the names
  // (a rebuild's end, a load's end) with the records valid; allocates.
  void PublishHostNames();
  // Publishes every record's edited value. The caller may read them: the
  // main thread holding the owners' state locks (a load's end, the
  // registry's rebuild), or with no block running.
  void PublishHostValues();

  // The parameter-set lock, shared, for a host read's scope: waiting,
  // except on a no-wait thread, which only tries it.
  class ZHostReadLock {
  public:
    explicit ZHostReadLock(ZAudioPluginBase& plugin);
    ~ZHostReadLock() {
      if (mHeld) mLock.Exit(0);
    }
    ZHostReadLock(const ZHostReadLock&) = delete;
    ZHostReadLock& operator=(const ZHostReadLock&) = delete;
    bool IsHeld() const { return mHeld; }

  private:
    ZRWLock& mLock;
    bool mHeld;
  };

  ZPointerList<ZParameterExt, 0>& GetAdditionalParameterSets() { return mAdditionalSets; }
  ZPointerList<ZParameterExt, 0>& GetRegisteredParameterSets() { return mRegisteredSets; }

  // --- Legacy identifiers

  // The host index of a current or older identifier. Tries it as it is and
  // in its backward-compatible form, then the rewrites of older forms
  // (ZLegacyParameterID), a search for the first identifier that contains
  // it (case and diacritics ignored) and last the most similar identifier
  // by words, so it nearly always gives some index: 0 when nothing is
  // similar or the registry is empty, -1 only for an empty identifier.
  // Callers compare the result with the record count. A translation is
  // appended to the shared replacement log, and resolved (when given)
  // receives the identifier found; a direct hit touches neither. Misses of
  // the direct look-ups go to the miss report. User-interface thread, or
  // the loading of a state under the plug-in's locks; fills the word-list
  // cache without a lock; may allocate.
  int GetParameterByID(ZStringT<60> id, ZStringT<60>* resolved = nullptr);

  // --- Configuration

  // The process-wide compatibility mode (the shared configuration's "ACM",
  // 0 or 1); -1 until the configuration has been read. Written once at
  // start-up.
  static inline int8 AutomationCompatibilityMode = -1;

  // --- Sending to the host ------------------------------------------------------

  // While above 0, edits are not reported to the host. Any thread.
  void RaiseSendSuppression() { mSendSuppression.fetch_add(1, std::memory_order_acq_rel); }
  // Lowers the counter, never below 0.
  void LowerSendSuppression();
  int GetSendSuppression() const { return mSendSuppression.load(std::memory_order_acquire); }

  ZAudioPluginInterface* GetPluginInterface() const { return mInterface; }
  // Set by the facade when it binds the plug-in; sub-plug-ins never get one.
  void SetPluginInterface(ZAudioPluginInterface* facade) { mInterface = facade; }

  // --- Automation ramps and MIDI scheduling (ZAudioPluginBaseAutomation.cpp,
  // ZAudioPluginBaseMIDI.cpp) -----------------------------------------------------
  // A ramp is a list of up to 64 sample-positioned points (point 0: the value
  // it starts from) for one host parameter; positions are at the processing
  // rate, relative to the start of the coming (sub-)block, in ascending
  // order. Host offsets become positions as offset * event-timing factor +
  // event offset, saturated to the int range. Ramp states come from a pool of
  // one state per registry record, filled by InterpolationClear (set-up and
  // every registry rebuild pass through it), so scheduling never allocates;
  // with the pool used up (a registry built some other way) a value applies
  // at once.

  // The largest offset: the value is scheduled for the end of the block.
  static constexpr int EndOfBlock = 2147483647;

  // Schedules the processing value of host parameter index at the host
  // sample offset of the next block: at once for an offset below 1 and
  // without sample-accurate events (dropping a pending ramp of the
  // parameter, which would otherwise overwrite the value); a plug-in asleep
  // on silence passes the points with the samples it sleeps;
  // otherwise as a ramp point. Waits for the state lock (the audio thread
  // holds it already when it gets here); allocates nothing; catches all.
  void ScheduleAutomationEvent(int offset, int index, double value);
  // How a host's point reaches its value: along a line from the value at
  // the start of the block (VST 3's segments), or at its sample at once (an
  // Audio Unit's immediate events). Stepped parameters always step.
  enum HostPointShape : uint8 { HostPointRamp = 0, HostPointStep = 1 };
  // A MIDI mapping's value: ramped in over the automation offset while
  // blocks are being processed (one within the last 1024 ms), else at once
  // under the state lock (waits for it).
  void ScheduleAutomationEventEdited(int index, double value);
  // Host automation: the edited value of host parameter index, and its
  // processing value at the host sample offset of the coming block, reached
  // by the shape (the first block after a set-up too). Only tries the
  // parameter, processing and state locks; a value that finds one busy is
  // kept (the newest per record) and applied at the start of the next block
  // (ApplyKeptHostAutomation). A NaN value is ignored. For the thread that
  // runs the blocks (the adapters' block calls); allocates nothing; catches
  // all.
  void ProcessHostAutomationRequest(int offset, int index, double value, HostPointShape shape = HostPointRamp);
  // The same for a format whose values may come from any thread (VST 2's
  // setParameter, an Audio Unit's SetParameter, the AAX updates): from a
  // thread other than the one running the blocks, while they run, it takes
  // no lock at all: the value is kept with its offset and shape for the
  // next block, as a request just before that block would apply it, and
  // host reads answer it meanwhile (a lock held there would make a block
  // that starts meanwhile pass dry). Any thread, several at once.
  void ProcessHostAutomationRequestAnyThread(int offset, int index, double value,
                                             HostPointShape shape = HostPointRamp);
  // The editor's change of host record index, whose edited value is set
  // already: its processing value ramps in over the automation offset from
  // the next block, handed over as a kept value (no lock). False when no
  // block ran within the last second or nothing can keep it: the caller
  // then sets it itself. Main thread; allocates nothing, never waits.
  bool KeepEditorAutomation(int index, double value);
  // Values handed over whole wait for the next block (a value load): a
  // change they bring is not handed over again beside them. Any thread.
  virtual bool IsHandingOverValues() const { return false; }
  // Blocks ran within about the last second and the calling thread is not
  // one that runs them: what it hands the road goes as kept values or
  // pending work, never under the road's locks. Any thread.
  bool IsBesideRunningBlocks() const;
  // Applies the kept host values, each as a request of its own at its
  // offset (one that finds a lock busy again stays kept unless a newer one
  // came). Audio thread, at the start of a block before its locks are
  // taken; no allocation, never waits; catches all.
  void ApplyKeptHostAutomation();
  // The newest kept value of host record index, if one waits. Any thread.
  bool ReadKeptHostValue(int index, double& value) const;
  // Drops the pending ramp of one parameter. Waits for the state lock.
  void RemoveAutomationEventsForParameter(int index);
  // Drops every ramp (processing values stay) and tops the ramp pool and
  // the kept host values up to one per registry record.
  // Waits for the state lock; allocates only when the registry grew. Main
  // thread (set-up, registry builds).
  void InterpolationClear();
  // Ends every ramp on its last point's value now (a state load: the ramps
  // of before it must not carry values off, and points sent after it keep
  // their samples). Waits for the state lock; main thread.
  void InterpolationFinalValues();
  // The processing road's calls, with the state lock held. Prepare: the
  // length of the first sub-block (at most blockLength and maxSubBlock);
  // with a fine ramp active maxSubBlock is lowered to fineSubBlock. Process:
  // after processed samples, the processing values of the next sub-block and
  // its length (at most limit). Finish: after the last sub-block. Audio
  // thread; no allocation, no lock; catch all (Prepare then returns
  // EndOfBlock).
  int InterpolationPrepare(int blockLength, int& maxSubBlock, int fineSubBlock);
  int InterpolationProcess(int processed, int limit);
  void InterpolationFinish();
  // Samples the plug-in slept through (silence out, no road): the ramps
  // pass them, their values set where they end. State lock held.
  void InterpolationSkip(int samples);
  // A block with nothing for the event split: no ramp, no final-values
  // request or end-of-block event, no queued MIDI and no request to empty
  // the queue. The three calls above and the MIDI dispatch would change
  // nothing then. Audio thread, with the state lock held; no allocation,
  // no lock.
  bool IsQuietBlock() const {
    return mActiveInterpolations.IsEmpty() && mMIDIEvents.IsEmpty() && !mEndOfBlockEventPending &&
           (GetStatus() & StatusFinalValuesRequest) == 0 && !mMIDIQueueEmptyRequest.load(std::memory_order_relaxed);
  }
  int GetActiveInterpolationCount() const { return mActiveInterpolations.GetCount(); }
  int GetPooledInterpolationCount() const {
    return mActiveInterpolations.GetCount() + mFreeInterpolations.GetCount();
  }
  // The pending ramp of host parameter index, or null. Under the state lock.
  const InterpolationState* FindInterpolation(int index) const;

  // Reports every changed host-visible edited value (SendWithAll ones) to
  // the host and ends all gestures; a hosted plug-in runs its parameters'
  // OnSendAutomation, so that the plug-in above reports them. Sending is
  // suppressed meanwhile. Main thread; catches all.
  void SendAllAutomation();
  // A mouse event on a parameter's control: forwarded to the facade, then
  // the touch hooks; a right click that the setting gives to the parameter
  // menu goes to ProcessParameterRClick on release and is consumed when it
  // opened; its press is consumed where that menu is offered (a control
  // answering the press opened a second menu after the first).
  void TouchAutomation(int index, ZSystemEventParams& event);
  // Records a parameter change for undo (only while undo is enabled).
  void UndoStore(int index, double oldValue);

  // Queues one MIDI message (four bytes read) at the host sample offset of
  // the coming block, after echoing it with MIDI thru. System and exclusive
  // messages and data bytes without a status are echoed, not queued. A
  // queue holding more than 1024 events is emptied first, keeping one
  // note-off per channel and key of the discarded events so that no note
  // hangs. Called by a handler during dispatch, the message joins the
  // undispatched events at its position from the piece being dispatched.
  // Audio thread only (the queue is its own); takes no lock; allocates
  // nothing (room is made at construction); catches all.
  void ScheduleMIDIEvent(int offset, char* bytes);
  // Any thread (set-ups, loads): the queue is emptied on the audio thread
  // before it next queues or dispatches.
  void RequestMIDIQueueEmptying() { mMIDIQueueEmptyRequest.store(true, std::memory_order_release); }
  // Queues one of the plug-in's own messages as ScheduleMIDIEvent does, but
  // without the echo and whatever its status (0xF9: an internal message
  // that the host path never queues). Audio thread; catches all.
  void QueueOwnMIDIEvent(int offset, char* bytes);
  // More queued events than this empty the queue; room for twice as many
  // is made at set-up.
  static constexpr int MIDIQueueLimit = 1024;
  static constexpr int MIDIQueueWorkingSize = 2 * MIDIQueueLimit;
  int GetScheduledMIDIEventCount() const { return mMIDIEvents.GetCount(); }
  const MIDIEvent& GetScheduledMIDIEvent(int index) const { return mMIDIEvents[index]; }
  // Stable insertion sort of the queue by position. Audio thread.
  void SortMIDIEvents();
  bool IsMIDIThru() const { return mMIDIThru; }
  void SetMIDIThru(bool on) { mMIDIThru = on; }
  bool IsProgramChangeSwitchOn() const { return mProgramChangeSwitch; }
  void SetProgramChangeSwitch(bool on) { mProgramChangeSwitch = on; }
  bool IsSampleAccurateEvents() const { return mSampleAccurateEvents; }
  void SetSampleAccurateEvents(bool on) { mSampleAccurateEvents = on; }

  // --- Meters -----------------------------------------------------------------------

  // The meter values of Setup_Locked's coefficients (decay factor d, fall
  // per sample f) for old, the meter's current value, after n samples;
  // clamped to [minimum, maximum] (a range whose minimum exceeds its
  // maximum yields the minimum).
  // A linear peak meter that decays by the factor e per second.
  static double MeterVolume(double old, double level, int n, double d, double minimum, double maximum);
  // A decibel peak meter that falls 40 dB per second.
  static double MeterGain(double old, double level, int n, double f, double minimum, double maximum);
  // A decibel gain-reduction meter (reduction is the block's linear gain
  // factor) that holds its deepest point and recovers by e per second.
  static double MeterGainReduction(double old, double reduction, int n, double d, double minimum, double maximum);
  // Write the meter value for n samples since the last call into the
  // parameter (processing and edited value) and queue its OnChangeGUI.
  // Audio thread: no allocation, no lock.
  void UpdateMeterParameter(ZParameterVolumeSqrT<ZValueVolumeSqr>& meter, double level, int samples);
  void UpdateMeterParameter(ZParameterGainT<ZValueGainCO>& meter, double level, int samples);
  void UpdateMeterGRParameter(ZParameterGainT<ZValueGainCO>& meter, double reduction, int samples);
  double GetMeterDecay() const { return mMeterDecay; }
  double GetMeterFall() const { return mMeterFall; }

  // Creates the shared feedback state unless the shared data has one.
  void InitFeedback();

  // --- Undo and redo (ZAudioPluginBaseUndo.cpp) ---------------------------------
  // All on the user-interface thread; each catches what it throws (a
  // ZException is swallowed, others are reported). UndoStore (above)
  // records parameter changes; these record and apply whole steps.

  // Records the whole stored state (only while undo is enabled); outside
  // callers pass 0, which skips a state equal to the newest stored one. A
  // save: it holds the main lock alone, as a host's save does, so blocks
  // play on meanwhile.
  void UndoStoreSettings(char forRedo);
  // Applies a step with undo disabled meanwhile: parameter values (reported
  // to the host through the facade), or a whole state, then reported to the
  // host: handed to the audio thread as a value load where it changes no
  // more than one carries (LoadUndoStepAsValues), else loaded under the
  // processing and state locks (waiting).
  void UndoLoad(ZUndoItem& item);
  // A whole-state step as a value load (taken by the next block, the blocks
  // before playing on): true when it went that way, false when it changes
  // more (nothing applied then). None here. User-interface thread; may throw
  // ZException (nothing applied then).
  virtual bool LoadUndoStepAsValues(ZXmlItem& document) {
    (void)document;
    return false;
  }
  // The editor's Undo and Redo buttons; nothing when no step is available.
  void Undo();
  void Redo();

  // --- State ------------------------------------------------------------------------

  uint8 GetStatus() const { return mStatus.load(std::memory_order_relaxed); }
  void SetStatus(uint8 bits, bool on) {
    if (on)
      mStatus.fetch_or(bits, std::memory_order_relaxed);
    else
      mStatus.fetch_and(uint8(~bits), std::memory_order_relaxed);
  }
  bool IsParameterListEnabled() const { return (GetStatus() & StatusParameterListEnabled) != 0; }
  bool IsBypassLoaded() const { return (GetStatus() & StatusBypassLoaded) != 0; }
  bool IsAvoidingInitializeParameters() const { return (GetStatus() & StatusAvoidInitializeParameters) != 0; }

  ZLock& GetParameterLock() { return mParameterLock; }
  // The main-side lock (the plug-in tree's top one: see ZAudioPlugin's
  // GetMainLock); none here.
  virtual ZSynchronizer* GetMainSynchronizer() { return nullptr; }
  double GetProcessingSampleRate() const { return mProcessingSampleRate; }
  void SetProcessingSampleRate(double rate) { mProcessingSampleRate = rate; }
  int GetChannelCount() const { return mChannelCount; }
  void SetChannelCount(int count) { mChannelCount = count; }
  int GetInputBusCount() const { return mInputBusCount; }
  int GetOutputBusCount() const { return mOutputBusCount; }
  void SetBusCounts(int inputs, int outputs) {
    mInputBusCount = inputs;
    mOutputBusCount = outputs;
  }
  const ZMIDIState& GetTransportCache() const { return mTransport; }
  int32 GetAutomationOffset() const { return mAutomationOffset; }
  void SetAutomationOffset(int32 samples) { mAutomationOffset = samples; }
  int64 GetLastProcessedBlockTime() const { return mLastProcessedBlock.load(std::memory_order_relaxed); }
  void SetLastProcessedBlockTime(int64 ms) { mLastProcessedBlock.store(ms, std::memory_order_relaxed); }
  const ZStringT<60>& GetLastNamesHash() const { return mLastNamesHash; }
  bool IsUndoEnabled() const { return mUndoEnabled; }
  void SetUndoEnabled(bool on) { mUndoEnabled = on; }
  ZUndoListT<ZUndoItem>& GetUndoList() { return mUndo; }

  // Spectral framing of a module run in FFT frames: zero unless the spectral
  // wrapper's set-up wrote them (the wrapped module reads them in its
  // set-up and per frame). Frames per second (1 when below 2), overlap
  // ratio, FFT size N (also the latency) and the hop in samples.
  double SpectralFrameRate = 0.0;
  double SpectralOverlap = 0.0;
  int32 SpectralFFTSize = 0;
  int32 SpectralHop = 0;

  // Host information, set by the facade.
  ZStringT<60> TrackName;
  ZColor TrackColor;
  bool PostFader = false;

  // The absolute clock in milliseconds, truncated.
  static int64 GetTimeMilliseconds();
  // The same clock at the system tick's resolution (a few ms behind at
  // most): the road stamps its blocks with it (the first after a set-up,
  // then one per hundredth of a second of audio).
  static int64 GetTimeMillisecondsCoarse();

  // --- Events -------------------------------------------------------------------------
  // Executed (queued or at once) around a change of the parameter sets:
  // the registry is cleared before and rebuilt after.
  ZEvent<ZOnNotifyParams> OnParameterSetChange;
  ZEvent<ZOnNotifyParams> OnParameterSetChangeAfter;
  ZEvent<ZOnNotifyParams> OnMaxBlockSizeChange;
  ZEvent<ZOnNotifyParams> OnLatencyChange;
  // Queued by every set-up: runs SetupGUI on the user-interface tick.
  ZEvent<ZOnNotifyParams> OnSetupGUI;
  ZEvent<ZOnNotifyParams> OnPrepareGUI;
  ZEvent<ZOnNotifyParams> OnPanic;
  ZEvent<ZOnNotifyParams> OnNotifySpare;
  // Item: channel * 256 + program. Raised on the user-interface tick.
  ZEvent<ZOnItemParams<int>> OnProgramChange;
  ZEvent<ZOnNotifyParams> OnNotifySpare2;

  // The handlers this object attaches to its own events.
  void OnSetupGUIHandler(ZOnNotifyParams&) { SetupGUI(); }
  void OnPrepareGUIHandler(ZOnNotifyParams&) { PrepareGUI(); }
  void OnPanicHandler(ZOnNotifyParams&) { Panic(); }
  void OnProgramChangeHandler(ZOnItemParams<int>& params) { ProgramChange(params.Item & 0xFF, params.Item >> 8); }
  // Program changes the audio thread received, handed to the user-interface
  // tick without a lock: a single-producer ring (a full ring drops the
  // newest) and a relay event queued once that raises OnProgramChange for
  // each, in order.
  static constexpr int ProgramChangeRingSize = 32;
  int32 mProgramChangeRing[ProgramChangeRingSize] = {};
  std::atomic<uint32> mProgramChangeWrite{0};
  std::atomic<uint32> mProgramChangeRead{0};
  ZEvent<ZOnNotifyParams> mProgramChangeRelay;
  void OnProgramChangeRelay(ZOnNotifyParams&);
  // Takes the processing and state locks, clears the registry and destroys
  // the voices.
  void OnParameterSetChangeHandler(ZOnNotifyParams& params);
  // Unless initialisation is suppressed: rebuilds the registry under the
  // processing and state locks.
  void OnParameterSetChangeAfterHandler(ZOnNotifyParams& params);
  // Attached to a hosted plug-in's OnParameterSetChangeAfter: unless this
  // plug-in suppresses initialisation, runs its own at once.
  void OnParameterSetChangeAfterSubPluginHandler(ZOnNotifyParams& params);

protected:
  explicit ZAudioPluginBase(const ZPluginCreateParams& params);
  ZAudioPluginBase() : ZAudioPluginBase(ZPluginCreateParams()) {}

  ZAudioPluginInterface* mInterface = nullptr;
  ZMIDIState mTransport;
  double mMeterDecay = 0.0;
  double mMeterFall = 0.0;
  uint8 mProcessingFlags = ProcessingFirstBlock;
  int32 mInputBusCount = 1;
  int32 mOutputBusCount = 1;
  int32 mChannelCount = 1;
  double mProcessingSampleRate = 0.0;

  // Registry.
  ZStaticListC<ZAutomaton, 0> mAutomata;
  ZStringSet mIdentifierPool;
  ZHashMapT<ZConstString, ZItemType::Value, int32, ZItemType::Value> mIdentifierMap;
  ZHashMapT<ZParameter*, ZItemType::Value, int32, ZItemType::Value> mParameterMap;
  std::atomic<int32> mHostParameterCount{0};
  ZPointerList<ZParameterExt, 0> mAdditionalSets;
  ZPointerList<ZParameterExt, 0> mRegisteredSets;
  std::atomic<int32> mSendSuppression{0};
  int32 mAutomationOffset = 0;
  ZStringT<60> mLastNamesHash;
  ZLock mParameterLock;
  // Held exclusively while records change; host reads share it.
  ZRWLock mParameterSetLock;
  // The names PublishHostNames published (owned; null before the first),
  // and how many no-wait readers are copying one of them.
  struct ZHostNames {
    std::vector<ZStringT<60>> Short, Full;
  };
  std::atomic<const ZHostNames*> mPublishedNames{nullptr};
  std::atomic<int32> mPublishedNameReaders{0};
  // Each record's identifier split into words, filled on demand by the
  // legacy identifier search; emptied with the registry.
  ZStaticListC<ZStringList, 0> mParameterWordLists;

  // Identifiers that look-ups did not find, shown once after a load (the
  // root plug-in's report gathers those of its hosted plug-ins).
  ZParameterMissReport mMissReport;

  std::atomic<uint8> mStatus{StatusParameterListEnabled | StatusBit1};
  // Set and cleared by the processing road; the editor reads it for its
  // status row.
  std::atomic<bool> mSleeping{false};
  bool mSampleAccurateEvents = true;
  // Written by the set-up, read by the adapters' MIDI hand-over on the
  // audio thread without a lock.
  std::atomic<int32> mEventTimingFactor{1};
  // Host samples of the change grid: the sub-block after a jump (a step)
  // ends on a multiple of it from the block's start.
  static constexpr int ChangeGrid = 32;
  // Samples of the current block before the road's start (slept through
  // when the plug-in woke within it), and the samples run of it since the
  // block's start (processing rate).
  int32 mRoadStartInBlock = 0;
  int32 mBlockElapsed = 0;
  // A jump passed in this block: its sub-blocks keep to the grid after it.
  bool mAlignSubBlocks = false;
  std::atomic<int32> mEventOffset{0};
  bool mMIDIThru = false;
  bool mProgramChangeSwitch = false;
  ZStaticList<MIDIEvent, 0> mMIDIEvents;
  std::atomic<bool> mMIDIQueueEmptyRequest{false};
  // While the road dispatches: the events at the queue's front already
  // handed over; -1 otherwise. Audio thread.
  int32 mMIDIDispatched = -1;
  // Audio thread: carries out a pending emptying request.
  void TakeMIDIQueueEmptyRequest();
  // The queueing step shared by the host's and the plug-in's own messages.
  void EnqueueMIDIEvent(int offset, char* bytes);
  std::atomic<int64> mLastProcessedBlock{0};
  ZChainListT<InterpolationState, 1> mActiveInterpolations;
  ZChainListT<InterpolationState, 1> mFreeInterpolations;
  // The nearest position (from the next sub-block on) at which a ramp needs
  // a fresh value: each ramp's next point while it lies ahead, else its end;
  // EndOfBlock without ramps. State lock held.
  int64 GetNextAutomationPosition() const;
  bool mEndOfBlockEventPending = false;
  // Host values whose request found a lock busy, one slot per registry
  // record holding the value's bits, NoKeptValue when none. Slots are
  // replaced only by bigger ones and kept until the plug-in goes, since a
  // request on another thread may still hold an older set.
  struct KeptHostValues {
    int32 Count = 0;
    std::unique_ptr<std::atomic<uint64>[]> Values;
    // How each applies: its offset, shape and whether its edited value is
    // set already (KeptHow); written before the value, read after it.
    std::unique_ptr<std::atomic<uint32>[]> How;
    // The thread that ran the last block (its requests are the road's
    // own). Here, not among the plug-in's members, where it would move the
    // road's hot ones.
    std::atomic<uint32> BlockThread{0};
  };
  static constexpr uint64 NoKeptValue = ~uint64(0);
  // A kept value's offset (24 bits), shape and edited-already mark.
  static uint32 KeptHow(int offset, HostPointShape shape, bool edited) {
    return uint32(std::clamp(offset, 0, 0xFFFFFF)) | uint32(shape) << 24 | (edited ? 1u << 28 : 0u);
  }
  // Keeps value with how in record index's slot; false without one.
  bool KeepHostValue(int index, double value, uint32 how);
  std::atomic<KeptHostValues*> mKeptHostValues{nullptr};
  std::vector<std::unique_ptr<KeptHostValues>> mKeptHostValueSets;  // main thread
  std::atomic<bool> mAnyKeptHostValue{false};
  // The block's thread into the kept set. Audio thread, once a block.
  void NoteBlockThread(uint32 self) {
    if (KeptHostValues* kept = mKeptHostValues.load(std::memory_order_relaxed)) [[likely]]
      kept->BlockThread.store(self, std::memory_order_relaxed);
  }
  // The request under the locks it tries: false when one was busy.
  // edited: the edited value is set already (the editor's change), so the
  // processing value follows even where the edited one does not change,
  // and a value the host may only read is set too.
  // (Two builds: the road's own requests keep the plain one.)
  template <bool Edited = false>
  bool TryHostAutomationRequest(int offset, int index, double value, HostPointShape shape);
  // Automation ramps: ScheduleAutomationEvent with the state lock held;
  // hold schedules a point at the current value too (where a later point's
  // segment starts).
  void ScheduleAutomationEventLocked(int offset, int index, double value, HostPointShape shape = HostPointRamp,
                                     bool hold = false);
  // Sets each ramp's last value and drops the ramps (state lock held).
  void EndRampsOnFinalValues();
  // Whether the facade applies a host's state now (any thread).
  bool IsStateLoading() const;
  ZUndoListT<ZUndoItem> mUndo;
  bool mUndoEnabled = false;

private:
  // Swaps the contents of two unnumbered records.
  void SwapRecords(int a, int b);
  void FillIdentifierMap();
  const char* Intern(const ZStringT<60>& identifier) { return mIdentifierPool.Add(identifier); }
};

// Suppresses the rebuilding of the registry by parameter-set changes for
// its scope; the outermost guard rebuilds it (InitializeParameters(1)) when
// it ends. Main thread.
class ZAudioPluginAvoidInitializeParameters {
public:
  explicit ZAudioPluginAvoidInitializeParameters(ZAudioPluginBase* plugin);
  ~ZAudioPluginAvoidInitializeParameters();
  ZAudioPluginAvoidInitializeParameters(const ZAudioPluginAvoidInitializeParameters&) = delete;
  ZAudioPluginAvoidInitializeParameters& operator=(const ZAudioPluginAvoidInitializeParameters&) = delete;

private:
  ZAudioPluginBase* mPlugin;
  bool mSaved;
};
