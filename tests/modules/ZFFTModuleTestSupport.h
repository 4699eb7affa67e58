#pragma once
// Shared pieces of the spectral module tests: a module that passes its
// spectra through unchanged (wrapped, it is the wrapper alone), signals,
// and a runner that drives a module through the recording host in blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "modules/ZAudioPluginFFTFrames.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZRecordingHost.h"

namespace ZSpectralTestSupport {

// Copies every channel's spectrum; counts frames.
class IdentityCore : public ZAudioPlugin, public ZAudioPluginSpectralBaseMethods {
public:
  explicit IdentityCore(const ZPluginCreateParams& params) : ZAudioPlugin(params) {}
  void ProcessBasicPlugin(float** inputs, float** outputs, int size) override {
    ++Frames;
    for (int c = 0; c < GetChannelCount(); ++c) std::memcpy(outputs[c], inputs[c], sizeof(float) * size_t(size));
  }
  int Frames = 0;
};
using IdentitySpectral = ZAudioPluginSpectralT<IdentityCore, 1>;

inline ZPluginCreateParams Params() {
  ZPluginCreateParams params;
  params.Name = "Test";
  return params;
}

// A logarithmic sine sweep from f0 to f1 Hz over n samples.
inline std::vector<float> Sweep(int n, double rate, double f0, double f1, double amplitude, double phase = 0.0) {
  std::vector<float> x(static_cast<size_t>(n));
  const double k = std::log(f1 / f0);
  const double t1 = n / rate;
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    x[size_t(i)] = float(amplitude * std::sin(phase + 2 * M_PI * f0 * t1 / k * (std::exp(t / t1 * k) - 1)));
  }
  return x;
}

inline std::vector<float> Sine(int n, double rate, double f, double amplitude) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[size_t(i)] = float(amplitude * std::sin(2 * M_PI * f * i / rate));
  return x;
}

// Runs the plug-in over whole signals (one per channel) in blocks of the
// given length through the host; returns the outputs.
inline std::vector<std::vector<float>> RunBlocks(ZRecordingHost& host, const std::vector<std::vector<float>>& inputs,
                                           int block) {
  const int channels = int(inputs.size());
  const int n = int(inputs[0].size());
  std::vector<std::vector<float>> outputs(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(n)));
  ZHostBuffers in(1, channels, block), out(1, channels, block);
  for (int offset = 0; offset < n; offset += block) {
    const int m = std::min(block, n - offset);
    for (int c = 0; c < channels; ++c) std::memcpy(in.Channel(0, c), inputs[size_t(c)].data() + offset, sizeof(float) * size_t(m));
    host.ProcessBlock(in.Get(), out.Get(), m);
    for (int c = 0; c < channels; ++c) std::memcpy(outputs[size_t(c)].data() + offset, out.Channel(0, c), sizeof(float) * size_t(m));
  }
  return outputs;
}

// The frequency of the largest DFT bin below maxFrequency of
// x[from .. from + n), by a parabola through the peak's neighbours (Hann
// window).
inline double PeakFrequency(const std::vector<float>& x, int from, int n, double rate, double maxFrequency) {
  std::vector<double> w(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) w[size_t(i)] = x[size_t(from + i)] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
  const int bins = std::min(n / 2, int(maxFrequency * n / rate) + 2);
  std::vector<double> magnitude(static_cast<size_t>(bins));
  for (int k = 1; k < bins; ++k) {
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
      re += w[size_t(i)] * std::cos(2 * M_PI * k * i / n);
      im -= w[size_t(i)] * std::sin(2 * M_PI * k * i / n);
    }
    magnitude[size_t(k)] = std::log(std::sqrt(re * re + im * im) + 1e-30);
  }
  int best = 1;
  for (int k = 2; k < bins - 1; ++k)
    if (magnitude[size_t(k)] > magnitude[size_t(best)]) best = k;
  const double a = magnitude[size_t(best - 1)], b = magnitude[size_t(best)], c = magnitude[size_t(best + 1)];
  const double d = 0.5 * (a - c) / (a - 2 * b + c);
  return (best + d) * rate / n;
}

// The main labels (zoom level 0) of a list renderer, as positions.
inline std::vector<double> MainLabels(ZAxisRendererList& r) {
  std::vector<double> out;
  for (int i = 0; i < r.Labels.GetCount(); ++i)
    if (r.Labels[i]->ZoomLevel == 0) out.push_back(r.Labels[i]->Value);
  return out;
}

// What SetGraphAxes gives the editor of one graph.
struct GraphAxesCase {
  int Graph;
  ZAxisRenderer* X;
  ZAxisRenderer* Y;
  ZGraphEditor::UnitCallbackType XUnit;
  ZGraphEditor::UnitCallbackType YUnit;
};

// Each case in a fresh editor; a graph that does not exist (none) leaves
// the editor as it was.
template <class Plugin>
void ExpectGraphAxes(Plugin& plugin, const std::vector<GraphAxesCase>& cases, int none) {
  for (const GraphAxesCase& c : cases) {
    SCOPED_TRACE(c.Graph);
    ZGraphEditorHost host;
    plugin.SetGraphAxes(host.Editor, c.Graph);
    EXPECT_EQ(host.Editor.XAxisRenderer, c.X);
    EXPECT_EQ(host.Editor.YAxisRenderer, c.Y);
    EXPECT_EQ(host.Editor.XUnitCallback, c.XUnit);
    EXPECT_EQ(host.Editor.YUnitCallback, c.YUnit);
  }
  ZGraphEditorHost host;
  plugin.SetGraphAxes(host.Editor, none);
  EXPECT_EQ(host.Editor.XAxisRenderer, nullptr);
  EXPECT_EQ(host.Editor.YAxisRenderer, nullptr);
}

}  // namespace ZSpectralTestSupport
