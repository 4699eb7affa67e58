#pragma once
// ZAudioPluginModular: the module grid of lanes and stages. So far it
// holds what its slots read: the lane count, the per-note memory of the
// slots' MIDI filters, the plan rebuild their "Enabled" switches ask for
// and the voice gate per module; its slot class ZModularSubPlugin places a
// module in the lanes (routing), feeds it MIDI through a filter and keeps
// its setting banks. The grid itself (cells, plan, block processing and
// its document) builds on this class.
#include <atomic>

#include "core/ZList.h"
#include "data/ZXmlItem.h"
#include "plugin/ZMIDIProcessor.h"
#include "plugin/ZParameterInt.h"
#include "gui/ZValueUnits.h"
#include "product/ZAudioPluginModularBase.h"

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
  // A voice of the grid.
  class ZModularVoice : public ZModularVoiceBase {};

  static constexpr int NoteCount = 128;

  explicit ZAudioPluginModular(const ZPluginCreateParams& params);
  ~ZAudioPluginModular() override;

  // Lanes of the grid (1 to 64: lane masks are 64-bit words).
  int GetLaneCount() const { return mLaneCount; }
  void SetLaneCount(int count) { mLaneCount = count < 1 ? 1 : (count > 64 ? 64 : count); }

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
  // Bound to the user-interface change of each slot's "Enabled", so a host
  // automating it rebuilds on the next tick, never on the audio thread.
  void OnProcessGridAndUpdate(ZOnNotifyParams&) { ProcessGridAndUpdate(); }
  void SetupGUI() override {}

  // A voice reaches step index when the slot's MIDI channel (0: any), key
  // range, sustain gates and velocity range let it, and its module is not
  // bypassed.
  bool IsVoiceEnabledForModule(int index, const ZVoiceInfo& info, ZVoiceData* voice) override;
  int AllocateVoice(ZVoiceData* voice) override { return ModularAllocateVoice<ZModularVoice>(voice); }

private:
  int32 mLaneCount = 1;
  float mNoteVelocities[NoteCount] = {};
  int64 mNoteTimes[NoteCount] = {};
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
