/*
 * Plays the plug-in's host in a test: queued MIDI and automation go to the plug-in ahead of each
 * audio block, and what the plug-in reports back lands in one ordered call list. mMutex guards
 * that list, and readers get copies. The two input queues have no lock, so queue and process on
 * one thread or synchronise outside.
 */
#include "support/ZRecordingHost.h"

#include <algorithm>

ZRecordingHost::ZRecordingHost() {
  mCalls.reserve(ReservedCalls);
  mMIDI.reserve(ReservedEvents);
  mAutomation.reserve(ReservedEvents);
}

void ZRecordingHost::QueueMIDI(int offset, uint8_t status, uint8_t data1, uint8_t data2, uint8_t extra) {
  mMIDI.push_back({offset, {char(status), char(data1), char(data2), char(extra)}});
}

void ZRecordingHost::QueueAutomation(int offset, int index, double value) {
  mAutomation.push_back({offset, index, value});
}

void ZRecordingHost::ProcessBlock(float** inputs, float** outputs, int samples) {
  if (ZAudioPlugin* plugin = GetPlugin()) {
    for (QueuedMIDI& event : mMIDI) plugin->ScheduleMIDIEvent(event.Offset, event.Bytes);
    for (const QueuedAutomation& point : mAutomation)
      plugin->ProcessHostAutomationRequest(point.Offset, point.Index, point.Value);
  }
  // Emptied even when no plug-in is set, so nothing carries over to a later block; clear() keeps
  // the reserved capacity.
  mMIDI.clear();
  mAutomation.clear();
  ProcessAudio(inputs, outputs, samples);
}

void ZRecordingHost::GenerateMIDIEvent(int offset, char* bytes) {
  ZHostCall call{ZHostCall::MIDI};
  call.Offset = offset;
  // Where char is signed, the cast keeps status bytes positive: 0x90 is stored as 144, not -112.
  for (int i = 0; i < 4; ++i) call.Bytes[i] = uint8_t(bytes[i]);
  Record(call);
}

void ZRecordingHost::ReportLatency(int samples) {
  ZAudioPluginInterface::ReportLatency(samples);
  ZHostCall call{ZHostCall::Latency};
  call.Offset = samples;
  Record(call);
}

void ZRecordingHost::Record(const ZHostCall& call) {
  std::lock_guard<std::mutex> guard(mMutex);
  mCalls.push_back(call);
}

std::vector<ZHostCall> ZRecordingHost::GetCalls() const {
  std::lock_guard<std::mutex> guard(mMutex);
  return mCalls;
}

std::vector<ZHostCall> ZRecordingHost::GetCalls(ZHostCall::Kind kind) const {
  // Filters a copy outside the lock; holding mMutex here would deadlock, as GetCalls() takes it.
  std::vector<ZHostCall> calls = GetCalls();
  calls.erase(std::remove_if(calls.begin(), calls.end(), [kind](const ZHostCall& c) { return c.Type != kind; }),
              calls.end());
  return calls;
}

int ZRecordingHost::Count(ZHostCall::Kind kind) const { return int(GetCalls(kind).size()); }

std::vector<int> ZRecordingHost::GetLatencyReports() const {
  std::vector<int> reports;
  for (const ZHostCall& call : GetCalls(ZHostCall::Latency)) reports.push_back(call.Offset);
  return reports;
}

void ZRecordingHost::ClearCalls() {
  std::lock_guard<std::mutex> guard(mMutex);
  mCalls.clear();
}

ZHostBuffers::ZHostBuffers(int buses, int stride, int samples)
    : mStride(stride),
      mSamples(samples),
      mData(size_t(buses * stride), std::vector<float>(size_t(samples), 0.0f)),
      mPointers(size_t(buses * stride)) {
  // With stride 2, bus 1 channel 0 is index 2. The pointers stay valid because the inner vectors
  // are never resized.
  for (size_t i = 0; i < mData.size(); ++i) mPointers[i] = mData[i].data();
}

void ZHostBuffers::Fill(int bus, int channel, float value) {
  std::vector<float>& data = mData[size_t(bus * mStride + channel)];
  std::fill(data.begin(), data.end(), value);
}

void ZHostBuffers::FillAll(float value) {
  for (std::vector<float>& data : mData) std::fill(data.begin(), data.end(), value);
}

// Both gates are declared before mThread, so they exist when the thread starts using them.
ZBusyLock::ZBusyLock(ZSynchronizer& lock, int mode)
    : mThread([this, &lock, mode] {
        lock.Enter(true, mode, false);
        mHeld.Open();
        mRelease.Wait();
        lock.Exit(mode);
      }) {
  mHeld.Wait();
}

ZBusyLock::~ZBusyLock() {
  // Must come before the join, which would otherwise wait forever on a thread still holding the
  // lock.
  mRelease.Open();
  mThread.join();
}
