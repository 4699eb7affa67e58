// The multiband plug-in's object: construction, feature set-up, the global,
// crossover and band parameters, the change handlers, the host list and
// band linking.
#include "dsp/multiband/ZAudioPluginMB.h"

#include <cmath>
#include <string>

#include "core/ZException.h"
#include "data/ZXmlStore.h"
#include "gui/ZControl.h"
#include "gui/ZSystemEventParams.h"
#include "gui/ZWindowSystem.h"

namespace {

// Joins the prefix and the decimal number into one string, as in ("Band ", 2) giving "Band 2";
// used for both the shown names and the IDs of the numbered band parameters and sections.
ZStringT<60> MBNumbered(const char* prefix, int number) {
  return ZStringT<60>((std::string(prefix) + std::to_string(number)).c_str());
}

// Deletes a hosted plug-in after it left its parent's MIDI processor.
void MBDeleteHosted(ZAudioPlugin* plugin) {
  // A null pointer is a no-op. Otherwise the plug-in is detached from its parent before deletion,
  // so the parent no longer lists it once it is freed.
  if (!plugin) return;
  if (ZAudioPlugin* parent = plugin->GetParentPlugin()) parent->RemoveChildProcessor(*plugin);
  delete plugin;
}

// Sets only the range and default of the parameter's value form; each caller sets the current
// value afterwards with SetEditedAndProcessing.
template <class P>
void MBSetRange(P& parameter, double min, double max, double value) {
  parameter.Value.Min = min;
  parameter.Value.Max = max;
  parameter.Value.Default = value;
}

// Whether the text starts with "Band " (case and diacritics ignored).
bool MBIsBandSection(const ZStringT<60>& id) {
  // The length test comes first, so IDs shorter than five characters never ask GetSubString for
  // characters they do not have.
  return id.GetLength() >= 5 && id.GetSubString(0, 5).Compare(ZStringT<60>("Band ")) == 0;
}

}  // namespace

// Sets the three display forms used for band limits by the level, percent and panorama kinds:
// level 0 to 1 with default 1, percent 0 to 1 with default 0, panorama -1 to 1 with default 0.
ZAudioPluginMB::ZAudioPluginMB(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
  auto form = [](auto& value, double min, double max, double defaultValue) {
    value.Min = min;
    value.Max = max;
    value.Default = defaultValue;
  };
  form(LevelForm, 0.0, 1.0, 1.0);
  form(PercentForm, 0.0, 1.0, 0.0);
  form(PanoramaForm, -1.0, 1.0, 0.0);
}

ZAudioPluginMB::~ZAudioPluginMB() {
  // The parameters are cleared before any hosted plug-in is deleted, then the master is deleted,
  // then the bands.
  ClearParameters();
  MBDeleteHosted(mMaster.release());
  // Bands go from last to first, and each pointer leaves the list before its plug-in is deleted,
  // so the list never holds a freed plug-in.
  while (mBandPlugins.GetCount() > 0) {
    ZAudioPlugin* band = mBandPlugins[mBandPlugins.GetCount() - 1];
    mBandPlugins.Delete(mBandPlugins.GetCount() - 1, 1, 0);
    MBDeleteHosted(band);
  }
}

void ZAudioPluginMB::AdoptBandPlugin(ZAudioPlugin* band) {
  // The unique_ptr deletes the band if SetOption, SetParentPlugin or Add throws; ownership passes
  // to the list only after Add has succeeded.
  std::unique_ptr<ZAudioPlugin> owned(band);
  owned->SetOption(OptionBasic, true);
  owned->SetParentPlugin(this);
  mBandPlugins.Add(owned.get());
  owned.release();
}

// A null master is accepted and just removes the previous one. The previous master is deleted
// before the new one is stored.
void ZAudioPluginMB::SetMasterPlugin(ZAudioPlugin* master, const ZStringT<60>& section) {
  std::unique_ptr<ZAudioPlugin> owned(master);
  if (owned) {
    owned->SetOption(OptionBasic, true);
    owned->SetParentPlugin(this);
  }
  MBDeleteHosted(mMaster.release());
  mMaster = std::move(owned);
  mMasterSection = section;
}

void ZAudioPluginMB::SetBandCount(int count) {
  const int n = mBandPlugins.GetCount();
  // Counts below 1 become 1, and counts above the number of band plug-ins are cut to that number.
  // With no band plug-ins the count is kept as given. With 4 bands, 9 gives 4 and 0 gives 1.
  mBandCount = count < 1 ? 1 : (count > n && n > 0 ? n : count);
}

// --- Feature set-up ---------------------------------------------------------------------

void ZAudioPluginMB::InitializePluginFeatures() {
  SetOption(OptionBasic, false);
  ZAudioPlugin::InitializePluginFeatures();
  SetOption(OptionFeature11, true);

  const ZStringT<4> none("");
  const ZStringT<4> tilde("~");
  if (HasMBOption(MBDryWet)) {
    MBSetRange(DryWetParameter, 0.0, 1.0, 1.0);
    // When a separate Dry parameter exists, this one is named "Wet".
    DryWetParameter.SetD(nullptr, HasMBOption(MBDry) ? "Wet" : "Dry/Wet", "DryWet", none);
    DryWetParameter.SetEditedAndProcessing(1.0);
  }
  if (HasMBOption(MBDry)) {
    // Dry defaults to 0 for a plug-in hosted under a parent and to 1 for a top-level one.
    const double dry = GetParentPlugin() ? 0.0 : 1.0;
    MBSetRange(DryParameter, 0.0, 1.0, dry);
    DryParameter.SetD(nullptr, "Dry", "DryWet2", none);
    DryParameter.SetEditedAndProcessing(dry);
  }
  // Every gain parameter gets a -24 to +24 range with 0 as default and current value. A short name
  // is set only when one is passed, so Temporary gain keeps its full name.
  auto gain = [&](GainParameter& p, const char* name, const char* id, const char* shortName, const char* help) {
    MBSetRange(p, -24.0, 24.0, 0.0);
    p.SetD(nullptr, name, id, help);
    if (shortName) p.SetShortName(shortName);
    p.SetEditedAndProcessing(0.0);
  };
  if (HasMBOption(MBInputGain))
    gain(InputGain, "Input gain", "InputGain", "Input",
         "<name>Input gain</name> defines the power modification applied to the incoming signal, before it is "
         "split into bands.");
  if (HasMBOption(MBOutputGain))
    gain(OutputGain, "Output gain", "OutputGain", "Output",
         "<name>Output gain</name> defines the power modification applied to the output signal, right after it is "
         "summed from the bands.");
  if (HasMBOption(MBTemporaryGain))
    gain(TemporaryGain, "Temporary gain", "TempGain", nullptr,
         "<name>Temp gain</name> defines a temporary power modification applied to the input signal and then "
         "reversed on the output. You can achieve the same effect by setting <reference>Input gain</reference> to "
         "a value <value>G</value> and <reference>Output gain</reference> to value <value>-G</value>.");

  // The type and the analog mode share OnCrossoverTypeChange, which fires on the user-interface
  // change and rebuilds the crossover right away.
  CrossoverType.SetNames(ZCrossoverType::Names, ZCrossoverType::Count);
  CrossoverType.SetE(nullptr, "Crossover type", tilde, none, ZCrossoverType::Analog);
  CrossoverType.SetVersion(110000);
  CrossoverType.OnChangeGUI.Add(this, &ZAudioPluginMB::OnCrossoverTypeChange);
  CrossoverAnalogMode.SetNames(ZCrossoverGeneralizedTypeNames, ZCrossoverGeneralizedTypeCount);
  CrossoverAnalogMode.SetE(nullptr, "Crossover analog mode", tilde, none, ZCrossoverGeneralized24);
  CrossoverAnalogMode.SetVersion(110000);
  CrossoverAnalogMode.OnChangeGUI.Add(this, &ZAudioPluginMB::OnCrossoverTypeChange);

  // Shared set-up for the continuous crossover parameters: range, default, ID, short name, version
  // tag and starting value in one step.
  auto continuous = [&](auto& p, const char* name, const char* id, const char* shortName, double min, double max,
                        double value, int tag) {
    MBSetRange(p, min, max, value);
    p.SetD(nullptr, name, id, none);
    p.SetShortName(shortName);
    p.SetVersion(tag);
    p.SetEditedAndProcessing(value);
  };
  continuous(LevelCrossoverSlope, "Level crossover slope", "CrossoverLevelSlope", "Level slope", 0.0, 1.0, 0.5, 92000);
  // The slope gets its own handler because it needs no rebuild while the level kind is running.
  LevelCrossoverSlope.OnChangeProcessing.Add(this, &ZAudioPluginMB::OnCrossoverLevelSlopeChange);
  continuous(LevelCrossoverValue, "Level crossover value", "CrossoverLevelValue", "Level", 0.0, 1.0, 0.0, 92000);
  continuous(CrossoverTone, "Crossover tone", "CSSlope", "Tone", -12.0, 12.0, 0.0, 110000);
  continuous(CrossoverSmoothing, "Crossover smoothing", "CSSmoothing", "Smoothing", 0.0, 1.0, 0.0, 110000);
  continuous(CrossoverTransientRelease, "Crossover transient release", "CSTransientRelease", "Transient release",
             0.0, 1.0, 0.05, 110000);
  continuous(CrossoverTransientResolution, "Crossover transient resolution", "CSTransientResolution",
             "Transient resolution", 0.0, 0.2, 0.05, 110000);
  continuous(CrossoverSpectralResolution, "Crossover spectral resolution", "CSSpectralResolution",
             "Spectral resolution", 0.0, 1.0, 0.5, 110000);
  // These four parameters, and the band limits below, only raise the rebuild flag when their
  // processing value changes. Spectral resolution has its own handler, which also starts a latency
  // countdown.
  for (ZParameter* p : std::initializer_list<ZParameter*>{&CrossoverTone, &CrossoverSmoothing,
                                                          &CrossoverTransientRelease, &CrossoverTransientResolution}) {
    p->SetSetting(ZParameter::Stepped, true);
    p->OnChangeProcessing.Add(this, &ZAudioPluginMB::OnCrossoverChange);
  }
  CrossoverSpectralResolution.SetSetting(ZParameter::Stepped, true);
  CrossoverSpectralResolution.OnChangeProcessing.Add(this, &ZAudioPluginMB::OnCrossoverAccuracyChange);
  LevelCrossoverSlope.SetOptionBits(0x01, true);
  LevelCrossoverValue.SetOptionBits(0x01, true);
  CrossoverTone.SetOptionBits(0x01, true);
  CrossoverSmoothing.SetOptionBits(0x01, true);
  CrossoverTransientRelease.SetOptionBits(0x01, true);
  CrossoverTransientResolution.SetOptionBits(0x01, true);
  CrossoverSpectralResolution.SetOptionBits(0x01, true);

  // Band parameters, one set per band plug-in.
  const int n = mBandPlugins.GetCount();
  // Band gain, panorama and limit parameters are visible to the host only when the bands are not
  // fixed.
  const bool hostOrder = !HasMBOption(MBFixedBands);
  // The lists are emptied and then sized from the band plug-in count. There is one limit fewer
  // than there are bands, because n bands have n-1 crossover points; with no bands there are no
  // limits.
  BandGains.Clear(0, 0);
  BandPanoramas.Clear(0, 0);
  BandMutes.Clear(0, 0);
  BandBypasses.Clear(0, 0);
  BandLimits.Clear(0, 0);
  BandGains.SetCount(n, 1);
  BandPanoramas.SetCount(n, 1);
  BandMutes.SetCount(n, 1);
  BandBypasses.SetCount(n, 1);
  BandLimits.SetCount(n > 0 ? n - 1 : 0, 1);
  for (int i = 0; i < n; ++i) {
    GainParameter& g = *BandGains[i];
    MBSetRange(g, -24.0, 24.0, 0.0);
    // Shown names count from 1 and IDs count from 0: the first band's gain is "Band gain 1" with
    // ID "Gain0".
    g.SetD(nullptr, ZStringT<4>(MBNumbered("Band gain ", i + 1)), ZStringT<4>(MBNumbered("Gain", i)), none);
    g.SetEditedAndProcessing(0.0);
    g.SetSetting(ZParameter::HostVisible, hostOrder);
    PanParameter& p = *BandPanoramas[i];
    MBSetRange(p, -1.0, 1.0, 0.0);
    p.SetD(nullptr, ZStringT<4>(MBNumbered("Band panorama ", i + 1)), ZStringT<4>(MBNumbered("Pan", i)), none);
    p.SetEditedAndProcessing(0.0);
    p.SetSetting(ZParameter::HostVisible, hostOrder);
    p.SetSetting(ZParameter::Reserved7, false);
    BandMutes[i]->SetB(nullptr, ZStringT<4>(MBNumbered("Band mute ", i + 1)), ZStringT<4>(MBNumbered("Mute", i)),
                       none, false);
    // Mutes and bypasses are never shown to the host, whatever the band mode.
    BandMutes[i]->SetSetting(ZParameter::HostVisible, false);
    BandMutes[i]->SetSetting(ZParameter::Reserved7, false);
    BandBypasses[i]->SetB(nullptr, ZStringT<4>(MBNumbered("Band bypass ", i + 1)),
                          ZStringT<4>(MBNumbered("Bypass", i)), none, false);
    BandBypasses[i]->SetSetting(ZParameter::HostVisible, false);
    BandBypasses[i]->SetSetting(ZParameter::Reserved7, false);
  }
  for (int c = 0; c + 1 < n; ++c) {
    LimitParameter& l = *BandLimits[c];
    l.SetD(nullptr, ZStringT<4>(MBNumbered("Band limit ", c + 1)), ZStringT<4>(MBNumbered("Limit", c)), none);
    l.SetSetting(ZParameter::HostVisible, hostOrder);
    l.SetSetting(ZParameter::FineAutomation, true);
    l.OnChangeProcessing.Add(this, &ZAudioPluginMB::OnCrossoverChange);
  }

  // Without fixed bands, the default layout is used, clamped inside CreateDefaultBands. With fixed
  // bands, every band plug-in is in use and limit c is placed at log10(20)+3c/n, clamped to its
  // range. For n=3 that gives 200 Hz and 2000 Hz.
  if (!HasMBOption(MBFixedBands)) {
    CreateDefaultBands(DefaultBandCount, false);
  } else {
    mBandCount = n < 1 ? 1 : n;
    for (int c = 1; c < n; ++c) {
      LimitParameter& l = *BandLimits[c - 1];
      l.SetEditedAndProcessing(ZPrivate::ZLimitDoubleToRange(std::log10(20.0) + 3.0 * c / n, double(l.Value.Min),
                                                             double(l.Value.Max)));
    }
  }

  // Each band is prepared as a sub-plugin with its list index. The master gets index -1 and does
  // not keep multi-parameters in its plug-in settings.
  for (int i = 0; i < n; ++i) {
    ZAudioPlugin& band = *mBandPlugins[i];
    PrepareSubPlugin(band, true);
    band.SetFlag(FlagSubPluginMark, false);
    band.SetOption(OptionReplacementLog, true);
    band.SetSubPluginIndex(i);
  }
  if (mMaster) {
    PrepareSubPlugin(*mMaster, true);
    mMaster->SetFlag(FlagSubPluginMark, false);
    mMaster->SetOption(OptionMultiParametersInPluginSettings, false);
    mMaster->SetOption(OptionReplacementLog, true);
    mMaster->SetSubPluginIndex(-1);
  }
  using Analyzer_ = ZSpectralAnalyzerAdvancedT<float, 1024>;
  // Exactly two input buses count as a side chain. The options drop GainAxis and
  // SideChainAvailable, add InputAvailable and SecondGainAxis, and add SideChainAvailable back
  // only when a side chain is present.
  const bool sideChain = GetInputBusCount() == 2;
  Analyzer.Options = uint8((Analyzer.Options & ~(Analyzer_::GainAxis | Analyzer_::SideChainAvailable)) |
                           Analyzer_::InputAvailable | Analyzer_::SecondGainAxis |
                           (sideChain ? Analyzer_::SideChainAvailable : 0));
  Analyzer.Source = sideChain ? 3 : 2;
  Analyzer.Alpha = Analyzer.DefaultAlpha = 0.3f;
  if (n > 0) {
    ZAudioPlugin& first = *mBandPlugins[0];
    // The bus count only ever grows here: it becomes the first band's input bus count when that is
    // larger.
    if (first.GetInputBusCount() > GetInputBusCount()) SetBusCounts(first.GetInputBusCount(), GetOutputBusCount());
    if (first.HasOption(OptionGainReductionReport)) SetOption(OptionGainReductionReport, true);
    // The first band's freshly set-up state is saved into mBandDefaults. CreateDefaultBands uses
    // it when called with loadBandDefaults; the call above passes false, so it is not used yet.
    mBandDefaults = ZXmlItem();
    ZXmlStore store(mBandDefaults, ZXmlStore::Saving);
    first.Store(store);
  }
}

// The count is clamped to the number of band plug-ins, then to MaxBands, then raised to at least
// 1. With no band plug-ins this gives 1 and no limits are written.
void ZAudioPluginMB::CreateDefaultBands(int count, bool loadBandDefaults) {
  const int n = mBandPlugins.GetCount();
  if (count > n) count = n;
  if (count > MaxBands) count = MaxBands;
  if (count < 1) count = 1;
  // Limits come from the DefaultLimits row for count-1 and are stored as log10 Hz values. For
  // count 3 that is log10(200) and log10(2000).
  for (int c = 0; c + 1 < count; ++c) {
    LimitParameter& l = *BandLimits[c];
    l.SetEditedAndProcessing(ZPrivate::ZLimitDoubleToRange(std::log10(DefaultLimits[count - 1][c]),
                                                           double(l.Value.Min), double(l.Value.Max)));
  }
  // The extra bound keeps the loop safe when the band parameter lists are shorter than count. Only
  // bands below count are reset and, if asked, given the stored defaults.
  for (int i = 0; i < count && i < BandGains.GetCount(); ++i) {
    BandGains[i]->SetEditedAndProcessing(0.0);
    BandPanoramas[i]->SetEditedAndProcessing(0.0);
    BandMutes[i]->SetOn(false);
    BandBypasses[i]->SetOn(false);
    if (loadBandDefaults) {
      ZXmlStore store(mBandDefaults, 0);
      mBandPlugins[i]->Store(store);
    }
  }
  // The band count changes only after the limits and band parameters have been written.
  mBandCount = count;
}

// The base plug-in is torn down first, then the master, then each band. Only DestroyPlugin is
// called here; deletion happens in the destructor.
void ZAudioPluginMB::DestroyPlugin() {
  ZAudioPlugin::DestroyPlugin();
  if (mMaster) mMaster->DestroyPlugin();
  for (ZAudioPlugin* band : mBandPlugins) band->DestroyPlugin();
}

// The order is this plug-in, then the master if there is one, then the bands in index order.
void ZAudioPluginMB::GetAudioPluginList(ZPointerList<ZAudioPlugin, 0>& list) {
  list.Add(this);
  if (mMaster) list.Add(mMaster.get());
  for (ZAudioPlugin* band : mBandPlugins) list.Add(band);
}

// --- Change handlers -----------------------------------------------------------------------

void ZAudioPluginMB::OnCrossoverTypeChange(ZOnNotifyParams&) {
  // A kind change can change the crossover latency, so latency is set up again after the rebuild.
  ReInitializeCrossover(0, 0);
  SetupAndUpdateLatency();
}

// For kinds other than Level, a slope change flags a full rebuild. The Level kind reads the slope
// every block, so it needs no rebuild.
void ZAudioPluginMB::OnCrossoverLevelSlopeChange(ZOnNotifyParams&) {
  // The level kind reads the slope every block.
  if (mCrossoverKind != ZCrossoverType::Level) mCrossoverReinit.store(true, std::memory_order_relaxed);
}

// This only sets a flag. A relaxed store is enough, because the flag carries no other data with
// it.
void ZAudioPluginMB::OnCrossoverChange(ZOnNotifyParams&) { mCrossoverReinit.store(true, std::memory_order_relaxed); }

void ZAudioPluginMB::OnCrossoverAccuracyChange(ZOnNotifyParams&) {
  mCrossoverReinit.store(true, std::memory_order_relaxed);
  // The countdown is a quarter second of samples, rounded: at 48000 Hz that is 12000.
  SetLatencyCountdown(int(std::lround(GetProcessingSampleRate() * 0.25)));
}

// --- Host list and linking -------------------------------------------------------------------

void ZAudioPluginMB::AddParameters() {
  // The multiband plug-in's own parameters are added under an empty section name.
  const ZStringT<60> noSection;
  ZAudioPluginBase::AddParameters();
  if (HasMBOption(MBDryWet)) AddParameter(DryWetParameter, noSection);
  if (HasMBOption(MBDry)) AddParameter(DryParameter, noSection);
  if (HasMBOption(MBInputGain)) AddParameter(InputGain, noSection);
  if (HasMBOption(MBOutputGain)) AddParameter(OutputGain, noSection);
  if (HasMBOption(MBTemporaryGain)) AddParameter(TemporaryGain, noSection);
  for (ZParameter* p : std::initializer_list<ZParameter*>{
           &CrossoverType, &CrossoverAnalogMode, &LevelCrossoverSlope, &LevelCrossoverValue, &CrossoverTone,
           &CrossoverSmoothing, &CrossoverTransientRelease, &CrossoverTransientResolution,
           &CrossoverSpectralResolution})
    AddParameter(*p, noSection);
  const int n = mBandPlugins.GetCount();
  // Band parameters join the host list only when bands are not fixed and at least one band exists.
  const bool bands = !HasMBOption(MBFixedBands) && n >= 1;
  // Panoramas move to the end when the automation compatibility mode is non-zero and this plug-in
  // is not exempt from it.
  const bool pansLast = !HasOption(OptionAutomationCompatibilityExempt) && AutomationCompatibilityMode != 0;
  if (bands) {
    for (GainParameter* g : BandGains) AddParameter(*g, noSection);
    for (LimitParameter* l : BandLimits) AddParameter(*l, noSection);
    if (!pansLast)
      for (PanParameter* p : BandPanoramas) AddParameter(*p, noSection);
    for (int i = 0; i < n; ++i) {
      AddParameter(*BandMutes[i], noSection);
      AddParameter(*BandBypasses[i], noSection);
    }
  }
  // The master's parameters go under its section. Each band plug-in's parameters go under "Band
  // 1", "Band 2" and so on, which are the prefixes IsParameterUsed and SendAutomation parse.
  if (mMaster) AddSubPluginParameters(*mMaster, mMasterSection, 0);
  if (!HasMBOption(MBFixedBands))
    for (int i = 0; i < n; ++i) AddSubPluginParameters(*mBandPlugins[i], MBNumbered("Band ", i + 1), 0);
  AddParameters_SubSystems();
  // In compatibility mode, the panoramas follow even the subsystem parameters.
  if (bands && pansLast)
    for (PanParameter* p : BandPanoramas) AddParameter(*p, noSection);
}

// Parses the number after "Band ", allowing an optional minus sign. For example, "Band 4 Attack"
// is unused when the band count is 3. IDs outside a band section are always used, and a section
// with no digits reads as 0, so it is used.
bool ZAudioPluginMB::IsParameterUsed(int index) {
  const ZStringT<60> id = GetParameterID(index);
  if (!MBIsBandSection(id)) return true;
  int i = 5;
  bool negative = false;
  if (i < id.GetLength() && id[i] == u'-') {
    negative = true;
    ++i;
  }
  long long number = 0;
  while (i < id.GetLength() && id[i] >= u'0' && id[i] <= u'9' && number < 1000000) number = number * 10 + (id[i++] - u'0');
  if (negative) number = -number;
  return number <= mBandCount;
}

void ZAudioPluginMB::SendAutomation(int index, double value) {
  // The change is always reported first. The depth counter then makes nested calls, which come
  // from the NotifyChanged copies below, stop after reporting, so linking runs only once.
  ZAudioPlugin::SendAutomation(index, value);
  if (mAutomationDepth > 0) return;
  ++mAutomationDepth;
  // The guard lowers the depth on every exit path and never lets it drop below 0.
  struct DepthGuard {
    int32& Depth;
    ~DepthGuard() {
      if (--Depth < 0) Depth = 0;
    }
  } guard{mAutomationDepth};
  // Alt (Option) held over the open editor links as the switch does.
  bool alt = false;
  // The Alt key is read only while the editor window exists and is shown.
  if (GetEditorWindow() && IsPluginWindowDisplayed())
    if (ZWindowSystem* system = ZControl::GetWindowSystem())
      alt = (system->GetButtons() & ZSystemEventParams::ModifierOption) != 0;
  if (!Link && !alt) return;
  const ZStringT<60> id = GetParameterID(index);
  // Only the single digit right after "Band " is read, and group is zero-based. "Band 2 Threshold"
  // with three bands gives group 1 and is copied to "Band 1 Threshold" and "Band 3 Threshold".
  if (!MBIsBandSection(id) || id.GetLength() < 6) return;
  const ZChar digit = id[5];
  if (digit < u'1' || digit > u'9') return;
  const int group = digit - u'1';
  // A change in a band beyond the band count is not copied.
  if (group >= mBandCount) return;
  for (int i = 0; i < mBandCount; ++i) {
    if (i == group) continue;
    ZStringT<60> other = id;
    other.PrepareToModify();
    // Only the band digit is replaced, so the copy targets the same parameter in the other band's
    // section. IDs that do not exist are skipped.
    other.GetWritableUnits()[5] = ZChar(u'1' + i);
    const int target = GetParameterByIDIfExists(other);
    ZParameter* parameter = target >= 0 ? GetParameter(target) : nullptr;
    if (!parameter) continue;
    parameter->SetParameterEdited(value);
    parameter->NotifyChanged(true, false, true);
  }
}
