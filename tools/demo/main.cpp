// vandrell-demo: renders a WAV file through the product, in process, as a
// host on the plug-in facade does.
//
//   vandrell-demo [STATE] [IN.wav] [OUT.wav]
//   vandrell-demo --compare A.wav B.wav [IN.wav]
//   vandrell-demo --reference OUT.inc
//
// The product runs at the file's rate on its stereo bus with the state
// loaded (any document form; by default tools/demo/demo_state.xml: one the
// product refuses, cut short or with a value it cannot read, is named with
// the reason, status 1; values stored short are named as warnings), in
// blocks of 512 samples; a mono file feeds both inputs, as hosts feed a mono
// track into a stereo effect. The output is a stereo 32-bit float WAV with
// the latency removed, as long as the input plus the effect's tail: the
// render runs on in silence until the output has stayed below -90 dBFS for
// half a second (at most 60 s, the offline host's longest tail), and the
// tail is the time up to its last sample above that, in tenths of a second
// (printed as "tail: S s"; the offline host's --tail S renders the same
// length). Echoes still sounding at the cap are said, with their level and
// whether they fall at all. It prints the grid's
// slots, the plan, what the state does in words (the echo period from the
// delay as the module lays it out), peak and RMS per channel in and out,
// the third-octave bands from 20 Hz up where the output is louder than
// the input, and the real-time factor, and paints a spectrogram of
// input and output side by side with their axes (OUT with
// "_spectrogram.png" for ".wav"). OUT defaults to demo_output.wav in the
// build folder.
// --compare takes two renders that each had their reported latency
// removed: they agree when both have the same length and channels, no
// sample differs by more than 1e-5 and neither is silent (unless IN, the
// input both rendered, is silent too); exit status 3 when not.
// --reference renders the product's reference (ZDemoReference.h: a second
// of a generated chord, 1x and 2x, RMS and peak per block; the first half
// second is the delay's silence) into OUT.inc, the form tools/demo/demo_reference.inc holds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appkit/ZMessageBox.h"
#include "core/ZException.h"
#include "core/ZModule.h"
#include "core/ZSystemInformation.h"
#include "data/ZBuffer.h"
#include "data/ZDocumentErrorText.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "dsp/ZFFT.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "modules/ZS_DelayPlugin.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "ZDemoReference.h"
#include "ZFloatWav.h"
#include "ZWavRead.h"
#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZAudioBufferSonogramGenerator.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"

namespace {

constexpr int DemoBlock = 512;
// The tail ends once the output stays below this level (-90 dBFS) ...
constexpr double DemoTailLevel = 3.1622776601683795e-5;
// ... for this long, and never runs longer than the maximum (seconds), the
// longest tail vandrell-host renders.
constexpr double DemoTailQuiet = 0.5;
constexpr double DemoTailMaximum = 60.0;
// Echoes that fall by less than this a second (dB) do not die away.
constexpr double DemoTailFalling = 0.5;

std::string Utf8(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}

ZStringT<60> Text(const std::string& text) { return ZPrivate::ZDecodeSystemText(text.c_str()); }

using Audio = ZWavAudio;

bool ReadWav(const std::string& path, Audio& audio, int maxChannels) {
  std::string error, warning;
  if (!ZReadWav(path, maxChannels, audio, error, warning)) {
    std::fprintf(stderr, "vandrell-demo: %s\n", error.c_str());
    return false;
  }
  if (!warning.empty()) std::fprintf(stderr, "vandrell-demo: warning: %s\n", warning.c_str());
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

double Decibels(double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; }

void PrintLevel(const char* name, const Audio& audio) {
  for (size_t c = 0; c < audio.Channels.size(); ++c) {
    const Level level = Measure(audio.Channels[c]);
    std::printf("%s, channel %zu: peak %.6f (%.2f dBFS), RMS %.6f (%.2f dBFS)\n", name, c + 1, level.Peak,
                Decibels(level.Peak), level.RMS, Decibels(level.RMS));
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

// The first frame of any channel at or above level, or frames when none.
size_t FirstAbove(const Audio& audio, double level) {
  size_t first = audio.Frames();
  for (const std::vector<float>& channel : audio.Channels)
    for (size_t i = 0; i < std::min(first, channel.size()); ++i)
      if (std::fabs(channel[i]) >= level) {
        first = i;
        break;
      }
  return first;
}

// --- Third-octave bands over the audible range -----------------------------
// Where the output is louder than the input, band by band: both spectra
// averaged over the input's length (Hann frames of 8192 with half overlap,
// all channels) and summed into the third-octave bands from 20 Hz to 20
// kHz (or 95 % of half the rate); a band quieter than -90 dBFS counts as
// that level. A rise of DemoRise or more is reported.
constexpr int DemoBandFrame = 8192;
constexpr double DemoRise = 3.0;

struct Band {
  double Centre = 0.0, Rise = 0.0;
};

// The averaged power of every bin, full-scale sine at its peak bin 1.
std::vector<double> BinPowers(const Audio& audio, size_t frames) {
  constexpr int n = DemoBandFrame;
  ZFFT<float> fft;
  fft.SetSize(n);
  std::vector<float> window(n), frame(n);
  for (int i = 0; i < n; ++i) window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / n));
  std::vector<double> bins(n / 2, 0.0);
  int count = 0;
  for (size_t start = 0; start + n <= frames; start += n / 2)
    for (const std::vector<float>& channel : audio.Channels) {
      for (int i = 0; i < n; ++i) frame[size_t(i)] = channel[start + size_t(i)] * window[size_t(i)];
      fft.Forward(frame.data());
      for (int k = 1; k < n / 2; ++k)
        bins[size_t(k)] += double(frame[size_t(2 * k)]) * frame[size_t(2 * k)] +
                           double(frame[size_t(2 * k + 1)]) * frame[size_t(2 * k + 1)];
      ++count;
    }
  const double scale = count ? 1.0 / (double(count) * (n / 4.0) * (n / 4.0)) : 0.0;
  for (double& bin : bins) bin *= scale;
  return bins;
}

// Every third-octave band's rise of out over in; empty when the input is
// shorter than one analysis frame.
std::vector<Band> BandRises(const Audio& in, const Audio& out) {
  std::vector<Band> bands;
  const size_t frames = std::min(in.Frames(), out.Frames());
  if (frames < size_t(DemoBandFrame)) return bands;
  const double rate = in.Rate, top = std::min(20000.0, 0.95 * rate / 2);
  const std::vector<double> a = BinPowers(in, frames), b = BinPowers(out, frames);
  const double floor = DemoTailLevel * DemoTailLevel;
  for (int i = -17; i <= 13; ++i) {
    const double centre = 1000.0 * std::pow(2.0, i / 3.0);
    const double low = centre * std::pow(2.0, -1.0 / 6), high = centre * std::pow(2.0, 1.0 / 6);
    if (high > top) break;
    double pa = 0, pb = 0;
    for (int k = std::max(1, int(std::ceil(low * DemoBandFrame / rate)));
         k < DemoBandFrame / 2 && k * rate / DemoBandFrame < high; ++k) {
      pa += a[size_t(k)];
      pb += b[size_t(k)];
    }
    bands.push_back({centre, 10.0 * std::log10(std::max(pb, floor) / std::max(pa, floor))});
  }
  return bands;
}

// A band by its nominal centre, as musicians read it: "80 Hz", "1.6 kHz".
const char* const DemoBandNames[] = {"20 Hz",   "25 Hz",   "31.5 Hz", "40 Hz",    "50 Hz",   "63 Hz",   "80 Hz",
                                     "100 Hz",  "125 Hz",  "160 Hz",  "200 Hz",   "250 Hz",  "315 Hz",  "400 Hz",
                                     "500 Hz",  "630 Hz",  "800 Hz",  "1 kHz",    "1.25 kHz", "1.6 kHz", "2 kHz",
                                     "2.5 kHz", "3.15 kHz", "4 kHz",  "5 kHz",    "6.3 kHz", "8 kHz",   "10 kHz",
                                     "12.5 kHz", "16 kHz", "20 kHz"};

std::string BandName(size_t band) { return DemoBandNames[band]; }

// The bands, then each run of neighbouring bands that rise in words.
void PrintBandRises(const std::vector<Band>& bands, int rate) {
  if (bands.empty()) {
    std::printf("bands: the input is shorter than %.2f s, too short to compare the spectra\n",
                double(DemoBandFrame) / std::max(rate, 1));
    return;
  }
  std::vector<std::string> runs;
  for (size_t i = 0; i < bands.size();) {
    if (bands[i].Rise < DemoRise) {
      ++i;
      continue;
    }
    size_t j = i;
    double least = bands[i].Rise, most = bands[i].Rise;
    for (; j < bands.size() && bands[j].Rise >= DemoRise; ++j) {
      std::printf("band %s: the output is %+.1f dB over the input\n", BandName(j).c_str(), bands[j].Rise);
      least = std::min(least, bands[j].Rise);
      most = std::max(most, bands[j].Rise);
    }
    char text[96];
    const std::string from = BandName(i), to = BandName(j - 1);
    if (i + 1 == j)
      std::snprintf(text, sizeof text, "%s (%.0f dB)", from.c_str(), most);
    else
      std::snprintf(text, sizeof text, "%s to %s (%.0f to %.0f dB)", from.c_str(), to.c_str(), least, most);
    runs.push_back(text);
    i = j;
  }
  if (runs.empty()) {
    std::printf("bands (third-octave): from 20 Hz up the output is nowhere %.0f dB or more over the input\n",
                DemoRise);
    return;
  }
  std::string list;
  for (size_t i = 0; i < runs.size(); ++i) list += (i ? (i + 1 == runs.size() ? " and " : ", ") : "") + runs[i];
  std::printf("bands (third-octave): the output is louder than the input at %s: what the state's "
              "settings do to the sound (the audio-rate modulation, the formant shift, the delay's repeats), by "
              "design\n",
              list.c_str());
}

// --- The spectrogram picture -----------------------------------------------

// The first face found of the fonts the build machine installs.
bool LoadLabelFont(ZFont& font, double pixels) {
  for (const char* path : {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    try {
      ZFileStream file(Text(path), ZFileStream::ModeRead);
      font.LoadFile(file, 0, 0, -pixels, 0);
      return true;
    } catch (const ZException&) {
    }
  }
  try {
    ZFontStyle style;
    style.Family = ZStringT<60>("Roboto");
    style.AcceptOtherStyle = 1;
    style.Height = -pixels;
    font.Load(style);
    return font.Processor != nullptr;
  } catch (const ZException&) {
    return false;
  }
}

// A round step for about `count` ticks over span.
double TickStep(double span, int count) {
  const double raw = span / std::max(count, 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * magnitude >= raw) return m * magnitude;
  return 10.0 * magnitude;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Spectrograms of input and output, mixed to mono, side by side on one
// time axis (the input padded with silence to the output's length), with
// "input" and "output" above them, the 20 Hz ... 20 kHz log frequency
// axis, the time axis in seconds and the level scale in dB.
void WriteSpectrogram(const std::string& path, const Audio& in, const Audio& out) {
  constexpr int width = 640, height = 320;
  constexpr int left = 64, gap = 64, top = 34, bottom = 46, barGap = 20, bar = 16, barLabels = 56;
  constexpr int pictureWidth = left + width + gap + width + barGap + bar + barLabels;
  constexpr int pictureHeight = top + height + bottom;
  const ZColor background(28, 28, 32, 255), ink(225, 225, 230, 255), rule(150, 150, 160, 255);
  ZBitmap picture;
  picture.Create({pictureWidth, pictureHeight});
  picture.Fill(background);
  ZAudioBufferSpectrumBitmapGenerator generator;
  generator.MinimumLevel = -110.0;
  generator.MaximumLevel = 0.0;
  const size_t frames = std::max(out.Frames(), in.Frames());
  const double seconds = double(frames) / std::max(out.Rate, 1);
  const Audio* sides[2] = {&in, &out};
  const int panelX[2] = {left, left + width + gap};
  for (int side = 0; side < 2; ++side) {
    const Audio& audio = *sides[side];
    ZAudioBuffer buffer;
    buffer.Create(1, double(audio.Rate), int(std::max<size_t>(frames, 1)), 1);
    float* mono = buffer.GetChannel(0);
    std::fill(mono, mono + std::max<size_t>(frames, 1), 0.0f);
    for (const std::vector<float>& channel : audio.Channels)
      for (size_t i = 0; i < channel.size(); ++i) mono[i] += channel[i] / float(audio.Channels.size());
    ZBitmap half;
    half.Create({width, height});
    generator.From = 0;
    generator.To = int32(std::max<size_t>(frames, 1) - 1);
    generator.GenerateBitmap(buffer, half);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const ZColor c = half.At(x, y);
        // Quiet (transparent) cells show as black.
        const int a = c.A;
        picture.At(panelX[side] + x, top + y) = ZColor(uint8(c.R * a / 255), uint8(c.G * a / 255),
                                                       uint8(c.B * a / 255), 255);
      }
  }
  // The level scale, drawn through the generator's own colour map.
  const int barX = left + width + gap + width + barGap;
  for (int y = 0; y < height; ++y) {
    const double level = generator.MaximumLevel + (generator.MinimumLevel - generator.MaximumLevel) * y / (height - 1);
    const ZColor c = generator.ColorForLevel(level);
    for (int x = 0; x < bar; ++x)
      picture.At(barX + x, top + y) = ZColor(uint8(c.R * c.A / 255), uint8(c.G * c.A / 255), uint8(c.B * c.A / 255), 255);
  }

  ZFont font, titleFont;
  if (!LoadLabelFont(font, 12) || !LoadLabelFont(titleFont, 15)) {
    std::fprintf(stderr, "vandrell-demo: no font found for the spectrogram's labels; drawn without them\n");
  }
  ZDrawerToZBitmap drawer(&picture);
  using R = ZRectT<int>;
  auto label = [&](ZFont& f, R rect, const std::string& text, char flags) {
    if (f.Processor) drawer.AlignedTextOut(f, rect, Text(text), ZSet<char>(char(flags | 16)), ink, ZColorOp::AlphaBlend);
  };
  auto tick = [&](R rect) { drawer.FillRectangle(rect, rule, ZColorOp::Copy); };
  const char* titles[2] = {"input", "output"};
  for (int side = 0; side < 2; ++side) {
    const int x0 = panelX[side];
    label(titleFont, R(x0, 6, x0 + width - 1, top - 6), titles[side], 1 | 8);
    // Frequency: 20 Hz at the bottom row, 20 kHz at the top.
    for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
      const int y = top + height - 1 - int(std::lround(std::log10(f / 20.0) / 3.0 * (height - 1)));
      tick(R(x0 - 5, y, x0 - 1, y));
      const std::string text = f >= 1000.0 ? Number(f / 1000.0) + " kHz" : Number(f) + " Hz";
      label(font, R(x0 - gap + 4, y - 8, x0 - 8, y + 8), text, 2 | 8);
    }
    // Time in seconds, column centres from 0 to the last frame.
    const double step = TickStep(seconds, 8);
    for (double t = 0; t <= seconds + 1e-9; t += step) {
      const int x = x0 + int(std::lround(seconds > 0 ? t / seconds * (width - 1) : 0));
      tick(R(x, top + height, x, top + height + 4));
      label(font, R(x - 30, top + height + 6, x + 30, top + height + 20), Number(t), 1);
    }
    label(font, R(x0, top + height + 24, x0 + width - 1, top + height + 40), "time (s)", 1);
  }
  for (double level = generator.MaximumLevel; level >= generator.MinimumLevel - 1e-9; level -= 20.0) {
    const int y = top + int(std::lround((generator.MaximumLevel - level) /
                                        (generator.MaximumLevel - generator.MinimumLevel) * (height - 1)));
    tick(R(barX + bar, y, barX + bar + 4, y));
    label(font, R(barX + bar + 7, y - 8, pictureWidth - 2, y + 8), Number(level) + " dB", 8);
  }
  label(font, R(barX - 10, 6, pictureWidth - 2, top - 6), "level", 8);
  picture.SavePNG(Text(path));
}

// The facade as a host adapter uses it; the demo sends nothing back.
class DemoHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

// With input (the file both rendered), silent renders of a silent input
// are that silence, not a fault.
int Compare(const std::string& a, const std::string& b, const std::string& input) {
  Audio first, second, source;
  if (!ReadWav(a, first, 64) || !ReadWav(b, second, 64) || (!input.empty() && !ReadWav(input, source, 64))) return 1;
  const bool silentInput = !input.empty() && Silent(source);
  PrintLevel("in process", first);
  PrintLevel("VST 3", second);
  std::string fault;
  if (first.Rate != second.Rate || first.Channels.size() != second.Channels.size())
    fault = "rates or channel counts differ (" + std::to_string(first.Rate) + " Hz, " +
            std::to_string(first.Channels.size()) + " channels against " + std::to_string(second.Rate) + " Hz, " +
            std::to_string(second.Channels.size()) + ")";
  else if (first.Frames() != second.Frames())
    fault = "lengths differ (" + std::to_string(first.Frames()) + " and " + std::to_string(second.Frames()) +
            " frames)";
  else if (first.Frames() == 0)
    fault = "the in-process render is empty";
  else if (Silent(first) && !silentInput)
    fault = "the in-process render is silent";
  else if (Silent(second) && !silentInput)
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
  std::printf("in-process and VST 3 renders agree over all %zu frames: largest difference %.3g%s\n", first.Frames(),
              largest, Silent(first) && Silent(second) ? " (both silent, as the input is)" : "");
  return 0;
}

// The macro control of that name, or null.
ZAudioPlugin::ZMultiParameter* Macro(ZCustomPlugin& plugin, const char* name) {
  for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters())
    if (Utf8(multi->Name) == name) return multi;
  return nullptr;
}

// A control's text as a musician reads it: the bank names' "#" and the
// blanks around it dropped ("Straight # 1/4" is "Straight 1/4").
std::string Plain(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c == '#') continue;
    if (c == ' ' && (plain.empty() || plain.back() == ' ')) continue;
    plain += c;
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  return plain;
}

std::string MacroText(ZAudioPlugin::ZMultiParameter* multi) {
  return multi ? Plain(Utf8(multi->GetRatioText(multi->GetEditedValue()))) : std::string("?");
}

// The grid's first spectral delay that is switched on, or null.
ZS_DelayPlugin* SpectralDelay(ZCustomPlugin& plugin) {
  for (int stage = 0; stage < ZAudioPluginModular::StageCount; ++stage)
    for (int lane = 0; lane < plugin.GetLaneCount(); ++lane)
      if (ZAudioPluginModular::ZModularSubPlugin* slot = plugin.GetCell(lane, stage))
        if (auto* delay = dynamic_cast<ZS_DelayPlugin*>(&slot->GetModule()); delay && slot->Enabled.IsOn())
          return delay;
  return nullptr;
}

// What the state does, in words, from its macro controls as the host shows
// them, from the delay as the module lays it out for the tempo the render
// ran at, and from what the render measured.
void Describe(ZCustomPlugin& plugin, int latency, int rate, double onset, const std::string& tail) {
  std::printf("what the state does:\n");
  ZAudioPlugin::ZMultiParameter* mix = Macro(plugin, "Mix");
  const double wet = mix ? mix->GetEditedValue() : 0.0;
  std::printf("  Mix %s: %s\n", MacroText(mix).c_str(),
              wet >= 0.999 ? "only the effect is heard, no dry signal"
              : wet <= 0.001 ? "only the dry signal is heard"
                             : "the dry signal and the effect together");
  ZAudioPlugin::ZMultiParameter* mode = Macro(plugin, "Mode");
  if (ZS_DelayPlugin* delay = SpectralDelay(plugin)) {
    const ZAudioPlugin::ZPluginMIDIState& state = delay->GetMIDIState();
    const double echo = 1000.0 * delay->GetEchoSamples(state) / delay->GetProcessingSampleRate();
    const std::string feedback = MacroText(Macro(plugin, "Feedback"));
    if (delay->Sync.Enabled.IsOn())
      std::printf("  Delay on, Mode %s: synced to %s of the host's tempo, %.0f BPM: an echo every %.1f ms, "
                  "Feedback %s\n",
                  MacroText(mode).c_str(), MacroText(Macro(plugin, "Sync")).c_str(), state.Tempo, echo,
                  feedback.c_str());
    else
      std::printf("  Delay on, Mode %s: an echo every %.1f ms, Feedback %s\n", MacroText(mode).c_str(), echo,
                  feedback.c_str());
  } else {
    std::printf("  Delay off\n");
  }
  std::printf("  FREQ %s, HYPE %s: the audio-rate modulation's frequency and shape, its depth and formant shift\n",
              MacroText(Macro(plugin, "FREQ")).c_str(), MacroText(Macro(plugin, "HYPE")).c_str());
  std::printf("  In %s, Out %s, Limit %s\n", MacroText(Macro(plugin, "In")).c_str(),
              MacroText(Macro(plugin, "Out")).c_str(), MacroText(Macro(plugin, "Limit")).c_str());
  std::printf("  latency %d samples (%.1f ms), removed from the output as a host compensates it\n", latency,
              1000.0 * latency / rate);
  if (onset > 0.05)
    std::printf("  the output starts %.2f s after the input%s\n", onset,
                wet >= 0.999 ? " (fully wet: only the delayed signal is heard)" : "");
  std::printf("%s\n", tail.c_str());
}

// RMS in dBFS of the frames [from, to) of every channel together.
double RangeDecibels(const Audio& audio, size_t from, size_t to) {
  double sum = 0;
  size_t count = 0;
  for (const std::vector<float>& channel : audio.Channels)
    for (size_t i = from; i < to && i < channel.size(); ++i, ++count) sum += double(channel[i]) * channel[i];
  return Decibels(count ? std::sqrt(sum / double(count)) : 0.0);
}

// The "tail:" line: what the file holds after the input.
std::string TailText(ZCustomPlugin& plugin, const Audio& out, double tail, bool capped) {
  char text[400];
  if (!capped) {
    std::snprintf(text, sizeof text, "tail: %.1f s after the input (the output stays below -90 dBFS from there)",
                  tail);
    return text;
  }
  // The last two seconds: how loud the echoes still are and how fast they fall.
  const size_t second = size_t(out.Rate), end = out.Frames();
  const double last = RangeDecibels(out, end - std::min(end, second), end);
  const double before = RangeDecibels(out, end - std::min(end, 2 * second), end - std::min(end, second));
  const double fall = before - last;
  const std::string feedback = MacroText(Macro(plugin, "Feedback"));
  if (fall < DemoTailFalling)
    std::snprintf(text, sizeof text,
                  "tail: %.1f s after the input, the longest rendered: the echoes never die away (Feedback %s "
                  "repeats them without falling; the last second at %.1f dBFS RMS), so the file ends on a cut",
                  tail, feedback.c_str(), last);
  else
    std::snprintf(text, sizeof text,
                  "tail: %.1f s after the input, the longest rendered: the echoes are still sounding (the last "
                  "second at %.1f dBFS RMS, falling %.1f dB a second), so the file ends on a cut",
                  tail, last, fall);
  return text;
}

int Render(const std::string& statePath, const std::string& inPath, const std::string& outPath) {
  Audio in;
  if (!ReadWav(inPath, in, 2)) return 1;
  // The product's bus is stereo: a mono file feeds both inputs.
  const bool mono = in.Channels.size() == 1;
  if (mono) in.Channels.push_back(in.Channels[0]);
  constexpr int channels = 2;

  std::ifstream stateFile(statePath, std::ios::binary);
  if (!stateFile) {
    std::fprintf(stderr, "vandrell-demo: cannot read the state %s\n", statePath.c_str());
    return 1;
  }
  std::vector<char> stateBytes((std::istreambuf_iterator<char>(stateFile)), std::istreambuf_iterator<char>());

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

  ZBuffer state;
  state.Attach(stateBytes.data(), (long long)stateBytes.size());
  // The product's alert is this tool's message, in its words.
  ZSetMessageBoxSink([](const char*, std::size_t) {});
  const bool loaded = host->LoadSettings(state);
  ZSetMessageBoxSink(nullptr);
  if (!loaded) {
    std::string reason = ZDocumentErrorInPlainWords(Utf8(host->GetStateLoadError()));
    while (!reason.empty() && reason.back() == '.') reason.pop_back();
    std::fprintf(stderr, "vandrell-demo: %s: the product refused the state: %s; nothing of it was applied\n",
                 statePath.c_str(), reason.empty() ? "empty or damaged" : reason.c_str());
    return 1;
  }
  // Values stored short are read as the product reads them, and named.
  const std::string warnings = Utf8(host->GetStateLoadWarnings());
  for (size_t start = 0; start < warnings.size();) {
    const size_t end = std::min(warnings.find('\n', start), warnings.size());
    std::fprintf(stderr, "vandrell-demo: %s: warning: %s\n", statePath.c_str(), warnings.substr(start, end - start).c_str());
    start = end + 1;
  }

  std::printf("Vandrell at %d Hz, stereo%s, state %s\n", in.Rate, mono ? " (mono input on both channels)" : "",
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

  // Blocks of 512 samples: the input, then silence until the output has
  // been quiet for DemoTailQuiet (or DemoTailMaximum has passed); the first
  // latency samples of the output are dropped.
  const size_t frames = in.Frames();
  const size_t quiet = size_t(std::llround(DemoTailQuiet * in.Rate));
  const size_t longest = frames + size_t(std::llround(DemoTailMaximum * in.Rate));
  std::vector<std::vector<float>> inBlock(channels, std::vector<float>(size_t{DemoBlock}));
  std::vector<std::vector<float>> outBlock(channels, std::vector<float>(size_t{DemoBlock}));
  std::vector<float*> inPointers, outPointers;
  for (int c = 0; c < channels; ++c) {
    inPointers.push_back(inBlock[size_t(c)].data());
    outPointers.push_back(outBlock[size_t(c)].data());
  }
  Audio out;
  out.Rate = in.Rate;
  out.Channels.assign(channels, std::vector<float>());
  for (std::vector<float>& c : out.Channels) c.reserve(longest + DemoBlock);
  // One past the last output frame above the tail level.
  size_t loudEnd = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t position = 0;; position += DemoBlock) {
    const size_t produced = out.Frames();
    if (produced >= longest || (produced >= frames && produced >= loudEnd + quiet)) break;
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < DemoBlock; ++i) {
        const size_t at = position + size_t(i);
        inBlock[size_t(c)][size_t(i)] = at < frames ? in.Channels[size_t(c)][at] : 0.0f;
      }
    host->ProcessAudio(inPointers.data(), outPointers.data(), DemoBlock);
    for (int i = 0; i < DemoBlock; ++i) {
      if (position + size_t(i) < size_t(latency)) continue;
      for (int c = 0; c < channels; ++c) {
        const float v = outBlock[size_t(c)][size_t(i)];
        out.Channels[size_t(c)].push_back(v);
        if (std::fabs(v) >= DemoTailLevel) loudEnd = out.Channels[size_t(c)].size();
      }
    }
  }
  const double renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The tail in tenths of a second past the input, so that another host
  // given the printed figure renders the same length.
  const double tail = loudEnd > frames
                          ? std::min(DemoTailMaximum, std::ceil(double(loudEnd - frames) * 10.0 / in.Rate) / 10.0)
                          : 0.0;
  // Still sounding where the render stopped: cut at the cap.
  const bool capped = loudEnd > frames && out.Frames() < loudEnd + quiet;
  const size_t length = frames + size_t(std::llround(tail * in.Rate));
  for (std::vector<float>& c : out.Channels) c.resize(length, 0.0f);
  if (!WriteWav(outPath, out)) return 1;
  const double onset = double(FirstAbove(out, 1e-3)) / in.Rate - double(FirstAbove(in, 1e-3)) / in.Rate;
  Describe(plugin, latency, in.Rate, onset, TailText(plugin, out, tail, capped));
  std::printf("wrote %s\n", outPath.c_str());
  PrintLevel("in", in);
  PrintLevel("out", out);
  // A file of "silence" that an editor dithered down to 16 bits holds
  // noise at about -90 dBFS; the effect treats it as any sound.
  double inPeak = 0;
  for (const std::vector<float>& channel : in.Channels) inPeak = std::max(inPeak, Measure(channel).Peak);
  if (inPeak > 0 && inPeak < 1e-4)
    std::printf("the input holds no music, only noise up to %.1f dBFS (a dithered file of silence, say): the "
                "output is that noise through the effect; exact silence in gives exact silence out\n",
                Decibels(inPeak));
  PrintBandRises(BandRises(in, out), in.Rate);
  std::string picture = outPath;
  if (picture.size() > 4 && picture.compare(picture.size() - 4, 4, ".wav") == 0) picture.resize(picture.size() - 4);
  picture += "_spectrogram.png";
  WriteSpectrogram(picture, in, out);
  std::printf("spectrogram of input (left) and output (right): %s\n", picture.c_str());
  const double duration = double(out.Frames()) / in.Rate;
  std::printf("rendered %.3f s of audio in %.3f s: %.1f x real time\n", duration, renderSeconds,
              renderSeconds > 0 ? duration / renderSeconds : INFINITY);
  host.reset();
  return 0;
}

int Reference(const std::string& out) {
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  const std::string state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (state.empty()) {
    std::fprintf(stderr, "vandrell-demo: tools/demo/demo_state.xml is missing or empty\n");
    return 1;
  }
  ZInstallProduct();
  std::vector<double> renders[ZDemoReference::Factors];
  for (int f = 0; f < ZDemoReference::Factors; ++f) {
    renders[f] = ZDemoReference::Render(state, f);
    if (renders[f].empty()) {
      std::fprintf(stderr, "vandrell-demo: the demo state did not load\n");
      return 1;
    }
  }
  if (!ZDemoReference::Write(out, renders)) {
    std::fprintf(stderr, "vandrell-demo: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("reference of %d blocks at 1x and 2x written to %s\n", ZDemoReference::Blocks, out.c_str());
  return 0;
}

const char* const DemoUsage =
    "usage: vandrell-demo [STATE] [IN.wav] [OUT.wav]\n"
    "       vandrell-demo --compare A.wav B.wav [IN.wav]\n"
    "       vandrell-demo --reference OUT.inc\n"
    "  Renders IN.wav (mono or stereo, any rate; default tools/demo/demo_input.wav) through the product with\n"
    "  STATE (a saved host state; default tools/demo/demo_state.xml) into OUT.wav (stereo 32-bit float, the\n"
    "  input's length plus the effect's tail; default demo_output.wav in the build folder), with a\n"
    "  spectrogram of input and output beside it (OUT_spectrogram.png).\n"
    "  --compare A.wav B.wav [IN.wav]: two latency-compensated renders agree (equal lengths, within 1e-5,\n"
    "             neither silent unless IN.wav, the input both rendered, is silent); exit status 3 when not.\n"
    "  --reference: renders the product's reference (a generated chord, 1x and 2x, RMS and peak per block)\n"
    "             into OUT.inc, the form of tools/demo/demo_reference.inc.\n"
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
      if (a.size() > 1 && a[0] == '-' && a != "--compare" && a != "--reference") {
        std::fprintf(stderr, "vandrell-demo: unknown option %s (see vandrell-demo --help)\n", a.c_str());
        return 2;
      }
    }
    if (!arguments.empty() && arguments[0] == "--compare") {
      if (arguments.size() != 3 && arguments.size() != 4) {
        std::fprintf(stderr,
                     "vandrell-demo: --compare takes two WAV files and the input (see vandrell-demo --help)\n");
        return 2;
      }
      return Compare(arguments[1], arguments[2], arguments.size() == 4 ? arguments[3] : std::string());
    }
    if (!arguments.empty() && arguments[0] == "--reference") {
      if (arguments.size() != 2) {
        std::fprintf(stderr, "vandrell-demo: --reference takes one output file (see vandrell-demo --help)\n");
        return 2;
      }
      return Reference(arguments[1]);
    }
    if (arguments.size() > 3) {
      std::fprintf(stderr, "vandrell-demo: at most three arguments: STATE IN.wav OUT.wav (see vandrell-demo --help)\n");
      return 2;
    }
    const std::string source = VANDRELL_SOURCE_DIR;
    const std::string state = arguments.size() > 0 ? arguments[0] : source + "/tools/demo/demo_state.xml";
    const std::string in = arguments.size() > 1 ? arguments[1] : source + "/tools/demo/demo_input.wav";
    const std::string out = arguments.size() > 2 ? arguments[2] : std::string(VANDRELL_BINARY_DIR) + "/demo_output.wav";
    const int level = ZSystemInformationBase::GetInstructionSet();
    std::printf("processor level %d (%s kernels)\n", level, level > 8 ? "AVX-512" : level == 8 ? "AVX2" : "portable");
    return Render(state, in, out);
  } catch (const ZException& e) {
    std::fprintf(stderr, "vandrell-demo: %s\n", Utf8(e.GetMessage()).c_str());
    return 1;
  }
}
