// The VST 2 kit's recording host.
#include "vst2/vst2host.h"

#include <cstring>

namespace Vst2 {

namespace {
thread_local RecordingHost* tVst2CreatingHost = nullptr;
}  // namespace

RecordingHost::RecordingHost() {
  mCalls.reserve(ReservedCalls);
  mEvents.reserve(ReservedEvents);
  mBlocks.reserve(ReservedCalls);
}

RecordingHost::~RecordingHost() { Close(); }

RecordingHost::CreationScope::CreationScope(RecordingHost& host) : mPrevious(tVst2CreatingHost) {
  tVst2CreatingHost = &host;
}
RecordingHost::CreationScope::~CreationScope() { tVst2CreatingHost = mPrevious; }

VstIntPtr RecordingHost::Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  RecordingHost* host = effect && effect->user ? static_cast<RecordingHost*>(effect->user) : tVst2CreatingHost;
  if (!host) return opcode == audioMasterVersion ? 2400 : 0;
  return host->Answer(effect, opcode, index, value, ptr, opt);
}

AEffect* RecordingHost::Load(AEffect* (*entry)(audioMasterCallback)) {
  AEffect* effect = nullptr;
  {
    CreationScope scope(*this);
    effect = entry(&Callback);
  }
  if (effect) Attach(effect);
  return effect;
}

void RecordingHost::Attach(AEffect* effect) {
  mEffect = effect;
  if (effect) effect->user = this;
}

VstIntPtr RecordingHost::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  if (!mEffect) return 0;
  return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

void RecordingHost::Close() {
  if (!mEffect) return;
  AEffect* effect = mEffect;
  mEffect = nullptr;
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

VstIntPtr RecordingHost::Answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
  (void)effect;
  const HostCall call{opcode, index, value, opt};
  if (AroundRecords) AroundRecords(true);
  {
    std::lock_guard<OSSpinMutex> lock(mMutex);
    if (mCalls.size() < ReservedCalls) mCalls.push_back(call);
    if (opcode == audioMasterProcessEvents && ptr) {
      const VstEvents* events = static_cast<const VstEvents*>(ptr);
      if (mBlocks.size() < ReservedCalls) mBlocks.push_back(events->numEvents);
      for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = VstEventSlots(events)[i];
        if (!e || e->type != kVstMidiType || mEvents.size() >= ReservedEvents) continue;
        VstMidiEvent m;
        std::memcpy(&m, e, sizeof(m));
        mEvents.push_back(m);
      }
      mEventCount.store(mEvents.size(), std::memory_order_release);
    }
  }
  if (AroundRecords) AroundRecords(false);
  VstIntPtr answer = 0;
  switch (opcode) {
    case audioMasterVersion:
      answer = Version;
      break;
    case audioMasterGetProductString:
      if (ptr) {
        // The host's buffer holds 64 bytes.
        char* text = static_cast<char*>(ptr);
        std::strncpy(text, Product.c_str(), kVstMaxProductStrLen - 1);
        text[kVstMaxProductStrLen - 1] = 0;
        answer = 1;
      }
      break;
    case audioMasterGetTime:
      mLastTimeMask.store(value);
      answer = HasTime ? reinterpret_cast<VstIntPtr>(&Time) : 0;
      break;
    case audioMasterGetCurrentProcessLevel:
      answer = ProcessLevel.load();
      break;
    case audioMasterProcessEvents:
    case audioMasterNeedIdle:
      WantsIdle = true;
      answer = 1;
      break;
    case audioMasterIOChanged:
    case audioMasterSizeWindow:
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
    case audioMasterWantMidi:
      answer = 1;
      break;
    default:
      break;
  }
  if (OnCall) OnCall(call);
  return answer;
}

std::vector<HostCall> RecordingHost::Calls() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  return mCalls;
}

size_t RecordingHost::CountOf(VstInt32 opcode) {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  size_t n = 0;
  for (const HostCall& c : mCalls) n += c.Opcode == opcode ? 1 : 0;
  return n;
}

void RecordingHost::ClearRecords() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  mCalls.clear();
  mEvents.clear();
  mEventCount.store(0, std::memory_order_release);
  mBlocks.clear();
}

std::vector<VstMidiEvent> RecordingHost::ReceivedEvents() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  return mEvents;
}

std::vector<int> RecordingHost::ReceivedBlocks() {
  std::lock_guard<OSSpinMutex> lock(mMutex);
  return mBlocks;
}

}  // namespace Vst2
