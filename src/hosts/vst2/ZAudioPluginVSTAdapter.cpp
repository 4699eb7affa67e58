// The VST 2 adapter object: construction and the channel layout,
// parameters and automation, programs, pins and arrangements, capability
// queries, names and the settings chunk.
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"

#include "hosts/ZHostAdapterShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "core/ZMessageBox.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringList.h"
#include "data/ZBuffer.h"
#include "data/ZFile.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"

namespace Vst2 {

namespace {
// Writes a text as zero-terminated ASCII without diacritics, at most
// size - 1 characters.
void ZVST2CopyText(const ZStringT<60>& text, char* out, VstInt32 size) {
  ZBuffer bytes = text.GetASCII(1);
  vst_strncpy(out, reinterpret_cast<const char*>(bytes.GetData()), size);
}

// The parameter of host record index under the parameter-set lock (a host
// read: never the state lock, which the road holds for every block).
template <class Body>
void ZVST2WithParameter(ZAudioPlugin& plugin, VstInt32 index, Body&& body) {
  plugin.ReadHostParameter(index, body);
}

// Shows the exception's message, as construction does for every stretch.
void ZVST2Show(const ZException& e) { ZShowMessageBox(e.GetMessage()); }
}  // namespace

ZAudioPluginVSTAdapter::ZAudioPluginVSTAdapter(audioMasterCallback audioMaster, ZAudioPlugin& plugin,
                                               VstInt32 uniqueID)
    : AudioEffectX(audioMaster, 1, 0),
      outgoingMIDI(new VstMidiEvent[MIDIQueueCapacity]()),
      incomingMIDI(new VstMidiEvent[MIDIQueueCapacity]()),
      blockMIDI(new VstMidiEvent[MIDIQueueCapacity]()),
      takenMIDI(new VstMidiEvent[MIDIQueueCapacity]()),
      sentMIDI(new VstMidiEvent[2 * MIDIQueueCapacity]()),
      sentBlock(new unsigned char[2 * MIDIQueueCapacity * sizeof(VstEvent*) + 32]()) {
  VstInt32 hostVersion = 1;
  const char* const where = "ZAudioPluginVSTAdapter::ZAudioPluginVSTAdapter";
  auto body = [&] {
    if (!ZGuard(where, [&] {
          SetPlugin(plugin, ZStringT<60>("VST"));
          cEffect.numParams = plugin.GetParameterCount();
          hostVersion = getMasterVersion();
          char product[256];
          std::memset(product, 0, sizeof(product));
          getHostProductString(product);
          product[255] = 0;
          HostName = ZStringT<60>(product);
          offlineDetection = std::strcmp(product, "Dream II") != 0;
        }, ZVST2Show))
      return;

    const int inputBuses = plugin.GetInputBusCount();
    const int outputBuses = plugin.GetOutputBusCount();
    int channels = plugin.GetCurrentChannels();
    if (hostVersion <= 2299 && inputBuses >= 1) channels = 2;
    // More than two channels per bus only with surround or ambisonics
    // processing.
    if (!ZAudioPlugin::SurroundActivated && !ZAudioPlugin::AmbisonicsActivated) channels = 2;
    if (channels < 1) channels = 1;
    channelsPerBus = channels;
    plugin.SetCurrentChannels(channels);

    if (!ZGuard(where, [&] {
          auto names = [&](ZStringList& list, int buses, bool input) {
            for (int b = 0; b < buses; ++b) {
              ZStringT<60> prefix = input ? plugin.GetInputBusName(b) : plugin.GetOutputBusName(b);
              const int length = prefix.GetLength();
              const bool digit = length > 0 && prefix[length - 1] >= u'0' && prefix[length - 1] <= u'9';
              prefix << ZStringT<60>(digit ? " ch " : " ");
              for (int n = 1; n <= channels; ++n) list.Add(ZStringFormatter("{0}{1}").arg(prefix).arg(n).GetString());
            }
          };
          names(inputPinNames, inputBuses, true);
          names(outputPinNames, outputBuses, false);
        }, ZVST2Show))
      return;

    if (!ZGuard(where, [&] {
          hostInputChannels = inputBuses * channels;
          hostOutputChannels = outputBuses * channels;
          fullArrangement = true;
          SetChannels(channels, channels);
          plugin.SetCurrentChannels(channels);
          setNumInputs(hostVersion > 99 ? hostInputChannels : (hostInputChannels > 2 ? hostInputChannels : 2));
        }, ZVST2Show))
      return;

    ZGuard(where, [&] {
      setNumOutputs(hostOutputChannels);
      setUniqueID(uniqueID);
      canProcessReplacing(true);
      programsAreChunks(true);
      isSynth(plugin.HasOption(ZAudioPlugin::OptionMIDIInput) && inputBuses * channels == 0);
      ReportLatency(plugin.GetLatencyToReportToDAW());
      // No display to show it on: no editor, so hosts offer their own
      // controls instead of an empty window.
      if (ZWindowSystem::CanShowEditors()) {
        vstEditor = new ZEditor(this);
        setEditor(vstEditor);
      }
      suspend();
    }, ZVST2Show);
  };
  body();
  InterfaceInitialized();
}

ZAudioPluginVSTAdapter::~ZAudioPluginVSTAdapter() {
  chunkStream.Clear();
  // The facade deletes the plug-in, the kit base the editor.
  vstEditor = nullptr;
}

void ZAudioPluginVSTAdapter::open() { needIdle(); }

VstInt32 ZAudioPluginVSTAdapter::fxIdle() {
  ZGuard("ZAudioPluginVSTAdapter::fxIdle", [&] { ZHostRunIdle(); });
  return 1;
}

// --- Parameters ----------------------------------------------------------------------

void ZAudioPluginVSTAdapter::setParameter(VstInt32 index, float value) {
  ZGuard("ZAudioPluginVSTAdapter::setParameter", [&] {
    // The kit's echo of a change the plug-in is reporting itself; every
    // other value applies, during a save or load too.
    if (ZHostEchoScope::IsEcho(this, index)) return;
    double v = std::isnan(value) ? 1.0 : double(value);
    v = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
    // No sample offset in VST 2: the value holds from the next block's start.
    GetPlugin()->ProcessHostAutomationRequestAnyThread(0, index, v);
  });
}

float ZAudioPluginVSTAdapter::getParameter(VstInt32 index) {
  float answer = 0.0f;
  ZGuard("ZAudioPluginVSTAdapter::getParameter", [&] {
    double value;
    if (GetPlugin()->ReadHostValue(index, value)) answer = float(value);
  });
  return answer;
}

void ZAudioPluginVSTAdapter::getParameterName(VstInt32 index, char* text) {
  *text = 0;
  ZGuard("ZAudioPluginVSTAdapter::getParameterName", [&] {
    ZVST2CopyText(GetPlugin()->ReadHostName(index, false).GetSmartShortened(24), text, kVstMaxParamStrLen);
  });
}

bool ZAudioPluginVSTAdapter::canParameterBeAutomated(VstInt32 index) {
  bool answer = true;
  ZGuard("ZAudioPluginVSTAdapter::canParameterBeAutomated", [&] {
    ZVST2WithParameter(*GetPlugin(), index, [&](ZParameter&) { answer = !IsParameterReadOnlyForHost(index); });
  });
  return answer;
}

bool ZAudioPluginVSTAdapter::getParameterProperties(VstInt32 index, VstParameterProperties* properties) {
  if (!properties) return false;
  bool answer = false;
  ZGuard("ZAudioPluginVSTAdapter::getParameterProperties", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    ZVST2WithParameter(plugin, index, [&](ZParameter& p) {
      std::memset(properties, 0, sizeof(*properties));
      const ZStringT<60> name = plugin.GetParameterIDForHost(index, false);
      ZVST2CopyText(name.GetSmartShortened(kVstMaxLabelLen - 1), properties->label, kVstMaxLabelLen);
      ZVST2CopyText(name.GetSmartShortened(kVstMaxShortLabelLen - 1), properties->shortLabel, kVstMaxShortLabelLen);
      if (p.GetParameterType() == 4) properties->flags |= kVstParameterIsSwitch;
      answer = true;
    });
  });
  return answer;
}

void ZAudioPluginVSTAdapter::getParameterDisplay(VstInt32 index, char* text) {
  *text = 0;
  ZGuard("ZAudioPluginVSTAdapter::getParameterDisplay", [&] {
    ZVST2CopyText(GetPlugin()->ReadHostValueText(index), text, kVstMaxParamStrLen);
  });
}

void ZAudioPluginVSTAdapter::getParameterLabel(VstInt32 index, char* label) {
  *label = 0;
  ZGuard("ZAudioPluginVSTAdapter::getParameterLabel", [&] {
    ZStringT<60> units;
    ZVST2WithParameter(*GetPlugin(), index, [&](ZParameter& p) { units = p.GetParameterUnitsName(); });
    ZVST2CopyText(units, label, kVstMaxParamStrLen);
  });
}

VstInt32 ZAudioPluginVSTAdapter::getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) {
  if (!keyName) return 0;
  ZStringT<60> name;
  if (!GetPlugin()->GetKeyName(channel, keyName->thisKeyNumber, name)) return 0;
  ZVST2CopyText(name.GetSmartShortened(63), keyName->keyName, kVstMaxNameLen);
  return 1;
}

VstInt32 ZAudioPluginVSTAdapter::getAutomationState() {
  // The count is published by the registry's rebuild: no lock.
  return GetPlugin()->GetParameterCount() < 1 ? 0 : 4;
}

void ZAudioPluginVSTAdapter::StartAutomation(int parameter) { beginEdit(parameter); }
void ZAudioPluginVSTAdapter::FinishAutomation(int parameter) { endEdit(parameter); }

void ZAudioPluginVSTAdapter::AutomateHost(int parameter, double value) {
  ZAudioPlugin& plugin = *GetPlugin();
  plugin.RaiseSendSuppression();
  struct Lower {
    ZAudioPlugin& Plugin;
    ~Lower() { Plugin.LowerSendSuppression(); }
  } lower{plugin};
  ZHostEchoScope echo(this, parameter);
  setParameterAutomated(parameter, float(value));
}

void ZAudioPluginVSTAdapter::PerformAutomation(int parameter, double value) { AutomateHost(parameter, value); }
void ZAudioPluginVSTAdapter::ChangeParameterValue(int parameter, double value) { AutomateHost(parameter, value); }

void ZAudioPluginVSTAdapter::UpdateParameterNames() {
  ZGuard("ZAudioPluginVSTAdapter::UpdateParameterNames", [&] { updateDisplay(); });
}

void ZAudioPluginVSTAdapter::NotifyPresetChanged() {
  ZGuard("ZAudioPluginVSTAdapter::NotifyPresetChanged", [&] { updateDisplay(); });
}

// --- Programs and chunks ---------------------------------------------------------------

void ZAudioPluginVSTAdapter::getProgramName(char* name) {
  *name = 0;
  ZStringT<60> preset = GetPlugin()->GetCurrentPresetName();
  int tilde = preset.GetLength() - 1;
  while (tilde >= 0 && preset[tilde] != u'~') --tilde;
  if (tilde >= 0) preset = preset.GetSubString(tilde + 1, preset.GetLength() - tilde - 1);
  ZVST2CopyText(preset.GetSubString(0, 23), name, kVstMaxProgNameLen);
}

VstInt32 ZAudioPluginVSTAdapter::getChunk(void** data, bool isPreset) {
  (void)isPreset;
  chunkStream.Clear();
  SaveSettings(chunkStream);
  *data = chunkStream.GetData();
  return VstInt32(chunkStream.GetSize());
}

VstInt32 ZAudioPluginVSTAdapter::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  (void)isPreset;
  if (!data || byteSize < 1) return 0;
  ZBuffer buffer;
  buffer.Attach(data, byteSize);
  return LoadSettings(buffer) ? 1 : 0;
}

// --- Pins and arrangements ---------------------------------------------------------------

bool ZAudioPluginVSTAdapter::PinProperties(VstInt32 index, VstPinProperties* properties, bool input) {
  if (!properties) return false;
  bool answer = false;
  ZGuard(input ? "ZAudioPluginVSTAdapter::getInputProperties" : "ZAudioPluginVSTAdapter::getOutputProperties", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    const int buses = input ? plugin.GetInputBusCount() : plugin.GetOutputBusCount();
    const ZStringList& names = input ? inputPinNames : outputPinNames;
    if (index < 0 || index >= buses * channelsPerBus || index >= names.GetCount()) return;
    ZVST2CopyText(names[index], properties->label, kVstMaxLabelLen);
    switch (channelsPerBus) {
      case 1:
        properties->flags = kVstPinIsActive;
        properties->arrangementType = kSpeakerArrMono;
        break;
      case 2:
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
        properties->arrangementType = kSpeakerArrStereo;
        break;
      case 8:
        properties->flags = kVstPinIsActive | kVstPinUseSpeaker;
        properties->arrangementType = kSpeakerArr71Music;
        break;
      default:
        properties->flags = kVstPinIsActive | kVstPinUseSpeaker;
        properties->arrangementType = kSpeakerArrUserDefined;
        break;
    }
    answer = true;
  });
  return answer;
}

bool ZAudioPluginVSTAdapter::getInputProperties(VstInt32 index, VstPinProperties* properties) {
  return PinProperties(index, properties, true);
}

bool ZAudioPluginVSTAdapter::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
  return PinProperties(index, properties, false);
}

bool ZAudioPluginVSTAdapter::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
  bool answer = false;
  ZGuard("ZAudioPluginVSTAdapter::setSpeakerArrangement", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    const int inputPins = plugin.GetInputBusCount() * channelsPerBus;
    const int outputPins = plugin.GetOutputBusCount() * channelsPerBus;
    // A side with buses needs its arrangement; a side without counts as 0.
    if ((!input && plugin.GetInputBusCount() > 0) || (!output && plugin.GetOutputBusCount() > 0)) return;
    const int inputCount = input ? input->numChannels : 0;
    const int outputCount = output ? output->numChannels : 0;
    if (inputCount < 0 || outputCount < 0 || inputCount > inputPins || outputCount > outputPins) return;
    hostInputChannels = plugin.GetInputBusCount() > 0 ? inputCount : 0;
    hostOutputChannels = outputCount;
    const int clampedInput = plugin.GetInputBusCount() > 0 ? std::min(hostInputChannels, channelsPerBus) : 0;
    const int clampedOutput = std::min(hostOutputChannels, channelsPerBus);
    fullArrangement = hostInputChannels == inputPins && hostOutputChannels == outputPins;
    SetChannels(clampedInput, clampedOutput < 1 ? 1 : clampedOutput);
    answer = true;
  });
  return answer;
}

bool ZAudioPluginVSTAdapter::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
  if (input) *input = nullptr;
  if (output) *output = nullptr;
  return false;
}

// --- Capabilities and names ----------------------------------------------------------------

VstInt32 ZAudioPluginVSTAdapter::canDo(char* text) {
  if (!text) return 0;
  ZAudioPlugin& plugin = *GetPlugin();
  auto any = [text](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (std::strcmp(text, n) == 0) return true;
    return false;
  };
  if (any({"receiveVstEvents", "receiveVstEvent", "receiveVstMidiEvents", "receiveVstMidiEvent"}))
    return plugin.HasOption(ZAudioPlugin::OptionMIDIInput) ? 1 : -1;
  if (any({"sendVstEvents", "sendVstEvent", "sendVstMidiEvents", "sendVstMidiEvent"}))
    return plugin.HasOption(ZAudioPlugin::OptionMIDIOutput) ? 1 : -1;
  if (any({"midiProgramNames", "plugAsChannelInsert", "canMono", "plugAsSend", "receiveVstTimeInfo"})) return 1;
  if (any({"bypass"})) return -1;
  return 0;
}

bool ZAudioPluginVSTAdapter::getEffectName(char* name) {
  return ZGuard("ZAudioPluginVSTAdapter::getEffectName",
                [&] { ZVST2CopyText(GetPlugin()->GetPluginName(), name, kVstMaxEffectNameLen); });
}

bool ZAudioPluginVSTAdapter::getProductString(char* text) {
  return ZGuard("ZAudioPluginVSTAdapter::getProductString",
                [&] { ZVST2CopyText(GetPlugin()->GetPluginName(), text, kVstMaxProductStrLen); });
}

bool ZAudioPluginVSTAdapter::getVendorString(char* text) {
  return ZGuard("ZAudioPluginVSTAdapter::getVendorString",
                [&] { ZVST2CopyText(ZStringT<60>(ZCompany), text, kVstMaxVendorStrLen); });
}

}  // namespace Vst2
