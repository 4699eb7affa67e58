/*
 * Builds the multiband limiter from six band limiters and a saturator as the final stage. Every
 * band limiter reads CompensationFactor through its BandThresholdLink. PreProcessAudioInitial
 * recomputes each band's threshold offset from Slope and the band's log-frequency span. It also
 * sums the band ceilings in linear amplitude, sets the compensation or output factor from that
 * sum, and marks the bands changed. Store keeps Slope and Mode as XML attributes.
 */
#include "modules/ZLimiterMBPlugin.h"

#include <algorithm>
#include <cmath>

#include "core/ZStringAndHash.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "modules/ZModuleParameters.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZSaturatorPlugin.h"

ZLimiterMBPlugin::ZLimiterMBPlugin(const ZPluginCreateParams& params) : ZAudioPluginMB(params) {
  InitializePluginID(ZStringT<60>("FaldrenMB"), ZStringT<60>("Dynamics"));
  SetLFOCount(4);
  SetMultiParameterCountOverride(64);
  SetAlternativeID(ZStringT<60>("Sorvik"));
}

ZLimiterMBPlugin::~ZLimiterMBPlugin() = default;

void ZLimiterMBPlugin::InitializePluginFeatures() {
  if (GetBandPluginCount() == 0) CreateBandPlugins<ZLimiterPluginBasic>(BandCount, false);
  // A shared pointer, so one factor written below reaches every band.
  for (int i = 0; i < GetBandPluginCount(); ++i) GetBandLimiter(i).BandThresholdLink = &CompensationFactor;
  // The final stage: a saturator that sees this plug-in as its parent
  // before it initialises, so it takes the ceiling form.
  ZPluginCreateParams params = GetCreateParams();
  std::unique_ptr<ZSaturatorPluginBasic> stage(new ZSaturatorPluginBasic(params));
  ZMakeModuleBasic(*stage);
  // Ownership passes to the base through release.
  SetMasterPlugin(stage.release(), ZStringT<60>("Saturation"));
  ZAudioPluginMB::InitializePluginFeatures();
  ZModuleRegister(*this, Slope, -12.0, 12.0, -3.0, "Slope", "Slope", "");
  Slope.SetSetting(ZParameter::NotifyPlugin, false);
  Slope.SetVersion(30);
}

bool ZLimiterMBPlugin::GetBCParameterID(ZStringT<60>& identifier) {
  // The saturation threshold lived at the top level before the final stage
  // had its own section.
  if (identifier.CompareCS(ZStringT<60>("Threshold")) != 0) return false;
  identifier = ZStringT<60>("Saturation - Threshold");
  return true;
}

double ZLimiterMBPlugin::GetCeiling() {
  ZAudioPlugin* stage = GetMasterPlugin();
  // With the master switch option on and the stage disabled, the stage's ceiling does not apply.
  if (!stage || (HasMBOption(MBMasterSwitch) && !MasterEnabled)) return -1.0;
  return stage->GetCeiling();
}

int ZLimiterMBPlugin::PreProcessAudioInitial(int samples) {
  const int limit = ZAudioPluginMB::PreProcessAudioInitial(samples);
  const int bands = std::min(GetBandPluginCount(), int(BandCount));
  if (bands <= 0) return limit;
  constexpr double k = 0.11512925464970228;
  const double s = Slope.GetProcessingValue();
  // BandCount is fixed, so this is always the last entry, -7.2 dB.
  const double base = ThresholdRanges[BandCount - 1];
  bool changed = false;
  double lower = 1.3010299956639813;  // log10 of 20 Hz
  double sum = 0.0;
  // Band i spans lower to upper. Each band's lower edge is the previous one's upper edge, from 20
  // Hz up to 20 kHz for the last band.
  for (int i = 0; i < bands; ++i) {
    double upper = 4.301029995663981;  // log10 of 20 kHz
    // The band limits hold log10 of their frequencies already.
    if (i + 1 < bands && i < BandLimits.GetCount()) upper = BandLimits[i]->GetProcessingValue();
    // Tilt over the band's log-frequency centre, never below the base.
    const double t = ((lower + upper) * 0.16666666666666666 - 0.4336766652213271) * s + base - std::min(0.0, s);
    ZLimiterPlugin& band = GetBandLimiter(i);
    if (std::fabs(t - band.BandThresholdOffset) >= 1e-10) {
      band.BandThresholdOffset = t;
      changed = true;
    }
    // k is ln(10) / 20, so this is 10^((threshold + t) / 20). Six bands at threshold 0 with t =
    // -7.2 give 0.4365 each and a sum of about 2.619.
    sum += std::exp((band.Threshold.GetProcessingValue() + t) * k);
    lower = upper;
  }
  double factor = 1.0;
  float output = 1.0f;
  if (Mode != ZLimiterMBMode::Manual && sum > 0.0) {
    if (Mode == ZLimiterMBMode::AutomaticOutputGain)
      output = float(1.0 / sum);
    else
      factor = 1.0 / sum;
  }
  if (std::fabs(factor - CompensationFactor) >= 1e-10 || std::fabs(double(output) - OutputFactor) >= 1e-10) {
    CompensationFactor = factor;
    OutputFactor = output;
    changed = true;
  }
  if (changed)
    for (int i = 0; i < bands; ++i) GetBandLimiter(i).SetChangePending();
  return limit;
}

void ZLimiterMBPlugin::Store(ZXmlStore& store) {
  ZAudioPluginMB::Store(store);
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> slope{ZStringT<60>("LimiterSlope")}, mode{ZStringT<60>("LimiterMode")};
  if (store.IsSaving()) {
    const double v = Slope.GetProcessingValue();
    // Only a slope that differs from the default -3 is written.
    if (std::fabs(v + 3.0) >= 1e-10) item.SetAttribute(slope, ZVariant(v));
    item.SetAttribute(mode, ZVariant(ZStringT<60>(ZLimiterMBMode::Names[std::clamp(int(Mode), 0, 2)])));
    return;
  }
  double v = -3.0;
  if (item.HasAttribute(slope)) {
    const double loaded = item.GetAttribute().GetDouble();
    // Absent or non-finite values keep -3; others are clamped to -12 .. 12.
    if (std::isfinite(loaded)) v = std::clamp(loaded, -12.0, 12.0);
  }
  Slope.SetEditedAndProcessing(v);
  if (item.HasAttribute(mode)) {
    const ZStringT<60> name = item.GetAttribute().GetString();
    int found = 0;
    for (int i = 0; i < ZLimiterMBMode::Count; ++i)
      if (name.Compare(ZStringT<60>(ZLimiterMBMode::Names[i])) == 0) found = i;
    Mode = found;
  }
}
