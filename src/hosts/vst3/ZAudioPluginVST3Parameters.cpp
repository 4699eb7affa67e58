// The VST 3 adapter's parameters: registration, values and texts, the
// values the host set since the last block, MIDI mapping, the unit and its
// program list, and the plug-in's automation sent to the host.
#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"

#include <algorithm>
#include <cmath>
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterBool.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// Copies a text as zero-terminated UTF-16 into a 128-unit host string
// (at most 127 units and the terminator).
void ZVST3CopyText(const ZStringT<60>& text, String128 out) {
  // The text is converted with GetUTF16(1) and CopyString16 is given the 128-unit size, so text
  // longer than the host string is cut to fit.
  ZBuffer wide = text.GetUTF16(1);
  CopyString16(out, reinterpret_cast<const TChar*>(wide.GetData()), 128);
}

// A step count for a value count: count - 1 from two values, else 0.
int32 ZVST3Steps(int count) { return count >= 2 ? count - 1 : 0; }

// Meters and switches the product drives are shown, not automated.
int32 ZVST3Flags(bool readOnly) { return readOnly ? ParameterInfo::kIsReadOnly : ParameterInfo::kCanAutomate; }
}  // namespace

bool ZAudioPluginVST3Adapter::HasAudioInputs() { return GetPlugin()->GetInputBusCount() > 0; }

bool ZAudioPluginVST3Adapter::IsBypassedNow() {
  ZParameterBool* bypass = GetPlugin()->GetBypassParameter();
  double value = 0.0;
  return bypass && bypass->ReadPublishedEdited(value) && value > 0.5;
}

int ZAudioPluginVST3Adapter::GetHostParameterCount() {
  // Published by the registry's rebuild: no lock.
  return GetPlugin()->GetParameterCount();
}

void ZAudioPluginVST3Adapter::InitializeEditController() {
  ZAudioPlugin& plugin = *GetPlugin();
  const int count = GetHostParameterCount();
  for (int m = 0; m < count; ++m) {
    ZStringT<60> title;
    int values = 0;
    double defaultValue = 0.0;
    bool readOnly = false;
    plugin.ReadHostParameter(m, [&](ZParameter& p) {
      title = plugin.GetParameterIDForHost(m, false);
      values = p.GetParameterValueCount();
      defaultValue = double(float(p.GetParameterDefaultValue()));
      readOnly = IsParameterReadOnlyForHost(m);
    });
    String128 wide;
    ZVST3CopyText(title, wide);
    parameters.addParameter(wide, nullptr, ZVST3Steps(values), defaultValue, ZVST3Flags(readOnly), ParamID(m),
                            kRootUnitId);
  }
  mRegisteredParameters = count;
  String128 wide;
  ZVST3CopyText(ZStringT<60>("Bypass"), wide);
  parameters.addParameter(wide, nullptr, 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, BypassID,
                          kRootUnitId);
  const int channels = HasAudioInputs() ? 1 : 16;
  for (int c = 0; c < MIDIControllerCount; ++c)
    for (int k = 0; k < channels; ++k) {
      ZStringT<60> title = channels == 1
                               ? ZStringFormatter("MIDI CC {0}").arg(c).GetString()
                               : ZStringFormatter("MIDI CC {0} channel {1}").arg(c).arg(k + 1).GetString();
      ZVST3CopyText(title, wide);
      parameters.addParameter(wide, nullptr, 0, 0.0, 0, ParamID(MIDIControllerID + c + MIDIControllerCount * k),
                              kRootUnitId);
    }
}

tresult ZAudioPluginVST3Adapter::setComponentHandler(IComponentHandler* handler) {
  EditController::setComponentHandler(handler);
  mComponentHandler = handler;
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::setParamNormalized(ParamID id, ParamValue value) {
  const tresult result = EditController::setParamNormalized(id, value);
  {
    ZLockerT<1> lock(mValueListLock, true, 1);
    int i = 0;
    while (i < mHostSetValues.GetCount() && mHostSetValues[i].Id != id) ++i;
    if (i < mHostSetValues.GetCount())
      mHostSetValues[i].Value = value;
    else
      mHostSetValues.Add(setParamNormalizedInstance{id, value});
  }
  // A host's main-thread call: the time to tell of a latency that blocks
  // since the last one changed (a host runs no timer of ours).
  TellLatencyChange();
  return result;
}

ParamValue ZAudioPluginVST3Adapter::getParamNormalized(ParamID id) {
  double answer = 0.0;
  ZGuard("ZAudioPluginVST3Adapter::getParamNormalized", [&] {
    if (id >= MIDIControllerID && id != BypassID) return;
    // What the host set answers until the next block, bypass too.
    {
      ZLockerT<1> lock(mValueListLock, true, 1);
      for (int i = 0; i < mHostSetValues.GetCount(); ++i)
        if (mHostSetValues[i].Id == id) {
          answer = mHostSetValues[i].Value;
          return;
        }
    }
    if (id == BypassID) {
      answer = IsBypassedNow() ? 1.0 : 0.0;
      return;
    }
    double value;
    if (GetPlugin()->ReadHostValue(int(id), value)) answer = value;
  });
  return answer;
}

tresult ZAudioPluginVST3Adapter::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
  if (!string) return kInvalidArgument;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::getParamStringByValue", [&] {
    ZStringT<60> text;
    if (id == BypassID) {
      text = IsBypassedNow() ? "On" : "Off";
    } else if (id >= MIDIControllerID) {
      text = double(value);
    } else {
      GetPlugin()->ReadHostParameter(int(id), [&](ZParameter& p) { text = p.GetParameterValueTextFrom01(value); });
    }
    ZVST3CopyText(text, string);
    result = kResultOk;
  });
  return result;
}

tresult ZAudioPluginVST3Adapter::getParamValueByString(ParamID id, TChar* string, ParamValue& value) {
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::getParamValueByString", [&] {
    value = 0.0;
    // Under the parameter-set lock, as every host read; an unknown
    // identifier reads 0.
    if (string)
      GetPlugin()->ReadHostParameter(int(id), [&](ZParameter& p) {
        value = p.ParseParameterValueText(ZStringT<60>(reinterpret_cast<const ZChar*>(string)));
      });
    // A normalised value, whatever was typed: a macro control parses its
    // text without clamping (its value clamps on setting, the maximum
    // first); a text that is no number counts as 0.
    if (std::isnan(value)) value = 0.0;
    value = std::max(std::min(value, 1.0), 0.0);
    result = kResultOk;
  });
  return result;
}

// --- MIDI mapping, unit, programs -------------------------------------------------------

tresult ZAudioPluginVST3Adapter::getMidiControllerAssignment(int32, int16 channel, CtrlNumber controller,
                                                             ParamID& id) {
  id = ParamID(MIDIControllerID + controller);
  // The channel offset is added only for instruments, matching how the IDs were laid out in
  // InitializeEditController.
  if (!HasAudioInputs()) id += ParamID(MIDIControllerCount * channel);
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::getUnitInfo(int32 index, UnitInfo& info) {
  if (index != 0) return kResultFalse;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  ZVST3CopyText(ZStringT<60>("Root"), info.name);
  info.programListId = ProgramChangeID;
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::getProgramListInfo(int32 index, ProgramListInfo& info) {
  if (index != 0) return kResultFalse;
  info.id = ProgramChangeID;
  ZVST3CopyText(ZStringT<60>("Presets"), info.name);
  // Programs are numbered 0 to 127. process maps ProgramChangeID values to the same range, and
  // getProgramName reports each program's number as its name.
  info.programCount = 128;
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::getProgramName(ProgramListID list, int32 program, String128 name) {
  if (list != ProgramChangeID || !name) return kResultFalse;
  ZVST3CopyText(ZStringFormatter("{0}").arg(program).GetString(), name);
  return kResultOk;
}

tresult ZAudioPluginVST3Adapter::hasProgramPitchNames(ProgramListID, int32) {
  ZStringT<60> name;
  bool named = false;
  // The answer rests only on GetKeyName's return for the arguments -1, -1. The name it fills is
  // discarded.
  ZGuard("ZAudioPluginVST3Adapter::hasProgramPitchNames", [&] { named = GetPlugin()->GetKeyName(-1, -1, name); });
  return named ? kResultOk : kResultFalse;
}

tresult ZAudioPluginVST3Adapter::getProgramPitchName(ProgramListID, int32, int16 pitch, String128 name) {
  ZStringT<60> text;
  bool named = false;
  ZGuard("ZAudioPluginVST3Adapter::getProgramPitchName", [&] { named = GetPlugin()->GetKeyName(0, pitch, text); });
  // The buffer is checked after the plug-in is asked, so a null buffer still triggers the
  // GetKeyName call.
  if (!named || !name) return kResultFalse;
  ZVST3CopyText(text, name);
  return kResultOk;
}

// --- To the host -------------------------------------------------------------------------

// A state load's values are not edits (an automation-writing host would
// record them): the host learns of them from one restart after the load.
void ZAudioPluginVST3Adapter::StartAutomation(int parameter) {
  if (mComponentHandler && !IsLoadingState()) mComponentHandler->beginEdit(ParamID(parameter));
}

void ZAudioPluginVST3Adapter::PerformAutomation(int parameter, double value) {
  if (mComponentHandler && !IsLoadingState()) mComponentHandler->performEdit(ParamID(parameter), value);
}

void ZAudioPluginVST3Adapter::FinishAutomation(int parameter) {
  if (mComponentHandler) mComponentHandler->endEdit(ParamID(parameter));
}

void ZAudioPluginVST3Adapter::SendBypassAutomation(bool bypass) {
  if (!mComponentHandler || IsLoadingState()) return;
  ZAudioPlugin& plugin = *GetPlugin();
  plugin.RaiseSendSuppression();
  ZGuard("ZAudioPluginVST3Adapter::SendBypassAutomation",
         [&] { mComponentHandler->performEdit(BypassID, bypass ? 1.0 : 0.0); });
  plugin.LowerSendSuppression();
}

void ZAudioPluginVST3Adapter::NotifyStateLoaded(bool namesChanged) {
  if (namesChanged) {
    UpdateParameterNames();
    return;
  }
  if (!mComponentHandler) return;
  ZGuard("ZAudioPluginVST3Adapter::NotifyStateLoaded",
         [&] { mComponentHandler->restartComponent(kParamValuesChanged); });
}

void ZAudioPluginVST3Adapter::UpdateParameterNames() {
  if (!mComponentHandler) return;
  ZGuard("ZAudioPluginVST3Adapter::UpdateParameterNames", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    int count = GetHostParameterCount();
    // Positions from N on belong to bypass and the MIDI controllers.
    if (count > mRegisteredParameters) count = mRegisteredParameters;
    for (int i = 0; i < count; ++i) {
      Parameter* registered = parameters.getParameterByIndex(i);
      if (!registered) break;
      ZStringT<60> title;
      int values = 0;
      bool readOnly = false;
      plugin.ReadHostParameter(i, [&](ZParameter& p) {
        title = plugin.GetParameterIDForHost(i, false);
        values = p.GetParameterValueCount();
        readOnly = IsParameterReadOnlyForHost(i);
      });
      ZVST3CopyText(title, registered->getInfo().title);
      registered->getInfo().stepCount = ZVST3Steps(values);
      registered->getInfo().flags = ZVST3Flags(readOnly);
    }
    mComponentHandler->restartComponent(kParamValuesChanged | kParamTitlesChanged);
  });
}
