/*
 * Builds, binds and registers the equalizer's per-band parameters. Create runs first: it makes one
 * ZBandParameters per engine band, names each parameter "<name> <n>", and sets its ranges,
 * defaults and host visibility. UpdateParameterAssociations then points each parameter at the
 * matching engine band's edited and processing fields, so values written through a parameter land
 * in that band. AddParametersToPlugin registers seven parameters of each band with the plugin,
 * under a section per band.
 */
#include "dsp/equalizer/ZEqualizerParameters.h"

#include <algorithm>

#include "plugin/ZAudioPluginBase.h"

#define ZEQ_TEMPLATE template <char V, char D, class F, class FT>
#define ZEQP ZEqualizerBase<V, D, F, FT>::ZParameterExtEQ

ZEQ_TEMPLATE
ZEQP::~ZParameterExtEQ() = default;

namespace {
// "name n": the base name and the band number.
ZStringT<60> EqualizerParameterName(const char* base, int n) {
  // The band number as text: base "Gain" with n = 3 gives "Gain 3".
  ZStringT<60> number;
  number.InitializeInt(n);
  ZStringT<60> name(base);
  name << (ZStringT<60>(" "));
  name << (number);
  return name;
}
}  // namespace

ZEQ_TEMPLATE
void ZEQP::Create(Engine* engine, const ZStringT<60>& section) {
  Owner = engine;
  // An empty section leaves Section as it was.
  if (!section.IsEmpty()) Section = section;
  const int count = engine->BandCount;
  // Taking the min and max makes lo <= hi whichever way round the two limits are defined.
  const double lo = std::min(Engine::MINEQFREQUENCYLOG, Engine::MAXEQFREQUENCYLOG);
  const double hi = std::max(Engine::MINEQFREQUENCYLOG, Engine::MAXEQFREQUENCYLOG);
  const ZStringT<4> id("~");
  const ZStringT<4> help;
  for (int n = 1; n <= count; ++n) {
    ZBandParameters* band = new ZBandParameters();
    Bands.Add(band);
    // Options bit 1 turns on fine automation and bit 2 marks the parameter stepped; Enable and
    // Type pass 0.
    auto finish = [&](auto& parameter, const char* shortName, uint32 options) {
      parameter.SetShortName(ZStringT<4>(shortName));
      parameter.SetVersion(Version);
      parameter.SetSetting(ZParameter::HostVisible, HostExposed != 0);
      if (options & 1) parameter.SetSetting(ZParameter::FineAutomation, true);
      if (options & 2) parameter.SetSetting(ZParameter::Stepped, true);
      parameter.Owner = engine;
    };
    // The range is set and announced first, then the default, which is also written into storage
    // as the starting value.
    auto range = [](auto& parameter, double min, double max, double defaultValue) {
      auto& value = parameter.Value;
      value.Min = min;
      value.Max = max;
      value.OnRangeChanged();
      value.Default = defaultValue;
      value.Storage.Set(defaultValue);
    };

    band->Enable.SetB(nullptr, ZStringT<4>(EqualizerParameterName("Enable", n)), id, help, true);
    finish(band->Enable, "Enable", 0);

    // Defaults spread the bands evenly over the log range without touching its ends: with count =
    // 3, bands 1, 2 and 3 start a quarter, half and three quarters of the way from lo to hi.
    range(band->Frequency, lo, hi, lo + (hi - lo) * n / (count + 1));
    band->Frequency.SetD(nullptr, ZStringT<4>(EqualizerParameterName("Frequency", n)), id, help);
    finish(band->Frequency, "Frequency", 1);

    range(band->Gain, -24.0, 24.0, 0.0);
    band->Gain.SetD(nullptr, ZStringT<4>(EqualizerParameterName("Gain", n)), id, help);
    finish(band->Gain, "Gain", 1);

    band->Q.SetD(nullptr, ZStringT<4>(EqualizerParameterName("Q", n)), id, help);
    finish(band->Q, "Q", 1);

    band->Type.SetNames(ZFilterType::Names, 10);
    band->Type.SetE(nullptr, ZStringT<4>(EqualizerParameterName("Type", n)), id, help, 0);
    finish(band->Type, "Type", 0);

    range(band->Harmonics, -1.0, 1.0, 0.0);
    band->Harmonics.SetD(nullptr, ZStringT<4>(EqualizerParameterName("Harmonics", n)), id, help);
    finish(band->Harmonics, "Harmonics", 2);

    range(band->HarmonicsSemitones, 1.0, 48.0, 12.0);
    band->HarmonicsSemitones.SetD(nullptr, ZStringT<4>(EqualizerParameterName("Harmonics semitones", n)), id,
                                  help);
    finish(band->HarmonicsSemitones, "Semitones", 2);
  }
}

ZEQ_TEMPLATE
void ZEQP::UpdateParameterAssociations() {
  if (!Owner) return;
  // Only bands present on both sides are bound, so neither list is indexed past its end when the
  // counts differ.
  const int count = std::min(GetCount(), Owner->GetBandCount());
  for (int i = 0; i < count; ++i) {
    ZBandParameters& p = GetBand(i);
    ZEqualizerBandPoint& band = Owner->GetBand(i);
    p.Enable.BindValue(reinterpret_cast<char&>(band.Enabled));
    p.Frequency.BindDouble(band.X, band.ProcessingX);
    p.Gain.BindDouble(band.Y, band.ProcessingY);
    p.Q.BindDouble(band.q, band.ProcessingQ);
    // Besides the binding, the Q value keeps a pointer to its band.
    p.Q.Value.Band = &band;
    p.Type.Value.Storage = ZTypeStorage<int>::Bind(band.type, 1);
    p.Type.Value.EnsureRange();
    p.Harmonics.BindDouble(band.HarmonicsDepth, band.HarmonicsDepth);
    p.HarmonicsSemitones.BindDouble(band.HarmonicsSemitones, band.HarmonicsSemitones);
  }
}

ZEQ_TEMPLATE
void ZEQP::AddParametersToPlugin(ZAudioPluginBase& plugin) {
  for (int i = 0; i < GetCount(); ++i) {
    ZStringT<60> number;
    number.InitializeInt(i + 1);
    // Each band's parameters go into their own section, "EQ 1", "EQ 2" and so on, appended to
    // Section.
    ZStringT<60> name("EQ ");
    name << (number);
    const ZStringT<60> section = ZParameter::AppendSectionName(Section, name);
    ZBandParameters& p = GetBand(i);
    // The same seven parameters are added for every band, in this order; the Dynamic members are
    // not added.
    ZParameter* parameters[] = {&p.Enable, &p.Frequency, &p.Gain, &p.Q, &p.Type, &p.Harmonics, &p.HarmonicsSemitones};
    for (ZParameter* parameter : parameters) plugin.AddParameter(*parameter, section);
  }
}



#undef ZEQP
#undef ZEQ_TEMPLATE
