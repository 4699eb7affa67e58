#pragma once
// ZParameterDoubleT: the continuous parameter (a mix, a time, a frequency, a
// gain, a depth), over a value type V (a ZValueNumber over double or float,
// a unit type or scale wrapper built on one) and the number type T that
// holds the value (double; float for ZValuePercentsF).
//
// The value object does the unit work: range, default, texts, parsing and
// the mapping between a value and a position in 0..1 (possibly scaled).
// The parameter keeps three copies of the number:
//  - the edited value: the value object's own value; the user interface
//    changes it and documents store it;
//  - the processing value: what the audio side reads and host automation
//    writes (through a pointer, initially to the parameter's own slot);
//  - the previous value: the processing value at the last block boundary,
//    where the block's ramps start.
// Documents hold the edited value as a double in the kind's storage form
// (TransformToStore / TransformFromStore), and the modulation settings in a
// sub-item "MOD" followed by the new-scheme identifier.
//
// Threads: the edited value, set-up and Store belong to the main thread
// (Store under the plug-in's state lock). SetParameterProcessing,
// PrepareVoicedBlock, GetDVoicedConstant and GetDVoicedModulated run on the
// audio thread: they allocate nothing, take no lock and throw nothing
// (handlers of OnChangeProcessing must keep that promise too). No lock is
// taken anywhere: the fields are plain and each belongs to one side.
// Store throws what the document layer throws.
#include <atomic>
#include <cmath>
#include <type_traits>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/values/ZTypeStorage.h"
#include "gui/values/ZValueScale.h"
#include "plugin/ZModulationProcessor.h"
#include "plugin/ZParameter.h"

namespace ZPrivate {

// Two doubles differ when they are 1e-10 or more apart.
inline bool ZDoubleDiffers(double a, double b) { return std::fabs(a - b) >= 1e-10; }
// Limited to max first, then to min; NaN gives min.
inline double ZLimitDoubleToRange(double value, double min, double max) {
  if (value > max) value = max;
  if (!(value >= min)) value = min;
  return value;
}
// The number stored under name in the item, when there is one.
bool ZReadStoredDouble(const ZXmlItem& item, const ZStringT<60>& name, double& value);
// out[i] = start + i * step, or start everywhere when |step| < 1e-10.
void ZFillPositions(float* out, int count, double start, double step);
// The modulation sub-item: "MOD" followed by the identifier, stored through
// the processor and removed again when it ends up empty.
void ZStoreModulation(ZXmlStore& store, ZModulationProcessor& processor, const ZStringT<60>& identifier);
// The block preparation's modulation flags of a parameter whose processing
// value moved (or not) since the last block.
void ZPrepareModulationFlags(ZParameterDoubleBase& parameter, bool moved);

}  // namespace ZPrivate

template <class V, class T = double>
class ZParameterDoubleT : public ZParameterDoubleBase {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, float>, "continuous values are double or float");

public:
  using ValueType = V;
  using Number = T;

  // The value type's own construction over the value's own slot (its range
  // and default; a type that needs a range gets 0..1); processing value
  // pointer to the own slot.
  ZParameterDoubleT() : Value(MakeValue()) {}
  // The value over its own slot holding 0, with the range min..max; the
  // default is 0 (limited into the range when used), so owners set their own.
  // (A template, so that value types without such a constructor still
  // instantiate the class.)
  template <class U = T>
    requires std::is_constructible_v<V, const ZTypeStorage<U>&, U, U>
  ZParameterDoubleT(std::type_identity_t<U> min, std::type_identity_t<U> max) : Value(ZTypeStorage<U>(), min, max) {}
  ~ZParameterDoubleT() override = default;

  // --- Virtual operations -----------------------------------------------------------

  int GetParameterType() const override { return 1; }
  ZValue* GetValue() override { return &Value; }
  // Processing value = RatioToValue(position), unclamped; marks the
  // processing change, then the base step (pending-change mark,
  // OnChangeProcessing). Caller's thread; allocates nothing.
  void SetParameterProcessing(double position) override {
    StoreProcessing(T(Value.RatioToValue(position)));
    ZParameter::SetParameterProcessing(position);
  }
  // The value object's SetRatio (true when it wrote), then the base step
  // (OnChangeGUI queued). The processing value is not touched.
  bool SetParameterEdited(double position) override {
    const bool changed = Value.SetRatio(position);
    ZParameter::SetParameterEdited(position);
    return changed;
  }
  double GetParameterProcessing() override { return Value.ValueToRatio(double(LoadProcessing())); }
  // 0 when the range has no width.
  double GetParameterEdited() override { return Value.GetRatio(); }
  void InitializeByEdited() override {
    StoreProcessing(GetEditedValue());
    Previous = GetEditedValue();
  }
  void CopyValueToPrevious() override { Previous = GetEditedValue(); }
  double GetParameterDefaultValue() override { return Value.ValueToRatio(double(Value.Default)); }
  void EnsureRange() override { Value.EnsureRange(); }
  ZStringT<60> GetParameterValueText() override { return Value.GetText_(); }
  ZStringT<60> GetParameterValueTextFrom01(double position) override { return Value.GetRatioText(position); }
  double ParseParameterValueText(const ZStringT<60>& text) override { return Value.ParseRatioText(text); }
  // Saving writes TransformToStore(edited) as a double under the
  // new-scheme identifier unless (without generic) the edited value lies
  // within 1e-10 of the default. Loading takes TransformFromStore of the
  // stored number, or the default without one (a NaN also gives the
  // default), limited to the range, as edited and processing value. Both
  // directions then store the modulation settings.
  void Store(ZXmlStore& store, bool generic) override;
  double GetValueVisualised() override { return Visualised; }
  // The number written into documents for a value, and the value read back.
  virtual double TransformToStore(double value) { return value; }
  virtual double TransformFromStore(double stored) { return stored; }

  // --- Set-up and storage helpers ------------------------------------------------------

  // Initialize, Stepped off, option bits cleared, previous and processing
  // value = the default. The edited value stays as the value object holds
  // it. Main thread.
  void SetD(ZPlugin* plugin, const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help) {
    Initialize(plugin, name, identifier, ZStringT<60>(help));
    SetSetting(Stepped, false);
    Options &= uint8(~7u);
    Previous = Value.Default;
    StoreProcessing(Value.Default);
  }
  // The value alone under a name the caller chooses, with the given default
  // for the 1e-10 test and the loading fall-back: no store conditions, no
  // generic mode, no modulation.
  void StoreValue(ZXmlStore& store, const ZStringT<60>& name, double defaultValue) {
    StoreNumber(store, name, defaultValue, false);
  }
  // Under the identifier (the name when it is empty), with the value's
  // default.
  void StoreValue(ZXmlStore& store) {
    StoreValue(store, ZStringT<60>(Identifier.IsEmpty() ? Name : Identifier), double(Value.Default));
  }
  // The modulation sub-item "MOD" + identifier; nothing without a processor.
  void StoreModulation(ZXmlStore& store, const ZStringT<60>& identifier) {
    if (ZModulationProcessor* processor = GetModulationProcessor())
      ZPrivate::ZStoreModulation(store, *processor, identifier);
  }

  // --- Per-voice values (audio thread) ---------------------------------------------------

  // Once per block before the voices (for modulated parameters): the block
  // runs from the previous to the processing value, which becomes the
  // previous value; sets the ramp, modulation and constant-block flags.
  void PrepareVoicedBlock() {
    const T start = Previous;
    const T end = LoadProcessing();
    Previous = end;
    BlockStart = double(start);
    BlockEnd = double(end);
    ZPrivate::ZPrepareModulationFlags(*this, ZPrivate::ZDoubleDiffers(double(start), double(end)));
  }
  // One voice's value for the block: the processing value without voice
  // modulation, else the block start's position moved by the voice's
  // modulation (through the processor's domain, wrapped or clamped).
  double GetDVoicedConstant(const ZVoiceInfo& voice, int count) {
    ZModulationProcessor* processor = GetModulationProcessor();
    if (!processor || !VoiceModulation) return double(LoadProcessing());
    const double position = ZModulationProcessor::ModulatePosition(Value.ValueToRatio(BlockStart),
                                                                   processor->GetModulationValue(voice, count),
                                                                   processor->GetDomain(), processor->IsCircular());
    return double(Value.RatioToValue(position));
  }
  // One value per sample of the block into out[0 .. count - 1]: positions
  // ramped from the block start towards the block end (stopping one step
  // short), the voice's modulation added, then turned into values.
  template <class F>
  void GetDVoicedModulated(const ZVoiceInfo& voice, int count, F* out) {
    GetDVoicedModulated(voice, count, out, 0, count);
  }
  // Values first ... first + length - 1 of the count values above, into
  // out[0 .. length - 1]: a long block in pieces.
  template <class F>
  void GetDVoicedModulated(const ZVoiceInfo& voice, int count, F* out, int first, int length) {
    static_assert(std::is_same_v<F, float>, "per-voice blocks are float");
    if (count <= 0 || length <= 0) return;
    const double r0 = Value.ValueToRatio(BlockStart);
    const double step = (Value.ValueToRatio(BlockEnd) - r0) / count;
    ZModulationProcessor* processor = GetModulationProcessor();
    if (processor && VoiceModulation) {
      const double s = Ramp ? step : 0.0;
      ZPrivate::ZFillPositions(out, length, r0 + first * s, s);
      processor->GenerateModulation<float>(voice, out, length);
    } else {
      ZPrivate::ZFillPositions(out, length, r0 + first * step, step);
    }
    Value.RatioToValueArray(out, length);
  }

  // --- Values ----------------------------------------------------------------------------

  T GetEditedValue() const { return Value.GetValue(); }
  T GetProcessingValue() const { return LoadProcessing(); }
  // Asks for the processing value's line ahead of a read (the pointer and,
  // unless redirected, the value it points at sit side by side).
  void PrefetchProcessing() const { __builtin_prefetch(&Processing); }
  T GetPreviousValue() const { return Previous; }
  // Block helpers that ramp from the previous value remember where their
  // ramp ended. Audio thread; allocates nothing.
  void SetPreviousValue(T value) { Previous = value; }
  // Set whenever the processing value is written; its users clear it.
  bool IsProcessingChanged() const { return ProcessingChanged.load(std::memory_order_relaxed) != 0; }
  // The option byte's bits (the three low ones cleared by SetD; the
  // multiband base sets bit 0 on its crossover settings). Main thread.
  uint8 GetOptionBits() const { return Options; }
  void SetOptionBits(uint8 bits, bool on) { Options = on ? uint8(Options | bits) : uint8(Options & ~bits); }
  void ClearProcessingChanged() { ProcessingChanged.store(0, std::memory_order_relaxed); }

  // Loading's, SetGain's and the meters' write: processing value and
  // edited value (when it differs) become value; the processing change and
  // the value's modified flag are marked.
  void SetEditedAndProcessing(T value) {
    StoreProcessing(value);
    Value.Storage.SetChanged();
    if (Value.Storage.Get() != value) Value.Storage.Write(value);
    PublishEdited();
  }
  // The value object: its current value is the edited value.
  V Value;

protected:
  static V MakeValue() {
    if constexpr (std::is_default_constructible_v<V>)
      return V();
    else if constexpr (std::is_constructible_v<V, const ZTypeStorage<T>&>)
      return V(ZTypeStorage<T>());
    else
      return V(ZTypeStorage<T>(), T(0), T(1));
  }

  // The value's range as doubles.
  double GetMin() const { return double(Value.Min); }
  double GetMax() const { return double(Value.Max); }

  // Read and moved by the audio thread (voiced blocks, gain ramps, the
  // modules' own ramps); the main thread resets it under the road's locks,
  // except the A/B switch on a macro control's value, whose previous value
  // no audio code reads. A plain field: atomic, the 64-sample road took
  // 1.08 of its time in the alternated benchmark.
  T Previous = T(0);
  T ProcessingSlot = T(0);
  T* Processing = &ProcessingSlot;
  // Written by the main thread while no block runs (and by editors), read
  // by the audio thread: both cross as relaxed atomics, plain moves here.
  std::atomic<uint8> ProcessingChanged{0};
  T LoadProcessing() const { return std::atomic_ref<T>(*Processing).load(std::memory_order_relaxed); }
  // The processing value and its change mark.
  void StoreProcessing(T value) {
    std::atomic_ref<T>(*Processing).store(value, std::memory_order_relaxed);
    ProcessingChanged.store(1, std::memory_order_relaxed);
  }
  // Three low bits cleared by SetD; nothing here reads them.
  uint8 Options = 0;

private:
  void StoreNumber(ZXmlStore& store, const ZStringT<60>& name, double defaultValue, bool always);
};

template <class V, class T>
void ZParameterDoubleT<V, T>::StoreNumber(ZXmlStore& store, const ZStringT<60>& name, double defaultValue,
                                          bool always) {
  ZXmlItem& item = store.GetItem();
  const double edited = double(GetEditedValue());
  if (store.IsSaving()) {
    if (always || ZPrivate::ZDoubleDiffers(edited, defaultValue))
      item.SetAttribute(name, ZVariant(TransformToStore(edited)));
    return;
  }
  double value = defaultValue;
  double stored;
  if (ZPrivate::ZReadStoredDouble(item, name, stored) && !std::isnan(stored)) {
    const double transformed = TransformFromStore(stored);
    if (!std::isnan(transformed)) value = transformed;
  }
  SetEditedAndProcessing(T(ZPrivate::ZLimitDoubleToRange(value, GetMin(), GetMax())));
}

template <class V, class T>
void ZParameterDoubleT<V, T>::Store(ZXmlStore& store, bool generic) {
  ZStringT<60> name;
  if (!GetStoreAttribute(store, generic, name)) return;
  StoreNumber(store, name, double(Value.Default), generic);
  // The modulation item is always named after the new-scheme identifier.
  StoreModulation(store, GetStorageIdentifier(true, generic));
}

// The value types of the family, and their instantiations compiled once in
// the library (T = double unless named).
namespace ZPrivate {
using ZValueTimeMSPower4 = ZValueScalePowerT<ZValueTimeMS, 4>;
using ZValueTimeMSPower2 = ZValueScalePowerT<ZValueTimeMS, 2>;
using ZValueFrequencyMinOffLog = ZValueMinOffT<ZValueScaleLogT<ZValueFrequencyLinear> >;
using ZValueFrequencyMaxOffLog = ZValueMaxOffT<ZValueScaleLogT<ZValueFrequencyLinear> >;
using ZValueTimeMSPower4Auto = ZValueMinAutoT<ZValueScalePowerT<ZValueTimeMS, 4> >;
using ZValuePercentsSqr = ZValueScaleSqrT<ZValuePercents>;
using ZValuePercentsPower11 = ZValueScalePower11T<ZValuePercents, 2>;
using ZValueFrequencyShift1000 = ZValueFrequencyShiftT<1000>;
using ZValueRatio20Power4 = ZValueScalePowerT<ZValueRatioT<20>, 4>;
using ZValueVolumeSqrPower2 = ZValueScalePowerT<ZValueVolumeSqr, 2>;
using ZValueFrequencyLinearPower4 = ZValueScalePowerT<ZValueFrequencyLinear, 4>;
using ZValueDouble4Power4 = ZValueScalePowerT<ZValueDouble4, 4>;
using ZValueTempoMinOffPower4 = ZValueScalePowerT<ZValueMinOffT<ZValueTempo>, 4>;
}  // namespace ZPrivate

#define ZPARAMETER_DOUBLE_INSTANCES(X)                                                                        \
  X(ZValuePercents, double)                                                                                   \
  X(ZValueGainCO, double)                                                                                     \
  X(ZValueVolumeSqr, double)                                                                                  \
  X(ZValueVolume, double)                                                                                     \
  X(ZPrivate::ZValueTimeMSPower4, double)                                                                     \
  X(ZPrivate::ZValueTimeMSPower2, double)                                                                     \
  X(ZPrivate::ZValueFrequencyMinOffLog, double)                                                               \
  X(ZPrivate::ZValueFrequencyMaxOffLog, double)                                                               \
  X(ZValueTimeMS, double)                                                                                     \
  X(ZPrivate::ZValueTimeMSPower4Auto, double)                                                                 \
  X(ZValueDouble2, double)                                                                                    \
  X(ZValuePercentsCO, double)                                                                                 \
  X(ZValuePercentsF, float)                                                                                   \
  X(ZPrivate::ZValuePercentsSqr, double)                                                                      \
  X(ZPrivate::ZValuePercentsPower11, double)                                                                  \
  X(ZValueDegrees01, double)                                                                                  \
  X(ZValueFrequencyLog, double)                                                                               \
  X(ZValueSignalGeneratorShape, double)                                                                       \
  X(ZValuePitch, double)                                                                                      \
  X(ZValueWidening, double)                                                                                   \
  X(ZValuePanorama, double)                                                                                   \
  X(ZValueGain, double)                                                                                       \
  X(ZPrivate::ZValueFrequencyShift1000, double)                                                               \
  X(ZPrivate::ZValueRatio20Power4, double)                                                                    \
  X(ZPrivate::ZValueVolumeSqrPower2, double)                                                                  \
  X(ZPrivate::ZValueFrequencyLinearPower4, double)                                                            \
  X(ZPrivate::ZValueDouble4Power4, double)                                                                    \
  X(ZPrivate::ZValueTempoMinOffPower4, double)

#define ZPARAMETER_DOUBLE_EXTERN(V, T) extern template class ZParameterDoubleT<V, T>;
ZPARAMETER_DOUBLE_INSTANCES(ZPARAMETER_DOUBLE_EXTERN)
#undef ZPARAMETER_DOUBLE_EXTERN
