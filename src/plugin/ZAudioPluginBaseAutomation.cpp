// Automation and undo as far as the registry and the base object use them:
// reports to the host, touches, dropping ramps. The ramps themselves (sample
// positioned scheduling and interpolation) and the undo steps are still to
// come; until then ScheduleAutomationEvent applies a value at once and
// UndoStore records nothing.
#include <cmath>

#include "gui/ZControl.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameter.h"

void ZAudioPluginBase::SendAutomation(int index, double value) {
  ZAutomaton* record = GetAutomaton(index);
  if (!record || !mInterface || GetSendSuppression() > 0) return;
  if (std::fabs(value - record->LastSentValue) < 1e-8) return;
  if (index < GetParameterCount()) mInterface->SendAutomation(index, value);
  UndoStore(index, record->LastSentValue);
  record->LastSentValue = value;
}

void ZAudioPluginBase::ProcessParameterUnTouch(int index, double value) {
  (void)index;
  (void)value;
  mUndo.CurrentParameterItem = nullptr;
}

void ZAudioPluginBase::TouchAutomation(int index, ZSystemEventParams& event) {
  ZGuard("ZAudioPluginBase::Parameter::TouchAutomation", [&] {
    if (mInterface) mInterface->TouchAutomation(index, event);
    ZParameter* parameter = GetParameter(index);
    const double value = parameter ? parameter->GetParameterEdited() : 0.0;
    if (event.Type == ZSystemEventParams::LeftButtonDown)
      ProcessParameterTouch(index, value);
    else if (event.Type == ZSystemEventParams::LeftButtonUp)
      ProcessParameterUnTouch(index, value);
  });
}

void ZAudioPluginBase::ScheduleAutomationEvent(int offset, int index, double value) {
  (void)offset;
  ZGuard("ZAudioPluginBase::SetParameterEdited", [&] {
    ZLockerT<1> state(GetStateLock(), true, 1);
    ZParameter* parameter = GetParameter(index);
    if (parameter && std::fabs(parameter->GetParameterProcessing() - value) >= 1e-8)
      parameter->SetParameterProcessing(value);
  });
}

void ZAudioPluginBase::RemoveAutomationEventsForParameter(int index) {
  ZLockerT<1> state(GetStateLock(), true, 1);
  for (InterpolationState* s = mActiveInterpolations.GetFirst(); s; s = s->GetNext()) {
    if (s->Index != index) continue;
    mActiveInterpolations.Delete(*s, 1);
    mFreeInterpolations.AddLast(s);
    mFreeInterpolations.MoveItem(mFreeInterpolations.GetCount() - 1, 0);
    return;
  }
}

void ZAudioPluginBase::InterpolationClear() {
  ZLockerT<1> state(GetStateLock(), true, 1);
  while (InterpolationState* s = mActiveInterpolations.GetFirst()) {
    mActiveInterpolations.Delete(*s, 1);
    mFreeInterpolations.AddLast(s);
  }
  mEndOfBlockEventPending = false;
}

void ZAudioPluginBase::UndoStore(int index, double oldValue) {
  (void)index;
  (void)oldValue;
}
