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
// the state's main settings and macro-control values, peak and RMS per
// channel in and out, and the real-time factor, and paints a spectrogram of
// input and output side by side (OUT with "_spectrogram.png" for ".wav").
// --compare takes two renders that each had their reported latency
// removed: they agree when neither is silent, both have the same length
// and channels, and no sample differs by more than 1e-5; exit status 3 when
// not.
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
#include "ZFloatWav.h"
#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZAudioBufferSonogramGenerator.h"
#include "graphics/ZBitmap.h"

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
  std::string error;
  if (!ZWriteFloatWav(path, audio.Channels, audio.Rate, error)) {
    std::fprintf(stderr, "vandrell-demo: %s\n", error.c_str());
    return false;
  }
  return true;
}

struct Level {
  double Peak = 0.0, RMS = 0.0;
};

Level Measure(const std::vector<float>& channel) {
  Level level;
  double sum = 0;
  for (float v : channel) {
    level.Peak = std::max(level.Peak, double(std::fabs(v)));
    sum += double(v) * v;
  }
  level.RMS = channel.empty() ? 0.0 : std::sqrt(sum / double(channel.size()));
  return level;
}

void PrintLevel(const char* name, const Audio& audio) {
  auto db = [](double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; };
  for (size_t c = 0; c < audio.Channels.size(); ++c) {
    const Level level = Measure(audio.Channels[c]);
    std::printf("%s, channel %zu: peak %.6f (%.2f dBFS), RMS %.6f (%.2f dBFS)\n", name, c + 1, level.Peak,
                db(level.Peak), level.RMS, db(level.RMS));
  }
}

// A sample below this in magnitude is silent.
constexpr double DemoSilence = 1e-8;
// Two renders agree within this.
constexpr double DemoTolerance = 1e-5;

bool Silent(const Audio& audio) {
  for (const std::vector<float>& channel : audio.Channels)
    if (Measure(channel).Peak >= DemoSilence) return false;
  return true;
}

// Spectrograms of channel 1 of input and output side by side, input left.
void WriteSpectrogram(const std::string& path, const Audio& in, const Audio& out) {
  constexpr int width = 640, height = 320, gap = 8;
  ZBitmap picture;
  picture.Create({2 * width + gap, height});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 2 * width + gap; ++x) picture.At(x, y) = ZColor(0, 0, 0, 255);
  ZAudioBufferSpectrumBitmapGenerator generator;
  generator.MinimumLevel = -110.0;
  generator.MaximumLevel = 0.0;
  const Audio* sides[2] = {&in, &out};
  for (int side = 0; side < 2; ++side) {
    const Audio& audio = *sides[side];
    ZAudioBuffer buffer;
    buffer.Create(1, double(audio.Rate), int(audio.Frames()), 1);
    std::copy(audio.Channels[0].begin(), audio.Channels[0].end(), buffer.GetChannel(0));
    ZBitmap half;
    half.Create({width, height});
    generator.From = 0;
    generator.To = int32(std::max<size_t>(audio.Frames(), 1) - 1);
    generator.GenerateBitmap(buffer, half);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const ZColor c = half.At(x, y);
        // Transparent columns (quiet) show as black.
        const int a = c.A;
        picture.At(side * (width + gap) + x, y) = ZColor(uint8(c.R * a / 255), uint8(c.G * a / 255),
                                                         uint8(c.B * a / 255), 255);
      }
  }
  ZBuffer name;
  name.Attach(const_cast<char*>(path.data()), (long long)path.size());
  ZStringT<60> file;
  file.SetUTF8(name);
  picture.SavePNG(file);
}

// The facade as a host adapter uses it; the demo sends nothing back.
class DemoHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

int Compare(const std::string& a, const std::string& b) {
  Audio first, second;
  if (!ReadWav(a, first, 64) || !ReadWav(b, second, 64)) return 1;
  PrintLevel("in process", first);
  PrintLevel("VST 3", second);
  std::string fault;
  if (first.Rate != second.Rate || first.Channels.size() != second.Channels.size())
    fault = "rates or channel counts differ";
  else if (first.Frames() != second.Frames())
    fault = "lengths differ (" + std::to_string(first.Frames()) + " and " + std::to_string(second.Frames()) +
            " frames)";
  else if (first.Frames() == 0 || Silent(first))
    fault = "the in-process render is silent";
  else if (Silent(second))
    fault = "the VST 3 render is silent";
  double largest = 0.0;
  size_t where = 0;
  for (size_t c = 0; fault.empty() && c < first.Channels.size(); ++c)
    for (size_t i = 0; i < first.Frames(); ++i) {
      const double d = std::fabs(double(first.Channels[c][i]) - double(second.Channels[c][i]));
      if (d > largest) {
        largest = d;
        where = i;
      }
    }
  if (fault.empty() && largest > DemoTolerance) {
    char text[96];
    std::snprintf(text, sizeof text, "largest difference %.3g at frame %zu", largest, where);
    fault = text;
  }
  if (!fault.empty()) {
    std::printf("in-process and VST 3 renders DIFFER: %s\n", fault.c_str());
    return 3;
  }
  std::printf("in-process and VST 3 renders agree over all %zu frames: largest difference %.3g\n", first.Frames(),
              largest);
  return 0;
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
  std::printf("wrote %s\n", outPath.c_str());
  PrintLevel("in", in);
  PrintLevel("out", out);
  std::string picture = outPath;
  if (picture.size() > 4 && picture.compare(picture.size() - 4, 4, ".wav") == 0) picture.resize(picture.size() - 4);
  picture += "_spectrogram.png";
  WriteSpectrogram(picture, in, out);
  std::printf("spectrogram of input (left) and output (right): %s\n", picture.c_str());
  const double duration = double(frames) / in.Rate;
  std::printf("rendered %.3f s of audio in %.3f s: %.1f x real time\n", duration, seconds,
              seconds > 0 ? duration / seconds : INFINITY);
  host.reset();
  return 0;
}

const char* const DemoUsage =
    "usage: vandrell-demo [STATE] [IN.wav] [OUT.wav]\n"
    "       vandrell-demo --compare A.wav B.wav\n"
    "  Renders IN.wav (mono or stereo; default tools/demo/demo_input.wav) through the product with STATE\n"
    "  (a saved host state; default tools/demo/demo_state.xml) into OUT.wav (32-bit float; default\n"
    "  demo_output.wav), with a spectrogram of input and output beside it.\n"
    "  --compare: two latency-compensated renders agree (neither silent, equal lengths, within 1e-5).\n"
    "  --help: this text.\n";

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& a : arguments) {
      if (a == "--help" || a == "-h") {
        std::fputs(DemoUsage, stdout);
        return 0;
      }
      if (a.size() > 1 && a[0] == '-' && a != "--compare") {
        std::fprintf(stderr, "vandrell-demo: unknown option %s\n%s", a.c_str(), DemoUsage);
        return 2;
      }
    }
    if (!arguments.empty() && arguments[0] == "--compare") {
      if (arguments.size() != 3) {
        std::fputs(DemoUsage, stderr);
        return 2;
      }
      return Compare(arguments[1], arguments[2]);
    }
    if (arguments.size() > 3) {
      std::fputs(DemoUsage, stderr);
      return 2;
    }
    const std::string source = VANDRELL_SOURCE_DIR;
    const std::string state = arguments.size() > 0 ? arguments[0] : source + "/tools/demo/demo_state.xml";
    const std::string in = arguments.size() > 1 ? arguments[1] : source + "/tools/demo/demo_input.wav";
    const std::string out = arguments.size() > 2 ? arguments[2] : "demo_output.wav";
    const int level = ZSystemInformationBase::GetInstructionSet();
    std::printf("processor level %d (%s kernels)\n", level, level > 8 ? "AVX-512" : level == 8 ? "AVX2" : "portable");
    return Render(state, in, out);
  } catch (const ZException& e) {
    std::fprintf(stderr, "vandrell-demo: %s\n", Utf8(e.GetMessage()).c_str());
    return 1;
  }
}
