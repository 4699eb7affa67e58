#pragma once
// Band plug-ins and a multiband plug-in for the multiband tests: an identity
// band with a settable latency (a real delay), tail and gain-reduction
// curve, and a multiband plug-in over N such bands, opened by the
// recording host at 48 kHz, stereo.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/multiband/ZAudioPluginMB.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

namespace ZMultibandTestSupport {

class IdentityBand : public ZAudioPlugin {
public:
  static constexpr int MaxLatency = 8192;
  explicit IdentityBand(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
    Settings.SleepOnSilence = 0;
    for (auto& line : Lines) line.assign(MaxLatency, 0.0f);
    if (reportsGainReduction) SetOption(OptionGainReductionReport, true);
  }
  // Bands made while this is set declare that they report gain reduction.
  static inline bool reportsGainReduction = false;
  int GetLatency() override { return Latency; }
  int GetTailSamples() override { return Tail; }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    const int stride = GetBusStride();
    for (int c = 0; c < GetProcessingChannels() && c < 2; ++c) {
      const float* in = inputs ? inputs[c] : nullptr;
      float* out = outputs[c];
      if (!out) continue;
      for (int i = 0; i < samples; ++i) {
        const float x = in ? in[i] * Gain : 0.0f;
        if (Latency > 0) {
          std::vector<float>& line = Lines[size_t(c)];
          const int p = Positions[c];
          out[i] = line[size_t(p)];
          line[size_t(p)] = x;
          Positions[c] = (p + 1) % Latency;
        } else {
          out[i] = x;
        }
      }
    }
    (void)stride;
    if (Reduction < 1.0f && GetParentPlugin()) {
      Curve.assign(size_t(samples), Reduction);
      float* curves[2] = {Curve.data(), Curve.data()};
      GetParentPlugin()->ProcessGainReport(*this, curves, samples, 2);
    }
  }
  // Main thread, before processing.
  void SetLatency(int samples) {
    Latency = samples;
    Positions[0] = Positions[1] = 0;
    for (auto& line : Lines) std::fill(line.begin(), line.end(), 0.0f);
  }

  int Latency = 0;
  int Tail = 0;
  float Gain = 1.0f;
  float Reduction = 1.0f;
  std::vector<float> Lines[2];
  int Positions[2] = {0, 0};
  std::vector<float> Curve;
};

class TestMultiband : public ZAudioPluginMB {
public:
  TestMultiband(int bands, uint16 options, int defaultBands = 3) : ZAudioPluginMB(TestAudioPlugin::Params("Multiband")) {
    Settings.SleepOnSilence = 0;
    SetMBOptions(options);
    if (coreOptions) SetOption(Option(coreOptions), true);
    DefaultBandCount = defaultBands;
    CreateBandPlugins<IdentityBand>(bands, false);
    for (int i = 0; i < bands; ++i) Band(i).Curve.reserve(IdentityBand::MaxLatency);
    if (withMaster) {
      ZPluginCreateParams params = GetCreateParams();
      SetMasterPlugin(new IdentityBand(params), ZStringT<60>("Master"));
      Master().Curve.reserve(IdentityBand::MaxLatency);
    }
  }
  IdentityBand& Band(int index) { return static_cast<IdentityBand&>(GetBandPlugin(index)); }
  IdentityBand& Master() { return static_cast<IdentityBand&>(*GetMasterPlugin()); }
  static inline bool withMaster = false;
  // Plug-in core options the next multiband plug-ins are made with.
  static inline uint64 coreOptions = 0;
};

// The default option word with latency alignment.
constexpr uint16 AlignedOptions = 0x4168 | ZAudioPluginMB::MBLatencyAlignment;

class MultibandFixture : public AudioPluginFixture {
protected:
  // A fresh host (the previous one and its plug-in go) with a new
  // multiband plug-in.
  TestMultiband& Open(int bands, uint16 options = AlignedOptions, int defaultBands = 3) {
    HostObject.reset();
    HostObject = std::make_unique<ZRecordingHost>();
    return HostObject->Open(std::make_unique<TestMultiband>(bands, options, defaultBands), 48000.0, 2, 2);
  }
  // The same over bands that declare their gain-reduction reports, so that
  // the multiband plug-in meters them.
  TestMultiband& OpenReporting(int bands, uint16 options = AlignedOptions, int defaultBands = 3) {
    IdentityBand::reportsGainReduction = true;
    TestMultiband& mb = Open(bands, options, defaultBands);
    IdentityBand::reportsGainReduction = false;
    return mb;
  }
  // Runs total samples of input(k) on both channels in blocks of block;
  // returns the left output.
  template <class Input>
  std::vector<float> Run(int total, int block, Input&& input) {
    std::vector<float> result;
    ZHostBuffers in(1, 2, block), out(1, 2, block);
    for (int done = 0; done < total; done += block) {
      for (int i = 0; i < block; ++i) in.Channel(0, 0)[i] = in.Channel(0, 1)[i] = input(done + i);
      HostObject->ProcessBlock(in.Get(), out.Get(), block);
      result.insert(result.end(), out.Channel(0, 0), out.Channel(0, 0) + block);
    }
    return result;
  }
  std::vector<float> Impulse(int total, int block = 256) {
    return Run(total, block, [](int k) { return k == 0 ? 1.0f : 0.0f; });
  }

  std::unique_ptr<ZRecordingHost> HostObject;
};

}  // namespace ZMultibandTestSupport
