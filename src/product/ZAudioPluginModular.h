#pragma once
// ZAudioPluginModular: the module grid of lanes and stages. Each cell may
// hold a slot (ZModularSubPlugin) whose module reads and writes lanes; a
// rebuild turns the grid into a processing plan (steps with fixed buffer
// pointers, per-stage latency compensation and the mix into the host
// outputs) that block processing only executes.
//
// Threads: placement, rebuilds and set-up run on the main thread under the
// processing and state locks (waiting); ProcessBasicPlugin runs on the
// audio thread under the processing lock the road tried: it allocates
// nothing, waits for nothing and lets nothing out.
#include <atomic>
#include <memory>

#include "core/ZList.h"
#include "core/ZStringList.h"
#include "data/ZXmlItem.h"
#include "plugin/midi/ZMIDIProcessor.h"
#include "plugin/ZParameterInt.h"
#include "gui/values/ZValueUnits.h"
#include "product/ZAudioPluginModularBase.h"
#include "dsp/ZDelay.h"
#include "graphics/ZVector2D.h"

class ZXmlStore;

// How the velocity of a note that a note-off triggers is chosen.
struct ZVelocityOffBy {
  enum Enum : int32 { NoteOnVelocity, Constant, Length };
  static constexpr int Count = 3;
  // Keywords in enumerator order, ended by a null entry.
  static constexpr const char* Names[Count + 1] = {"Note-on velocity", "Constant", "Length", nullptr};
  // Case-insensitive; an unknown name gives NoteOnVelocity.
  static Enum ParseString(const ZStringT<60>& text);
};

class ZAudioPluginModular : public ZAudioPluginModularBase {
public:
  class ZModularSubPlugin;
  class Processor;
  class LatencyCompensation;

  // Two ping-pong sample buffers per (lane, channel); the entries of lane l
  // start at l x GetStride().
  class ZTempBuffers {
  public:
    struct Entry {
      ZStaticList<float, 0> Buffers[2];
    };
    // Entries for lanes x max(channels, channelsPerBus); each of the first
    // channels of a lane holds at least length samples (grown buffers are
    // zero-filled, never shortened), the others are emptied. Main thread.
    void Allocate(int lanes, int channels, int channelsPerBus, int length);
    bool IsEmpty() const { return mEntries.IsEmpty(); }
    int GetStride() const { return mStride; }
    int GetLength() const { return mLength; }
    int GetEntryCount() const { return mEntries.GetCount(); }
    // Raised whenever Allocate moved or dropped a buffer.
    int GetGeneration() const { return mGeneration; }
    float* Get(int entry, int selector) const { return mEntries[entry]->Buffers[selector & 1].GetData(); }

  private:
    ZList<Entry, 0> mEntries;
    int32 mStride = 0;
    int32 mLength = 0;
    int32 mGeneration = 0;
  };

  // What one block hands the steps.
  struct ProcessingParams {
    ZAudioPluginModular* Host = nullptr;
    float** Inputs = nullptr;
    float** Outputs = nullptr;
    int Samples = 0;
    int Channels = 0;
    int ChannelsPerBus = 0;
    ZTempBuffers* Buffers = nullptr;
    // A voice's own compensation delay lines (in plan order), or null for
    // the plan's.
    ZList<ZDelay<float>, 0>* Lines = nullptr;
  };

  // Whether a lane is mixed into the plug-in output.
  struct OutputSettings {
    uint8 Enabled = 1;
    // Saves "Enabled" only when off; loads 1 when absent.
    void Store(ZXmlStore& store);
  };

  // A voice of the grid, with its own lane buffers once built by
  // AllocateVoice (so two voices never share intermediate lane signals).
  class ZModularVoice : public ZModularVoiceBase {
  public:
    std::unique_ptr<ZTempBuffers> Buffers;
    // Delay lines of the plan's latency compensations for these buffers,
    // one per lane channel in plan order, so voices keep their own history.
    ZList<ZDelay<float>, 0> Lines;
  };

  static constexpr int NoteCount = 128;

  explicit ZAudioPluginModular(const ZPluginCreateParams& params);
  ~ZAudioPluginModular() override;

  // Lanes of the grid (1 to 64: lane masks are 64-bit words). Resizes the
  // cells and output settings; cells dropped lose their slots.
  // The names of the host input buses (the product chain fills them).
  ZStringList InputNames;

  int GetLaneCount() const { return mLaneCount; }
  void SetLaneCount(int count);

  // --- Cells -----------------------------------------------------------------------------

  // The slot in (lane, stage), or null (also outside the grid).
  ZModularSubPlugin* GetCell(int lane, int stage) const;
  OutputSettings& GetOutputSettings(int lane) { return mOutputSettings[lane]; }
  // Places a new slot of descriptor's type at (x = lane, y = stage) under
  // the root's update, processing and state locks, replacing the occupant.
  // With notify: undo snapshot, parameter-set events, plan rebuild. Throws
  // "Module position ({0}, {1}) lies outside the grid." outside the grid
  // and what the module's factory throws (the plan is consistent then).
  ZModularSubPlugin& PutPlugin(const ZVector2DT<int>& position, ZPluginDescriptor& descriptor, bool notify);
  // Deletes the plan, every slot and every cell's pointer; no lock.
  void ClearPluginsUnsafe();
  // A slot being deleted leaves its cell, and a plan running it is
  // emptied. Under the locks of whoever deletes it.
  void ForgetSlot(ZModularSubPlugin& slot);
  // The slot whose full name is id (ignoring case and diacritics); throws
  // "Module with id {0} has not been found.".
  ZModularSubPlugin& GetPluginByID(const ZStringT<60>& id) const;

  // --- Plan --------------------------------------------------------------------------------

  // Rebuilds the plan; with update also sets up every planned slot and then
  // the plug-in. Nothing before the first set-up or inside a rebuild. Main
  // thread; takes the processing and state locks (waiting), of the root in
  // voice mode. Throws what the set-ups throw.
  void ProcessGrid(bool update);
  int GetProcessorCount() override { return mSteps.GetCount(); }
  ZSubPlugin* GetProcessor(int index) override;
  Processor& GetStep(int index) const { return *mSteps[index]; }
  bool IsLanePassThrough(int lane) const { return mLanePassThrough[lane] != 0; }
  bool IsClearBeforeMix() const { return mClearBeforeMix != 0; }
  struct MixEntry {
    int32 Slot;
    int32 Selector;
    int32 Lane;
  };
  const ZStaticList<MixEntry, 0>& GetMixList() const { return mMix; }
  ZTempBuffers& GetTempBuffers() { return mTempBuffers; }
  void SetLatencyCompensationEnabled(bool on) { mLatencyCompensation = on ? 1 : 0; }

  // The velocity (0..1) and the time (ms) of the last note-on that reached
  // a slot's filter, per key. Audio thread (the filters), read by the
  // filters only.
  float GetNoteVelocity(int key) const { return mNoteVelocities[key & 127]; }
  int64 GetNoteTime(int key) const { return mNoteTimes[key & 127]; }
  void SetNoteOn(int key, float velocity, int64 ms) {
    mNoteVelocities[key & 127] = velocity;
    mNoteTimes[key & 127] = ms;
  }

  // Rebuilds the processing plan: here the plan is the slot list and a
  // rebuild makes the voices stale. Main thread, under the processing and
  // state locks (waiting).
  void ProcessGridAndUpdate();
  void SetupGUI() override {}
  // The user-interface tick of the grid itself only (modulators, the
  // editor's analysers); the modules' own ticks do not run from here.
  // Swallows everything.
  void ProcessUpdate() override;
  // Without waiting: false while another thread holds the processing lock
  // or when the rebuild throws; else true, the plan rebuilt when an
  // unswitched slot's "Enabled" left the plan's or a planned module's
  // latency moved (only then: a rebuild clears the compensation), and the
  // latency event sent on a change.
  bool UpdateLatencyCompensation() override;
  void Setup_Locked() override;
  void DestroyPlugin() override;
  int GetLatency() override { return GetPlanLatency(); }
  int GetTailSamples() override { return -1; }
  void GetRequiredFileList(ZStringList& files) override;

  // Runs the plan over one block. Audio thread.
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  // A block found an unswitched slot's "Enabled" off the plan, or the running
  // plan's latency is not yet reported: the facade's timer then rebuilds or
  // reports (UpdateLatencyCompensation). Main thread; takes no lock (a
  // tick that took one would make a block starting meanwhile pass dry).
  bool IsLatencyUpdateDue() override;
  // The "Enabled" of up to this many slots a macro control drives is
  // followed inside the plan (see Processor::SwitchPosition); the others'
  // rebuild it.
  static constexpr int MaxSwitched = 6;

  // --- Document ---------------------------------------------------------------------------

  // Saves or loads the grid, then the plug-in's own settings. Loading
  // starts from an empty grid; unknown modules, items outside the grid and
  // damaged items are reported and skipped or empty the grid, the rest of
  // the settings still load. Main thread, inside the settings transaction.
  void Store(ZXmlStore& store) override;
  // Messages a load collected; shown once on the user-interface tick.
  const ZStringList& GetLoadMessages() const { return mLoadMessages; }
  // Queued by a load that has messages; shows them.
  ZEvent<ZOnNotifyParams> OnLoadMessages;

  // A voice reaches step index when the slot's MIDI channel (0: any), key
  // range, sustain gates and velocity range let it, and its module is not
  // bypassed.
  bool IsVoiceEnabledForModule(int index, const ZVoiceInfo& info, ZVoiceData* voice) override;
  // The voice's size; with a block, builds it there with its lane
  // buffers sized as the host's (the one place a voice allocates).
  int AllocateVoice(ZVoiceData* voice) override;
  // Runs the plan once for a voice: 3 for a voice of an older plan, a
  // step that stops or a voice without its own buffers when perVoice asks
  // for them. Audio thread: nothing allocated, nothing thrown.
  int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs, int samples,
                   bool perVoice) override;

private:
  friend class Processor;
  void ClearPlan();
  void ResizeGrid();
  // The plan for the switches as they stand; the slots whose "Enabled" a
  // macro control drives are planned whatever their switch.
  void BuildPlan(bool update);
  // The steps, routing and compensation; slots whose bit is in switched
  // are planned on. Returns whether it found a pair of alternatives not yet
  // planned as such (their slots then marked PlanAlternative), or a marked
  // slot that no longer pairs: the build is then made again.
  bool BuildSteps(bool update, uint64 switched, bool pair);
  // Whether module m (at lane l, stage s) reading lane straight from the
  // switched step writer may take it as its alternative.
  bool IsAlternativeLane(const ZModularSubPlugin& m, int l, int s, int lane, const Processor* writer, bool readBefore);
  // The bits of every slot's "Enabled" (slots beyond 64 count as off).
  uint64 GetSwitches() const;
  // The slots whose "Enabled" a macro control drives, as bits.
  uint64 GetSwitchedSlots();
  // At a sub-block's start: an unswitched slot's "Enabled" off the plan's
  // asks the tick for a rebuild. Audio thread: nothing allocated, nothing
  // waited.
  void FollowSwitches();
  // Whether a switched pair's switches left how they stood to each other
  // when the plan was built (another control moved one of them alone).
  bool IsRepairDue() const;
  // Hands the slot's MIDI input settings (switch, channel, note bounds) to
  // its module; under the processing lock, as the plan is built.
  void ApplyMIDIInput(ZModularSubPlugin& slot);
  // Runs the plan over a block of at most the buffers' length.
  void ProcessChunk(float** inputs, float** outputs, int samples);
  void ProcessPlan(float** inputs, float** outputs, int samples);
  // Clears the buses nothing writes straight, then adds the mix entries.
  void Mix(const ProcessingParams& params);
  void ShowLoadMessages(ZOnNotifyParams&);
  ZAudioPlugin& GetRoot();

  ZList<Processor, 0> mSteps;
  uint64 mPlanSwitches = 0;
  // The slots planned whatever their switch (bits), as the plan was built.
  uint64 mSwitchedSlots = 0;
  // Set by a block whose switches no plan was built for.
  std::atomic<bool> mSwitchesUnplanned{false};
  // The switch crossfade's length (50 ms at the processing rate). Until the
  // grid's output first sounds after the set-up a switch takes over at
  // once: there is nothing to fade yet. Audio thread; the set-up and plan
  // builds reset them under the processing lock.
  int32 mSwitchLength = 0;
  bool mSwitchSounded = false;
  // The plan latency the latency event last told of.
  std::atomic<int32> mToldPlanLatency{0};
  uint8 mClearBeforeMix = 0;
  ZStaticList<uint8, 0> mLanePassThrough;
  ZStaticList<MixEntry, 0> mMix;
  ZTempBuffers mTempBuffers;
  // Second channels of mono steps writing straight to the host.
  ZStaticList<float, 0> mScratch;
  ZStaticList<uint8, 0> mOutputLanes;
  // Per output bus: cleared before the mix.
  ZStaticList<uint8, 0> mClearBuses;
  // Lane-major: cell (l, s) at l x StageCount + s.
  ZPointerList<ZModularSubPlugin, 0> mGrid;
  int32 mRebuildDepth = 0;
  ZStaticList<OutputSettings, 0> mOutputSettings;
  uint8 mLatencyCompensation = 1;
  // Delay lines a voice with its own buffers holds for this plan.
  int32 mVoiceLineCount = 0;
  ZStringList mLoadMessages;
  int32 mLaneCount = 1;
  float mNoteVelocities[NoteCount] = {};
  int64 mNoteTimes[NoteCount] = {};
};

// One plan step: a slot with the buffers it reads and writes.
class ZAudioPluginModular::Processor {
public:
  Processor(ZAudioPluginModular& host, ZModularSubPlugin& slot) : Host(host), Slot(slot) {}
  ~Processor();
  // Audio thread: nothing allocated, nothing thrown.
  void Process(const ProcessingParams& params);
  // One step of a voice: 1 when skipped ("DWB" with the module bypassed;
  // inputs passed on), 3 to stop, else the module's result or 0.
  int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* block, const ProcessingParams& params, bool perVoice);
  // A switched step's inputs chosen (see SwitchSource) and kept before the
  // module runs, then its outputs faded towards them (through the latency
  // lines) as its switch stands.
  void KeepSwitchInputs(int samples, int channels, int channelsPerBus);
  void FadeSwitch(int samples, int channels, int channelsPerBus, bool on);
  // Whether every pair's switches agree or differ as when it was built.
  bool IsPairedAsBuilt() const;

  ZAudioPluginModular& Host;
  ZModularSubPlugin& Slot;
  // Entry k x B + c: channel c of input k (output j).
  ZStaticList<float*, 12> InputPointers;
  ZStaticList<float*, 12> OutputPointers;
  ZStaticList<int32, 6> InputSlots;
  ZStaticList<int32, 6> InputSelectors;
  ZStaticList<int32, 6> OutputSlots;
  ZStaticList<int32, 6> OutputSelectors;
  // Host channel per pointer entry, -1 for the temporary buffers.
  ZStaticList<int32, 12> InputHost;
  ZStaticList<int32, 12> OutputHost;
  std::unique_ptr<LatencyCompensation> Compensation;
  // The module's latency when the plan was built.
  int32 BuiltLatency = 0;
  // A slot whose "Enabled" a macro control drives: the module runs on
  // whatever its switch, and its outputs fade linearly between what it
  // gives and its inputs delayed by its latency (a silence for outputs
  // without an input), so that the stage's latency and everything else
  // in the plan stay as they are through a switch. Position in samples
  // (0 off, the fade's length on), so every block size gives the same bits.
  uint8 Switched = 0;
  int32 SwitchPosition = 0;
  // The inputs kept before the module runs (it may write over them), one
  // block of SwitchBlock samples per output channel, and their latency
  // lines.
  // Per output, the input it fades to (-1: none).
  ZStaticList<int32, 6> SwitchFrom;
  // Per input, the switched step whose output it reads with nothing in
  // between (null: none), which output, and whether their switches agreed
  // when the plan was built. Such a pair crossfades as the two patterns of
  // their switches would, never through a pattern neither stands in: the
  // module takes the earlier step's own output when the switches agree,
  // else the earlier step's inputs through its latency, and its outputs
  // fade towards the other one. The choice stays the plan's, so a macro
  // control that sets the two one after the other is never heard halfway.
  ZStaticList<Processor*, 6> SwitchSource;
  ZStaticList<int32, 6> SwitchSourceOutput;
  ZStaticList<uint8, 6> SwitchAgree;
  // A pair whose switches disagree is two alternatives: the later step
  // reads the earlier one's inputs as they came (SwitchInputs left
  // undelayed, its own lane read by no one else) and the two run side by
  // side, so the pair costs the longer latency of the two, never both. The
  // earlier step counts no latency in its stage; the later one counts the
  // longer and delays its own output (OwnLines) and what it fades to
  // (SwitchLines) each by what it lacks of that.
  uint8 AlternativeSource = 0;
  uint8 AlternativeTaken = 0;
  ZList<ZDelay<float>, 0> OwnLines;
  // Per output channel, the module's own output before the fade.
  ZStaticList<float, 0> SwitchOutputs;
  ZStaticList<float, 0> SwitchInputs;
  ZList<ZDelay<float>, 0> SwitchLines;
  int32 SwitchBlock = 0;
  int32 InputCount = 0;
  int32 OutputCount = 0;
};

// Delays the lanes of one stage to its longest module latency.
class ZAudioPluginModular::LatencyCompensation {
public:
  struct Lane {
    int32 Delay = 0;
    // -1, or the host bus copied in first.
    int32 HostBus = -1;
    int32 Slot = 0;
    int32 Selector = 0;
    ZStaticList<float*, 2> Buffers;
    ZList<ZDelay<float>, 2> Lines;
  };
  // Sizes and clears every delay line. Main thread.
  void Prepare();
  // Audio thread. With params.Lines the lanes of params.Buffers run
  // through those lines from FirstLine on, otherwise through the plan's.
  void Process(const ProcessingParams& params);
  // Delay lines of all lanes (a voice holds as many of its own).
  int GetLineCount() const;
  ZList<Lane, 6> Lanes;
  // Index of this compensation's first line in a voice's lines.
  int32 FirstLine = 0;
};

// One module slot of the grid. Main thread under the modular plug-in's
// state lock for everything but the MIDI filter, which runs on the audio
// thread inside the MIDI forwarding: it touches only the slot's own bytes
// and the per-note memory, allocates nothing and waits for nothing.
class ZAudioPluginModular::ZModularSubPlugin : public ZAudioPluginWithFX::ZSubPlugin, public ZMIDIFilter {
public:
  using LaneMask = uint64;
  static constexpr int MaxBankCount = 64;

  // A slot of the descriptor's type under fullName, appended to the
  // plug-in's slot list when the construction succeeds. Throws what the
  // module's factory and set-up throw; the list stays as it was then.
  ZModularSubPlugin(ZAudioPluginModular& modular, ZPluginDescriptor& descriptor, const ZStringT<60>& fullName);
  ~ZModularSubPlugin() override;

  // --- Routing -----------------------------------------------------------------------

  // Rebuilds the lanes and masks for the slot's own lane (the plan
  // rebuild's call).
  void Initialize(int lane);

  // --- Banks --------------------------------------------------------------------------

  // The bank parameter's range from the bank count, the current bank
  // within it, empty "Bank" items up to the count; with trim the items
  // beyond it deleted.
  void UpdateBanks(bool trim);
  // Loads the module from the current bank's item.
  void LoadBank();
  // The bank parameter's user-interface change: the chosen bank loaded.
  void OnChangeBankAndLoad(ZOnNotifyParams&);
  // The plug-in "BankUpdateLevel" steps above the modular one (stopping at
  // the top) and the 1-based numbers of "BankUpdateMP" within its macro
  // control count, in order.
  ZAudioPlugin& GetBankUpdatePlugin() const;
  void GetBankUpdateMultiParameters(ZStaticList<int32, 0>& numbers) const;

  // --- Store ---------------------------------------------------------------------------

  // The slot's attributes and sub-items in its "Plugin" item, then the
  // module's settings. Loaded counts stay within their lists: the bank
  // count within 1 to 64, input and output counts within the lane count,
  // lanes and feedback channels out of range load as -1. Throws what the
  // document throws.
  void Store(ZXmlStore& store);

  // --- Slot virtuals -----------------------------------------------------------------

  // Meters, then "Enabled" and "Bank".
  void AddParameters(ZAudioPluginWithFX& host, const ZStringT<60>& section) override;
  // False while "Enabled" is off; else unless the module works per voice.
  bool IsRelevantForSleepOnSilence() override;
  void OnRename() override;

  // --- MIDI filter (audio thread) --------------------------------------------------

  // Drops notes by probability, records note-ons, turns note-offs into
  // notes when asked.
  bool ProcessNote(ZMIDINoteParams& note) override;
  // The trigger controller crossing 0.5 may play note 60; always true.
  bool ProcessMIDIController(int offset, double position, char channel, char controller, double value) override;
  // A pedal change may play note 60; always true.
  bool ProcessSustain(int offset, double position, char channel, char down, double value) override;

  ZAudioPluginModular& GetModular() const { return mModular; }
  ZPluginDescriptor& GetDescriptor() const { return mDescriptor; }
  int GetBankCount() const { return mBankCount; }
  int GetCurrentBank() const { return mCurrentBank; }
  void SetBankCount(int count) { mBankCount = count < 1 ? 1 : (count > MaxBankCount ? MaxBankCount : count); }
  ZXmlItem& GetBankItem(int index) const { return *mBanks[index]; }

  // --- Settings the grid reads ----------------------------------------------------

  int32 PlanLatency = 0;
  uint8 LastSustain = 0;
  uint8 LastController = 0;
  int32 InputCount = 1;
  int32 DescriptorInputCount = 1;
  ZStaticList<int32, 6> InputLanes;
  ZStaticList<uint8, 6> InputSteal;
  LaneMask InputMask = 0;
  int32 OutputCount = 1;
  int32 DescriptorOutputCount = 1;
  ZStaticList<int32, 6> OutputLanes;
  int32 FeedbackLane = -1;
  double FeedbackGain = 1.0;
  LaneMask StolenInputMask = 0;
  LaneMask OutputMask = 0;
  uint8 PlanEnabled = 0;
  // Planned whatever its "Enabled" (a macro control drives it): the plan
  // fades it rather than being rebuilt.
  uint8 PlanSwitched = 0;
  // Planned as the earlier of two alternatives (see
  // Processor::AlternativeSource).
  uint8 PlanAlternative = 0;
  uint8 Mute = 0;
  uint8 DWB = 0;
  uint8 MIDIInputEnabled = 0;
  int32 MIDIChannel = 0;
  int32 NoteMin = 0;
  int32 NoteMax = 127;
  uint8 PassNoteOn = 1;
  uint8 NoteOnNoteOff = 0;
  uint8 NoteOnSustainDown = 0;
  uint8 NoteOnSustainUp = 0;
  uint8 NoteOnControllerUp = 0;
  uint8 NoteOnControllerDown = 0;
  uint8 OverrideReleaseVelocity = 0;
  ZVelocityOffBy::Enum VelocityOffBy = ZVelocityOffBy::NoteOnVelocity;
  int32 TriggerController = 66;
  double NoteProbability = 1.0;
  double VelocityChangePerSecond = -0.1;
  uint8 VoiceSustainOn = 1;
  uint8 VoiceSustainOff = 1;
  int32 VoiceVelocityMin = 0;
  int32 VoiceVelocityMax = 127;
  ZStringT<60> Notes;
  ZStringT<60> BankUpdateMultiParameters;
  int32 BankUpdateLevel = 0;

  ZParameterIntT<ZValuePlus1> Bank;

private:
  // Note 60 at velocity 1 played in the module, on or off.
  void PerformTriggerNote(int offset, double position, char channel, bool on);
  void StoreRouting(ZXmlStore& store);
  void StoreBanks(ZXmlStore& store);
  void StoreTransforms(ZXmlStore& store);

  ZAudioPluginModular& mModular;
  ZPluginDescriptor& mDescriptor;
  int32 mBankCount = 1;
  int32 mCurrentBank = 0;
  ZList<ZXmlItem, 0> mBanks;
};
