// The AAX adapter object: construction, preparation from the host's stems,
// the private data field, notifications, and the parameters with their
// names, values, texts and automation.
#include "hosts/aax/ZAudioPluginAAXAdapter.h"

#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "hosts/ZHostAdapterShared.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"

namespace {
// A text as 8-bit (diacritics removed), at most length characters.
void ZAAXSetText(const ZStringT<60>& text, AAX_IString* out, int length = -1) {
  if (!out) return;
  const ZStringT<60> cut = length >= 0 && text.GetLength() > length ? text.GetSubString(0, length) : text;
  ZBuffer bytes = cut.GetASCII(1);
  out->Set(reinterpret_cast<const char*>(bytes.GetData()));
}

// The decimal identifier of a plug-in parameter.
void ZAAXParameterID(int index, char (&id)[16]) { std::snprintf(id, sizeof(id), "%d", index); }

double ZAAXClamp(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }
}  // namespace

// --- Construction ----------------------------------------------------------------------

ZAudioPluginAAXAdapter::ZAudioPluginAAXAdapter(ZAudioPlugin& plugin)
    : mOutgoing(new AAX_CMidiPacket[MIDIQueueCapacity]()), mBlock(new AAX_CMidiPacket[MIDIQueueCapacity]()) {
  ZGuard("ZAudioPluginAAXAdapter::ZAudioPluginAAXAdapter", [&] {
    SetPlugin(plugin, ZStringT<60>("AAX"));
    mInitialized = false;
    AAX_CEffectParameters::GetNumberOfChunks(&mKitChunkCount);
    HostName = ZStringT<60>("ProTools");
    SetSampleRate(44100.0);
    Setup(false);
    mInitialized = true;
  });
  InterfaceInitialized();
}

ZAudioPluginAAXAdapter::~ZAudioPluginAAXAdapter() {
  if (mView) mView->mAdapter = nullptr;
  mView = nullptr;
  mChunkCache.Clear();
}

void ZAudioPluginAAXAdapter::PreparePlugin() {
  ZGuard("ZAudioPluginAAXAdapter::PreparePlugin", [&] {
    AAX_IController* controller = Controller();
    uint32_t input = AAX_eStemFormat_None;
    uint32_t output = AAX_eStemFormat_None;
    if (controller) controller->GetInputStemFormat(&input);
    mInputChannels = AAX_STEM_FORMAT_CHANNEL_COUNT(input);
    if (controller) controller->GetOutputStemFormat(&output);
    mOutputChannels = AAX_STEM_FORMAT_CHANNEL_COUNT(output);
    SetChannels(mInputChannels, mOutputChannels);
    Setup(false);
    if (controller) controller->SetSignalLatency(GetPlugin()->GetLatencyToReportToDAW());
  });
}

AAX_Result ZAudioPluginAAXAdapter::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const {
  if (field != ZAAXContext::PrivateData || !data) return AAX_SUCCESS;
  if (size > 0) std::memset(data, 0, size);
  // Only a block with room for the address gets it.
  if (size >= sizeof(void*)) {
    const ZAudioPluginAAXAdapter* self = this;
    std::memcpy(data, &self, sizeof(self));
  }
  return AAX_SUCCESS;
}

AAX_Result ZAudioPluginAAXAdapter::NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) {
  ZGuard("ZAudioPluginAAXAdapter::NotificationReceived", [&] {
    switch (type) {
      case AAX_eNotificationEvent_TrackNameChanged:
        if (data) {
          const ZStringT<60> name(static_cast<const AAX_IString*>(data)->Get());
          if (SetHostInfo_TrackName(name)) GetPlugin()->HostInfoChanged();
        }
        break;
      case AAX_eNotificationEvent_EnteringOfflineMode:
        SetOfflineAndInitialize(true);
        break;
      case AAX_eNotificationEvent_ExitingOfflineMode:
        SetOfflineAndInitialize(false);
        break;
      default:
        break;
    }
  });
  return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

// --- Identifiers ------------------------------------------------------------------------

bool ZAudioPluginAAXAdapter::IsBypassID(AAX_CParamID id) {
  return id && std::strcmp(id, cDefaultMasterBypassID) == 0;
}

int ZAudioPluginAAXAdapter::ParameterIndex(AAX_CParamID id) {
  if (!id || !*id) return -1;
  long long index = 0;
  for (const char* c = id; *c; ++c) {
    if (*c < '0' || *c > '9') return -1;
    index = index * 10 + (*c - '0');
    if (index > 2147483647) return -1;
  }
  return int(index);
}

namespace {
// Runs body with plug-in parameter index under the parameter-set lock (a
// host read: never the state lock, which the road holds for every block);
// false when out of range or not a parameter.
template <class Body>
bool ZAAXWithParameter(ZAudioPlugin& plugin, int index, Body&& body) {
  return plugin.ReadHostParameter(index, body);
}

// The published edited value of plug-in parameter index, or 0.
double ZAAXValue(ZAudioPlugin& plugin, int index) {
  double value = 0.0;
  return plugin.ReadHostValue(index, value) ? value : 0.0;
}
}  // namespace

// --- Registration ---------------------------------------------------------------------

AAX_Result ZAudioPluginAAXAdapter::EffectInit() {
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  ZGuard("ZAudioPluginAAXAdapter::EffectInit", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    float rate = 44100.0f;
    if (Controller() && Controller()->GetSampleRate(&rate) == AAX_SUCCESS) SetSampleRate(double(rate));
    Setup(false);
    // The format announces no longest block: room for four times the usual
    // length covers the hosts' buffer settings (a longer one grows it on
    // the audio thread).
    SetMaximumBlockSize(AnnouncedBlock);
    auto* bypass = new AAX_CParameter<bool>(cDefaultMasterBypassID, "Master Bypass", false,
                                            AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(bypass);
    // Published by the registry's rebuild: no lock.
    const int count = plugin.GetParameterCount();
    for (int i = 0; i < count; ++i) {
      ZStringT<60> name;
      double value = 0.0;
      int steps = 0;
      bool automatable = true;
      ZAAXWithParameter(plugin, i, [&](ZParameter& p) {
        automatable = !IsParameterReadOnlyForHost(i);
        name = p.GetParameterName(false);
        steps = p.GetParameterValueCount();
      });
      value = ZAAXValue(plugin, i);
      char id[16];
      ZAAXParameterID(i, id);
      const ZBuffer ascii = name.GetSubString(0, 32).GetASCII(1);
      auto* parameter = new AAX_CParameter<float>(id, reinterpret_cast<const char*>(ascii.GetData()), float(value),
                                                  AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                                                  AAX_CNumberDisplayDelegate<float, 3u, 0u>(), automatable);
      if (steps > 0) {
        parameter->SetNumberOfSteps(uint32_t(steps));
        parameter->SetType(AAX_eParameterType_Discrete);
      }
      mParameterManager.AddParameter(parameter);
    }
    mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, ZAAXContext::MasterBypass,
                                     &AAX_CPacketDispatcher::GenerateSingleValuePacket);
    PreparePlugin();
    result = AAX_SUCCESS;
  });
  return result;
}

// --- Values ----------------------------------------------------------------------------

AAX_Result ZAudioPluginAAXAdapter::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
  if (IsBypassID(id)) return AAX_CEffectParameters::GetParameterNormalizedValue(id, value);
  if (!value) return AAX_ERROR_NULL_OBJECT;
  *value = 0.0;
  ZGuard("ZAudioPluginAAXAdapter::GetParameterNormalizedValue", [&] {
    *value = ZAAXValue(*GetPlugin(), ParameterIndex(id));
  });
  return AAX_SUCCESS;
}

AAX_Result ZAudioPluginAAXAdapter::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  ZGuard("ZAudioPluginAAXAdapter::SetParameterNormalizedValue", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    if (IsBypassID(id)) {
      if (std::isfinite(value)) plugin.SetBypass(value >= 0.5);
      result = AAX_SUCCESS;
      return;
    }
    if (AAX_IParameter* p = mParameterManager.GetParameterByID(id)) p->SetValueWithFloat(float(value));
    const int index = ParameterIndex(id);
    // A host number that is not finite counts as not given.
    // No sample offset here: the value holds from the next block's start.
    if (index >= 0 && std::isfinite(value)) plugin.ProcessHostAutomationRequestAnyThread(0, index, ZAAXClamp(value));
    result = AAX_SUCCESS;
  });
  return result;
}

AAX_Result ZAudioPluginAAXAdapter::SetParameterNormalizedRelative(AAX_CParamID id, double change) {
  if (IsBypassID(id)) return AAX_SUCCESS;
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  ZGuard("ZAudioPluginAAXAdapter::SetParameterNormalizedRelative", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    const int index = ParameterIndex(id);
    const double current = ZAAXValue(plugin, index);
    const double w = ZAAXClamp(current + (std::isfinite(change) ? change : 0.0));
    if (index >= 0) plugin.ProcessHostAutomationRequestAnyThread(0, index, w);
    if (AAX_IParameter* p = mParameterManager.GetParameterByID(id)) p->SetValueWithFloat(float(w));
    result = AAX_SUCCESS;
  });
  return result;
}

AAX_Result ZAudioPluginAAXAdapter::UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) {
  const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  ZAudioPlugin& plugin = *GetPlugin();
  if (!std::isfinite(value)) return result;
  const double v = ZAAXClamp(value);
  ZGuard("ZAudioPluginAAXAdapter::UpdateParameterNormalizedValue", [&] {
    if (IsBypassID(id)) {
      if (!ZHostEchoScope::IsEcho(this, BypassEcho)) plugin.SetBypass(v >= 0.5);
      return;
    }
    // The host's echo of the plug-in's own report is not taken; any other
    // value is, during a save or load too: a busy plug-in keeps it for the
    // next block. No sample offset: it holds from the next block's start.
    const int index = ParameterIndex(id);
    if (index >= 0 && !ZHostEchoScope::IsEcho(this, index)) plugin.ProcessHostAutomationRequestAnyThread(0, index, v);
  });
  return result;
}

AAX_Result ZAudioPluginAAXAdapter::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
  if (!value) return AAX_ERROR_NULL_OBJECT;
  *value = 0.0;
  if (IsBypassID(id)) return AAX_SUCCESS;
  const bool ok = ZGuard("ZAudioPluginAAXAdapter::GetParameterDefaultNormalizedValue", [&] {
    *value = ZAAXValue(*GetPlugin(), ParameterIndex(id));
  });
  return ok ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

// --- Texts -------------------------------------------------------------------------------

AAX_Result ZAudioPluginAAXAdapter::GetParameterStringFromValue(AAX_CParamID id, double value, AAX_IString* text,
                                                               int32_t maxLength) const {
  if (!text) return AAX_ERROR_NULL_OBJECT;
  const bool ok = ZGuard("ZAudioPluginAAXAdapter::GetParameterStringFromValue", [&] {
    if (IsBypassID(id)) {
      text->Set(value != 0.0 ? (maxLength >= 8 ? "Bypassed" : "Byp") : "Off");
      return;
    }
    ZStringT<60> shown;
    ZAAXWithParameter(*GetPlugin(), ParameterIndex(id),
                      [&](ZParameter& p) { shown = p.GetParameterValueTextFrom01(value); });
    ZAAXSetText(shown, text, maxLength < 0 ? 0 : maxLength);
  });
  return ok ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

namespace {
// The host-visible name of plug-in parameter index, or empty.
ZStringT<60> ZAAXHostName(ZAudioPlugin& plugin, int index) { return plugin.ReadHostName(index, false); }

const char* ZAAXBypassName(int32_t length) {
  if (length >= 13) return "Master Bypass";
  if (length >= 8) return "Mast Byp";
  if (length >= 6) return "MstByp";
  return "MByp";
}
}  // namespace

AAX_Result ZAudioPluginAAXAdapter::GetParameterName(AAX_CParamID id, AAX_IString* name) const {
  if (!name) return AAX_ERROR_NULL_OBJECT;
  const bool ok = ZGuard("ZAudioPluginAAXAdapter::GetParameterName", [&] {
    if (IsBypassID(id)) {
      name->Set("Master Bypass");
      return;
    }
    ZAAXSetText(ZAAXHostName(*GetPlugin(), ParameterIndex(id)).GetSmartShortened(32), name);
  });
  return ok ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result ZAudioPluginAAXAdapter::GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name,
                                                            int32_t length) const {
  if (!name) return AAX_ERROR_NULL_OBJECT;
  const bool ok = ZGuard("ZAudioPluginAAXAdapter::GetParameterNameOfLength", [&] {
    if (IsBypassID(id)) {
      name->Set(ZAAXBypassName(length));
      return;
    }
    ZAAXSetText(ZAAXHostName(*GetPlugin(), ParameterIndex(id)).GetSmartShortened(length < 0 ? 0 : length), name);
  });
  return ok ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

// --- Automation to the host --------------------------------------------------------------

void ZAudioPluginAAXAdapter::StartAutomation(int parameter) {
  char id[16];
  ZAAXParameterID(parameter, id);
  AAX_CEffectParameters::TouchParameter(id);
}

void ZAudioPluginAAXAdapter::PerformAutomation(int parameter, double value) {
  char id[16];
  ZAAXParameterID(parameter, id);
  ZHostEchoScope echo(this, parameter);
  AAX_CEffectParameters::SetParameterNormalizedValue(id, value);
}

void ZAudioPluginAAXAdapter::FinishAutomation(int parameter) {
  char id[16];
  ZAAXParameterID(parameter, id);
  AAX_CEffectParameters::ReleaseParameter(id);
}

void ZAudioPluginAAXAdapter::SendBypassAutomation(bool bypass) {
  ZAudioPlugin& plugin = *GetPlugin();
  plugin.RaiseSendSuppression();
  ZGuard("ZAudioPluginAAXAdapter::SendBypassAutomation", [&] {
    ZHostEchoScope echo(this, BypassEcho);
    AAX_CEffectParameters::SetParameterNormalizedValue(cDefaultMasterBypassID, bypass ? 1.0 : 0.0);
  });
  plugin.LowerSendSuppression();
}
