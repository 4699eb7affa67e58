// The sub-plug-in slot: module ownership, names, meters and the module's
// part of the host's document.
#include <algorithm>

#include "dsp/kernels/ZArrayGain.h"
#include "data/ZXmlStore.h"
#include "product/ZAudioPluginWithFX.h"

namespace {
// 20 / ln(10): natural logarithms to decibels.
constexpr double SubPluginDecibelsPerNeper = 8.685889638065037;
constexpr double SubPluginMeterFloor = 1e-10;
}  // namespace

void ZAudioPluginWithFX::ZSubPlugin::ModuleDeleter::operator()(ZAudioPlugin* module) const {
  // A prepared module is a child of its host's MIDI processor; it leaves
  // that list before it is freed.
  if (ZAudioPlugin* parent = module->GetParentPlugin()) parent->RemoveChildProcessor(*module);
  delete module;
}

ZAudioPluginWithFX::ZSubPlugin::ZSubPlugin(ZAudioPluginWithFX& host, const ZStringT<60>& id,
                                           const ZStringT<60>& fullName, const ZStringT<60>& name, Factory factory)
    : mHost(host), mID(id), mFullName(fullName), mName(name) {
  MeterIn.Value.Min = 0;
  MeterIn.Value.Max = 1;
  MeterOut.Value.Min = 0;
  MeterOut.Value.Max = 1;
  MeterLevelDetector.Value.Min = 0;
  MeterLevelDetector.Value.Max = 1;

  ZPluginCreateParams params = host.GetCreateParams();
  mModule.reset(&factory(params));
  host.PrepareSubPlugin(*mModule, host.HasHostFlag(HostFlagForwardLatency));

  if (!host.HasOption(OptionVoiceMode)) {
    const ZStringT<4> tilde("~");
    const ZStringT<4> noHelp("");
    MeterIn.SetD(nullptr, "Meters - In", tilde, noHelp);
    MeterInDB.SetD(nullptr, "Meters - In dB", tilde, noHelp);
    MeterOut.SetD(nullptr, "Meters - Out", tilde, noHelp);
    MeterOutDB.SetD(nullptr, "Meters - Out dB", tilde, noHelp);
    MeterGainReduction.SetD(nullptr, "Meters - Gain reduction", tilde, noHelp);
    MeterLevelDetector.SetD(nullptr, "Meters - Level detector", tilde, noHelp);
    MeterInDB.Value.Min = -80;
    MeterOutDB.Value.Min = -80;
    MeterGainReduction.Value.Min = -40;
    MeterGainReduction.Value.Max = 0;
    MeterGainReduction.SetEditedAndProcessing(0);
  }
  for (ZParameter* meter : {static_cast<ZParameter*>(&MeterIn), static_cast<ZParameter*>(&MeterInDB),
                            static_cast<ZParameter*>(&MeterOut), static_cast<ZParameter*>(&MeterOutDB),
                            static_cast<ZParameter*>(&MeterGainReduction),
                            static_cast<ZParameter*>(&MeterLevelDetector)})
    meter->SetSetting(ZParameter::FollowsAudio, true);
  // Meters start at their floor, so the first block's peak shows as it is.
  MeterIn.SetEditedAndProcessing(0);
  MeterOut.SetEditedAndProcessing(0);
  MeterLevelDetector.SetEditedAndProcessing(0);
  MeterInDB.SetEditedAndProcessing(MeterInDB.Value.Min);
  MeterOutDB.SetEditedAndProcessing(MeterOutDB.Value.Min);

  mModule->OnRename.Add(this, &ZSubPlugin::OnRenameHandler);
  // Listed last: a construction that fails before leaves the list as it was.
  host.mSubPlugins.Add(this);
}

ZAudioPluginWithFX::ZSubPlugin::~ZSubPlugin() {
  ZPointerList<ZSubPlugin, 0>& list = mHost.mSubPlugins;
  for (int i = list.GetCount() - 1; i >= 0; --i)
    if (list[i] == this) list.Delete(i, 0, 0);
  mModule.reset();
}

void ZAudioPluginWithFX::ZSubPlugin::Setup() { mHost.SetupSubPlugin(*mModule, true); }

void ZAudioPluginWithFX::ZSubPlugin::AddParameters(ZAudioPluginWithFX& host, const ZStringT<60>& section) {
  if (host.HasOption(OptionVoiceMode) || !host.HasHostFlag(HostFlagMeters)) return;
  host.AddParameter(MeterIn, section);
  host.AddParameter(MeterInDB, section);
  host.AddParameter(MeterOut, section);
  host.AddParameter(MeterOutDB, section);
  if (mModule->HasOption(OptionGainReductionReport)) host.AddParameter(MeterGainReduction, section);
  if (mModule->HasOption(OptionLevelDetector)) host.AddParameter(MeterLevelDetector, section);
}

bool ZAudioPluginWithFX::ZSubPlugin::IsRelevantForSleepOnSilence() { return !mModule->HasOption(OptionVoiceMode); }

void ZAudioPluginWithFX::ZSubPlugin::OnRename() {
  mRenamed = true;
  mHost.InvalidateEditor();
}

void ZAudioPluginWithFX::ZSubPlugin::Store(ZXmlStore& store) {
  static const ZStringAndHashT<24> renamedKey("Renamed");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (mRenamed) item.SetAttribute(renamedKey, ZVariant(char(1)));
  } else {
    mRenamed = item.HasAttribute(renamedKey) && item.GetAttribute().GetInt8() != 0;
  }
  ZXmlItem& settings = item.GetSubItem(ZStringT<60>("PluginSettings"));
  ZXmlStore child(store, settings);
  mModule->StoreAndUpdateSubPlugin(child);
  if (settings.GetAttributes().GetCount() == 0 && settings.GetChildren().GetCount() == 0) settings.Delete();
}

void ZAudioPluginWithFX::ZSubPlugin::ProcessMeters(VolumeMeter& linear, GainMeter& decibels, float** channels,
                                                   int samples, int count) {
  if (!mHost.HasHostFlag(HostFlagMeters) || !channels || count < 1 || !channels[0]) return;
  float peak = 0.0f;
  for (int ch = 0; ch < count && samples > 0; ++ch) {
    if (!channels[ch]) continue;
    peak = std::max(peak, ZArray_MaxAbs_FloatPtr(channels[ch], samples));
  }
  mHost.UpdateMeterParameter(linear, std::sqrt(double(peak)), samples);
  mHost.UpdateMeterParameter(decibels, std::log(std::max(double(peak), SubPluginMeterFloor)) * SubPluginDecibelsPerNeper,
                             samples);
}

void ZAudioPluginWithFX::ZSubPlugin::ProcessMetersSrc(float** channels, int samples, int count) {
  ProcessMeters(MeterIn, MeterInDB, channels, samples, count);
}

void ZAudioPluginWithFX::ZSubPlugin::ProcessMetersDst(float** channels, int samples, int count) {
  ProcessMeters(MeterOut, MeterOutDB, channels, samples, count);
}
