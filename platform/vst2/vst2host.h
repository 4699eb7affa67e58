#pragma once
// The host half of our VST 2 kit stand-in: a host callback that records
// what the plug-in asks of it and answers from settable fields (version,
// product string, process level, time information). The offline host and
// the tests use it.
//
// The callback finds its host through the record's user field, which
// Attach sets; calls made while no record is attached yet (during the
// plug-in's creation) go to the host made current on this thread by a
// CreationScope. Recording is thread-safe and allocates nothing while
// fewer than ReservedCalls calls and ReservedEvents received events are
// held (beyond, they are counted but not kept).
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mach/sync.h"
#include "vst2/vst2interfaces.h"

namespace Vst2 {

struct HostCall {
  VstInt32 Opcode = 0;
  VstInt32 Index = 0;
  VstIntPtr Value = 0;
  float Opt = 0.0f;
};

class RecordingHost {
public:
  static constexpr size_t ReservedCalls = 4096;
  static constexpr size_t ReservedEvents = 8192;

  RecordingHost();
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;
  // Sends close when a record is still attached.
  ~RecordingHost();

  // The callback a plug-in gets.
  static VstIntPtr Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt);

  // Makes this host answer the calls of a plug-in under creation on the
  // calling thread.
  class CreationScope {
  public:
    explicit CreationScope(RecordingHost& host);
    ~CreationScope();
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

  private:
    RecordingHost* mPrevious;
  };

  // Calls an entry point (VSTPluginMain) under a creation scope and
  // attaches the record it returns.
  AEffect* Load(AEffect* (*entry)(audioMasterCallback));
  // Takes a record made elsewhere: its user field points here.
  void Attach(AEffect* effect);
  AEffect* Effect() const { return mEffect; }
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  // Sends close; the record is gone afterwards.
  void Close();

  // Answers.
  VstInt32 Version = 2400;
  std::string Product = "Test Host";
  std::atomic<VstInt32> ProcessLevel{kVstProcessLevelRealtime};
  // With HasTime the time query answers a pointer to Time.
  bool HasTime = false;
  VstTimeInfo Time{};
  // Set once the plug-in asked for effIdle calls (audioMasterNeedIdle).
  bool WantsIdle = false;
  // Called after each call is recorded (tests re-enter the plug-in here).
  std::function<void(const HostCall&)> OnCall;
  // Called with true before the records' lock is taken for a call and with
  // false once it is let go: a host that counts the processing thread's
  // waits leaves out those on its own records. Set before loading.
  void (*AroundRecords)(bool entering) = nullptr;

  // Records.
  std::vector<HostCall> Calls();
  size_t CountOf(VstInt32 opcode);
  void ClearRecords();
  // Every MIDI event received with the process-events opcode, in order,
  // and the event count of each received block.
  std::vector<VstMidiEvent> ReceivedEvents();
  std::vector<int> ReceivedBlocks();
  // Without the records' lock: the processing thread reads it around every
  // block, and must not wait while another thread copies the records.
  size_t ReceivedEventCount() const { return mEventCount.load(std::memory_order_acquire); }
  // The last time mask asked for, or -1.
  VstIntPtr LastTimeMask() const { return mLastTimeMask.load(); }

private:
  VstIntPtr Answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  AEffect* mEffect = nullptr;
  OSSpinMutex mMutex;
  std::vector<HostCall> mCalls;
  std::vector<VstMidiEvent> mEvents;
  std::vector<int> mBlocks;
  std::atomic<VstIntPtr> mLastTimeMask{-1};
  // mEvents' size, written under mMutex.
  std::atomic<size_t> mEventCount{0};
};

}  // namespace Vst2
