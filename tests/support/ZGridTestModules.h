#pragma once
// Modules for grid tests: a gain stage with a chosen latency (a real delay
// of that many samples), a mixer summing its inputs, a generator writing a
// constant, and a host whose catalogue holds them.
#include <vector>

#include "product/ZAudioPluginModular.h"
#include "support/ZAudioPluginTest.h"

namespace ZGridTestSupport {

// Output = input delayed by Latency samples (as of the last set-up), times Gain; a mixer sums every
// input bus first; a generator ignores its input and writes Level.
class GridModule : public ZAudioPlugin {
public:
  enum Kind { KindGain, KindMixer, KindGenerator };
  explicit GridModule(Kind kind) : ZAudioPlugin(TestAudioPlugin::Params("GridModule")), mKind(kind) {
    if (kind == KindMixer) SetInputBusCount(2);
  }

  int GetLatency() override { return Latency; }
  void ProcessUpdate() override { ++Updates; }
  void Setup_Locked() override {
    ZAudioPlugin::Setup_Locked();
    mDelay = Latency;
    mLines.assign(8, std::vector<float>(size_t(mDelay > 0 ? mDelay : 1), 0.0f));
    mPosition = 0;
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    ++Blocks;
    if (Throw) throw ZException("GridModule", "Broken.");
    const int C = GetChannelCount();
    const int S = GetBusStride() < 2 ? 2 : GetBusStride();
    const int buses = mKind == KindMixer ? GetInputBusCount() : 1;
    for (int c = 0; c < C && c < 8; ++c) {
      std::vector<float>& line = mLines[size_t(c)];
      int position = mPosition;
      for (int i = 0; i < samples; ++i) {
        float x = 0.0f;
        if (mKind == KindGenerator)
          x = Level;
        else if (inputs)
          for (int b = 0; b < buses; ++b) x += inputs[b * S + c][i];
        if (mDelay > 0) {
          const float y = line[size_t(position)];
          line[size_t(position)] = x;
          position = position + 1 == mDelay ? 0 : position + 1;
          x = y;
        }
        outputs[c][i] = x * Gain;
      }
      if (c + 1 == C || c == 7) mPosition = position;
    }
  }

  // Voices: a plain block; a voice's output is its input times Gain plus
  // VoiceOffset.
  int AllocateVoice(ZVoiceData* voice) override {
    if (voice) new (voice) ZVoiceData();
    return int(sizeof(ZVoiceData));
  }
  int ProcessVoice(const ZVoiceInfo&, ZVoiceData*, float** inputs, float** outputs, int samples, bool) override {
    const int S = GetBusStride() < 2 ? 2 : GetBusStride();
    const int buses = mKind == KindMixer ? GetInputBusCount() : 1;
    for (int c = 0; c < GetChannelCount(); ++c)
      for (int i = 0; i < samples; ++i) {
        float x = 0.0f;
        if (inputs)
          for (int b = 0; b < buses; ++b) x += inputs[b * S + c][i];
        outputs[c][i] = x * Gain + VoiceOffset;
      }
    return 0;
  }

  float Gain = 1.0f;
  float VoiceOffset = 0.0f;
  float Level = 1.0f;
  int Latency = 0;
  bool Throw = false;
  int Blocks = 0;
  int Updates = 0;

private:
  Kind mKind;
  std::vector<std::vector<float>> mLines;
  int mPosition = 0;
  // The latency the last set-up sized the delay for.
  int mDelay = 0;
};

inline ZAudioPlugin& MakeGridGain(ZPluginCreateParams&) { return *new GridModule(GridModule::KindGain); }
inline ZAudioPlugin& MakeGridMixer(ZPluginCreateParams&) { return *new GridModule(GridModule::KindMixer); }
inline ZAudioPlugin& MakeGridGenerator(ZPluginCreateParams&) { return *new GridModule(GridModule::KindGenerator); }

class GridTestHost : public ZAudioPluginModular {
public:
  using Slot = ZAudioPluginModular::ZModularSubPlugin;
  explicit GridTestHost(int lanes = 6) : ZAudioPluginModular(TestAudioPlugin::Params("Grid")) {
    SetLaneCount(lanes);
    AddPluginDescriptor(new ZPluginDescriptor("Gain", "", "", "Tests", MakeGridGain, "", 1, 1, false));
    AddPluginDescriptor(new ZPluginDescriptor("Mixer", "", "", "Tests", MakeGridMixer, "", 2, 1, false));
    AddPluginDescriptor(new ZPluginDescriptor("Generator", "", "", "Tests", MakeGridGenerator, "", 0, 1, false));
  }
  void SetUpAt(double rate, int channels) {
    SetSampleRate(rate);
    SetCurrentChannels(channels);
    Setup();
  }
  Slot& Place(int lane, int stage, const char* type, bool notify = true) {
    return PutPlugin(ZVector2DT<int>(lane, stage), *GetPluginDescriptorByID(type), notify);
  }
  static GridModule& Module(Slot& slot) { return static_cast<GridModule&>(slot.GetModule()); }
  // The cell of plan step index, as (lane, stage).
  std::pair<int, int> StepCell(int index) {
    Slot* slot = &GetStep(index).Slot;
    for (int l = 0; l < GetLaneCount(); ++l)
      for (int s = 0; s < StageCount; ++s)
        if (GetCell(l, s) == slot) return {l, s};
    return {-1, -1};
  }
};

}  // namespace ZGridTestSupport
