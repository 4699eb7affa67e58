// The product's render of the demo state with the vector forms of the
// stand-ins (phase, magnitude, polar forms, sine and cosine) against the
// same render through the stand-ins' plain C library loops, in one run: the
// vector forms may move the output by at most the bound below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "accelerate/ZVectorHooks.h"
#include "core/ZModule.h"
#include "data/ZBuffer.h"
#include "plugin/ZAudioPluginInterface.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "../../tools/demo/ZDemoReference.h"

namespace {

class RenderHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

// Two channels of a chord with a slow vibrato and a little noise, blocks of
// 512 through the product with the demo state; with a first block, that
// many samples of it go first, and a quiet start replaces the first sample
// with a near-silent one (below the sleep threshold), as a host's pre-roll
// may end.
std::vector<float> Render(const std::vector<char>& stateBytes, int frames, int firstBlock = 0,
                          bool quietStart = false) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto host = std::make_unique<RenderHost>();
  auto& plugin = static_cast<ZCustomPlugin&>(ZAudioPlugin::CreatePlugin(params));
  host->SetPlugin(plugin, ZStringT<60>("VST3"));
  host->SetSampleRate(44100.0);
  host->SetChannels(2, 2);
  host->Setup(false);
  host->InterfaceInitialized();
  std::vector<char> copy = stateBytes;
  ZBuffer state;
  state.Attach(copy.data(), (long long)copy.size());
  EXPECT_TRUE(host->LoadSettings(state));
  constexpr int Block = 512;
  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(Block);
    out[c].resize(Block);
  }
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  std::vector<float> rendered;
  rendered.reserve(2 * size_t(frames));
  unsigned noise = 1;
  for (int at = 0; at < frames;) {
    const int n = std::min(at == 0 && firstBlock > 0 ? std::min(firstBlock, Block) : Block, frames - at);
    for (int i = 0; i < n; ++i) {
      const double t = double(at + i) / 44100.0;
      noise = noise * 1664525u + 1013904223u;
      const double v = at + i == 0 && quietStart
                           ? 1e-9
                           : 0.3 * std::sin(6.283185307179586 * 220.0 * t) +
                                 0.15 * std::sin(6.283185307179586 * 331.0 * t * (1 + 0.01 * std::sin(t))) +
                                 0.02 * (double(noise >> 8) / 16777216.0 - 0.5);
      in[0][size_t(i)] = float(v);
      in[1][size_t(i)] = float(0.9 * v);
    }
    host->ProcessAudio(inputs, outputs, n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c) rendered.push_back(out[c][size_t(i)]);
    at += n;
  }
  host.reset();
  return rendered;
}

TEST(ZDemoRender, VectorFormsKeepTheDemoRenderWithinTheirBound) {
  ZInstallProduct();
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  ASSERT_TRUE(file);
  const std::vector<char> stateBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const int frames = 44100;
  const std::vector<float> vector = Render(stateBytes, frames);

  // The plain loops: the C library per element.
  const auto phase = ZVectorHooks::Phase;
  const auto magnitude = ZVectorHooks::Magnitude;
  const auto toPolar = ZVectorHooks::CartToPolar;
  const auto toCart = ZVectorHooks::PolarToCart;
  const auto sinCos = ZVectorHooks::SinCos;
  ASSERT_NE(phase, nullptr);
  ZVectorHooks::Phase = nullptr;
  ZVectorHooks::Magnitude = nullptr;
  ZVectorHooks::CartToPolar = nullptr;
  ZVectorHooks::PolarToCart = nullptr;
  ZVectorHooks::SinCos = nullptr;
  const std::vector<float> plain = Render(stateBytes, frames);
  ZVectorHooks::Phase = phase;
  ZVectorHooks::Magnitude = magnitude;
  ZVectorHooks::CartToPolar = toPolar;
  ZVectorHooks::PolarToCart = toCart;
  ZVectorHooks::SinCos = sinCos;

  ASSERT_EQ(vector.size(), plain.size());
  double largest = 0, peak = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    ASSERT_TRUE(std::isfinite(vector[i])) << i;
    largest = std::max(largest, double(std::fabs(vector[i] - plain[i])));
    peak = std::max(peak, double(std::fabs(plain[i])));
  }
  std::printf("demo render: largest difference %.3g at a peak of %.3g\n", largest, peak);
  EXPECT_GT(peak, 0.01);  // the delay's repeats are heard
  EXPECT_LE(largest, 1e-5) << "peak " << peak;
}

// Ardour's command-line exporter ends its silent pre-roll with a block of
// one near-silent sample: the product's render does not depend on where
// the host's blocks begin, to the bit.
TEST(ZDemoRender, AOneSampleFirstBlockRendersAsTheUsualBlocksDo) {
  ZInstallProduct();
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  ASSERT_TRUE(file);
  const std::vector<char> stateBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const int frames = 32768;  // past the delay's first repeat
  const std::vector<float> usual = Render(stateBytes, frames, 0, true);
  for (int first : {1, 7}) {
    const std::vector<float> split = Render(stateBytes, frames, first, true);
    ASSERT_EQ(split.size(), usual.size());
    EXPECT_EQ(std::memcmp(split.data(), usual.data(), usual.size() * sizeof(float)), 0) << "first block " << first;
  }
}

}  // namespace

namespace {

// Exact silence through the product, from its factory settings or the
// demo state, at the common rates: the output is exact silence too, from
// the first block to the last (no module of the chain makes a sound of its
// own). A 16-bit file of "silence" that an editor dithered is not silent:
// its noise, about -90 dBFS, goes through the effect as any input does.
TEST(ZDemoRender, SilenceInIsSilenceOut) {
  ZInstallProduct();
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  ASSERT_TRUE(file);
  const std::string demo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An empty document: every setting at its factory value.
  for (const std::string& state : {std::string("<Vandrell/>"), demo})
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
      SCOPED_TRACE(testing::Message() << (state == demo ? "demo state" : "factory settings") << " at " << rate);
      // The demo state at its own 2x.
      std::unique_ptr<ZDemoReference::Host> host = ZDemoReference::Open(state, 1, rate);
      ASSERT_NE(host, nullptr);
      constexpr int Block = 512;
      ZDemoReference::Buffers buffers(Block);
      for (int at = 0; at < int(2 * rate); at += Block) {
        host->ProcessAudio(buffers.Inputs, buffers.Outputs, Block);
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < Block; ++i)
            ASSERT_EQ(buffers.Out[c][size_t(i)], 0.0f) << "channel " << c << " frame " << at + i;
      }
    }
}

}  // namespace
