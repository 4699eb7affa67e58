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
//     warning);
//   6 an echo (a quarter of a second at 44.1 kHz, fed back at half) behind
//     a delay it reports as its latency (the product's demo state's), both
//     lines cleared on resume as the format allows, with no timer and no
//     idle: for what a host does with such a plug-in on its own;
//   7 an editor whose window inside the host's asks the embedder to map it
//     (XEmbed) and draws once it is shown and told it is embedded, its
//     events handled in effEditIdle;
//   8 the same, but its _XEMBED_INFO does not ask to be mapped: it never
//     appears;
//   9 an editor that maps its window inside the host's and never draws.
// The others pass their input through scaled by their one parameter.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ZRawEmbedWindow.h"
#include "vst2/vst2plugin.h"

#ifndef ZTEST_RAW_CASE
#error "ZTEST_RAW_CASE selects the case"
#endif

namespace {

constexpr bool ZEditor = ZTEST_RAW_CASE >= 7 && ZTEST_RAW_CASE <= 9;

// The editor of cases 7 to 9: the shared case window, in the X11 window the
// host hands it.
class ZRawCaseEditor final : public Vst2::AEffEditor {
public:
  explicit ZRawCaseEditor(Vst2::AudioEffect* effect) : AEffEditor(effect) {}
  bool getRect(Vst2::ERect** rect) override {
    *rect = &mRect;
    return true;
  }
  bool open(void* parent) override {
    if (!mWindow.Open(reinterpret_cast<uintptr_t>(parent))) return false;
    AEffEditor::open(parent);
    return true;
  }
  void close() override {
    mWindow.Close();
    AEffEditor::close();
  }
  void idle() override { mWindow.Pump(); }

private:
  static constexpr ZRawEmbedWindow::Show ZShow = ZTEST_RAW_CASE == 8   ? ZRawEmbedWindow::Show::AskUnmapped
                                                 : ZTEST_RAW_CASE == 9 ? ZRawEmbedWindow::Show::MapBlank
                                                                       : ZRawEmbedWindow::Show::AskMapped;
  ZRawEmbedWindow mWindow{ZShow};
  Vst2::ERect mRect{0, 0, ZRawEmbedWindow::Height, ZRawEmbedWindow::Width};
};

class ZRawCaseEffect final : public Vst2::AudioEffectX {
public:
  explicit ZRawCaseEffect(Vst2::audioMasterCallback master) : AudioEffectX(master, 1, ZTEST_RAW_CASE == 5 ? 2 : 1) {
    setNumInputs(ZTEST_RAW_CASE == 2 ? 4 : 2);
    setNumOutputs(ZTEST_RAW_CASE == 2 ? 6 : 2);
    setUniqueID(ZTEST_RAW_CASE == 6 ? 0x52617745 : 0x52617743);  // "RawE", "RawC"
    canProcessReplacing();
    programsAreChunks(true);
    if constexpr (ZEditor) setEditor(new ZRawCaseEditor(this));
    if constexpr (ZTEST_RAW_CASE == 6) {
      mLine.assign(2 * EchoFrames, 0.0f);
      mDelay.assign(2 * LatencyFrames, 0.0f);
      setInitialDelay(LatencyFrames);
    }
  }

  bool getEffectName(char* name) override {
    if constexpr (ZTEST_RAW_CASE != 6) return false;
    std::strcpy(name, "Vandrell Raw Echo");
    return true;
  }
  void resume() override {
    if constexpr (ZTEST_RAW_CASE == 6) {
      std::fill(mLine.begin(), mLine.end(), 0.0f);
      std::fill(mDelay.begin(), mDelay.end(), 0.0f);
    }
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
    if constexpr (ZTEST_RAW_CASE == 6) {
      for (Vst2::VstInt32 i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
          float& late = mDelay[size_t(c * LatencyFrames + mLate)];
          const float in = late;
          late = inputs[c][i];
          float& delayed = mLine[size_t(c * EchoFrames + mAt)];
          const float out = in + delayed;
          delayed = 0.5f * out;
          outputs[c][i] = out;
        }
        mAt = (mAt + 1) % EchoFrames;
        mLate = (mLate + 1) % LatencyFrames;
      }
      return;
    }
    const float gain = mGain;
    for (int c = 0; c < cEffect.numOutputs; ++c)
      for (Vst2::VstInt32 i = 0; i < frames; ++i) outputs[c][i] = inputs[c % cEffect.numInputs][i] * gain;
  }

private:
  static constexpr int EchoFrames = 11025;
  static constexpr int LatencyFrames = 2817;
  float mGain = 0.5f;
  std::vector<float> mLine, mDelay;
  int mAt = 0, mLate = 0;
  int mReads = 0;
  float mChunk = 0.0f;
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
