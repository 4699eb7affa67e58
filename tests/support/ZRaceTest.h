#pragma once
// What the race tests share: a stereo plug-in with the percent parameters
// "Mix" (the output gain) and "Drive", the run length, and a race of
// automated blocks on an audio thread against rounds of the user-interface
// side. Meant for the ThreadSanitizer build; VANDRELL_STRESS_SECONDS sets
// how long a race runs (one second by default, at least 20 rounds).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

class ZRacePlugin : public TestAudioPlugin {
public:
  using Percent = ZParameterDoubleT<ZValuePercents, double>;

  explicit ZRacePlugin(const char* name) : TestAudioPlugin(name) {
    Mix.SetD(this, "Mix", "Mix", "");
    Drive.SetD(this, "Drive", "Drive", "");
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    const float gain = float(Mix.GetProcessingValue());
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < samples; ++i) outputs[c][i] = inputs[c][i] * gain;
  }

  Percent Mix{0.0, 1.0};
  Percent Drive{0.0, 1.0};
};

inline double ZStressSeconds() {
  const char* text = std::getenv("VANDRELL_STRESS_SECONDS");
  const double seconds = text ? std::atof(text) : 1.0;
  return seconds > 0.0 ? seconds : 1.0;
}

// Saves the host state and loads it back; false when the load failed.
inline bool ZSaveAndLoad(ZRecordingHost& host) {
  ZMemoryStream saved;
  host.SaveSettings(saved);
  ZBuffer bytes = saved.GetZBufferAndDetach();
  return host.LoadSettings(bytes);
}

// Runs 256-sample stereo blocks of 0.5 on an audio thread, each after
// beforeBlock(n) (which queues the block's automation), while round(r)
// runs on this thread until the run length passed and 20 rounds ran.
// Returns how many blocks ran.
template <class BeforeBlock, class Round>
int ZRunRace(ZRecordingHost& host, BeforeBlock beforeBlock, Round round) {
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  in.FillAll(0.5f);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    for (int n = 0; !stop.load(std::memory_order_relaxed); ++n) {
      beforeBlock(n);
      host.ProcessBlock(in.Get(), out.Get(), 256);
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(ZStressSeconds());
  for (int r = 0; std::chrono::steady_clock::now() < end || r < 20; ++r) round(r);
  stop = true;
  audio.join();
  return blocks.load();
}
