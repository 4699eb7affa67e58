#pragma once
// ZAudioPluginInterface: the facade through which a host adapter drives its
// plug-in. Each adapter derives from it and fills the pure operations with
// host calls. So far the facade binds the plug-in and carries what the
// plug-in core calls on it: value reports, touches and the names update;
// set-up, processing, gestures and the settings document come with the
// host-interface work.
#include "core/ZEvent.h"
#include "core/ZString.h"

class ZAudioPlugin;
struct ZSystemEventParams;

class ZAudioPluginInterface : public ZEventTarget {
public:
  ZAudioPluginInterface() = default;
  ZAudioPluginInterface(const ZAudioPluginInterface&) = delete;
  ZAudioPluginInterface& operator=(const ZAudioPluginInterface&) = delete;
  ~ZAudioPluginInterface() override;

  // A mouse event on the control of host parameter index.
  virtual void TouchAutomation(int parameter, ZSystemEventParams& event) {
    (void)parameter;
    (void)event;
  }
  // The adapter opens a gesture, sends a normalised value, closes the
  // gesture at its host.
  virtual void StartAutomation(int parameter) = 0;
  virtual void PerformAutomation(int parameter, double value) = 0;
  virtual void FinishAutomation(int parameter) = 0;
  // The adapter emits an outgoing MIDI message.
  virtual void GenerateMIDIEvent(int offset, char* bytes) = 0;
  // Records the latency the host is told; adapters call this first, then
  // tell their host. Main thread (or the audio thread's delayed report).
  virtual void ReportLatency(int samples) { mRecordedLatency.store(samples, std::memory_order_relaxed); }
  // The plug-in's parameter names changed: the adapter makes its host read
  // them again.
  virtual void UpdateParameterNames() {}

  // Links facade and plug-in both ways, keeps the interface name ("AU",
  // "VST", "VST3", "AAX") and runs the plug-in's InitializePlugin; a
  // ZException from it is shown in a message box. Host main thread.
  void SetPlugin(ZAudioPlugin& plugin, const ZStringT<60>& name);
  ZAudioPlugin* GetPlugin() const { return mPlugin; }
  const ZStringT<60>& GetInterfaceName() const { return mInterfaceName; }

  // Reports one value of a host-visible parameter to the host
  // (PerformAutomation) with the plug-in's sending suppressed meanwhile, so
  // the host's echo is ignored; other indices are ignored.
  void SendAutomation(int index, double value);

  int GetRecordedLatency() const { return mRecordedLatency.load(std::memory_order_relaxed); }
  // The latency check of the next timer tick: 0 none, 1 report the latency
  // if it changed, 2 report it in any case. Any thread.
  void SetLatencyCheckRequest(uint8 request) { mLatencyCheckRequest.store(request, std::memory_order_relaxed); }
  uint8 GetLatencyCheckRequest() const { return mLatencyCheckRequest.load(std::memory_order_relaxed); }

private:
  std::atomic<int32> mRecordedLatency{0};
  std::atomic<uint8> mLatencyCheckRequest{0};
  ZStringT<60> mInterfaceName;
  ZAudioPlugin* mPlugin = nullptr;
};
