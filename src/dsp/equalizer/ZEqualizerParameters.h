#pragma once
// The equalizer's band parameters: seven per band (Enable, Frequency,
// Gain, Q, Type, Harmonics, Harmonics semitones), bound to the band's
// fields as edited values and to its processing copies as processing
// values, so they keep no values of their own and store nothing (their ID
// is "~"; the band document stores the values). Every change sets the
// engine's re-initialise flag and queues its change event.
//
// Threads: Create, UpdateParameterAssociations and AddParametersToPlugin
// belong to the main thread and allocate. The processing hooks run where
// automation is applied (the audio thread): they write plain values, set
// the flag and queue the event without waiting; the edited hooks run on
// the user-interface thread.
#include <cmath>

#include "dsp/ZEqualizer.h"
#include "gui/values/ZValueNumber.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterExt.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZParameterInt.h"

// The Q parameter's value: the normalised width 0 .. 1 shown and typed as Q.
template <char V, char D, class F, class FT>
class ZEqualizerBase<V, D, F, FT>::ZValueQ : public ZValueNumber<double, double, 0, 0> {
public:
  ZValueQ() : ZValueQ(ZTypeStorage<double>()) {}
  explicit ZValueQ(const ZTypeStorage<double>&)
      : ZValueNumber<double, double, 0, 0>(ZTypeStorage<double>(ZEqualizerBandPoint::DefaultQ, 0), 0.0, 1.0) {}

  ZStringT<60> GetText_() const override { return ZEqualizerBase::RatioToQText(GetValue()); }
  ZStringT<60> GetRatioText(double ratio) const override { return ZEqualizerBase::RatioToQText(ratio); }
  // Q text to width: ((v - 20) / 19.95)^4 within 0 .. 1, so a Q above 20
  // reflects about 20 and one at or below 0.05 is the widest.
  double ParseRatioText(const ZStringT<60>& text) const override {
    const double c = text.GetDouble() * 0.050125313283208024 - 1.0025062656641606;
    const double q = c * c * c * c;
    return q < 0.0 ? 0.0 : (q > 1.0 ? 1.0 : q);
  }
  bool SetText_(const ZStringT<60>& text) override {
    const double before = GetValue();
    Storage.Set(ParseRatioText(text));
    EnsureRange();
    return std::fabs(GetValue() - before) >= 1e-10;
  }

  ZEqualizerBandPoint* Band = nullptr;
};

template <char V, char D, class F, class FT>
class ZEqualizerBase<V, D, F, FT>::ZParameterExtEQ : public ZParameterExt {
public:
  using Engine = ZEqualizerBase<V, D, F, FT>;

  // A parameter of class P whose hooks write through its bindings and tell
  // the engine.
  template <class P>
  class ZCPTBase : public P {
  public:
    void SetParameterProcessing(double ratio) override {
      if constexpr (IsContinuous) {
        auto& value = this->Value;
        this->StoreProcessing(value.Min + (value.Max - value.Min) * value.ConvertRatioBack(ratio));
      }
      ZParameter::SetParameterProcessing(ratio);
      Notify();
    }
    // The band fields are written under the equalizer lock (user-interface
    // thread), so a rebuild on the audio thread never reads them half
    // written.
    bool SetParameterEdited(double ratio) override {
      bool result = false;
      {
        ZLockerT<1> guard(Owner ? Owner->Lock : nullptr, true, 1);
        result = WriteEdited(ratio);
      }
      if constexpr (IsContinuous) {
        ZParameter::SetParameterEdited(ratio);
      } else if constexpr (std::is_same_v<P, ZParameterBool>) {
        if (result) {
          ZParameter::SetParameterEdited(ratio);
          ZParameter::SetParameterProcessing(ratio);
        }
      } else if (result) {
        ZParameter::SetParameterEdited(ratio);
      }
      Notify();
      return result;
    }
    void InitializeByEdited() override {
      ZLockerT<1> guard(Owner ? Owner->Lock : nullptr, true, 1);
      if constexpr (IsContinuous) {
        this->StoreProcessing(this->GetEditedValue());
        this->Previous = this->GetEditedValue();
      }
      if (Owner) Owner->RefreshProcessingCopies();
    }
    // Points the edited value at edited and the processing value at
    // processing (continuous kinds).
    void BindDouble(double& edited, double& processing) {
      auto& value = this->Value;
      value.Storage = ZTypeStorage<double>::Bind(edited, 1);
      if (this->Processing != &processing) {
        this->Processing = &processing;
        this->ProcessingChanged.store(1, std::memory_order_relaxed);
      }
    }

    Engine* Owner = nullptr;

  private:
    static constexpr bool IsContinuous = std::is_base_of_v<ZParameterDoubleBase, P>;
    // The value the ratio selects, stored; true when it changed.
    bool WriteEdited(double ratio) {
      if constexpr (IsContinuous) {
        auto& value = this->Value;
        const double v = value.RatioToValue(ratio);
        value.Storage.SetChanged();
        const bool changed = v != value.GetValue();
        if (changed) value.Storage.Write(v);
        value.EnsureRange();
        return changed;
      } else if constexpr (std::is_same_v<P, ZParameterBool>) {
        const bool on = ratio >= 0.5;
        if (on == this->IsOn()) return false;
        this->SetOn(on);
        return true;
      } else {
        auto& value = this->Value;
        const int count = int(value.Count);
        int index = int(std::rint(count * ratio - 0.5));
        index = index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
        if (index == value.GetIndex()) return false;
        value.Storage.Set(index);
        value.EnsureRange();
        return true;
      }
    }
    void Notify() {
      if (Owner) Owner->NotifyChanged(this);
    }
  };

  using FrequencyParameter = ZParameterFrequency_GetSetLogT<ZParameterDoubleT<ZValueFrequencyLog, double> >;
  using QParameter = ZParameterDoubleT<ZValueQ, double>;

  struct ZBandParameters {
    ZCPTBase<ZParameterBool> Enable;
    ZCPTBase<FrequencyParameter> Frequency;
    ZCPTBase<ZParameterGainT<ZValueGainCO> > Gain;
    ZCPTBase<QParameter> Q;
    ZCPTBase<ZParameterEnumT<ZFilterType> > Type;
    ZCPTBase<ZParameterDoubleT<ZValuePercentsCO, double> > Harmonics;
    ZCPTBase<ZParameterDoubleT<ZValueDouble2, double> > HarmonicsSemitones;
    // Reserved for dynamic bands: constructed, never set up or exposed.
    ZCPTBase<ZParameterGainT<ZValueGainCO> > DynamicGain;
    ZCPTBase<ZParameterDoubleT<ZPrivate::ZValueTimeMSPower4Auto, double> > DynamicAttack;
    ZCPTBase<ZParameterDoubleT<ZPrivate::ZValueTimeMSPower4Auto, double> > DynamicRelease;
    ZCPTBase<ZParameterDoubleT<ZPrivate::ZValueTimeMSPower4, double> > DynamicAttackMax;
    ZCPTBase<ZParameterDoubleT<ZPrivate::ZValueTimeMSPower4, double> > DynamicReleaseMax;
    ZCPTBase<ZParameterVolumeSqrT<ZValueVolumeSqr> > DynamicThreshold;
    ZCPTBase<ZParameterGainT<ZValueGainCO> > DynamicRange;
    ZCPTBase<ZParameterDoubleT<ZValuePercents, double> > DynamicRatio;
    ZCPTBase<ZParameterDoubleT<ZValueTimeMS, double> > DynamicLookAhead;
    ZCPTBase<ZParameterDoubleT<ZValuePercents, double> > DynamicMix;
  };

  ZParameterExtEQ() = default;
  ~ZParameterExtEQ() override;

  // Records the engine and the section; sets up the parameters of every
  // band (the engine's band count).
  void Create(Engine* engine, const ZStringT<60>& section);
  // Binds every band's parameters to its band.
  void UpdateParameterAssociations();
  // Seven parameters per band under "EQ n" (inside the set's section).
  void AddParametersToPlugin(ZAudioPluginBase& plugin) override;

  int GetCount() const { return Bands.GetCount(); }
  ZBandParameters& GetBand(int index) { return *Bands[index]; }

  Engine* Owner = nullptr;
  ZStringT<60> Section;
  ZList<ZBandParameters, 0> Bands;
};
