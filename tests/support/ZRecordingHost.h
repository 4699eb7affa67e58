#pragma once
// A stand-in host adapter on the facade for tests. ZRecordingHost records,
// in order, every call the plug-in makes to its host (automation gestures
// and values, outgoing MIDI, latency reports, name and preset notices), and
// drives blocks as an adapter does: the MIDI and automation queued for the
// coming block are handed to the plug-in first, then ProcessAudio runs with
// the transport the test filled in. ZHostBuffers holds a host's planar
// channel buffers with their pointer array.
//
// Recording is thread-safe and allocates nothing while fewer than
// ReservedCalls calls are held; queueing (QueueMIDI, QueueAutomation)
// allocates nothing below ReservedEvents events per block. So a block
// driven on another thread allocates nothing in the host itself.
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "support/ZThreadTest.h"

struct ZHostCall {
  enum Kind { Start, Perform, Finish, MIDI, Latency, BypassAutomation, NamesChanged, PresetChanged };
  Kind Type = Start;
  // Start, Perform, Finish: the host parameter.
  int Parameter = -1;
  // Perform: the value; BypassAutomation: 1 or 0.
  double Value = 0.0;
  // MIDI: the sample offset in the block; Latency: the samples reported.
  int Offset = 0;
  uint8_t Bytes[4] = {};
};

class ZRecordingHost : public ZAudioPluginInterface {
public:
  static constexpr size_t ReservedCalls = 4096;
  static constexpr size_t ReservedEvents = 256;

  ZRecordingHost();

  // Set-up in the adapters' order: SetPlugin (the host owns the plug-in
  // from then on), SetSampleRate, SetChannels, Setup(false),
  // InterfaceInitialized. Returns the plug-in.
  template <class P>
  P& Open(std::unique_ptr<P> plugin, double rate = 48000.0, int inputs = 2, int outputs = 2,
          const char* name = "VST3") {
    P& p = *plugin.release();
    SetPlugin(p, ZStringT<60>(name));
    SetSampleRate(rate);
    SetChannels(inputs, outputs);
    Setup(false);
    InterfaceInitialized();
    return p;
  }

  // MIDI and host automation for the next block (sample offsets in it).
  void QueueMIDI(int offset, uint8_t status, uint8_t data1, uint8_t data2, uint8_t extra = 0);
  void QueueAutomation(int offset, int index, double value);
  // One block as an adapter drives it: queued MIDI (ScheduleMIDIEvent), then
  // queued automation (ProcessHostAutomationRequest), then ProcessAudio.
  // The queues are emptied.
  void ProcessBlock(float** inputs, float** outputs, int samples);
  // One timer tick (the main loop's 100 ms timer).
  void Tick() { OnTimer(); }

  // What the plug-in told its host, in order.
  std::vector<ZHostCall> GetCalls() const;
  std::vector<ZHostCall> GetCalls(ZHostCall::Kind kind) const;
  int Count(ZHostCall::Kind kind) const;
  // The latencies reported, in order.
  std::vector<int> GetLatencyReports() const;
  void ClearCalls();

  void StartAutomation(int parameter) override { Record({ZHostCall::Start, parameter}); }
  void PerformAutomation(int parameter, double value) override { Record({ZHostCall::Perform, parameter, value}); }
  void FinishAutomation(int parameter) override { Record({ZHostCall::Finish, parameter}); }
  void SendBypassAutomation(bool bypass) override { Record({ZHostCall::BypassAutomation, -1, bypass ? 1.0 : 0.0}); }
  void GenerateMIDIEvent(int offset, char* bytes) override;
  void ReportLatency(int samples) override;
  void UpdateParameterNames() override { Record({ZHostCall::NamesChanged}); }
  void NotifyPresetChanged() override { Record({ZHostCall::PresetChanged}); }

private:
  struct QueuedMIDI {
    int Offset;
    char Bytes[4];
  };
  struct QueuedAutomation {
    int Offset;
    int Index;
    double Value;
  };

  void Record(const ZHostCall& call);

  mutable std::mutex mMutex;
  std::vector<ZHostCall> mCalls;
  std::vector<QueuedMIDI> mMIDI;
  std::vector<QueuedAutomation> mAutomation;
};

// A host's buffers: buses x stride planar channels of samples floats
// (zeroed) and the pointer array over them, bus after bus.
class ZHostBuffers {
public:
  ZHostBuffers(int buses, int stride, int samples);

  float** Get() { return mPointers.data(); }
  int GetSamples() const { return mSamples; }
  // The channel's own storage (also when its pointer was taken away).
  float* Channel(int bus, int channel) { return mData[size_t(bus * mStride + channel)].data(); }
  float* Pointer(int bus, int channel) const { return mPointers[size_t(bus * mStride + channel)]; }
  // The host does not supply this channel.
  void SetNull(int bus, int channel) { mPointers[size_t(bus * mStride + channel)] = nullptr; }
  void Fill(int bus, int channel, float value);
  void FillAll(float value);

private:
  int mStride;
  int mSamples;
  std::vector<std::vector<float>> mData;
  std::vector<float*> mPointers;
};

// Holds a lock (exclusive, or shared with mode 0) on another thread for its
// lifetime, so that blocks find the plug-in busy, as while a set-up or a
// load runs.
class ZBusyLock {
public:
  explicit ZBusyLock(ZSynchronizer& lock, int mode = 1);
  ~ZBusyLock();
  ZBusyLock(const ZBusyLock&) = delete;
  ZBusyLock& operator=(const ZBusyLock&) = delete;

private:
  ZTestGate mHeld;
  ZTestGate mRelease;
  std::thread mThread;
};
