// vandrell-demo: renders a WAV file through the product, in process, as a
// host on the plug-in facade does.
//
//   vandrell-demo [STATE] [IN.wav] [OUT.wav]
//   vandrell-demo --compare A.wav B.wav
//
// The product runs at the file's rate and channel count (1 or 2) with the
// state loaded (any document form; by default tools/demo/demo_state.xml),
// in blocks of 512 samples; the output is a 32-bit float WAV of the input's
// length with the latency removed. It prints the grid's slots, the plan,
// the state's main settings and macro-control values, peak and RMS in and
// out, and the real-time factor. --compare reports whether two renders
// agree (largest sample difference 1e-6 or less once the second is aligned
// by up to 8192 samples of latency); exit status 3 when not.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "core/ZModule.h"
#include "core/ZSystemInformation.h"
#include "data/ZBuffer.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"

namespace {

constexpr int DemoBlock = 512;

std::string Utf8(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}

// Planar audio.
struct Audio {
  std::vector<std::vector<float>> Channels;
  int Rate = 0;
  size_t Frames() const { return Channels.empty() ? 0 : Channels[0].size(); }
};

bool ReadWav(const std::string& path, Audio& audio, int maxChannels) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    std::fprintf(stderr, "vandrell-demo: %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  if (info.channels < 1 || info.channels > maxChannels || info.frames < 0 || info.frames > (int64_t(1) << 30) ||
      info.samplerate < 1) {
    std::fprintf(stderr, "vandrell-demo: %s: %d channels at %d Hz (1 to %d channels wanted)\n", path.c_str(),
                 info.channels, info.samplerate, maxChannels);
    sf_close(file);
    return false;
  }
  std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
  const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  audio.Rate = info.samplerate;
  audio.Channels.assign(size_t(info.channels), std::vector<float>(size_t(read)));
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < info.channels; ++c) audio.Channels[size_t(c)][size_t(i)] = frames[size_t(i * info.channels + c)];
  return true;
}

bool WriteWav(const std::string& path, const Audio& audio) {
  SF_INFO info{};
  info.samplerate = audio.Rate;
  info.channels = int(audio.Channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "vandrell-demo: %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  std::vector<float> frames(audio.Frames() * audio.Channels.size());
  for (size_t i = 0; i < audio.Frames(); ++i)
    for (size_t c = 0; c < audio.Channels.size(); ++c) frames[i * audio.Channels.size() + c] = audio.Channels[c][i];
  const bool ok = sf_writef_float(file, frames.data(), sf_count_t(audio.Frames())) == sf_count_t(audio.Frames());
  sf_close(file);
  return ok;
}

void PrintLevel(const char* name, const Audio& audio) {
  double peak = 0, sum = 0;
  size_t n = 0;
  for (const std::vector<float>& channel : audio.Channels)
    for (float v : channel) {
      peak = std::max(peak, double(std::fabs(v)));
      sum += double(v) * v;
      ++n;
    }
  const double rms = n ? std::sqrt(sum / double(n)) : 0.0;
  auto db = [](double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; };
  std::printf("%s: peak %.6f (%.2f dBFS), RMS %.6f (%.2f dBFS)\n", name, peak, db(peak), rms, db(rms));
}

// The facade as a host adapter uses it; the demo sends nothing back.
class DemoHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

// The largest difference between a and b delayed by shift samples, over the
// frames both cover (channels in common; a mono file against both channels
// of a stereo one).
double LargestDifference(const Audio& a, const Audio& b, size_t shift) {
  double largest = 0;
  const size_t channels = std::max(a.Channels.size(), b.Channels.size());
  for (size_t c = 0; c < channels; ++c) {
    const std::vector<float>& x = a.Channels[std::min(c, a.Channels.size() - 1)];
    const std::vector<float>& y = b.Channels[std::min(c, b.Channels.size() - 1)];
    for (size_t i = 0; i + shift < y.size() && i < x.size(); ++i)
      largest = std::max(largest, double(std::fabs(x[i] - y[i + shift])));
  }
  return largest;
}

int Compare(const std::string& a, const std::string& b) {
  Audio first, second;
  if (!ReadWav(a, first, 64) || !ReadWav(b, second, 64)) return 1;
  if (first.Frames() == 0 || second.Frames() == 0 || first.Rate != second.Rate) {
    std::printf("in-process and VST 3 renders DIFFER (rates or lengths)\n");
    return 3;
  }
  // The offline host keeps the plug-in's latency in its output: find the
  // delay (up to 8192 samples) at which the two agree best.
  size_t best = 0;
  double bestDifference = LargestDifference(first, second, 0);
  for (size_t shift = 1; shift <= 8192 && shift < second.Frames() && bestDifference > 1e-6; ++shift) {
    const double d = LargestDifference(first, second, shift);
    if (d < bestDifference) {
      bestDifference = d;
      best = shift;
    }
  }
  const bool same = bestDifference <= 1e-6;
  std::printf("in-process and VST 3 renders %s: largest difference %.3g (VST 3 output %zu samples later)\n",
              same ? "agree" : "DIFFER", bestDifference, best);
  return same ? 0 : 3;
}

int Render(const std::string& statePath, const std::string& inPath, const std::string& outPath) {
  Audio in;
  if (!ReadWav(inPath, in, 2)) return 1;
  const int channels = int(in.Channels.size());

  ZInstallProduct();
  ZDLLEXPORTENTER(ZStringT<60>("Vandrell"));
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto host = std::make_unique<DemoHost>();
  auto& plugin = static_cast<ZCustomPlugin&>(ZAudioPlugin::CreatePlugin(params));
  host->SetPlugin(plugin, ZStringT<60>("VST3"));
  host->SetSampleRate(double(in.Rate));
  host->SetChannels(channels, channels);
  host->Setup(false);
  host->InterfaceInitialized();

  std::ifstream stateFile(statePath, std::ios::binary);
  if (!stateFile) {
    std::fprintf(stderr, "vandrell-demo: cannot read the state %s\n", statePath.c_str());
    return 1;
  }
  std::vector<char> stateBytes((std::istreambuf_iterator<char>(stateFile)), std::istreambuf_iterator<char>());
  ZBuffer state;
  state.Attach(stateBytes.data(), (long long)stateBytes.size());
  if (!host->LoadSettings(state)) return 1;

  std::printf("Vandrell at %d Hz, %d channel%s, state %s\n", in.Rate, channels, channels == 1 ? "" : "s",
              statePath.c_str());
  std::printf("slots:\n");
  for (int stage = 0; stage < ZAudioPluginModular::StageCount; ++stage)
    for (int lane = 0; lane < plugin.GetLaneCount(); ++lane)
      if (ZAudioPluginModular::ZModularSubPlugin* slot = plugin.GetCell(lane, stage))
        std::printf("  (%d,%d) %-18s %-10s %s\n", lane, stage, Utf8(slot->GetFullName()).c_str(),
                    Utf8(slot->GetDescriptor().Name).c_str(), slot->Enabled.IsOn() ? "on" : "off");
  std::printf("plan: %d steps:", plugin.GetProcessorCount());
  for (int i = 0; i < plugin.GetProcessorCount(); ++i)
    std::printf("%s %s", i ? "," : "", Utf8(plugin.GetStep(i).Slot.GetFullName()).c_str());
  const int latency = plugin.GetFull_Latency();
  std::printf("\nlatency: %d samples\n", latency);
  const ZAudioPlugin::ZCustomPluginData& data = *plugin.GetCustomPluginData();
  std::printf("bypass %s, oversampling %dx, A/B slot %c\n",
              plugin.GetBypassParameter() && plugin.GetBypassParameter()->IsOn() ? "on" : "off",
              1 << data.Oversampling.GetValue(), data.CurrentSlot ? 'B' : 'A');
  std::printf("macro controls:");
  for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters())
    std::printf(" %s=%.3f", multi->Name.IsEmpty() ? "?" : Utf8(multi->Name).c_str(), multi->GetEditedValue());
  std::printf("\n");

  // Blocks of 512 samples; the input is followed by latency samples of
  // silence, and the first latency samples of the output are dropped.
  const size_t frames = in.Frames();
  const size_t total = frames + size_t(latency);
  std::vector<std::vector<float>> inBlock(static_cast<size_t>(channels), std::vector<float>(size_t{DemoBlock}));
  std::vector<std::vector<float>> outBlock(static_cast<size_t>(channels), std::vector<float>(size_t{DemoBlock}));
  std::vector<float*> inPointers, outPointers;
  for (int c = 0; c < channels; ++c) {
    inPointers.push_back(inBlock[size_t(c)].data());
    outPointers.push_back(outBlock[size_t(c)].data());
  }
  Audio out;
  out.Rate = in.Rate;
  out.Channels.assign(size_t(channels), std::vector<float>(frames));
  const auto start = std::chrono::steady_clock::now();
  for (size_t position = 0; position < total; position += DemoBlock) {
    const int n = int(std::min<size_t>(DemoBlock, total - position));
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i) {
        const size_t at = position + size_t(i);
        inBlock[size_t(c)][size_t(i)] = at < frames ? in.Channels[size_t(c)][at] : 0.0f;
      }
    host->ProcessAudio(inPointers.data(), outPointers.data(), n);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i) {
        const size_t at = position + size_t(i);
        if (at >= size_t(latency) && at - size_t(latency) < frames)
          out.Channels[size_t(c)][at - size_t(latency)] = outBlock[size_t(c)][size_t(i)];
      }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WriteWav(outPath, out)) return 1;
  PrintLevel("in", in);
  PrintLevel("out", out);
  const double duration = double(frames) / in.Rate;
  std::printf("rendered %.3f s of audio in %.3f s: %.1f x real time\n", duration, seconds,
              seconds > 0 ? duration / seconds : INFINITY);
  host.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--compare") return Compare(argv[2], argv[3]);
    const std::string source = VANDRELL_SOURCE_DIR;
    const std::string state = argc > 1 ? argv[1] : source + "/tools/demo/demo_state.xml";
    const std::string in = argc > 2 ? argv[2] : source + "/tools/demo/demo_input.wav";
    const std::string out = argc > 3 ? argv[3] : "demo_output.wav";
    if (argc > 4) {
      std::fprintf(stderr, "usage: vandrell-demo [STATE] [IN.wav] [OUT.wav] | --compare A.wav B.wav\n");
      return 2;
    }
    const int level = ZSystemInformationBase::GetInstructionSet();
    std::printf("processor level %d (%s kernels)\n", level, level > 8 ? "AVX-512" : level == 8 ? "AVX2" : "portable");
    return Render(state, in, out);
  } catch (const ZException& e) {
    std::fprintf(stderr, "vandrell-demo: %s\n", Utf8(e.GetMessage()).c_str());
    return 1;
  }
}
