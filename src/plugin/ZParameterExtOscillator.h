#pragma once
// ZParameterExtOscillator: the parameter set of one oscillator (ZOscillator)
// as plug-in parameters, so that modulators, bindings and (when exposed)
// the host can address its settings.
//
// The parameters hold no values of their own: each is bound to a setting
// of the oscillator (its edited value is the oscillator's edited copy, its
// processing value the processing copy) and its change events are chained
// to the oscillator's. The oscillator stores the settings itself; the
// parameters carry the identifier "~" and never enter the plug-in's stored
// state.
//
// Two layers: four base parameters that always exist ("Shape", "Custom
// morph", "Step sequencer", "Smoothness"), and the advanced parameters
// (ZAdvanced, ZParameterExtOscillatorAdvanced.h), which exist only while
// the oscillator is assignable or the automation compatibility mode is on.
//
// Threads: Create, UpdateParameterSet, AddParametersToPlugin and
// DetectAssignable run where the plug-in builds its registry (main thread;
// they allocate; the set takes no lock of its own). The binders'
// SetParameterProcessing runs where automation and modulation are applied
// (audio thread): it writes only the oscillator's processing fields and
// flags and queues one notification; it never renders and never waits.
// SetParameterEdited and the item handlers run on the user-interface side;
// the generator settings' SetParameterEdited runs the harmonic generator,
// which takes the oscillator's lock.
#include <memory>
#include <type_traits>

#include "core/ZEvent.h"
#include "core/ZOnItemParams.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZOscillator.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterExt.h"
#include "plugin/ZParameterInt.h"

class ZParameterExtOscillator : public ZParameterExt {
public:
  using ZNotifyEvent = ZEvent<ZOnNotifyParams>;

  // Option bits; the constructor sets all four.
  enum : uint8 {
    // The harmonic-generator parameters and the 64 harmonics exist.
    OptionGenerator = 1 << 0,
    // AddParametersToPlugin registers the three envelope sets.
    OptionEnvelopeRegistration = 1 << 1,
    // With the advanced exposure: the envelope sets are host-exposed.
    OptionEnvelopeExposure = 1 << 2,
    // With the advanced exposure: the shape harmonics, "Scale" and
    // "Offset" are host-visible.
    OptionHarmonicExposure = 1 << 3,
  };

  // A parameter of class P bound to one oscillator setting. SingleStorage:
  // one storage serves both sides (the step shapes); GeneratorFlag: a
  // harmonic-generator setting. P is a ZParameterDoubleT, ZParameterBool or
  // ZParameterStringList.
  template <class P, int SingleStorage, int GeneratorFlag>
  class ZCPTBase : public P {
    static constexpr bool IsSwitch = std::is_base_of_v<ZParameterBool, P>;
    static constexpr bool IsList = std::is_base_of_v<ZParameterEnumBaseT<ZValueStaticStringList>, P>;

  public:
    // Numbers: min + (max - min) * ConvertRatioBack(ratio) into the
    // oscillator's processing field, then the base steps and a render
    // request (harmonics pending for generator settings). Switches: no
    // value (the byte serves both sides), the base steps, a render request.
    // Step shapes: the base steps only. Audio thread: no lock, no
    // allocation beyond the notification queue.
    void SetParameterProcessing(double ratio) override {
      if constexpr (IsSwitch) {
        ZParameter::SetParameterProcessing(ratio);
        RequestRender(false);
      } else if constexpr (IsList) {
        ZParameter::SetParameterProcessing(ratio);
      } else {
        using T = typename P::Number;
        const double min = double(this->Value.Min);
        const double max = double(this->Value.Max);
        this->StoreProcessing(T(min + (max - min) * this->Value.ConvertRatioBack(ratio)));
        ZParameter::SetParameterProcessing(ratio);
        RequestRender(GeneratorFlag != 0);
      }
    }
    // Numbers: the value the ratio stands for into the oscillator's edited
    // field (modified flag set), EnsureRange, OnChangeGUI queued; the
    // generator settings then rerun the harmonic generator on the edited
    // harmonic settings. Switches as ZParameterBool. Step shapes: the item
    // the ratio selects, and a render request in every case. True when the
    // value changed.
    bool SetParameterEdited(double ratio) override {
      if constexpr (IsSwitch) {
        return P::SetParameterEdited(ratio);
      } else if constexpr (IsList) {
        const int index = this->Value.RatioToIndex(ratio);
        bool changed = false;
        if (index != this->Value.GetIndex()) {
          this->Value.Storage.Set(index);
          this->Value.EnsureRange();
          this->QueueChangeGUI();
          changed = true;
        }
        RequestRender(false);
        return changed;
      } else {
        using T = typename P::Number;
        const T value = T(this->Value.RatioToValue(ratio));
        this->Value.Storage.SetChanged();
        const bool changed = this->Value.Storage.Get() != value;
        if (changed) this->Value.Storage.Write(value);
        this->Value.EnsureRange();
        this->QueueChangeGUI();
        if (GeneratorFlag != 0 && Oscillator) Oscillator->HarmonicGenerator(Oscillator->EditedHarmonics);
        return changed;
      }
    }
    // Numbers: edited to processing and previous value; then (all kinds)
    // every edited setting of the oscillator to its processing copy.
    void InitializeByEdited() override {
      if constexpr (!IsSwitch && !IsList) {
        this->StoreProcessing(this->GetEditedValue());
        this->Previous = this->GetEditedValue();
      }
      if (Oscillator) Oscillator->InitializeByEdited();
    }

    // The bound oscillator (not owned); null while unbound.
    ZOscillator* Oscillator = nullptr;

  protected:
    void RequestRender(bool generatorPending) {
      if (Oscillator) Oscillator->RequestRender(generatorPending);
    }
  };

  // A bound number with its set-up. Main thread; may allocate.
  template <class P, int GeneratorFlag>
  class ZCPT : public ZCPTBase<P, 0, GeneratorFlag> {
  public:
    using Number = typename P::Number;

    // Keeps the value type's range and default; set up without a plug-in
    // and identifier "~", version the larger of version and the set's,
    // HostVisible hostExposed, then bound to the oscillator's fields. A
    // change (may be null) raised by the oscillator's editor reaches the
    // parameter like an editor edit; the parameter's OnChangeGUI runs
    // notification too.
    void SetDX(ZParameterExtOscillator& set, const ZStringT<60>& name, Number& edited, Number& processing,
               ZNotifyEvent* change, ZNotifyEvent& notification, char hostExposed, int version) {
      this->Oscillator = set.Oscillator;
      Bind(set, name, edited, processing, change, notification, hostExposed, version);
    }
    // The range from the smaller to the larger end, with the oscillator's
    // current edited value as default.
    void SetDX(ZParameterExtOscillator& set, const ZStringT<60>& name, double rangeA, double rangeB, double& edited,
               double& processing, ZNotifyEvent* change, ZNotifyEvent& notification, char hostExposed, int version)
      requires std::is_same_v<Number, double>
    {
      const double defaultValue = edited;
      SetDXWithDefault(set, name, rangeA, rangeB, defaultValue, edited, processing, change, notification,
                       hostExposed, version);
    }
    // The range form with a default of the caller's choosing.
    void SetDXWithDefault(ZParameterExtOscillator& set, const ZStringT<60>& name, double rangeA, double rangeB,
                          double defaultValue, double& edited, double& processing, ZNotifyEvent* change,
                          ZNotifyEvent& notification, char hostExposed, int version)
      requires std::is_same_v<Number, double>
    {
      this->Oscillator = set.Oscillator;
      this->Value.Min = rangeA < rangeB ? rangeA : rangeB;
      this->Value.Max = rangeA < rangeB ? rangeB : rangeA;
      this->Value.OnRangeChanged();
      this->Value.Default = defaultValue;
      this->Value.Storage.Set(defaultValue);
      Bind(set, name, edited, processing, change, notification, hostExposed, version);
    }

  private:
    void Bind(ZParameterExtOscillator& set, const ZStringT<60>& name, Number& edited, Number& processing,
              ZNotifyEvent* change, ZNotifyEvent& notification, char hostExposed, int version) {
      // SetD puts the default into the parameter's own slots; the
      // oscillator's fields are bound only afterwards and stay untouched.
      this->SetD(nullptr, name, "~", ZStringT<4>());
      ZParameterExtOscillator::SetCommon(*this, set, hostExposed, version);
      this->Value.Storage = ZTypeStorage<Number>::Bind(edited, 1);
      if (this->Processing != &processing) {
        this->Processing = &processing;
        this->ProcessingChanged.store(1, std::memory_order_relaxed);
      }
      ZParameterExtOscillator::Connect(*this, change, notification);
    }
  };

  // A bound switch over one byte of the oscillator.
  template <int GeneratorFlag>
  class ZCPBoolT : public ZCPTBase<ZParameterBool, 0, GeneratorFlag> {
  public:
    void SetBX(ZParameterExtOscillator& set, const ZStringT<60>& name, char& storage, char defaultValue,
               ZNotifyEvent* change, ZNotifyEvent& notification, char hostExposed, int version) {
      this->Oscillator = set.Oscillator;
      this->SetB(nullptr, name, "~", ZStringT<4>(), defaultValue != 0);
      ZParameterExtOscillator::SetCommon(*this, set, hostExposed, version);
      this->BindValue(storage);
      // Marks the switch as changed (the byte keeps its state).
      this->SetOn(this->IsOn());
      ZParameterExtOscillator::Connect(*this, change, notification);
    }
  };

  // The binders in use.
  using ZShapeParameter = ZCPT<ZParameterDoubleT<ZValueSignalGeneratorShape, double>, 0>;
  using ZPercentParameter = ZCPT<ZParameterDoubleT<ZValuePercents, double>, 0>;
  using ZGeneratorParameter = ZCPT<ZParameterDoubleT<ZValuePercents, double>, 1>;
  using ZFloatParameter = ZCPT<ZParameterDoubleT<ZValuePercentsF, float>, 0>;
  using ZSwitchParameter = ZCPBoolT<0>;
  using ZStepShapeParameter = ZCPTBase<ZParameterStringList, 1, 0>;

  class ZParameterOscillatorEnvelope;
  class ZAdvanced;

  ZParameterExtOscillator() = default;
  // Deletes the advanced parameters first.
  ~ZParameterExtOscillator() override;

  // Binds the set to the oscillator and the plug-in, copies the feature
  // switches from the plug-in's shared flags, sets up the four base
  // parameters (HostVisible from the base exposure, version 0 raised to the
  // set's), then UpdateParameterSet. With registerWithPlugin the set joins
  // the plug-in's registered set list. Once, after construction and the
  // owner's adjustments.
  void Create(ZAudioPluginBase& plugin, ZOscillator& oscillator, const ZStringT<60>& sectionName,
              char registerWithPlugin);
  // Creates the advanced parameters when the oscillator is assignable (or
  // the compatibility mode is on) and they are missing; deletes them when
  // neither asks for them. 1 when they exist after the call or were just
  // deleted, 0 when they neither existed nor exist. Throws what
  // construction throws (nothing is kept then).
  char UpdateParameterSet();
  // Makes itself the oscillator's parameter set, then registers the base
  // parameters under the section name and the advanced ones (when they
  // exist) in their groups: section - group - name.
  void AddParametersToPlugin(ZAudioPluginBase& plugin) override;
  // Clears the oscillator's assignable flag when none of the advanced
  // parameters is attached in the plug-in; true when one is. Call after
  // UpdateParameterSet.
  bool DetectAssignable(ZAudioPluginBase& plugin);

  // Handlers of the oscillator's item events (the item's index): the
  // matching parameter passes the change on like an editor edit. The
  // harmonic handlers copy the edited harmonic into the processing copy
  // and request a render instead when the harmonic has no parameter.
  void OnStepSequencerChange(ZOnItemParams<int>& params);
  void OnStepSequencerTypeChange(ZOnItemParams<int>& params);
  void OnShapeHarmonicsChange(ZOnItemParams<int>& params);
  void OnShapeHarmonicPhasesChange(ZOnItemParams<int>& params);
  void OnHarmonicsChange(ZOnItemParams<int>& params);
  void OnHarmonicPhasesChange(ZOnItemParams<int>& params);

  ZAdvanced* GetAdvanced() const { return Advanced.get(); }

  ZAudioPluginBase* Plugin = nullptr;
  ZOscillator* Oscillator = nullptr;
  // Feature switches, copied by Create from the plug-in's shared flags
  // ("OscAutomateStepSequencer", "OscAutomateCustomShape",
  // "OscAutomateTransform", "OscAutomateShapeHarmonics",
  // "OscAutomateHarmonics").
  uint8 AutomateStepSequencer = 0;
  uint8 AutomateCustomShape = 1;
  uint8 AutomateTransform = 0;
  uint8 AutomateShapeHarmonics = 0;
  uint8 AutomateHarmonics = 0;
  uint8 Spare = 0;
  // HostVisible of the base parameters and of the advanced ones.
  uint8 BaseExposed = 0;
  uint8 AdvancedExposed = 0;
  ZStringT<60> SectionName;
  uint8 Options = OptionGenerator | OptionEnvelopeRegistration | OptionEnvelopeExposure | OptionHarmonicExposure;

  ZShapeParameter Shape;
  ZPercentParameter CustomMorph;
  ZPercentParameter StepSequencer;
  ZPercentParameter Smoothness;

private:
  // Version (the larger of version and the set's) and HostVisible.
  static void SetCommon(ZParameter& parameter, const ZParameterExtOscillator& set, char hostExposed, int version) {
    parameter.SetVersion(version > set.Version ? version : set.Version);
    parameter.SetSetting(ZParameter::HostVisible, hostExposed != 0);
  }
  // The oscillator's change event (may be null) to the parameter's editor
  // change handler, the parameter's OnChangeGUI on to notification.
  static void Connect(ZParameter& parameter, ZNotifyEvent* change, ZNotifyEvent& notification) {
    if (change) change->Add(&parameter, &ZParameter::OnParameterChangeHandler);
    parameter.OnChangeGUI.Add(&notification, &ZNotifyEvent::OnEvent);
  }

  // Binds every member of a new ZAdvanced, in the order and with the values
  // of the advanced parameter table.
  void BindAdvanced(ZAdvanced& advanced);
  // Registers the advanced parameters in their groups.
  void AddAdvancedToPlugin(ZAudioPluginBase& plugin);
  // Whether one advanced parameter is attached in the plug-in.
  bool IsAdvancedAttached(ZAudioPluginBase& plugin);
  // NotifyChanged(edited, not done, user interface) on the parameter.
  static void PassOn(ZParameter& parameter) { parameter.NotifyChanged(true, false, true); }
  // A harmonic level or phase changed in the editor: its parameter passes
  // it on (parameters null: none exist), or, above the 64th, the edited
  // value is copied to the processing copy with a render request.
  void PassOnHarmonic(int index, ZFloatParameter* parameters, const float* edited, float* processing);

  std::unique_ptr<ZAdvanced> Advanced;
};
