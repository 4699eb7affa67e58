#pragma once
// ZModulationProcessor: the per-voice modulation of one continuous
// parameter, created by ZParameterDoubleBase::EnableModulation through the
// plug-in's ZModulationManager and owned by the parameter.
//
// Four slots of up to four items each read the manager's sources; each item
// has an amount, an invert switch, an operator joining it to its slot and
// an optional transfer curve. The sum of the slots goes through an optional
// output curve, is scaled by "Depth" and gets the voice's analog drift.
// The processor's eighteen parameters ("Depth", "Analog drift" and the
// sixteen item amounts) are plug-in parameters of their own, stored here.
//
// Threads: construction, the settings, Store and the curve set-up belong to
// the main thread under the plug-in's state lock. The per-block queries and
// the value computation run on the audio thread: they allocate nothing,
// only try the curve locks (a busy curve passes values untransformed for
// that block) and throw nothing. Evaluators are built where curves change
// (loading, CreateTransformation, CurveChanged), stream buffers and drift
// states when the voice is prepared (ZModulationManagerVoice::Prepare).
#include <memory>
#include <type_traits>
#include <vector>

#include "core/ZHashMap.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "plugin/ZVoiceInfo.h"

class ZAudioPlugin;
class ZAudioPluginBase;
class ZParameter;
class ZParameterBool;
class ZParameterDoubleBase;
class ZParameterWithGUI;
class ZXmlStore;
class ZModulationProcessor;

// How a modulation is added to a parameter position.
struct ZModulationProcessorDomain {
  enum Enum {
    // Added to the position.
    Off = 0,
    // The position stands for 20 * 1000^p Hz; the modulation moves that
    // frequency by m * 10000 Hz within 20..20000 Hz.
    LinearFrequency = 1,
  };
  static constexpr int Count = 2;
  // Keywords in enumerator order, ended by a null entry.
  static constexpr const char* Names[Count + 1] = {"Off", "Linear frequency", nullptr};
};

// How an item after the first joins its slot's running value l (v the
// item's transformed value, a its amount).
struct ZModulationProcessorOp {
  enum Enum {
    Mul = 0,  // l + a (l v - l)
    Add,      // l + a v
    Sub,      // l - a v
    Max,      // l + a (max(v, l) - l)
    Min,      // l + a (min(v, l) - l)
  };
  static constexpr int Count = 5;
  static constexpr const char* Names[Count + 1] = {"Mul", "Add", "Sub", "Max", "Min", nullptr};
};

// One drifting processor's walk in one voice: four control points of a
// Catmull-Rom spline and the phase between the middle two.
struct ZAnalogDriftState {
  float P0 = 0, P1 = 0, P2 = 0, P3 = 0;
  double Phase = 0;
};

// A modulation source of the manager (an envelope, a note property, ...).
// The four queries run on the audio thread and must neither allocate, wait
// nor throw; state is the voice's state of the source (null without one).
class ZModulationSource {
public:
  // Flag bit: the value never varies within a voice.
  static constexpr uint32 ConstantFlag = 2;

  virtual ~ZModulationSource() = default;
  // Whether the value stays constant over the coming count samples.
  virtual bool IsConstantInBlock(const ZVoiceInfo& voice, void* state, int count) = 0;
  // Whether a stream already computed for this voice must be computed again.
  virtual bool IsStreamOutdated(const ZVoiceInfo& voice, void* state) = 0;
  // The value for the block, nominally 0..1.
  virtual double GetValue(const ZVoiceInfo& voice, void* state, ZParameter* target, int count, int flag) = 0;
  // One value per sample into out[0 .. count - 1].
  virtual void GenerateStream(const ZVoiceInfo& voice, void* state, ZParameter* target, float* out, int count) = 0;

  // On without a switch, else while the switch is on.
  bool IsActive() const;

  // Optional on/off switch (borrowed).
  const ZParameterBool* Switch = nullptr;
  // The name stored settings refer to it by.
  ZStringT<60> Name;
  uint32 Flags = 0;
};

// The modulation state of one voice: per source a stream buffer, the
// voice's state of the source and whether the source runs for the voice,
// and the drift walks of the voice's drifting processors.
class ZModulationManagerVoice {
public:
  struct Record {
    std::unique_ptr<float[]> Stream;
    int32 Capacity = 0;
    // Samples of the stream computed for the current block; 0: none.
    int32 ValidLength = 0;
    // The voice's state of the source (borrowed; null: none).
    void* State = nullptr;
  };

  // Main thread, at voice set-up (allocates): records for sourceCount
  // sources with streams of maxBlock samples, every source active, room for
  // driftStates drift walks; existing walks are kept.
  void Prepare(int sourceCount, int maxBlock, int driftStates = 16);
  // Before each block of the voice: the next drifting processor gets the
  // first walk again.
  void BeginBlock() { DriftCursor = 0; }
  // Streams are computed again on their next use.
  void InvalidateStreams();
  void SetSourceActive(int index, bool active);
  bool IsSourceActive(int index) const;
  Record* GetRecord(int index) {
    return index >= 0 && index < int(Records.size()) ? &Records[size_t(index)] : nullptr;
  }

  // The walk of the next drifting processor of this block: an existing one,
  // or a new one whose points are four draws of the voice's generator.
  // Null when the room of Prepare is used up. Audio thread.
  ZAnalogDriftState* GetNextAnalogDriftState(const ZVoiceInfo& voice);
  // A draw of the voice's generator in [0, 1).
  static double NextRandom(const ZVoiceInfo& voice);

  std::vector<Record> Records;
  // Bit i of byte i / 8: source i runs for this voice.
  std::vector<uint8> ActiveBits;
  std::vector<ZAnalogDriftState> DriftStates;
  int32 DriftCursor = 0;
};

// The plug-in's modulation sources, by index (their order of adding) and by
// name.
class ZModulationManager {
public:
  explicit ZModulationManager(ZAudioPlugin* plugin = nullptr) : Plugin(plugin) {}
  ZModulationManager(const ZModulationManager&) = delete;
  ZModulationManager& operator=(const ZModulationManager&) = delete;
  virtual ~ZModulationManager();

  // A new processor for the parameter (plugin may be null). Main thread;
  // allocates.
  virtual std::unique_ptr<ZModulationProcessor> CreateProcessor(ZParameterWithGUI& parameter, ZAudioPlugin* plugin);

  // Adds a source (borrowed; it outlives the manager's users); its index.
  // Main thread.
  int AddSource(ZModulationSource& source);
  int GetSourceCount() const { return int(Sources.size()); }
  ZModulationSource* GetSource(int index) const {
    return index >= 0 && index < GetSourceCount() ? Sources[size_t(index)] : nullptr;
  }
  // The index of the source with that name (any letter case); else, for
  // "Note " and at least one more character, the rest with its first letter
  // in upper case; else -1.
  int GetSourceByName(const ZStringT<60>& name) const;

  // The source's values for count samples of the voice: computed once per
  // block until the source calls them outdated, zeros while the source does
  // not run for the voice. Null when the voice was not prepared for the
  // source or for count samples. Audio thread.
  const float* GetStream(const ZVoiceInfo& voice, ZParameter* target, int index, int count);

  // The owning plug-in (borrowed; may be null).
  ZAudioPlugin* Plugin;

private:
  std::vector<ZModulationSource*> Sources;
  ZHashMapBaseT<ZHashMapItemT<ZStaticListItemC<ZStringT<60>>, ZStaticListItem<int>, 0>> Names;
};

// The slots, items and own parameters of a processor
// (plugin/modulation/ZModulationProcessorData.h).
struct ZModulationProcessorItem;
struct ZModulationProcessorData;

class ZModulationProcessor {
public:
  static constexpr int SlotCount = 4;
  static constexpr int ItemsPerSlot = 4;

  // Builds the eighteen parameters and registers them with plugin (which
  // may be null).
  ZModulationProcessor(ZModulationManager& manager, ZParameterWithGUI& parameter, ZAudioPlugin* plugin);
  ZModulationProcessor(const ZModulationProcessor&) = delete;
  ZModulationProcessor& operator=(const ZModulationProcessor&) = delete;
  virtual ~ZModulationProcessor();

  // Registers "Depth", "Analog drift" and the sixteen amounts (A1 .. D4)
  // with the host list under the section. Main thread.
  virtual void AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section);

  // --- Settings (main thread) ----------------------------------------------------

  bool IsEnabled() const { return Enabled != 0; }
  void SetEnabled(bool on) { Enabled = on ? 1 : 0; }
  // Positions wrap into 0..1 instead of being clamped.
  bool IsCircular() const { return Circular != 0; }
  void SetCircular(bool on) { Circular = on ? 1 : 0; }
  ZModulationProcessorDomain::Enum GetDomain() const { return Domain; }
  void SetDomain(ZModulationProcessorDomain::Enum domain) { Domain = domain; }
  // Slots in use, 0..4.
  int32 GetSlotCount() const { return UsedSlots; }
  void SetSlotCount(int32 count) { UsedSlots = count < 0 ? 0 : (count > SlotCount ? SlotCount : count); }
  // Items in use in a slot, 0..4.
  int32 GetItemCount(int slot) const { return ItemCounts[slot]; }
  void SetItemCount(int slot, int32 count) {
    ItemCounts[slot] = count < 0 ? 0 : (count > ItemsPerSlot ? ItemsPerSlot : count);
  }
  ZModulationProcessorItem& GetItem(int slot, int item);
  bool IsBipolar(int slot) const;
  void SetBipolar(int slot, bool on);
  // The output curve (identity over -1..1 heights until edited) and its
  // switch; call OutputCurveChanged after editing it.
  ZEnvelope& GetOutputCurve() { return OutputCurve; }
  bool IsOutputCurveEnabled() const { return OutputCurveEnabled != 0; }
  void SetOutputCurveEnabled(bool on);
  void OutputCurveChanged();
  // The slots, items and parameters.
  ZModulationProcessorData& GetData() { return *Data; }

  // Saves or loads the settings in the store's current item: "Enabled"
  // (only 0 is written), "Circular", "Domain", "Depth", "Analog", "Count",
  // a child "R" + slot per used slot ("Count", "UpAndDown", per item "src",
  // "Transformation" + k, "x", "op", "invert"), "TransformationEnabled" and
  // the output curve's "Transformation". Values at their defaults are not
  // written. Loading clamps counts to 0..4, reads a source name that names
  // no source as the first source and an empty one as unset; items and
  // slots beyond the counts are cleared. Throws what the document and the
  // curves throw.
  virtual void Store(ZXmlStore& store);

  // --- Per block (audio thread) ------------------------------------------------------

  // The plug-in's drift switch is on, its shared state does not suppress
  // drift, and "Analog drift" is above 1e-8.
  virtual bool IsAnalogDriftEnabled() const;
  // False while drift is active, or when a used item has an unset source or
  // a source that may vary (not flagged constant and active or switchable).
  virtual bool IsConstantAlways() const;
  // The voice's offset for a block of count samples (constant form). 0 when
  // a used item's source is unset.
  virtual double GetModulationValue(const ZVoiceInfo& voice, int count) const;
  // Position x moved by that offset through the domain, wrapped or clamped.
  double GetModulationValue(double x, const ZVoiceInfo& voice, int count) const;
  // One offset per sample into out[0 .. count - 1]; zeros when a used
  // item's source is unset. Longer blocks run in pieces with the same
  // results.
  virtual void GenerateModulationValues(const ZVoiceInfo& voice, float* out, int count) const;

  // Adds the voice's per-sample offsets to count positions in place and
  // wraps (circular) or clamps each into 0..1, through the domain. Nothing
  // when the processor is off, or has no slots in use and no active drift.
  template <class F>
  void GenerateModulation(const ZVoiceInfo& voice, F* positions, int count) const {
    static_assert(std::is_same_v<F, float>, "modulation is generated into float positions");
    GenerateModulationFloat(voice, positions, count);
  }

  // A position moved by a modulation m through the domain, then wrapped
  // into 0..1 when circular ((x + 10) - floor(x + 10): modulations down to
  // -10 wrap) or clamped to 0..1 (NaN gives 0).
  static double ModulatePosition(double position, double modulation, ZModulationProcessorDomain::Enum domain,
                                 bool circular);

  ZModulationManager* GetManager() const { return Manager; }
  ZParameterWithGUI* GetParameter() const { return Parameter; }
  ZAudioPlugin* GetPlugin() const { return Plugin; }

  // Samples one per-sample pass handles on the stack.
  static constexpr int PieceLength = 256;

private:
  struct PlanItem;
  // The per-block facts of the used items: false when one is unset.
  bool Plan(const ZVoiceInfo& voice, int count, PlanItem (&plan)[SlotCount][ItemsPerSlot]) const;
  // A drift walk while a block runs: the phase is limited to 0..1 only
  // where the block starts, so pieces continue it exactly.
  struct ZDriftRun {
    double T = 0;
    float P[4] = {};
    void Begin(const ZAnalogDriftState& state) {
      T = state.Phase < 0 ? 0.0 : (state.Phase > 1 ? 1.0 : state.Phase);
      P[0] = state.P0, P[1] = state.P1, P[2] = state.P2, P[3] = state.P3;
    }
    void End(ZAnalogDriftState& state) const {
      state.Phase = T;
      state.P0 = P[0], state.P1 = P[1], state.P2 = P[2], state.P3 = P[3];
    }
  };
  // The block in pieces of PieceLength offsets, each handed to
  // sink(offset, offsets, n).
  template <class Sink>
  void RunPieces(const ZVoiceInfo& voice, int count, Sink&& sink) const;
  void GenerateModulationFloat(const ZVoiceInfo& voice, float* positions, int count) const;
  void AddDrift(const ZVoiceInfo& voice, ZDriftRun& run, float* out, int count) const;
  double ApplyOutputCurve(double x) const;
  void ApplyOutputCurve(float* values, int count) const;
  void ResetOutputCurve();

  ZModulationManager* Manager;
  ZParameterWithGUI* Parameter;
  ZAudioPlugin* Plugin;
  std::unique_ptr<ZModulationProcessorData> Data;
  uint8 Enabled = 1;
  uint8 Circular = 0;
  int32 UsedSlots = 0;
  int32 ItemCounts[SlotCount] = {};
  uint8 OutputCurveEnabled = 0;
  mutable ZLock Lock;
  ZEnvelope OutputCurve;
  mutable ZEnvelopeComputer OutputEvaluator;
  ZModulationProcessorDomain::Enum Domain = ZModulationProcessorDomain::Off;
};
