// VST 2 modules written on the kit alone for the cases the validator must
// judge by the format's rules, chosen by ZTEST_RAW_CASE when built:
//   1 effSetChunk restores exactly but answers 0 (allowed: a warning);
//   2 four inputs and six outputs (every channel gets a buffer);
//   3 effSetChunk and setParameter take two locks in opposite orders, so a
//     state load on the main thread while the audio thread automates
//     deadlocks (the plug-in's fault: a failure, and the validator goes on);
//   4 the older entry point "main" only;
//   5 a second parameter, a meter, that ignores what is set and reads
//     another value each time (VST 2 marks no parameter read-only: a
//     warning).
// Each passes its input through scaled by its gain.
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "vst2/vst2plugin.h"

#ifndef ZTEST_RAW_CASE
#error "ZTEST_RAW_CASE selects the case"
#endif

namespace {

class ZRawCaseEffect final : public Vst2::AudioEffectX {
public:
  explicit ZRawCaseEffect(Vst2::audioMasterCallback master) : AudioEffectX(master, 1, ZTEST_RAW_CASE == 5 ? 2 : 1) {
    setNumInputs(ZTEST_RAW_CASE == 2 ? 4 : 2);
    setNumOutputs(ZTEST_RAW_CASE == 2 ? 6 : 2);
    setUniqueID(0x52617743);  // "RawC"
    canProcessReplacing();
    programsAreChunks(true);
  }

  void setParameter(Vst2::VstInt32 index, float value) override {
    if (index != 0) return;
    if constexpr (ZTEST_RAW_CASE == 3) {
      std::lock_guard<std::mutex> second(mSecond);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard<std::mutex> first(mFirst);
      mGain = value;
    } else {
      mGain = value;
    }
  }
  float getParameter(Vst2::VstInt32 index) override {
    if (index == 1) return float(mReads = (mReads + 1) % 7) / 8.0f;
    return index == 0 ? mGain : 0.0f;
  }
  void getParameterName(Vst2::VstInt32 index, char* text) override {
    std::strcpy(text, index == 0 ? "Gain" : index == 1 ? "Meter" : "");
  }

  Vst2::VstInt32 getChunk(void** data, bool) override {
    mChunk = mGain;
    *data = &mChunk;
    return sizeof mChunk;
  }
  Vst2::VstInt32 setChunk(void* data, Vst2::VstInt32 size, bool) override {
    if (size != sizeof(float) || !data) return 0;
    if constexpr (ZTEST_RAW_CASE == 3) {
      std::lock_guard<std::mutex> first(mFirst);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> second(mSecond);
      std::memcpy(&mGain, data, sizeof(float));
      return 1;
    }
    std::memcpy(&mGain, data, sizeof(float));
    return ZTEST_RAW_CASE == 1 ? 0 : 1;
  }

  void processReplacing(float** inputs, float** outputs, Vst2::VstInt32 frames) override {
    const float gain = mGain;
    for (int c = 0; c < cEffect.numOutputs; ++c)
      for (Vst2::VstInt32 i = 0; i < frames; ++i) outputs[c][i] = inputs[c % cEffect.numInputs][i] * gain;
  }

private:
  float mGain = 0.5f;
  float mChunk = 0.0f;
  int mReads = 0;
  std::mutex mFirst, mSecond;
};

Vst2::AEffect* Make(Vst2::audioMasterCallback master) {
  if (!master) return nullptr;
  return (new ZRawCaseEffect(master))->getAeffect();
}

}  // namespace

#if ZTEST_RAW_CASE == 4
// Only the older entry point (C++ forbids a function named main that does
// not return int, so the symbol is given its name directly).
extern "C" __attribute__((visibility("default"))) Vst2::AEffect* ZRawCaseMain(Vst2::audioMasterCallback master)
    __asm__("main");
Vst2::AEffect* ZRawCaseMain(Vst2::audioMasterCallback master) { return Make(master); }
#else
extern "C" __attribute__((visibility("default"))) Vst2::AEffect* VSTPluginMain(Vst2::audioMasterCallback master) {
  return Make(master);
}
#endif
