// ZAudioPluginInterface: binding and set-up of the plug-in, host
// information, automation gestures and the timer. The processing entry is
// in ZAudioPluginProcess.cpp, the host settings document in
// ZAudioPluginSettings.cpp.
#include "plugin/ZAudioPluginInterface.h"

#include <algorithm>
#include <cmath>

#include "core/ZMessageBox.h"
#include "core/ZModule.h"
#include "gui/ZControl.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZMultiParameter.h"

// Keeps one plug-in in step with what its host announces and passes automation and latency back to
// the host. Set-up calls store rate, channels and block length, and Setup applies the channels and
// reports the latency. The plug-in's own state changes under its main, processing and state locks,
// taken in that order, while atomic copies serve the audio thread. Gestures live in a list under
// the facade's own lock: touches and sent values open or refresh them, and a button release or the
// timer closes them. Latency requests are left in an atomic flag that the timer picks up. Until
// SetPlugin has run, the methods find no plug-in and do nothing with it.
ZAudioPluginInterface::ZAudioPluginInterface() { Start(TimerInterval); }

ZAudioPluginInterface::~ZAudioPluginInterface() {
  // The timer stops first, so no tick starts on a plug-in that is being taken down.
  Stop();
  ZAudioPlugin* plugin = mPlugin;
  if (!plugin) return;
  // Read now because the plug-in is gone by the time the module is released.
  ZModule* module = plugin->GetCreateParams().Module;
  ZGuard("ZAudioPluginInterface::~ZAudioPluginInterface", [plugin] { plugin->DestroyPlugin(); });
  mPlugin = nullptr;
  delete plugin;
  // Releases the reference SetPlugin added, last, so that it covers the plug-in's deletion too.
  if (module) ZModuleDecRef(*module);
}

// --- Set-up ------------------------------------------------------------------------------

void ZAudioPluginInterface::SetPlugin(ZAudioPlugin& plugin, const ZStringT<60>& name) {
  if (ZModule* module = plugin.GetCreateParams().Module) ZModuleAddRef(*module);
  mPlugin = &plugin;
  // Linked before InitializePlugin, so that the plug-in can already reach its facade there.
  plugin.SetPluginInterface(this);
  mInterfaceName = name;
  try {
    // A ZException does not end the set-up: the plug-in stays owned and the steps below still run.
    plugin.InitializePlugin();
  } catch (const ZException& e) {
    ZShowMessageBox(e.GetMessage());
  }
  const int channels = plugin.GetMaximumChannels();
  mInputChannels.store(channels, std::memory_order_relaxed);
  mOutputChannels.store(channels, std::memory_order_relaxed);
  plugin.SetCurrentChannels(channels);
  mPluginChannels.store(channels, std::memory_order_relaxed);
  mSampleRate.store(plugin.GetSampleRate(), std::memory_order_relaxed);
  // The processing room for the widest layout and the usual block length,
  // so that the audio thread does not allocate for them.
  const int buses = std::max({plugin.GetInputBusCount(), plugin.GetOutputBusCount(), 1});
  // Two input buses, one output bus and 6 channels need 2 * 6 = 12 pointer slots. Mono counts as a
  // stride of 2.
  EnsureProcessingRoom(std::max(plugin.GetRequestedMaxBlockSize(), 1), buses * StrideFor(channels));
  // Room for a gesture on every host parameter.
  ZLockerT<1> lock(mLock, true, 1);
  // A parameter has at most one record, so this count suffices and OpenGesture need not grow the
  // list when a value arrives on the audio thread.
  mAutomationList.AllocateUp(plugin.GetParameterCount());
}

bool ZAudioPluginInterface::SetSampleRate(double rate) {
  if (!mPlugin || !std::isfinite(rate) || rate <= 0.0) return false;
  if (std::fabs(rate - mPlugin->GetSampleRate()) < 1e-10) return false;
  {
    // The road reads the rate under these locks.
    ZLockerT<1> main(mPlugin->GetMainLock(), true, 1);
    ZLockerT<1> processing(mPlugin->GetProcessingLock(), true, 1);
    ZLockerT<1> state(mPlugin->GetStateLock(), true, 1);
    mPlugin->SetSampleRate(rate);
  }
  mSampleRate.store(rate, std::memory_order_relaxed);
  return true;
}

bool ZAudioPluginInterface::SetChannels(int inputs, int outputs) {
  inputs = std::max(inputs, 0);
  outputs = std::max(outputs, 0);
  // The exchange stores the new count and yields the old one in one step, so the counts are kept
  // even when the result is false.
  const int oldInputs = mInputChannels.exchange(inputs, std::memory_order_relaxed);
  const int oldOutputs = mOutputChannels.exchange(outputs, std::memory_order_relaxed);
  return oldInputs != inputs || oldOutputs != outputs;
}

void ZAudioPluginInterface::SetMaximumBlockSize(int samples) {
  if (!mPlugin || samples < 1) return;
  ZAudioPlugin& plugin = *mPlugin;
  const int buses = std::max({plugin.GetInputBusCount(), plugin.GetOutputBusCount(), 1});
  // The host's counts take part because they can exceed the plug-in's widest layout.
  const int channels = std::max({plugin.GetMaximumChannels(), GetInputChannels(), GetOutputChannels(), 1});
  ZGuard("ZAudioPluginInterface::SetMaximumBlockSize", [&] {
    const int block = std::min(samples, MaxAnnouncedBlock);
    // The room comes first: if it cannot be made, the plug-in is not told of the longer block.
    EnsureProcessingRoom(block, buses * StrideFor(channels));
    plugin.SetHostMaxBlockSize(block);
  });
}

bool ZAudioPluginInterface::SetOffline(bool offline) {
  // Compared before locking, so an unchanged flag does not wait for a running block.
  if (!mPlugin || mPlugin->IsOffline() == offline) return false;
  ZLockerT<1> main(mPlugin->GetMainLock(), true, 1);
  ZLockerT<1> processing(mPlugin->GetProcessingLock(), true, 1);
  ZLockerT<1> state(mPlugin->GetStateLock(), true, 1);
  mPlugin->SetOffline(offline);
  return true;
}

void ZAudioPluginInterface::SetOfflineAndInitialize(bool offline) {
  if (SetOffline(offline)) Setup(false);
}

void ZAudioPluginInterface::Setup(bool onlyIfChanged) {
  if (!mPlugin) return;
  ZAudioPlugin& plugin = *mPlugin;
  int count = std::max(GetInputChannels(), GetOutputChannels());
  // May change count, hence its place before the comparison. One input and two output channels
  // enter as 2.
  plugin.PostProcessFullChannels(count);
  if (onlyIfChanged && plugin.GetCurrentChannels() == count) return;
  {
    // Held only for the store; plugin.Setup below is called after these locks are released.
    ZLockerT<1> main(plugin.GetMainLock(), true, 1);
    ZLockerT<1> processing(plugin.GetProcessingLock(), true, 1);
    ZLockerT<1> state(plugin.GetStateLock(), true, 1);
    plugin.SetCurrentChannels(count);
  }
  // The host may bring more channels than the plug-in's widest layout:
  // their pointer room now, not on the audio thread.
  const int buses = std::max({plugin.GetInputBusCount(), plugin.GetOutputBusCount(), 1});
  // Only the pointer slots may be short here, so the sample length is passed on unchanged. One bus
  // with room for 2 slots grows when the host brings 6 channels.
  if (buses * StrideFor(count) > mRoomSlots) EnsureProcessingRoom(std::max(mRoomSamples, 1), buses * StrideFor(count));
  mPluginChannels.store(count, std::memory_order_relaxed);
  plugin.Setup();
  // Follows Setup, which may change the latency. The request then lets the next tick compare it
  // with the value CheckLatency last saw.
  plugin.ReportFullLatency();
  plugin.DisableNeedReportLatency();
  SetLatencyCheckRequest(1);
}

bool ZAudioPluginInterface::SetHostInfo_TrackName(const ZStringT<60>& name) {
  if (!mPlugin || mPlugin->TrackName.Compare(name) == 0) return false;
  mPlugin->TrackName = name;
  return true;
}

bool ZAudioPluginInterface::SetHostInfo_TrackColor(ZColor color) {
  if (!mPlugin) return false;
  const ZColor& old = mPlugin->TrackColor;
  if (old.R == color.R && old.G == color.G && old.B == color.B && old.A == color.A) return false;
  mPlugin->TrackColor = color;
  return true;
}

bool ZAudioPluginInterface::SetHostInfo_PostFader(bool postFader) {
  if (!mPlugin || mPlugin->PostFader == postFader) return false;
  mPlugin->PostFader = postFader;
  return true;
}

// --- Automation gestures ----------------------------------------------------------------

void ZAudioPluginInterface::TouchAutomation(int parameter, ZSystemEventParams& event) {
  // A control of a parameter the host does not see (the bypass switch's)
  // opens no gesture: the host would be told of an index it never listed.
  if (!mPlugin || parameter < 0 || parameter >= mPlugin->GetParameterCount()) return;
  if (event.type == ZSystemEventParams::LeftButtonDown)
    AddAutomationParameter(parameter);
  else if (event.type == ZSystemEventParams::LeftButtonUp)
    RemoveAutomationParameter(parameter);
}

// Call with mLock held; the index is good only until the list changes or the lock is released.
int ZAudioPluginInterface::FindAutomationParameter(int parameter) const {
  for (int i = 0; i < mAutomationList.GetCount(); ++i)
    if (mAutomationList[i].Parameter == parameter) return i;
  return -1;
}

void ZAudioPluginInterface::AddAutomationParameter(int parameter) { OpenGesture(parameter, true); }

void ZAudioPluginInterface::OpenGesture(int parameter, bool wait) {
  // Without wait, a lock held elsewhere means no gesture is opened or refreshed this time.
  if (!mLock.Enter(wait, 1, false)) return;
  struct Held {
    ZLock& Lock;
    // Releases the lock on the early return below and when StartAutomation throws.
    ~Held() { Lock.Exit(1); }
  } held{mLock};
  const int64 now = ZAudioPluginBase::GetTimeMilliseconds();
  const int i = FindAutomationParameter(parameter);
  if (i >= 0) {
    // An open gesture only gets a new time, so the host sees one start however many values follow.
    mAutomationList[i].Time = now;
    return;
  }
  // Listed and started under one lock, so no other thread can finish the gesture before its start
  // was sent.
  mAutomationList.Add(ParameterAutomation{parameter, now});
  StartAutomation(parameter);
}

void ZAudioPluginInterface::RemoveAutomationParameter(int parameter) {
  ZLockerT<1> lock(mLock, true, 1);
  const int i = FindAutomationParameter(parameter);
  // The timer may have closed the gesture before the button was released; the host then gets no
  // second finish.
  if (i < 0) return;
  FinishAutomation(parameter);
  mAutomationList.Delete(i, 0, 0);
}

int ZAudioPluginInterface::GetOpenGestureCount() {
  ZLockerT<1> lock(mLock, true, 1);
  return mAutomationList.GetCount();
}

void ZAudioPluginInterface::SendAutomation(int index, double value) {
  if (!mPlugin || index < 0 || index >= mPlugin->GetParameterCount()) return;
  // Raised and lowered outside the guarded block, so a failure held by the guard still reaches the
  // lowering.
  mPlugin->RaiseSendSuppression();
  ZGuard("ZAudioPluginInterface::SendAutomation", [&] {
    // The gesture stays open while values flow. Only tried: reports may
    // come from the audio thread, and a gesture missed while another
    // thread walks the list is opened by the next value.
    OpenGesture(index, false);
    // The value is sent even when the gesture could not be opened.
    PerformAutomation(index, value);
  });
  mPlugin->LowerSendSuppression();
}

// --- Parameter classes ----------------------------------------------------------------

bool ZAudioPluginInterface::IsParameterReadOnlyForHost(int index) {
  if (!mPlugin || index < 0 || index >= mPlugin->GetParameterCount()) return false;
  ZParameter* parameter = mPlugin->GetParameter(index);
  if (!parameter) return false;
  if (parameter->IsHostReadOnly()) return true;
  // Only type 4 parameters are looked up among the multi parameters; the rest are settled by their
  // own flag above.
  if (parameter->GetParameterType() != 4) return false;
  for (ZAudioPlugin::ZMultiParameter* multi : mPlugin->GetMultiParameters())
    if (multi->IsBound(*parameter)) return true;
  return false;
}

// --- Timer ---------------------------------------------------------------------------------

void ZAudioPluginInterface::OnTimer() {
  // The steps share one guard, so an exception in one skips those after it until the next tick. A
  // request raised by the last step is seen by CheckLatency on a later tick.
  ZGuard("ZAudioPluginInterface::OnTimer", [this] {
    CloseStaleGestures();
    CheckLatency();
    RunDueLatencyReports();
  });
}

void ZAudioPluginInterface::CloseStaleGestures() {
  ZLockerT<1> lock(mLock, true, 1);
  if (mAutomationList.IsEmpty()) return;
  const int64 now = ZAudioPluginBase::GetTimeMilliseconds();
  int i = 0;
  while (i < mAutomationList.GetCount()) {
    // A copy, because the list entry is deleted below.
    const ParameterAutomation record = mAutomationList[i];
    // The distance in either direction, so a clock that was set back cannot keep a gesture open. A
    // touch at 5000 has age 900 at 5900 and stays; with the clock at 3500 its age is 1500 and it
    // is closed.
    const int64 age = record.Time > now ? record.Time - now : now - record.Time;
    if (age <= GestureTimeout) {
      ++i;
      continue;
    }
    FinishAutomation(record.Parameter);
    // i stays, since the next record moves into this place.
    mAutomationList.Delete(i, 0, 0);
  }
}

void ZAudioPluginInterface::CheckLatency() {
  uint8 request = GetLatencyCheckRequest();
  if (request == 0 || !mPlugin) return;
  const int latency = mPlugin->GetLatencyToReportToDAW();
  // With request 1 and a latency of 64 that was 64 at the last report from here, nothing is sent;
  // request 2 sends it anyway.
  if (request != 1 || latency != mComparedLatency) {
    mComparedLatency = latency;
    mPlugin->ReportFullLatency();
    mPlugin->DisableNeedReportLatency();
  }
  // A request raised meanwhile stays for the next tick.
  mLatencyCheckRequest.compare_exchange_strong(request, 0, std::memory_order_relaxed);
}

void ZAudioPluginInterface::RunDueLatencyReports() {
  if (!mPlugin) return;
  ZPointerList<ZAudioPlugin, 0> plugins;
  plugins.Add(mPlugin);
  mPlugin->GetAudioPluginList(plugins);
  for (int i = 0; i < plugins.GetCount(); ++i) {
    ZAudioPlugin* plugin = plugins[i];
    bool seen = false;
    // The gathered list may name a plug-in twice; a repeat is skipped so that it is handled once
    // per tick.
    for (int j = 0; j < i && !seen; ++j) seen = plugins[j] == plugin;
    if (seen) continue;
    // Both asked: the flag is taken either way.
    const bool due = plugin->TakeLatencyReportDue();
    if (!due && !plugin->IsLatencyUpdateDue()) continue;
    if (!plugin->ReportLatencyNow(true, false)) {
      // Retried after the next block.
      plugin->SetLatencyCountdown(0);
      continue;
    }
    // A plug-in without a facade of its own has no check to request. Others compare their latency
    // on their facade's next tick.
    if (ZAudioPluginInterface* facade = plugin->GetPluginInterface()) facade->SetLatencyCheckRequest(1);
  }
}
