/*
 * Computes the modulation of one plug-in parameter from up to SlotCount slots of ItemsPerSlot
 * items, each item reading a source registered with a ZModulationManager. The manager keeps the
 * sources, and through ZModulationManagerVoice it keeps each voice's cached source streams, active
 * bits and analog drift states. Within a slot the first item sets the slot's value and later items
 * blend into it by their operator; the slots are summed, optionally bent by the output curve,
 * scaled by Depth and joined by analog drift. GetModulationValue does this once per block in
 * double precision, while RunPieces, behind GenerateModulationValues and GenerateModulationFloat,
 * does it per sample in pieces of PieceLength. Store saves and loads the whole setup, and the
 * curve locks keep the audio thread from evaluating a curve while it is rebuilt.
 */
#include "plugin/ZModulationProcessor.h"

#include <algorithm>
#include <cmath>

#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZModulationOp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/modulation/ZModulationProcessorData.h"
#include "accelerate/vDSP.h"
#include "ipp/ipps.h"

namespace {

constexpr const char* ZModulationItemNames[4][4] = {
    {"A1", "A2", "A3", "A4"}, {"B1", "B2", "B3", "B4"}, {"C1", "C2", "C3", "C4"}, {"D1", "D2", "D3", "D4"}};

constexpr const char* ZModulationDepthHelp =
    "<name>Depth</name> controls the overall modulation depth. You may think of it as the output volume for the "
    "modulator. It is processing the overall output after all sources and output transformation.";
constexpr const char* ZModulationDriftHelp =
    "<name>Analog drift</name> controls the analog drift amount applied to this parameter. This feature randomly "
    "modulates the target parameter, each voice differently, making things unpredictable and moving, the same way "
    "the analog devices work. It's controlled mainly by the global amount available directly from the main plugin, "
    "but each parameter has it's own depth as well. Note that this feature will require additional CPU power.";

// The identity line over heights -1..1, the curve an item or the output
// starts with.
void ZResetModulationCurve(ZEnvelope& curve) {
  curve.MinY = -1;
  curve.MaxY = 1;
  curve.AddEnvelopePoints(0, 1);
}

// The evaluator was built from the curve as it is now: the audio thread
// evaluates only such an evaluator and never builds one.
bool ZModulationEvaluatorCurrent(const ZEnvelopeComputer& evaluator, const ZEnvelope& curve) {
  // Both the pointer and the change counter have to match. ResetOutputCurve bumps the counter, so
  // an evaluator not yet reinitialized after a change is refused, and so is one with no items;
  // callers then use the value unbent.
  return evaluator.CachedEnvelope == &curve && evaluator.CachedCounter == curve.ChangeCounter &&
         evaluator.GetItemCount() > 0;
}

// Tries a lock on the audio thread; leaves it on destruction.
class ZModulationTryLock {
public:
  // mEntered records whether the attempt got in. The destructor exits only in that case, so a
  // failed attempt leaves the lock as it was and the caller just skips the guarded work.
  explicit ZModulationTryLock(ZSynchronizer& lock) : mLock(lock), mEntered(lock.Enter(false, 0, false)) {}
  ~ZModulationTryLock() {
    if (mEntered) mLock.Exit(0);
  }
  ZModulationTryLock(const ZModulationTryLock&) = delete;
  ZModulationTryLock& operator=(const ZModulationTryLock&) = delete;
  bool Entered() const { return mEntered; }

private:
  ZSynchronizer& mLock;
  bool mEntered;
};

// Position moved through the domain, before wrapping or clamping.
inline double ZModulationDomainPosition(double position, double modulation, ZModulationProcessorDomain::Enum domain) {
  // Every domain except LinearFrequency adds the modulation straight to the position; the result
  // may leave 0..1, and the caller wraps or clamps it.
  if (domain != ZModulationProcessorDomain::LinearFrequency) return position + modulation;
  // 20 * 1000^p Hz, moved by m * 10000 Hz, kept within 20..20000 Hz and
  // back: (ln f - ln 20) / ln 1000.
  double f = std::exp(position * 6.907755278982137 + 2.995732273553991) + modulation * 10000;
  // Clamping in hertz maps any overshoot back to exactly 0 or 1, and the !(f >= 20) test also
  // catches NaN. Example: p = 0.5 gives about 632 Hz; m = 0.01 adds 100 Hz to make 732 Hz, which
  // maps back to about 0.521.
  if (f > 20000) f = 20000;
  if (!(f >= 20)) f = 20;
  return std::log(f) * 0.14476482730108395 - 0.4336766652213271;
}

// The constant form of an operator.
inline double ZModulationApplyOp(int op, double l, double v, double a) {
  // Moves from l toward the operator's result by amount a: a = 0 leaves l and a = 1 gives the full
  // result. For l = 0.6, v = 0.5, a = 0.5, Mul gives 0.6 + 0.5·(0.3 − 0.6) = 0.45, Max keeps 0.6
  // and Min gives 0.55. Add and Sub apply a·v directly, and an unknown operator leaves l
  // unchanged.
  switch (op) {
    case ZModulationProcessorOp::Mul: return l + a * (l * v - l);
    case ZModulationProcessorOp::Add: return l + a * v;
    case ZModulationProcessorOp::Sub: return l - a * v;
    case ZModulationProcessorOp::Max: return l + a * (std::max(v, l) - l);
    case ZModulationProcessorOp::Min: return l + a * (std::min(v, l) - l);
    default: return l;
  }
}

// Decimal text of n, used to build the numbered keys in Store ("R0", "src0", "x0" and so on).
ZStringT<60> ZModulationNumber(int n) {
  ZStringT<60> text;
  text.InitializeInt(n);
  return text;
}

}  // namespace

// --- Sources and voices ------------------------------------------------------------------------

bool ZModulationSource::IsActive() const { return !Switch || Switch->IsOn(); }

// Sizes the per-voice caches for sourceCount sources and blocks of up to maxBlock samples. A
// record's buffer is reallocated only when its capacity is below maxBlock, so repeating the call
// with the same sizes keeps the buffers. Every record is marked empty.
void ZModulationManagerVoice::Prepare(int sourceCount, int maxBlock, int driftStates) {
  if (sourceCount < 0) sourceCount = 0;
  if (maxBlock < 0) maxBlock = 0;
  Records.resize(size_t(sourceCount));
  for (Record& record : Records) {
    if (record.Capacity < maxBlock) {
      record.Stream.reset(new float[size_t(maxBlock)]());
      record.Capacity = maxBlock;
    }
    record.ValidLength = 0;
  }
  // One bit per source, all set, so every source starts active; 10 sources take 2 bytes.
  ActiveBits.assign(size_t((sourceCount + 7) / 8), uint8(0xFF));
  // Reserving lets GetNextAnalogDriftState add states without reallocating. Existing states are
  // kept, and resetting the cursor hands them out again from the first.
  if (driftStates > 0 && DriftStates.capacity() < size_t(driftStates)) DriftStates.reserve(size_t(driftStates));
  DriftCursor = 0;
}

// ValidLength 0 is below any positive count, so the next GetStream of each source regenerates its
// stream.
void ZModulationManagerVoice::InvalidateStreams() {
  for (Record& record : Records) record.ValidLength = 0;
}

void ZModulationManagerVoice::SetSourceActive(int index, bool active) {
  // Indices outside the bit array are ignored here, and IsSourceActive reads them as inactive.
  if (index < 0 || size_t(index / 8) >= ActiveBits.size()) return;
  const uint8 bit = uint8(1u << (index % 8));
  if (active)
    ActiveBits[size_t(index / 8)] |= bit;
  else
    ActiveBits[size_t(index / 8)] &= uint8(~bit);
}

bool ZModulationManagerVoice::IsSourceActive(int index) const {
  if (index < 0 || size_t(index / 8) >= ActiveBits.size()) return false;
  return (ActiveBits[size_t(index / 8)] >> (index % 8) & 1) != 0;
}

// Draws the voice's next random integer and scales it to a double; the all-ones value is folded to
// 0 before the scaling.
double ZModulationManagerVoice::NextRandom(const ZVoiceInfo& voice) {
  unsigned int u = voice.NextRandom();
  if (u == 0xFFFFFFFFu) u = 0;
  return double(u) * 2.3283064370807974e-10;
}

// Hands out the voice's drift states in order, one per call since the last Prepare, so as long as
// the call order stays the same, each modulated parameter gets the same state block after block. A
// new state starts at phase 0 with four random points. The result is null once the reserved
// capacity is used up, and callers then skip drift.
ZAnalogDriftState* ZModulationManagerVoice::GetNextAnalogDriftState(const ZVoiceInfo& voice) {
  if (DriftCursor < int(DriftStates.size())) return &DriftStates[size_t(DriftCursor++)];
  // Growing here would allocate on the audio thread.
  if (DriftStates.size() >= DriftStates.capacity()) return nullptr;
  ZAnalogDriftState state;
  state.P0 = float(NextRandom(voice));
  state.P1 = float(NextRandom(voice));
  state.P2 = float(NextRandom(voice));
  state.P3 = float(NextRandom(voice));
  state.Phase = 0;
  DriftStates.push_back(state);
  ++DriftCursor;
  return &DriftStates.back();
}

// --- Manager ------------------------------------------------------------------------------------

ZModulationManager::~ZModulationManager() = default;

// The processor keeps a pointer to this manager and uses it in Store and in per-block work, so the
// manager has to outlive it.
std::unique_ptr<ZModulationProcessor> ZModulationManager::CreateProcessor(ZParameterWithGUI& parameter,
                                                                          ZAudioPlugin* plugin) {
  return std::make_unique<ZModulationProcessor>(*this, parameter, plugin);
}

// Indices follow registration order. When two sources share a name, a lookup by name finds the
// first one, while each source keeps its own index.
int ZModulationManager::AddSource(ZModulationSource& source) {
  const int index = GetSourceCount();
  Sources.push_back(&source);
  if (!Names.Get(source.Name)) Names.Add(source.Name, index);
  return index;
}

// Exact names come first. Otherwise a name of at least six characters that starts with "Note " is
// tried again with the prefix dropped and its first letter upper-cased, so "Note abc" finds "Abc".
// The result is -1 when neither lookup matches.
int ZModulationManager::GetSourceByName(const ZStringT<60>& name) const {
  if (const int* index = Names.Get(name)) return *index;
  if (name.GetLength() >= 6 && ZStringT<60>::CompareStrings(name, 0, ZStringT<60>("Note "), 0, 5) == 0) {
    ZStringT<60> rest = name.GetSubString(5, 1);
    if (rest[0] >= u'a' && rest[0] <= u'z') rest.UpperCase();
    rest << name.GetSubString(6, name.GetLength() - 6);
    if (const int* index = Names.Get(rest)) return *index;
  }
  return -1;
}

// Returns null with no voice state, no such source, a non-positive count, or a record too small
// for count. An active source's stream is reused while the record holds at least count samples and
// the source reports its state is not outdated; otherwise it is regenerated. An inactive source
// yields a zeroed buffer.
const float* ZModulationManager::GetStream(const ZVoiceInfo& voice, ZParameter* target, int index, int count) {
  ZModulationManagerVoice* state = voice.Modulation;
  ZModulationSource* source = GetSource(index);
  if (!state || !source || count <= 0) return nullptr;
  ZModulationManagerVoice::Record* record = state->GetRecord(index);
  if (!record || record->Capacity < count) return nullptr;
  if (state->IsSourceActive(index)) {
    if (record->ValidLength >= count && !source->IsStreamOutdated(voice, record->State)) return record->Stream.get();
    record->ValidLength = count;
    source->GenerateStream(voice, record->State, target, record->Stream.get(), count);
    return record->Stream.get();
  }
  record->ValidLength = count;
  vDSP_vclr(record->Stream.get(), 1, vDSP_Length(count));
  return record->Stream.get();
}

// --- Depth texts --------------------------------------------------------------------------------

ZStringT<60> ZValueModulationProcessorDepth::GetRatioText(double ratio) const {
  // A ratio of 0..1 maps to a depth of -1..1, so ratio 0.75 shows "50.00%". The text also shows
  // the target value reached at full modulation: the edited value plus depth, wrapped for a
  // circular processor and clamped to 0..1.
  const double depth = 2 * ratio - 1;
  ZStringT<60> reached;
  if (Target) {
    double reach = Target->GetParameterEdited() + depth;
    if (Processor && Processor->IsCircular()) reach -= std::floor(reach);
    reach = reach < 0 ? 0.0 : (reach > 1 ? 1.0 : reach);
    reached = Target->GetParameterValueTextFrom01(reach);
  }
  return ZStringFormatter("{0.2}% , max {1}").arg(depth * 100).arg(reached).GetString();
}

double ZValueModulationProcessorDepth::ParseRatioText(const ZStringT<60>& text) const {
  // The inverse of the percentage above: "50" gives 50·0.005 + 0.5 = 0.75.
  return text.GetDouble() * 0.005 + 0.5;
}

// --- Items --------------------------------------------------------------------------------------

void ZModulationProcessorItem::CreateTransformation() {
  // The curve (the identity line) and the evaluator are created only when absent, so an existing
  // curve keeps its points. The evaluator is reinitialized from the curve on every call, under the
  // item's lock.
  ZLockerT<1> lock(&Lock, true, 1);
  if (!Curve) {
    Curve = std::make_unique<ZEnvelope>();
    Curve->Synchronizer = &Lock;
    ZResetModulationCurve(*Curve);
  }
  if (!Evaluator) {
    Evaluator = std::make_unique<ZEnvelopeComputer>();
    Evaluator->Reserve(ZEnvelope::FastCopySize);
  }
  Evaluator->Initialize(*Curve, 0, 1);
}

// Call this after the curve's points change; otherwise the evaluator stays stale and
// TransformValue skips the curve.
void ZModulationProcessorItem::CurveChanged() {
  ZLockerT<1> lock(&Lock, true, 1);
  if (Curve && Evaluator) Evaluator->Initialize(*Curve, 0, 1);
}

// Restores an unused item's defaults: no source, Mul, no inversion, an amount of 1 clamped into
// the amount's range, and no curve. The curve is destroyed under the lock that TransformValue must
// win before it touches the curve.
void ZModulationProcessorItem::Clear() {
  Source = -1;
  Invert = 0;
  Operator = ZModulationProcessorOp::Mul;
  Amount.SetEditedAndProcessing(ZPrivate::ZLimitDoubleToRange(1.0, double(Amount.Value.Min), double(Amount.Value.Max)));
  ZLockerT<1> lock(&Lock, true, 1);
  CurveEnabled = 0;
  Evaluator.reset();
  Curve.reset();
}

// Inverts first. The curve is applied only if the lock can be taken at once and the evaluator is
// current; otherwise the inverted value passes through unchanged rather than waiting.
double ZModulationProcessorItem::TransformValue(double x) {
  double v = Invert ? 1 - x : x;
  if (!CurveEnabled) return v;
  ZModulationTryLock lock(Lock);
  if (lock.Entered() && CurveEnabled && Curve && Evaluator && ZModulationEvaluatorCurrent(*Evaluator, *Curve))
    v = Evaluator->GetCached(v);
  return v;
}

// The block form of TransformValue. dst receives the inverted or plain copy of src, and dst may
// equal src; the curve then works on dst in place under the same try-lock rule.
void ZModulationProcessorItem::TransformValues(float* dst, const float* src, int count) {
  if (count <= 0) return;
  if (Invert)
    ZArray_SubtractFrom_FloatPtr(dst, src, count, 1.0f);
  else if (dst != src)
    ippsCopy_32f(src, dst, count);
  if (!CurveEnabled) return;
  ZModulationTryLock lock(Lock);
  if (lock.Entered() && CurveEnabled && Curve && Evaluator && ZModulationEvaluatorCurrent(*Evaluator, *Curve))
    Evaluator->GetByIndices<float>(dst, dst, count);
}

// --- Processor ----------------------------------------------------------------------------------

ZModulationProcessor::ZModulationProcessor(ZModulationManager& manager, ZParameterWithGUI& parameter,
                                           ZAudioPlugin* plugin)
    : Manager(&manager), Parameter(&parameter), Plugin(plugin), Data(std::make_unique<ZModulationProcessorData>()) {
  ZStringT<60> prefix(parameter.GetName());
  prefix << ZStringT<60>(" mod  - ");
  // The modulation parameters are neither stored as parameters nor shown to the host; Store saves
  // their values itself.
  auto hide = [](ZParameterWithGUI& p) {
    p.SetSetting(ZParameter::Stored, false);
    p.SetSetting(ZParameter::HostVisible, false);
  };

  // Depth and drift: default 0, the section prefix before the name.
  auto setUp = [&](auto& p, const char* name, const char* id, const char* help, double inc, double origin) {
    p.Value.Default = 0;
    p.Value.Storage.Set(0);
    p.SetD(plugin, name, id, help);
    p.Value.Inc = inc;
    p.Value.MaxInc = inc * 10;
    p.Value.Origin = origin;
    p.InsertSectionName(prefix);
    hide(p);
  };
  // The Depth value needs the target and this processor for its text, because GetRatioText reads
  // the target's edited value and IsCircular.
  Data->Depth.Value.Target = &parameter;
  Data->Depth.Value.Processor = this;
  // Depth's origin of 0.5 is ratio 0.5, which is depth 0; drift's origin is 0.
  setUp(Data->Depth, "Depth", "", ZModulationDepthHelp, 0.0005, 0.5);
  setUp(Data->Drift, "Analog drift", "Analog", ZModulationDriftHelp, 0.00025, 0.0);

  for (int s = 0; s < SlotCount; ++s) {
    for (int k = 0; k < ItemsPerSlot; ++k) {
      auto& amount = Data->Slots[s][k].Amount;
      // The first item scales its slot by -1..1, so its origin sits in the middle. Later items
      // blend by 0..1, so for them |a| equals a and the constant Mul factor in RunPieces matches
      // ZModulationApplyOp.
      amount.Value.Min = k == 0 ? -1.0 : 0.0;
      amount.Value.Max = 1.0;
      amount.Value.OnRangeChanged();
      amount.Value.Default = 1.0;
      ZStringT<60> name(prefix);
      name << ZStringT<60>(ZModulationItemNames[s][k]);
      amount.SetD(plugin, name, "~", "");
      amount.SetEditedAndProcessing(1.0);
      amount.InitializeByEdited();
      amount.Value.Origin = k == 0 ? 0.5 : 0.0;
      hide(amount);
    }
  }
  // The output curve shares the processor's Lock, which ApplyOutputCurve tries before it evaluates
  // anything.
  OutputCurve.Synchronizer = &Lock;
  ZResetModulationCurve(OutputCurve);
  OutputEvaluator.Reserve(ZEnvelope::FastCopySize);
  OutputEvaluator.Initialize(OutputCurve, 0, 1);
}

ZModulationProcessor::~ZModulationProcessor() = default;

ZModulationProcessorItem& ZModulationProcessor::GetItem(int slot, int item) { return Data->Slots[slot][item]; }
bool ZModulationProcessor::IsBipolar(int slot) const { return Data->Bipolar[slot] != 0; }
void ZModulationProcessor::SetBipolar(int slot, bool on) { Data->Bipolar[slot] = on ? 1 : 0; }

// Enabling rebuilds the evaluator, so the output stage finds it current right away; disabling
// leaves the evaluator as it is.
void ZModulationProcessor::SetOutputCurveEnabled(bool on) {
  OutputCurveEnabled = on ? 1 : 0;
  if (on) OutputCurveChanged();
}

void ZModulationProcessor::OutputCurveChanged() {
  ZLockerT<1> lock(&Lock, true, 1);
  OutputEvaluator.Initialize(OutputCurve, 0, 1);
}

void ZModulationProcessor::AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section) {
  plugin.AddParameter(Data->Depth, section);
  plugin.AddParameter(Data->Drift, section);
  for (auto& slot : Data->Slots)
    for (auto& item : slot) plugin.AddParameter(item.Amount, section);
}

// --- Storage ------------------------------------------------------------------------------------

void ZModulationProcessor::ResetOutputCurve() {
  // Bumping the counter makes ZModulationEvaluatorCurrent refuse the old evaluator even though the
  // curve keeps its address, until the evaluator is loaded from the reset curve under the same
  // lock.
  ZLockerT<1> lock(&Lock, true, 1);
  OutputCurve.DeleteAll();
  OutputCurve.BumpChangeCounter();
  ZResetModulationCurve(OutputCurve);
  OutputEvaluator.Initialize(OutputCurve, 0, 1);
}

// One routine both saves and loads, chosen by store.IsSaving(). On saving, values equal to their
// defaults are left out; on loading, an absent attribute gives that default back, so the two
// directions stay symmetric. Slots become "R<n>" sub-items, and items become attributes keyed by
// their index.
void ZModulationProcessor::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  // On load, any nonzero stored value reads as 1.
  auto flag = [&](const char* key, uint8& field, uint8 defaultValue) {
    const ZStringAndHashT<24> name(key);
    if (saving) {
      if (field != defaultValue) item.SetAttribute(name, ZVariant(char(field)));
    } else {
      field = item.HasAttribute(name) ? (item.GetAttribute().GetInt8() != 0 ? 1 : 0) : defaultValue;
    }
  };
  // Zero is not written, and a loaded count is clamped into 0..SlotCount.
  auto count = [&](ZXmlItem& where, int32& field) {
    const ZStringAndHashT<24> name("Count");
    if (saving) {
      if (field != 0) where.SetAttribute(name, ZVariant(int(field)));
    } else {
      const int32 stored = where.HasAttribute(name) ? where.GetAttribute().GetInt32() : 0;
      field = std::clamp(stored, int32(0), int32(SlotCount));
    }
  };

  flag("Enabled", Enabled, 1);
  flag("Circular", Circular, 0);
  if (saving) {
    if (Domain != ZModulationProcessorDomain::Off)
      item.SetAttribute("Domain", ZVariant(ZModulationProcessorDomain::Names[Domain]));
  } else {
    // An absent Domain loads as Off.
    Domain = item.GetAttributeEnum<ZModulationProcessorDomain>("Domain", ZModulationProcessorDomain::Off);
  }
  Data->Depth.StoreValue(store);
  Data->Drift.StoreValue(store);
  count(item, UsedSlots);

  // Only used slots are written or read; on load, slots past UsedSlots are cleared at the end.
  for (int s = 0; s < UsedSlots; ++s) {
    ZStringT<60> slotName("R");
    slotName << ZModulationNumber(s);
    ZXmlItem& slotItem = item.GetSubItem(slotName);
    ZXmlStore slotStore(store, slotItem);
    count(slotItem, ItemCounts[s]);
    const ZStringAndHashT<24> bipolarName("UpAndDown");
    if (saving) {
      if (Data->Bipolar[s]) slotItem.SetAttribute(bipolarName, ZVariant(char(1)));
    } else {
      Data->Bipolar[s] = slotItem.HasAttribute(bipolarName) && slotItem.GetAttribute().GetInt8() != 0 ? 1 : 0;
    }
    for (int k = 0; k < ItemCounts[s]; ++k) {
      ZModulationProcessorItem& entry = Data->Slots[s][k];
      const ZStringT<60> number = ZModulationNumber(k);
      ZStringT<60> key("src");
      key << number;
      if (saving) {
        // An unset source, or one the manager no longer has, stays unset.
        const ZModulationSource* source = Manager->GetSource(entry.Source);
        slotItem.SetAttribute(ZStringAndHashT<24>(key), ZVariant(source ? source->Name : ZStringT<60>()));
      } else {
        // A missing attribute loads as "Env 1", and an empty stored name (the saved form of an
        // unset source) stays -1. A name the manager doesn't know falls back to source 0; with no
        // sources at all, 0 >= count turns it back into -1.
        const ZStringT<60> name = slotItem.GetAttribute(ZStringAndHashT<24>(key), ZStringT<60>("Env 1"));
        int index = -1;
        if (!name.IsEmpty()) {
          index = Manager->GetSourceByName(name);
          if (index < 0) index = 0;
          if (index >= Manager->GetSourceCount()) index = -1;
        }
        entry.Source = index;
      }

      ZStringT<60> curveName("Transformation");
      curveName << number;
      {
        // The curve is saved or loaded under the item's lock. On load, a stored curve is created
        // if needed, read, and then fed to the evaluator; a missing one removes the item's curve.
        ZLockerT<1> lock(&entry.Lock, true, saving ? 0 : 1);
        if (saving) {
          if (entry.Curve) {
            ZXmlItem& curveItem = slotItem.GetSubItem(curveName);
            if (entry.CurveEnabled) curveItem.SetAttribute("Enabled", ZVariant(char(1)));
            ZXmlStore curveStore(store, curveItem);
            entry.Curve->Store(curveStore, 1);
          }
        } else if (ZXmlItem* curveItem = slotItem.GetExistingSubItem(curveName)) {
          entry.CurveEnabled = curveItem->HasAttribute("Enabled") && curveItem->GetAttribute().GetInt8() != 0 ? 1 : 0;
          entry.CreateTransformation();
          ZXmlStore curveStore(store, *curveItem);
          entry.Curve->Store(curveStore, 1);
          entry.CurveChanged();
        } else {
          entry.CurveEnabled = 0;
          entry.Evaluator.reset();
          entry.Curve.reset();
        }
      }

      ZStringT<60> amountKey("x");
      amountKey << number;
      // The amount is saved under "x<k>" with a default of 1.
      entry.Amount.StoreValue(slotStore, amountKey, 1.0);
      ZStringT<60> opKey("op");
      opKey << number;
      if (saving) {
        // Mul is the default and out-of-range operators aren't written, so both load back as Mul.
        if (entry.Operator != ZModulationProcessorOp::Mul && entry.Operator >= 0 &&
            entry.Operator < ZModulationProcessorOp::Count)
          slotItem.SetAttribute(ZStringAndHashT<24>(opKey), ZVariant(ZModulationProcessorOp::Names[entry.Operator]));
      } else {
        entry.Operator = slotItem.GetAttributeEnum<ZModulationProcessorOp>(ZStringAndHashT<24>(opKey),
                                                                          ZModulationProcessorOp::Mul);
      }
      ZStringT<60> invertKey("invert");
      invertKey << number;
      const ZStringAndHashT<24> invertName(invertKey);
      if (saving) {
        if (entry.Invert) slotItem.SetAttribute(invertName, ZVariant(char(1)));
      } else {
        entry.Invert = slotItem.HasAttribute(invertName) && slotItem.GetAttribute().GetInt8() != 0 ? 1 : 0;
      }
    }
    // On load, items beyond the loaded count return to their defaults, so no source or curve from
    // an earlier setup survives.
    if (!saving)
      for (int k = ItemCounts[s]; k < ItemsPerSlot; ++k) Data->Slots[s][k].Clear();
  }

  // The output curve is stored only while it is enabled. Loading with it disabled, or a stored
  // curve with no points, resets it to the identity line.
  flag("TransformationEnabled", OutputCurveEnabled, 0);
  if (OutputCurveEnabled) {
    ZXmlStore curveStore(store, item.GetSubItem("Transformation"));
    {
      ZLockerT<1> lock(&Lock, true, saving ? 0 : 1);
      OutputCurve.Store(curveStore, 1);
    }
    if (!saving) {
      if (OutputCurve.GetCount() == 0) ResetOutputCurve();
      OutputCurveChanged();
    }
  } else if (!saving) {
    ResetOutputCurve();
  }

  if (!saving) {
    // On load, unused slots lose their items, their counts and their bipolar flag.
    for (int s = UsedSlots; s < SlotCount; ++s) {
      ItemCounts[s] = 0;
      Data->Bipolar[s] = 0;
      for (auto& entry : Data->Slots[s]) entry.Clear();
    }
  }
}

// --- Per block ----------------------------------------------------------------------------------

bool ZModulationProcessor::IsAnalogDriftEnabled() const {
  // Drift needs a plug-in whose instrument settings turn analog drift on, a shared NoAnalogDrift
  // flag that is off, and a drift amount above 1e-8.
  if (!Plugin) return false;
  const ZAudioPlugin::ZInstrumentSettings* settings = Plugin->GetInstrumentSettings();
  if (!settings || !settings->AnalogDrift) return false;
  if (Plugin->GetShared().NoAnalogDrift) return false;
  return Data->Drift.GetProcessingValue() > 1e-8;
}

// True only when drift is off and every used item's source is set and either flagged constant or
// switched off; a source with no switch counts as always active. With no used slots the result is
// true.
bool ZModulationProcessor::IsConstantAlways() const {
  if (IsAnalogDriftEnabled()) return false;
  for (int s = 0; s < UsedSlots; ++s) {
    for (int k = 0; k < ItemCounts[s]; ++k) {
      const ZModulationSource* source = Manager->GetSource(Data->Slots[s][k].Source);
      if (!source) return false;
      if (source->Flags & ZModulationSource::ConstantFlag) continue;
      if (!source->Switch) return false;
      if (source->Switch->IsOn()) return false;
    }
  }
  return true;
}

// In an enabled processor, an item whose source is unset makes the whole result 0, drift included.
// In each slot the first item sets l to t (or 2t − 1 when bipolar) times its amount; if the first
// source is inactive the slot adds nothing. For example, bipolar t = 0.75 with amount 1 gives l =
// 0.5. Later active items blend in through ZModulationApplyOp. The slot sum goes through the
// output curve and then Depth. Drift then adds (r − 0.5)·2·drift·AnalogDriftAmount, even when
// Enabled is off.
double ZModulationProcessor::GetModulationValue(const ZVoiceInfo& voice, int count) const {
  const bool slots = Enabled && UsedSlots > 0;
  const bool drift = IsAnalogDriftEnabled();
  if (!slots && !drift) return 0;
  double result = 0;
  if (slots) {
    double sum = 0;
    for (int s = 0; s < UsedSlots; ++s) {
      double l = 0;
      bool contributes = false;
      for (int k = 0; k < ItemCounts[s]; ++k) {
        ZModulationProcessorItem& entry = Data->Slots[s][k];
        ZModulationSource* source = Manager->GetSource(entry.Source);
        if (!source) return 0;
        if (!source->IsActive()) {
          if (k == 0) break;
          continue;
        }
        ZModulationManagerVoice::Record* record = voice.Modulation ? voice.Modulation->GetRecord(entry.Source) : nullptr;
        const double value = source->GetValue(voice, record ? record->State : nullptr, Parameter, count, 1);
        const double t = entry.TransformValue(value);
        const double a = entry.Amount.GetProcessingValue();
        if (k == 0) {
          l = (Data->Bipolar[s] ? 2 * t - 1 : t) * a;
          contributes = true;
        } else {
          l = ZModulationApplyOp(entry.Operator, l, t, a);
        }
      }
      if (contributes) sum += l;
    }
    if (OutputCurveEnabled) sum = ApplyOutputCurve(sum);
    result = sum * Data->Depth.GetProcessingValue();
  }
  if (drift && Plugin) {
    const double r = ZModulationManagerVoice::NextRandom(voice);
    const double term = (r - 0.5) * 2 * Data->Drift.GetProcessingValue() * Plugin->GetInstrumentSettings()->AnalogDriftAmount;
    result = slots ? result + term : term;
  }
  return result;
}

// The position x is moved by the block's modulation through Domain and wrapped or clamped as in
// ModulatePosition.
double ZModulationProcessor::GetModulationValue(double x, const ZVoiceInfo& voice, int count) const {
  return ModulatePosition(x, GetModulationValue(voice, count), Domain, Circular != 0);
}

// x passes through unbent when the lock is busy or the evaluator is stale.
double ZModulationProcessor::ApplyOutputCurve(double x) const {
  ZModulationTryLock lock(Lock);
  if (lock.Entered() && ZModulationEvaluatorCurrent(OutputEvaluator, OutputCurve)) return OutputEvaluator.GetCached(x);
  return x;
}

void ZModulationProcessor::ApplyOutputCurve(float* values, int count) const {
  ZModulationTryLock lock(Lock);
  if (lock.Entered() && ZModulationEvaluatorCurrent(OutputEvaluator, OutputCurve))
    OutputEvaluator.GetByIndices<float>(values, values, count);
}

// What one used item gives for the block: nothing (inactive), a constant
// (already transformed) or a stream of the whole block.
struct ZModulationProcessor::PlanItem {
  // Defaults to Inactive, so any planned item RunPieces reaches that was never classified is
  // skipped.
  enum Kind : uint8 { Inactive, Constant, Stream } Type = Inactive;
  float Value = 0;
  const float* Samples = nullptr;
};

// Classifies each used item once per block. A source that is constant over the block is evaluated
// and transformed now, and the first item of a slot also gets its bipolar mapping and amount.
// Other sources fetch a stream from the manager. An inactive source, or a stream the manager can't
// give, leaves the item Inactive. Returns false on an unset source.
bool ZModulationProcessor::Plan(const ZVoiceInfo& voice, int count, PlanItem (&plan)[SlotCount][ItemsPerSlot]) const {
  for (int s = 0; s < UsedSlots; ++s) {
    for (int k = 0; k < ItemCounts[s]; ++k) {
      PlanItem& p = plan[s][k];
      ZModulationProcessorItem& entry = Data->Slots[s][k];
      ZModulationSource* source = Manager->GetSource(entry.Source);
      if (!source) return false;
      p.Type = PlanItem::Inactive;
      if (!source->IsActive()) continue;
      ZModulationManagerVoice::Record* record = voice.Modulation ? voice.Modulation->GetRecord(entry.Source) : nullptr;
      void* state = record ? record->State : nullptr;
      if (source->IsConstantInBlock(voice, state, count)) {
        double t = entry.TransformValue(source->GetValue(voice, state, Parameter, count, 1));
        if (k == 0) t = (Data->Bipolar[s] ? 2 * t - 1 : t) * entry.Amount.GetProcessingValue();
        p.Type = PlanItem::Constant;
        p.Value = float(t);
      } else if (const float* samples = Manager->GetStream(voice, Parameter, entry.Source, count)) {
        p.Type = PlanItem::Stream;
        p.Samples = samples;
      }
    }
  }
  return true;
}

template <class Sink>
void ZModulationProcessor::RunPieces(const ZVoiceInfo& voice, int count, Sink&& sink) const {
  // Works in pieces of PieceLength samples on stack buffers, so a block of any length needs no
  // allocation; sink receives each piece's offset, samples and length.
  const bool slots = Enabled && UsedSlots > 0;
  const bool drift = IsAnalogDriftEnabled();
  PlanItem plan[SlotCount][ItemsPerSlot];
  const bool planned = slots && Plan(voice, count, plan);
  // An unset source silences the whole modulation, drift included.
  if (slots && !planned) {
    float zeros[PieceLength] = {};
    for (int offset = 0; offset < count; offset += PieceLength) sink(offset, zeros, std::min(PieceLength, count - offset));
    return;
  }
  // Takes one drift state per call; run carries the spline across blocks through Begin and End.
  ZAnalogDriftState* walk = drift && Plugin && voice.Modulation ? voice.Modulation->GetNextAnalogDriftState(voice) : nullptr;
  ZDriftRun run;
  if (walk) run.Begin(*walk);
  float m[PieceLength];
  float slotBuffer[PieceLength];
  float itemBuffer[PieceLength];
  const float depth = float(Data->Depth.GetProcessingValue());
  for (int offset = 0; offset < count; offset += PieceLength) {
    const int n = std::min(PieceLength, count - offset);
    vDSP_vclr(m, 1, vDSP_Length(n));
    if (planned) {
      for (int s = 0; s < UsedSlots; ++s) {
        // Slot 0 accumulates straight into m, while later slots are built in slotBuffer and added
        // at the end of the slot. A slot whose first item is Inactive or that has no items is
        // skipped and leaves m untouched.
        float* l = s == 0 ? m : slotBuffer;
        const PlanItem& first = plan[s][0];
        ZModulationProcessorItem& head = Data->Slots[s][0];
        if (ItemCounts[s] == 0 || first.Type == PlanItem::Inactive) continue;
        if (first.Type == PlanItem::Constant) {
          vDSP_vfill(&first.Value, l, 1, vDSP_Length(n));
        } else {
          // Untransformed streams are scaled straight from the source.
          const float* from = first.Samples + offset;
          if (head.Transforms()) {
            head.TransformValues(l, from, n);
            from = l;
          }
          const float a = float(head.Amount.GetProcessingValue());
          // Bipolar gives from·2a − a = (2t − 1)·a, the same as the scalar path; an amount of
          // exactly 1 skips the multiply.
          if (Data->Bipolar[s])
            ZArray_MultiplyThenAdd_FloatPtr(l, from, n, 2 * a, -a);
          else if (!(std::fabs(double(a) - 1) < 1e-10))
            vDSP_vsmul(from, 1, &a, l, 1, vDSP_Length(n));
          else if (from != l)
            ippsCopy_32f(from, l, n);
        }
        for (int k = 1; k < ItemCounts[s]; ++k) {
          const PlanItem& p = plan[s][k];
          ZModulationProcessorItem& entry = Data->Slots[s][k];
          const float a = float(entry.Amount.GetProcessingValue());
          if (p.Type == PlanItem::Constant) {
            const float v = p.Value;
            switch (entry.Operator) {
              case ZModulationProcessorOp::Mul: {
                // Equals ZModulationApplyOp's Mul, l·(1 − a + a·v), because later amounts are not
                // negative; a = 0.5 and v = 0.2 give a factor of 0.6.
                const float factor = float(1 - std::fabs(double(a)) + double(a) * double(v));
                vDSP_vsmul(l, 1, &factor, l, 1, vDSP_Length(n));
                break;
              }
              case ZModulationProcessorOp::Add: ZModulationOp_Add_FloatPtr(l, n, v, a); break;
              case ZModulationProcessorOp::Sub: ZModulationOp_Sub_FloatPtr(l, n, v, a); break;
              case ZModulationProcessorOp::Max: ZModulationOp_Max_FloatPtr(l, n, v, a); break;
              case ZModulationProcessorOp::Min: ZModulationOp_Min_FloatPtr(l, n, v, a); break;
              default: break;
            }
          } else if (p.Type == PlanItem::Stream) {
            const float* samples = p.Samples + offset;
            if (entry.Transforms()) {
              entry.TransformValues(itemBuffer, samples, n);
              samples = itemBuffer;
            }
            switch (entry.Operator) {
              case ZModulationProcessorOp::Mul: ZModulationOp_Var_Mul_FloatPtr(l, samples, n, a); break;
              case ZModulationProcessorOp::Add: ZModulationOp_Var_Add_FloatPtr(l, samples, n, a); break;
              case ZModulationProcessorOp::Sub: ZModulationOp_Var_Sub_FloatPtr(l, samples, n, a); break;
              case ZModulationProcessorOp::Max: ZModulationOp_Var_Max_FloatPtr(l, samples, n, a); break;
              case ZModulationProcessorOp::Min: ZModulationOp_Var_Min_FloatPtr(l, samples, n, a); break;
              default: break;
            }
          }
        }
        if (s > 0) vDSP_vadd(m, 1, l, 1, m, 1, vDSP_Length(n));
      }
      // The output curve and Depth act on the sum of the slots only, before drift is added.
      if (OutputCurveEnabled) ApplyOutputCurve(m, n);
      vDSP_vsmul(m, 1, &depth, m, 1, vDSP_Length(n));
    }
    // Drift is added whether or not slots ran, matching GetModulationValue.
    if (walk) AddDrift(voice, run, m, n);
    sink(offset, m, n);
  }
  if (walk) run.End(*walk);
}

// Writes the modulation amounts themselves, not positions, into out[0..count).
void ZModulationProcessor::GenerateModulationValues(const ZVoiceInfo& voice, float* out, int count) const {
  if (count <= 0) return;
  RunPieces(voice, count, [out](int offset, const float* m, int n) { ippsCopy_32f(m, out + offset, n); });
}

// Called only with drift enabled, so Plugin and its settings exist. Moves a Catmull-Rom spline
// through the run's four random points, advancing t by increment per sample and shifting in a new
// random point each time t passes 1. increment is 2·2^(4·speed − 1)/rate, so speed 0 gives one new
// point per second and speed 1 gives 16. The curve is clamped to 0..1 and centred, so the output
// moves by at most ±drift·AnalogDriftAmount.
void ZModulationProcessor::AddDrift(const ZVoiceInfo& voice, ZDriftRun& run, float* out, int count) const {
  const ZAudioPlugin::ZInstrumentSettings& settings = *Plugin->GetInstrumentSettings();
  const float gain = float(Data->Drift.GetProcessingValue() * settings.AnalogDriftAmount) * 2;
  const double rate = Plugin->GetSampleRate();
  const double increment = rate > 0 ? 2 * std::exp2(4 * settings.AnalogDriftSpeed - 1) / rate : 0.0;
  double t = run.T;
  float p0 = run.P[0], p1 = run.P[1], p2 = run.P[2], p3 = run.P[3];
  for (int i = 0; i < count; ++i) {
    if (t >= 1) {
      t -= std::floor(t);
      p0 = p1;
      p1 = p2;
      p2 = p3;
      p3 = float(ZModulationManagerVoice::NextRandom(voice));
    }
    const float x = float(t);
    float y = p1 + x * (0.5f * (p2 - p0) +
                        x * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + x * 0.5f * (3.0f * (p1 - p2) + p3 - p0)));
    y = y < 0 ? 0.0f : (y > 1 ? 1.0f : y);
    out[i] += (y - 0.5f) * gain;
    t += increment;
  }
  run.T = t;
  run.P[0] = p0;
  run.P[1] = p1;
  run.P[2] = p2;
  run.P[3] = p3;
}

// In circular mode the value is shifted by 10 before taking the fraction, so results down to -10
// wrap correctly: -0.3 becomes 9.7 and then 0.7. Otherwise the value is clamped to 0..1, and NaN
// gives 0 through !(r > 0).
double ZModulationProcessor::ModulatePosition(double position, double modulation,
                                              ZModulationProcessorDomain::Enum domain, bool circular) {
  double r = ZModulationDomainPosition(position, modulation, domain);
  if (circular) {
    const double shifted = r + 10;
    r = shifted - std::floor(shifted);
  }
  if (!(r > 0)) return 0;
  return r > 1 ? 1 : r;
}

// Modulates positions in place and leaves them untouched when there is nothing to do. Unlike
// GetModulationValue, Enabled off here suppresses drift too.
void ZModulationProcessor::GenerateModulationFloat(const ZVoiceInfo& voice, float* positions, int count) const {
  if (!Enabled || count <= 0) return;
  if (UsedSlots <= 0 && !IsAnalogDriftEnabled()) return;
  const ZModulationProcessorDomain::Enum domain = Domain;
  const bool circular = Circular != 0;
  RunPieces(voice, count, [positions, domain, circular](int offset, const float* m, int n) {
    float* p = positions + offset;
    if (domain == ZModulationProcessorDomain::Off) {
      // With Off the modulation is simply added; the other domains go sample by sample through
      // ZModulationDomainPosition.
      ZArray_AddAndConvertFloat_FloatPtr(p, m, n);
    } else {
      for (int i = 0; i < n; ++i) p[i] = float(ZModulationDomainPosition(p[i], m[i], domain));
    }
    // The same wrap and clamp as ModulatePosition, in floats.
    if (circular) {
      const float ten = 10.0f;
      vDSP_vsadd(p, 1, &ten, p, 1, vDSP_Length(n));
      ZArray_Mod1_FloatPtr(p, p, n);
    } else {
      ZArray_Limit_FloatPtr(p, p, n, 0.0f, 1.0f);
    }
  });
}
