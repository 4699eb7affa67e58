#pragma once
// The product's reference render: a second of a generated chord with a
// little noise (two channels, 44.1 kHz, blocks of 512) through the product
// with the demo state at 1x and 2x oversampling, measured per block as each
// channel's RMS and peak. `vandrell-demo --reference OUT` writes the values
// that tools/demo/demo_reference.inc holds; the product's tests render again
// and compare, so a change of what the product computes fails there even
// where every other test compares two paths through the same code.
//
// Call from one thread at a time after ZInstallProduct; it makes and drops
// a plug-in (allocates) and lets what the product throws out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/ZBuffer.h"
#include "plugin/ZAudioPluginInterface.h"
#include "product/ZCustomPlugin.h"

namespace ZDemoReference {

constexpr int Block = 512;
constexpr int Blocks = 88;
constexpr double Rate = 44100.0;
// The state's oversampling values rendered: 0 (1x) and 1 (2x).
constexpr int Factors = 2;
// Values per block: RMS and peak of each of the two channels.
constexpr int PerBlock = 4;

class Host : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

// The demo state (its text) with the oversampling attribute set to factor;
// the text unchanged when it has none.
inline std::vector<char> WithOversampling(const std::string& state, int factor) {
  std::string text = state;
  const std::string key = "Oversampling=\"";
  const size_t at = text.find(key);
  if (at != std::string::npos && at + key.size() < text.size()) text[at + key.size()] = char('0' + factor);
  return std::vector<char>(text.begin(), text.end());
}

// The product as a stereo VST 3 plug-in at rate with state (a host state's
// text) loaded, its oversampling set to factor; null when the state does
// not load.
inline std::unique_ptr<Host> Open(const std::string& state, int factor, double rate) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto host = std::make_unique<Host>();
  auto& plugin = static_cast<ZCustomPlugin&>(ZAudioPlugin::CreatePlugin(params));
  host->SetPlugin(plugin, ZStringT<60>("VST3"));
  host->SetSampleRate(rate);
  host->SetChannels(2, 2);
  host->Setup(false);
  host->InterfaceInitialized();
  std::vector<char> bytes = WithOversampling(state, factor);
  ZBuffer settings;
  settings.Attach(bytes.data(), (long long)bytes.size());
  if (bytes.empty() || !host->LoadSettings(settings)) return nullptr;
  return host;
}

// Two channels of samples frames long in and out, zeroed, with the
// pointer arrays a host hands over.
struct Buffers {
  explicit Buffers(int frames) {
    for (int c = 0; c < 2; ++c) {
      In[c].assign(size_t(frames), 0.0f);
      Out[c].assign(size_t(frames), 0.0f);
      Inputs[c] = In[c].data();
      Outputs[c] = Out[c].data();
    }
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  std::vector<float> In[2], Out[2];
  float* Inputs[2] = {nullptr, nullptr};
  float* Outputs[2] = {nullptr, nullptr};
};

// Blocks x PerBlock values of one render: per block, RMS and peak of the
// left channel, then of the right. Empty when the state does not load.
inline std::vector<double> Render(const std::string& state, int factor) {
  std::unique_ptr<Host> host = Open(state, factor, Rate);
  if (!host) return {};
  Buffers buffers(Block);
  std::vector<float>(&in)[2] = buffers.In;
  std::vector<float>(&out)[2] = buffers.Out;
  std::vector<double> values;
  values.reserve(size_t(Blocks) * PerBlock);
  unsigned noise = 1;
  for (int b = 0; b < Blocks; ++b) {
    for (int i = 0; i < Block; ++i) {
      const double t = double(b * Block + i) / Rate;
      noise = noise * 1664525u + 1013904223u;
      const double v = 0.3 * std::sin(6.283185307179586 * 220.0 * t) + 0.15 * std::sin(6.283185307179586 * 331.0 * t) +
                       0.1 * std::sin(6.283185307179586 * 1250.0 * t) + 0.02 * (double(noise >> 8) / 16777216.0 - 0.5);
      in[0][size_t(i)] = float(v);
      in[1][size_t(i)] = float(0.8 * v);
    }
    host->ProcessAudio(buffers.Inputs, buffers.Outputs, Block);
    for (int c = 0; c < 2; ++c) {
      double sum = 0, peak = 0;
      for (float v : out[c]) {
        sum += double(v) * v;
        peak = std::max(peak, double(std::fabs(v)));
      }
      values.push_back(std::sqrt(sum / Block));
      values.push_back(peak);
    }
  }
  host.reset();
  return values;
}

// The reference as a C++ initialiser, so that the tests compile it in
// (nothing parses it): per render a brace of Blocks x PerBlock values.
inline bool Write(const std::string& path, const std::vector<double> (&renders)[Factors]) {
  for (const auto& r : renders)
    if (r.size() != size_t(Blocks) * PerBlock) return false;
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file,
               "// Written by vandrell-demo --reference (tools/demo/ZDemoReference.h): per render (1x, 2x) and\n"
               "// block of 512 samples, RMS and peak of the left channel, then of the right.\n");
  for (int f = 0; f < Factors; ++f) {
    std::fprintf(file, "{\n");
    for (int b = 0; b < Blocks; ++b) {
      const double* v = renders[f].data() + size_t(b) * PerBlock;
      std::fprintf(file, "    %.9e, %.9e, %.9e, %.9e,\n", v[0], v[1], v[2], v[3]);
    }
    std::fprintf(file, "},\n");
  }
  return std::fclose(file) == 0;
}

}  // namespace ZDemoReference
