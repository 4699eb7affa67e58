// vandrell-host: an offline host for the plug-in's loadable modules.
//
//   vandrell-host --format vst3|vst2|aax|au --module M info
//   vandrell-host --format vst3 --module M run [--point ID:OFFSET:VALUE]... [--note OFFSET:PITCH:VELOCITY]...
//   vandrell-host --format vst3 --module M render in.wav out.wav [--state FILE] [--point ...] [--note ...]
//   vandrell-host --format vst3 --module M editor (OUT.png [--press X,Y] [--click X,Y] [--drag X1,Y1:X2,Y2]
//                 [--wheel X,Y,DELTA]...)... [--state FILE]... [--scale S]
//   vandrell-host --conformance --format vst3|vst2|aax|au --module M [--only GROUP,...] [--seed N] [--seconds S]
//   vandrell-host --matrix --module M
//
// info prints the factory and its classes. run is a scripted pass: an
// instance is set up (48 kHz, 512-sample blocks unless --rate and --block
// say otherwise), processes blocks of a test tone on an audio thread of its
// own with the points and notes in the first block, its state is restored
// into a second instance (checked parameter by parameter) and that
// instance's editor is opened headless. render processes a WAV file the
// same way and writes the result, printing peak and RMS in and out; with
// --state the instance first loads that saved state (any document form).
// --conformance runs the validator checks over one format, --matrix moves
// state between every two formats. editor's input options (editor pixels
// from the top-left) belong to the picture named before them and reach the
// editor's view as the host window's mouse events, in the order given,
// before its frame is taken. It shares no code with the module but
// the kit's host half. --scale sets the display's backing scale (1 to 4)
// that the module's window system reads.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZConformance.h"
#include "ZFloatWav.h"
#include "ZHostEditorPicture.h"
#include "ZHostFormat.h"

namespace {

struct Options {
  std::string Format = "vst3";
  std::string Module;
  std::string Command;
  std::vector<std::string> Arguments;
  std::vector<vhost::Point> Points;
  std::vector<vhost::Note> Notes;
  vhost::Settings Settings;
  // Saved states, in the order given; editor pairs them with its outputs.
  std::vector<std::string> States;
  // Input for the editor, each with the number of arguments before it (its
  // picture is the last of those).
  std::vector<std::pair<size_t, vhost::Gesture>> Input;
  // The display's backing scale the module sees (empty: the platform's).
  std::string Scale;
  bool Conformance = false;
  bool Matrix = false;
  bool Help = false;
  vhost::ConformanceOptions Checks;
};

const char* const ZHostUsage =
    "usage: vandrell-host --format vst3|vst2|aax|au --module M (info | run | render in.wav out.wav [--state FILE]\n"
    "       | editor (OUT.png [--press X,Y] [--click X,Y] [--drag X1,Y1:X2,Y2] [--wheel X,Y,DELTA]...)...\n"
    "         [--state FILE]...)\n"
    "       [--rate R] [--block N] [--scale S] [--point ID:OFFSET:VALUE]... [--note OFFSET:PITCH:VELOCITY]...\n"
    "       vandrell-host --conformance --format vst3|vst2|aax|au --module M [--only GROUP,...] [--seed N]\n"
    "         [--seconds S]\n"
    "       vandrell-host --matrix --module M\n"
    "  info         the module's factory and classes\n"
    "  run          a scripted pass: a test tone, a state restore, the editor opened headless\n"
    "  render       processes in.wav into out.wav (32-bit float), the reported latency compensated\n"
    "  editor       opens the editor through the format's view sequence and writes its frame to OUT.png;\n"
    "               given several, each is a new instance (loading the --state of the same rank);\n"
    "               the input options after a picture reach its editor first (pixels from the\n"
    "               top-left; --press holds the button down while the frame is taken)\n"
    "  --conformance  the validator's checks over one format (groups: open, rates, restart, state,\n"
    "               automation, parameters, concurrent; stress and editorstress only when named,\n"
    "               for --seconds S, default 2: both threads through the format's calls, the second\n"
    "               with the editor opened and used and a third thread automating)\n"
    "  --matrix     state moved between every two formats, and the latency each reports\n"
    "  --help       this text\n";

int Usage() {
  std::cerr << ZHostUsage;
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](std::string& value) {
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    std::string value;
    if (a == "--format") {
      if (!next(options.Format)) return false;
    } else if (a == "--conformance") {
      options.Conformance = true;
    } else if (a == "--matrix") {
      options.Matrix = true;
    } else if (a == "--only") {
      if (!next(options.Checks.Only)) return false;
    } else if (a == "--seed") {
      if (!next(value)) return false;
      options.Checks.Seed = unsigned(std::strtoul(value.c_str(), nullptr, 10));
    } else if (a == "--seconds") {
      if (!next(value)) return false;
      options.Checks.Seconds = std::atof(value.c_str());
      if (!(options.Checks.Seconds > 0.0 && options.Checks.Seconds <= 86400.0)) return false;
    } else if (a == "--module") {
      if (!next(options.Module)) return false;
    } else if (a == "--rate") {
      if (!next(value)) return false;
      options.Settings.Rate = std::atof(value.c_str());
    } else if (a == "--state") {
      if (!next(value)) return false;
      options.States.push_back(value);
    } else if (a == "--press" || a == "--click" || a == "--drag" || a == "--wheel") {
      const vhost::Gesture::Kind kind = a == "--press"   ? vhost::Gesture::Press
                                        : a == "--click" ? vhost::Gesture::Click
                                        : a == "--drag"  ? vhost::Gesture::Drag
                                                         : vhost::Gesture::Wheel;
      vhost::Gesture gesture;
      if (!next(value) || !vhost::ParseGesture(kind, value, gesture)) return false;
      options.Input.emplace_back(options.Arguments.size(), gesture);
    } else if (a == "--scale") {
      if (!next(options.Scale)) return false;
    } else if (a == "--block") {
      if (!next(value)) return false;
      options.Settings.Block = std::atoi(value.c_str());
    } else if (a == "--point") {
      unsigned id = 0;
      int offset = 0;
      double v = 0;
      if (!next(value) || std::sscanf(value.c_str(), "%u:%d:%lf", &id, &offset, &v) != 3) return false;
      options.Points.push_back({id, offset, v});
    } else if (a == "--note") {
      int offset = 0, pitch = 0, velocity = 0;
      if (!next(value) || std::sscanf(value.c_str(), "%d:%d:%d", &offset, &pitch, &velocity) != 3) return false;
      options.Notes.push_back({offset, int16_t(pitch), int16_t(velocity)});
    } else if (a == "--help" || a == "-h") {
      options.Help = true;
      return true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << "vandrell-host: unknown option " << a << "\n";
      return false;
    } else if (options.Command.empty()) {
      options.Command = a;
    } else {
      options.Arguments.push_back(a);
    }
  }
  const bool checks = options.Conformance || options.Matrix;
  return !options.Module.empty() && (checks ? options.Command.empty() : !options.Command.empty()) &&
         options.Settings.Block > 0 &&
         options.Settings.Block <= 65536 && options.Settings.Rate > 0;
}

// Stereo planar audio.
struct Audio {
  std::vector<float> Channel[2];
  size_t Frames() const { return Channel[0].size(); }
};

struct Level {
  double Peak = 0;
  double RMS = 0;
};

Level Measure(const Audio& audio) {
  Level level;
  double sum = 0;
  for (const std::vector<float>& c : audio.Channel)
    for (float s : c) {
      level.Peak = std::max(level.Peak, double(std::fabs(s)));
      sum += double(s) * s;
    }
  const size_t count = 2 * audio.Frames();
  level.RMS = count ? std::sqrt(sum / double(count)) : 0.0;
  return level;
}

// Runs the blocks of in through the instance on a thread of its own.
bool ProcessOnAudioThread(vhost::Instance& instance, const Audio& in, Audio& out, const Options& options,
                          int& outgoing) {
  const int block = options.Settings.Block;
  out.Channel[0].assign(in.Frames(), 0.0f);
  out.Channel[1].assign(in.Frames(), 0.0f);
  outgoing = 0;
  std::thread audio([&] {
    std::vector<float> inBlock[2], outBlock[2];
    for (int c = 0; c < 2; ++c) {
      inBlock[c].assign(size_t(block), 0.0f);
      outBlock[c].assign(size_t(block), 0.0f);
    }
    const std::vector<vhost::Point> noPoints;
    const std::vector<vhost::Note> noNotes;
    for (size_t start = 0; start < in.Frames(); start += size_t(block)) {
      const int samples = int(std::min(in.Frames() - start, size_t(block)));
      for (int c = 0; c < 2; ++c) std::copy_n(in.Channel[c].data() + start, samples, inBlock[c].data());
      float* ins[2] = {inBlock[0].data(), inBlock[1].data()};
      float* outs[2] = {outBlock[0].data(), outBlock[1].data()};
      const bool first = start == 0;
      instance.Process(ins, outs, samples, first ? options.Points : noPoints, first ? options.Notes : noNotes);
      outgoing += instance.OutgoingEvents();
      for (int c = 0; c < 2; ++c) std::copy_n(outBlock[c].data(), samples, out.Channel[c].data() + start);
    }
  });
  audio.join();
  return true;
}

std::unique_ptr<vhost::Instance> NewInstance(vhost::Format& format, const Options& options) {
  std::string error;
  std::unique_ptr<vhost::Instance> instance = format.Create(error);
  if (!instance) {
    std::cerr << "vandrell-host: " << error << "\n";
    return nullptr;
  }
  if (!instance->Setup(options.Settings, error)) {
    std::cerr << "vandrell-host: " << error << "\n";
    return nullptr;
  }
  return instance;
}

int Run(vhost::Format& format, const Options& options) {
  std::unique_ptr<vhost::Instance> first = NewInstance(format, options);
  if (!first) return 1;
  std::cout << "instance: " << first->ParameterCount() << " parameters, latency " << first->Latency() << "\n";
  Audio tone;
  const size_t frames = size_t(options.Settings.Block) * 8;
  for (int c = 0; c < 2; ++c) {
    tone.Channel[c].resize(frames);
    for (size_t i = 0; i < frames; ++i)
      tone.Channel[c][i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / options.Settings.Rate));
  }
  // Values that move while the instance processes with nothing set are
  // outputs (meters): no state to compare.
  const std::vector<double> before = vhost::ParameterValues(*first);
  std::vector<bool> set(before.size(), false);
  for (const vhost::Point& p : options.Points)
    for (int i = 0; i < first->ParameterCount(); ++i)
      if (first->ParameterId(i) == p.Id) set[size_t(i)] = true;
  Audio out;
  int outgoing = 0;
  ProcessOnAudioThread(*first, tone, out, options, outgoing);
  const std::vector<bool> outputs = vhost::OutputParameters(*first, before, set);
  vhost::PrintSkippedOutputs(*first, outputs, std::cout);
  const Level in = Measure(tone), result = Measure(out);
  std::cout << "processed " << frames << " frames: peak " << in.Peak << " -> " << result.Peak << ", outgoing MIDI "
            << outgoing << "\n";
  std::vector<uint8_t> state;
  if (!first->SaveState(state)) {
    std::cerr << "vandrell-host: the state could not be saved\n";
    return 1;
  }
  std::unique_ptr<vhost::Instance> second = NewInstance(format, options);
  if (!second || !second->LoadState(state)) {
    std::cerr << "vandrell-host: the state could not be restored\n";
    return 1;
  }
  int differences = 0;
  for (int i = 0; i < first->ParameterCount(); ++i)
    if (!(size_t(i) < outputs.size() && outputs[size_t(i)]) &&
        std::fabs(first->ParameterValue(i) - second->ParameterValue(i)) > 1e-9) {
      std::cerr << "vandrell-host: parameter \"" << first->ParameterTitle(i) << "\" differs after the restore\n";
      ++differences;
    }
  std::cout << "state: " << state.size() << " bytes restored, " << differences << " differences\n";
  int width = 0, height = 0;
  std::string error;
  if (!second->OpenEditor(width, height, error)) {
    std::cerr << "vandrell-host: " << error << "\n";
    return 1;
  }
  std::cout << "editor: " << width << " x " << height << "\n";
  return differences == 0 && result.Peak > 0.0 ? 0 : 1;
}

bool ReadWav(const std::string& path, Audio& audio, double& rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    std::cerr << "vandrell-host: " << sf_strerror(nullptr) << "\n";
    return false;
  }
  if (info.channels < 1 || info.channels > 64 || info.frames < 0 || info.frames > (int64_t(1) << 31)) {
    std::cerr << "vandrell-host: unsupported audio layout\n";
    sf_close(file);
    return false;
  }
  std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
  const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  for (int c = 0; c < 2; ++c) audio.Channel[c].resize(size_t(read));
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < 2; ++c)
      audio.Channel[c][size_t(i)] = frames[size_t(i) * size_t(info.channels) + size_t(c < info.channels ? c : 0)];
  rate = info.samplerate;
  return true;
}

bool WriteWav(const std::string& path, const Audio& audio, double rate) {
  std::string error;
  if (!ZWriteFloatWav(path, {audio.Channel[0], audio.Channel[1]}, int(rate), error)) {
    std::cerr << "vandrell-host: " << error << "\n";
    return false;
  }
  return true;
}

void PrintLevel(const char* name, const Level& level) {
  auto db = [](double v) { return v > 0 ? 20.0 * std::log10(v) : -INFINITY; };
  std::printf("%s: peak %.6f (%.2f dBFS), RMS %.6f (%.2f dBFS)\n", name, level.Peak, db(level.Peak), level.RMS,
              db(level.RMS));
}

int Render(vhost::Format& format, Options options) {
  if (options.Arguments.size() != 2) return Usage();
  Audio in;
  double rate = 0;
  if (!ReadWav(options.Arguments[0], in, rate)) return 1;
  options.Settings.Rate = rate;
  std::unique_ptr<vhost::Instance> instance = NewInstance(format, options);
  if (!instance) return 1;
  if (options.States.size() > 1) return Usage();
  const std::string statePath = options.States.empty() ? std::string() : options.States[0];
  if (!statePath.empty()) {
    std::ifstream file(statePath, std::ios::binary);
    const std::vector<uint8_t> state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
      std::cerr << "vandrell-host: cannot read " << statePath << "\n";
      return 1;
    }
    if (state.empty() || !instance->LoadState(state)) {
      std::cerr << "vandrell-host: the state " << statePath << " could not be loaded\n";
      return 1;
    }
  }
  // As a host compensates the plug-in's delay: the input runs on by the
  // reported latency in silence, and as many samples are dropped from the
  // start of the output.
  if (!instance->ReportsLatencyOnSetup()) vhost::RunMainLoop(0.35);
  const int latency = instance->Latency();
  if (latency < 0 || double(latency) > 10.0 * rate) {
    std::cerr << "vandrell-host: the module reports a latency of " << latency << " samples\n";
    return 1;
  }
  Audio padded = in;
  for (std::vector<float>& c : padded.Channel) c.resize(in.Frames() + size_t(latency), 0.0f);
  Audio out;
  int outgoing = 0;
  ProcessOnAudioThread(*instance, padded, out, options, outgoing);
  for (std::vector<float>& c : out.Channel) c.erase(c.begin(), c.begin() + latency);
  if (!WriteWav(options.Arguments[1], out, rate)) return 1;
  std::cout << "latency: " << latency << " samples, compensated\n";
  PrintLevel("in", Measure(in));
  PrintLevel("out", Measure(out));
  return 0;
}

int Editor(vhost::Format& format, Options options) {
  const size_t count = options.Arguments.size();
  if (count == 0 || (!options.States.empty() && options.States.size() != count)) return Usage();
  std::vector<std::vector<vhost::Gesture>> input(count);
  for (const auto& [before, gesture] : options.Input) {
    if (before == 0) return Usage();
    input[before - 1].push_back(gesture);
  }
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<vhost::Instance> instance = NewInstance(format, options);
    if (!instance) return 1;
    if (!options.States.empty()) {
      const std::string& path = options.States[i];
      std::ifstream file(path, std::ios::binary);
      const std::vector<uint8_t> state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (state.empty() || !instance->LoadState(state)) {
        std::cerr << "vandrell-host: the state " << path << " could not be loaded\n";
        return 1;
      }
    }
    vhost::Picture picture;
    std::string error;
    const std::string& out = options.Arguments[i];
    if (!instance->CaptureEditor(input[i], picture, error) || !vhost::WritePNG(out, picture, error)) {
      std::cerr << "vandrell-host: " << error << "\n";
      return 1;
    }
    std::cout << "editor: " << picture.Width << " x " << picture.Height << (picture.OpenGL ? " (OpenGL)" : " (bitmap)")
              << " written to " << out << "\n";
  }
  return 0;
}

}  // namespace

// Mesa's driver, loaded by the modules' OpenGL layer, keeps the loader's
// bookkeeping of its dlopen until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:add_to_global_resize\n"; }

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  if (options.Help) {
    std::cout << ZHostUsage;
    return 0;
  }
  // Before any module is loaded: the platform layer reads it once.
  if (!options.Scale.empty()) setenv("VANDRELL_SCREEN_SCALE", options.Scale.c_str(), 1);
  if (options.Matrix) return vhost::RunMatrix(options.Module);
  std::unique_ptr<vhost::Format> format = vhost::MakeFormat(options.Format);
  if (!format) {
    std::cerr << "vandrell-host: unknown format \"" << options.Format << "\"\n";
    return 2;
  }
  std::string error;
  if (!format->Load(options.Module, error)) {
    std::cerr << "vandrell-host: " << error << "\n";
    return 1;
  }
  if (options.Conformance) return vhost::RunConformance(*format, options.Checks);
  if (options.Command == "info") {
    format->PrintInfo(std::cout);
    return 0;
  }
  if (options.Command == "run") return Run(*format, options);
  if (options.Command == "render") return Render(*format, options);
  if (options.Command == "editor") return Editor(*format, options);
  return Usage();
}
