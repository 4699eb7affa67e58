#pragma once
// Helpers for the module tests: a module made by its factory and opened in
// the recording host, signals (impulse, sine sweep, noise) run through it
// block by block as a host drives it, and every parameter automated on a
// thread of its own while its allocations and lock waits are counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/ZLock.h"
#include "data/ZBuffer.h"
#include "modules/ZModulePlugins.h"
#include "plugin/ZVoice.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

namespace ZModuleTest {

using Signal = std::vector<float>;

inline std::string Text(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}
using Factory = ZAudioPlugin& (*)(ZPluginCreateParams&);

// The module the factory makes, opened in host with channels main inputs
// and outputs.
template <class M>
M& OpenModule(ZRecordingHost& host, Factory factory, double rate = 48000.0, int channels = 2) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  std::unique_ptr<M> module(&dynamic_cast<M&>(factory(params)));
  return host.Open(std::move(module), rate, channels, channels);
}

// A test of module M made by factory F: Open gives it in Host.
template <class M, Factory F>
class ModuleFixture : public AudioPluginFixture {
protected:
  M& Open(int channels = 2, double rate = 48000.0) { return OpenModule<M>(Host, F, rate, channels); }
  ZRecordingHost Host;
};

inline Signal Impulse(int length, int at = 0, float level = 1.0f) {
  Signal s(size_t(length), 0.0f);
  s[size_t(at)] = level;
  return s;
}
inline Signal Sine(int length, double frequency, double rate, double level = 0.5) {
  Signal s(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) s[size_t(i)] = float(level * std::sin(2.0 * M_PI * frequency * i / rate));
  return s;
}
// A logarithmic sweep from f0 to f1 Hz.
inline Signal Sweep(int length, double f0, double f1, double rate, double level = 0.5) {
  Signal s(static_cast<size_t>(length));
  const double k = std::log(f1 / f0) / length;
  for (int i = 0; i < length; ++i)
    s[size_t(i)] = float(level * std::sin(2.0 * M_PI * f0 * (std::exp(k * i) - 1.0) / (k * rate)));
  return s;
}
// Uniform noise in -level..level, the same for a seed.
inline Signal Noise(int length, uint32_t seed, double level = 0.5) {
  Signal s(static_cast<size_t>(length));
  for (float& x : s) {
    seed = seed * 1664525u + 1013904223u;
    x = float(level * (double(seed >> 8) / double(1u << 23) - 1.0));
  }
  return s;
}

// Runs the input channels (main, then side-chain) through the plug-in in
// blocks of block samples; the output channels.
inline std::vector<Signal> RunBlocks(ZRecordingHost& host, ZAudioPlugin& plugin, const std::vector<Signal>& inputs,
                               int block) {
  const int channels = plugin.GetChannelCount();
  const int stride = std::max(plugin.GetBusStride(), channels);
  const int buses = std::max(plugin.GetInputBusCount(), 1);
  const int length = inputs.empty() ? 0 : int(inputs[0].size());
  ZHostBuffers in(buses, stride, block), out(1, stride, block);
  std::vector<Signal> result(size_t(channels), Signal(size_t(length), 0.0f));
  for (int first = 0; first < length; first += block) {
    const int n = std::min(block, length - first);
    for (size_t k = 0; k < inputs.size(); ++k) {
      const int bus = int(k) / channels, c = int(k) % channels;
      if (bus < buses) std::copy_n(inputs[k].data() + first, n, in.Channel(bus, c));
    }
    host.ProcessBlock(in.Get(), out.Get(), n);
    for (int c = 0; c < channels; ++c) std::copy_n(out.Channel(0, c), n, result[size_t(c)].data() + first);
  }
  return result;
}

// One voice of the plug-in made, started and run over the stereo input in
// one block (after ProcessVoicesBefore); its outputs.
inline std::vector<Signal> RunVoice(ZAudioPlugin& plugin, const Signal& left, const Signal& right) {
  const int size = plugin.AllocateVoice(nullptr);
  std::vector<double> memory(size_t(size) / sizeof(double) + 1);
  auto* data = reinterpret_cast<ZVoiceData*>(memory.data());
  EXPECT_EQ(plugin.AllocateVoice(data), size);
  ZVoiceInfo voice;
  EXPECT_TRUE(plugin.CreateVoice(voice, data));
  const int n = int(left.size());
  Signal l = left, r = right;
  std::vector<Signal> out(2, Signal(size_t(n)));
  float* inputs[2] = {l.data(), r.data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  plugin.ProcessVoicesBefore(n);
  EXPECT_EQ(plugin.ProcessVoice(voice, data, inputs, outputs, n, true), 0);
  data->~ZVoiceData();
  return out;
}

struct AudioThreadCount {
  long long Allocations = -1;
  int64 Waits = -1;
  int Blocks = 0;
};

// Blocks of noise on a thread of its own while every parameter of the
// plug-in is automated at sample offsets inside each block; what that
// thread allocated and how often it waited on a lock.
inline AudioThreadCount AutomateEverything(ZRecordingHost& host, ZAudioPlugin& plugin, int block, int blocks) {
  std::vector<int> indices;
  for (int i = 0; i < plugin.GetParameterList().GetCount(); ++i) {
    const int index = plugin.GetParameterIndex(*plugin.GetParameterList()[i]);
    if (index >= 0) indices.push_back(index);
  }
  const int channels = plugin.GetChannelCount();
  const int stride = std::max(plugin.GetBusStride(), channels);
  const int buses = std::max(plugin.GetInputBusCount(), 1);
  ZHostBuffers in(buses, stride, block), out(1, stride, block);
  for (int b = 0; b < buses; ++b)
    for (int c = 0; c < channels; ++c) {
      const Signal noise = Noise(block, uint32_t(7 + b * 8 + c));
      std::copy(noise.begin(), noise.end(), in.Channel(b, c));
    }
  AudioThreadCount count;
  std::thread audio([&] {
    const long long before = ZTestThreadAllocations();
    const int64 waitsBefore = ZLockWaitCount();
    for (int k = 0; k < blocks; ++k) {
      for (size_t j = 0; j < indices.size(); ++j)
        host.QueueAutomation(int((k * 7 + j * 13) % size_t(block)), indices[j], double((k + j) % 11) / 10.0);
      // A module opened alone registers nothing with the host: its
      // parameters are then moved as a parent's automation moves them on
      // the audio thread, continuous values through their processing value,
      // switches and lists at once through their edited one.
      if (indices.empty()) {
        for (int j = 0; j < plugin.GetParameterList().GetCount(); ++j) {
          ZParameterWithGUI& parameter = *plugin.GetParameterList()[j];
          const double value = double((k + j) % 11) / 10.0;
          if (parameter.GetParameterType() == 1)
            parameter.SetParameterProcessing(value);
          else
            parameter.SetParameterEdited(value);
        }
        plugin.SetChangePending();
      }
      host.ProcessBlock(in.Get(), out.Get(), block);
      ++count.Blocks;
    }
    count.Allocations = ZTestThreadAllocations() - before;
    count.Waits = ZLockWaitCount() - waitsBefore;
  });
  audio.join();
  return count;
}

// Blocks of 64 and of 512 samples with every parameter automated: the
// audio thread neither allocates nor waits.
inline void ExpectNeitherAllocationNorWait(ZRecordingHost& host, ZAudioPlugin& plugin, int blocks = 60) {
  for (int block : {64, 512}) {
    const AudioThreadCount count = AutomateEverything(host, plugin, block, blocks);
    EXPECT_EQ(count.Allocations, 0) << block;
    EXPECT_EQ(count.Waits, 0) << block;
    EXPECT_EQ(count.Blocks, blocks) << block;
  }
}

// Module M with its meter reports counted instead of shown.
template <class M>
class Reporting : public M {
public:
  using M::M;
  void ProcessGainReport(ZAudioPlugin& source, float** channels, int samples, int count) override {
    (void)source, (void)channels, (void)samples, (void)count;
    ++GainReports;
  }
  void ProcessLevelDetectorReport(ZAudioPlugin& source, float** channels, int samples, int count) override {
    (void)source, (void)channels, (void)samples, (void)count;
    ++LevelReports;
  }
  int GainReports = 0;
  int LevelReports = 0;
};

// The global meters setting for one scope.
class MetersSetting {
public:
  explicit MetersSetting(bool on) : mSaved(ZAudioPlugin_Meters) { ZAudioPlugin_Meters = on ? 1 : 0; }
  ~MetersSetting() { ZAudioPlugin_Meters = mSaved; }
  MetersSetting(const MetersSetting&) = delete;
  MetersSetting& operator=(const MetersSetting&) = delete;

private:
  uint8 mSaved;
};

// The gain and level reports of module M (Basic, in a host of its own)
// over 2048 samples of noise in blocks of 256, with the global meters
// setting as given.
template <class M>
std::pair<int, int> CountMeterReports(bool metersOn) {
  MetersSetting meters(metersOn);
  ZRecordingHost host;
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto& plugin = host.Open(std::unique_ptr<Reporting<M>>(
      &dynamic_cast<Reporting<M>&>(ZMakeModulePlugin<Reporting<M>>(params, true))));
  const Signal in = Noise(2048, 5, 0.5);
  RunBlocks(host, plugin, {in, in}, 256);
  return {plugin.GainReports, plugin.LevelReports};
}

}  // namespace ZModuleTest
