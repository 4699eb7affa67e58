#pragma once
// ZParameterExtADSR: the parameter set of one ADSR generator (ZADSR). Its
// fourteen settings become plug-in parameters that hosts, MIDI learn and
// modulation can address, with up to seven reserved place-holders that
// keep the host numbering the same whichever optional settings a product
// exposes.
//
// Every bound parameter ("binder") reads and writes the generator's own
// fields: its edited value is the generator's edited field, its processing
// value the generator's processing field, so host automation, editor
// controls, modulation and the generator's own editor all act on one copy
// of each value. The binders are not in the plug-in's parameter list: the
// generator stores its settings itself.
//
// Threads: Create and AddParametersToPlugin on the main thread while the
// owner builds or rebuilds the registry (they allocate). The binders'
// SetParameterProcessing runs where host automation is applied (the audio
// thread): it writes one double of the generator and its changed flag,
// without a lock and without allocating. InitializeByEdited and
// OnInitializeByEdited copy the whole edited block, also without a lock.
#include "core/ZEvent.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZADSR.h"
#include "gui/values/ZValueScale.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterExt.h"
#include "plugin/ZParameterGain.h"

class ZModulationManager;

class ZParameterExtADSR : public ZParameterExt, public ZADSRVoiceValues {
public:
  // Option bits; the constructor sets OptionExtended.
  enum : uint8 {
    // "Tremolo fade-in", "Hold level", "Tremolo" and "Tremolo rate" are
    // parameters; without it the set copies edits of those settings to the
    // processing side itself.
    OptionExtended = 1 << 0,
    // The reserved place-holders exist and are registered; Create clears it
    // when the set is not host-exposed.
    OptionReserved = 1 << 1,
  };
  static constexpr int ReservedCount = 7;
  using ZNotifyEvent = ZEvent<ZOnNotifyParams>;

  // A parameter of class P bound to one setting of the generator. Only the
  // processing change and InitializeByEdited differ from P.
  template <class P>
  class ZCPTBase : public P {
  public:
    // Processing value = min + (max - min) * ConvertRatioBack(ratio),
    // written to the generator's processing field; the base steps of a
    // processing change; the generator's changed flag set. Audio thread;
    // no lock, no allocation.
    void SetParameterProcessing(double ratio) override {
      const double min = double(this->Value.Min);
      const double max = double(this->Value.Max);
      this->StoreProcessing(min + (max - min) * this->Value.ConvertRatioBack(ratio));
      ZParameter::SetParameterProcessing(ratio);
      if (Generator) Generator->Changed = 1;
    }
    // Edited to processing and previous value, then every edited field of
    // the generator to its processing field; the changed flag stays.
    void InitializeByEdited() override {
      this->StoreProcessing(this->GetEditedValue());
      this->Previous = this->GetEditedValue();
      if (Generator) Generator->Current = Generator->Settings;
    }

    // The bound generator (not owned); null for an unbound parameter.
    ZADSR* Generator = nullptr;
  };

  // The binder with its set-up operations. Main thread; may allocate.
  template <class P>
  class ZCPT : public ZCPTBase<P> {
  public:
    // Range form: the generator's edited value becomes the default, the
    // range runs from the smaller to the larger end, then as the form
    // without a range.
    void SetDX(ZParameterExtADSR& set, const ZStringT<60>& name, const ZStringT<60>& identifier, double rangeA,
               double rangeB, double& edited, double& processing, ZNotifyEvent* fieldEvent) {
      const double defaultValue = edited;
      this->Value.Min = rangeA < rangeB ? rangeA : rangeB;
      this->Value.Max = rangeA < rangeB ? rangeB : rangeA;
      this->Value.OnRangeChanged();
      this->Value.Default = defaultValue;
      if (this->Value.Storage.Get() != defaultValue) this->Value.Storage.Set(defaultValue);
      SetDX(set, name, identifier, edited, processing, fieldEvent);
    }
    // Keeps the value type's range and default; set up without a plug-in
    // (the generator stores the setting), then bound: the edited value is
    // edited, the processing value processing. An edit in the generator's
    // editor (fieldEvent, may be null) reaches the processing side and the
    // host like an edit of the parameter, and the generator's general
    // change event follows the parameter's OnChangeGUI.
    void SetDX(ZParameterExtADSR& set, const ZStringT<60>& name, const ZStringT<60>& identifier, double& edited,
               double& processing, ZNotifyEvent* fieldEvent) {
      SetDX(set, name, identifier);
      this->Value.Storage = ZTypeStorage<double>::Bind(edited, this->Value.Storage.IsChanged() ? 1 : 0);
      if (this->Processing != &processing) {
        this->Processing = &processing;
        this->ProcessingChanged.store(1, std::memory_order_relaxed);
      }
      if (fieldEvent) fieldEvent->Add(this, &ZParameter::OnParameterChangeHandler);
      if (this->Generator) this->OnChangeGUI.Add(&this->Generator->OnChange, &ZNotifyEvent::OnEvent);
    }
    // A reserved place-holder (identifier "~"): named, never stored, bound
    // to nothing.
    void SetDX(ZParameterExtADSR& set, const ZStringT<60>& name, const ZStringT<60>& identifier) {
      this->Generator = set.Generator;
      this->SetD(nullptr, name, identifier, ZStringT<4>());
      this->SetVersion(set.Version);
    }
  };

  // Seconds, shown in milliseconds, on a fourth-power control curve.
  using ZTimeParameter = ZCPT<ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 4>, double> >;
  // Linear gain 0 .. 1, shown in dB.
  using ZVolumeParameter = ZCPT<ZParameterVolumeT<ZValueVolume> >;
  // Fractions shown in percent.
  using ZPercentParameter = ZCPT<ZParameterDoubleT<ZValuePercents, double> >;
  // The decimal logarithm of a frequency in Hz.
  using ZFrequencyParameter = ZCPT<ZParameterFrequency_GetSetLogT<ZParameterDoubleT<ZValueFrequencyLog, double> > >;

  ZParameterExtADSR() = default;
  ~ZParameterExtADSR() override;

  // Binds the set to the generator (and the generator to the set), sets up
  // the binders the option bits ask for (HostVisible from the host-exposed
  // option), the place-holders, and with a manager a modulation processor
  // for each of the fourteen settings. With registerWithPlugin the set
  // joins the plug-in's registered set list. Once, after the owner set the
  // host-exposed option, the version tag and the option bits.
  void Create(ZAudioPluginBase& plugin, ZADSR& generator, const ZStringT<60>& sectionName, char registerWithPlugin,
              ZModulationManager* manager);
  // Registers the parameters under the section name: Delay, Attack, Hold,
  // Decay, Release, [Tremolo fade-in, "Reserved 6"], Sustain, Smoothing,
  // [Hold level, Tremolo, "Reserved 11", "Reserved 12"], the three shapes,
  // ["Reserved 16", "Reserved 17", Tremolo rate, "Reserved 19",
  // "Reserved 20"] (bracketed entries by the option bits; "Reserved" alone
  // without OptionExtended). Binders bring their modulation parameters.
  void AddParametersToPlugin(ZAudioPluginBase& plugin) override;
  // Handler on the generator's change events of the settings without a
  // parameter: copies every edited field to its processing field and sets
  // the changed flag.
  void OnInitializeByEdited(ZOnNotifyParams& params);

  // The binder of a setting (for the generator's voices, which read its
  // modulation and processing value).
  ZParameterDoubleBase& GetSettingParameter(ZADSR::Setting setting);
  // A setting's processing value for one voice: modulated (processor on,
  // with sources or analog drift) through the binder's range and control
  // curve. Audio thread; no lock, no allocation.
  double GetVoiceValue(int setting, const ZVoiceInfo& voice, bool& modulated) override;

  // The bound generator and the modulation manager (not owned); null until
  // Create, the manager null without modulation.
  ZADSR* Generator = nullptr;
  ZModulationManager* Manager = nullptr;
  // Put in front of the parameters' names at registration.
  ZStringT<60> SectionName;
  uint8 Options = OptionExtended;

  ZTimeParameter Delay;
  ZTimeParameter Attack;
  ZTimeParameter Hold;
  ZTimeParameter Decay;
  ZTimeParameter Release;
  ZTimeParameter TremoloFadeIn;
  ZVolumeParameter Sustain;
  ZVolumeParameter HoldLevel;
  ZPercentParameter Smoothing;
  ZPercentParameter Tremolo;
  ZPercentParameter AttackShape;
  ZPercentParameter DecayShape;
  ZPercentParameter ReleaseShape;
  ZFrequencyParameter TremoloRate;
  ZPercentParameter Reserved[ReservedCount];
};
