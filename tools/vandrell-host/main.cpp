// vandrell-host: an offline host for the plug-in's loadable modules.
//
//   vandrell-host --format vst3|vst2|aax|au|lv2 --module M info
//   vandrell-host --format vst3 --module M run [--point ID:OFFSET:VALUE]... [--note OFFSET:PITCH:VELOCITY]...
//   vandrell-host --format vst3 --module M render in.wav out.wav [--state FILE] [--tail S] [--point ...] [--note ...]
//   vandrell-host --format vst3 --module M editor (OUT.png [--press X,Y] [--click X,Y] [--drag X1,Y1:X2,Y2]
//                 [--wheel X,Y,DELTA] [--menu X,Y] [--popup X,Y]...)... [--state FILE]... [--scale S] [--x11]
//   vandrell-host --conformance --format vst3|vst2|aax|au|lv2 --module M [--only GROUP,...] [--seed N] [--seconds S]
//   vandrell-host --matrix --module M [--class NAME]
//
// info prints the factory and its classes. run is a scripted pass: an
// instance is set up (48 kHz, 512-sample blocks unless --rate and --block
// say otherwise), processes blocks of a test tone on an audio thread of its
// own with the points and notes in the first block, its state is restored
// into a second instance (checked parameter by parameter) and that
// instance's editor is opened: headless for our own modules, else in a real
// X11 window of DISPLAY as Linux hosts open it (skipped without one); X
// errors meanwhile fail it. render processes a WAV file the
// same way and writes the result, printing peak and RMS in and out; with
// --state the instance first loads that saved state (any document form): a
// state the module refuses (for VST 2, whose effSetChunk answer hosts do
// not read: one that leaves the module's own state as it was) is named with
// the module's reason in plain words, status 1; the module's alerts of a
// state it took (values stored short) are named with the file;
// --tail S renders S seconds of silence after the input, so the output
// holds the effect's tail.
// --conformance runs the validator checks over one format, --matrix moves
// state between every two formats the module has, class by class. editor's input options (editor pixels
// from the top-left) belong to the picture named before them and reach the
// editor's view as the host window's mouse events, in the order given,
// before its frame is taken. It shares no code with the module but
// the kit's host half. --scale sets the display's backing scale (1 to 4)
// that the module's window system reads. editor --x11 opens the editor in a
// real X11 window of the display (DISPLAY) as Linux hosts do, sends the
// input through the server and reads the picture back from it (--scale
// then sets the display's Xft.dpi); otherwise the module is told to keep
// its views off-screen (VANDRELL_OFFSCREEN_EDITOR=1). A bad option or value
// is named in one line with exit status 2; a file that cannot be read, in
// one line with status 1.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZConformance.h"
#include "ZFloatWav.h"
#include "ZWavRead.h"
#include "ZHostEditorPicture.h"
#include "ZHostFormat.h"
#include "ZHostX11.h"
#include "ZHostX11Parent.h"
#include "ZIsolation.h"
#include "data/ZDocumentErrorText.h"

namespace {

struct Options {
  std::string Format = "vst3";
  std::string Module;
  // The audio class to test (its name or index), where the module has
  // several; empty: each.
  std::string Class;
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
  // editor: through a real X11 window (DISPLAY) instead of off-screen.
  bool X11 = false;
  // Seconds of silence render adds after the input.
  double Tail = 0.0;
  // render: where the instance's state is written once the input is done.
  std::string SaveState;
  // Idle calls from a thread of the host's own while the audio thread
  // processes, on a random schedule from this seed (-1: none).
  long long IdleThread = -1;
  bool Conformance = false;
  bool Matrix = false;
  bool Help = false;
  // Runs run, render and each check group in a process of its own.
  bool Isolation = true;
  vhost::ConformanceOptions Checks;
};

const char* const ZHostUsage =
    "usage: vandrell-host --format vst3|vst2|aax|au|lv2 --module M (info | run\n"
    "       | render in.wav out.wav [--state FILE] [--tail S] [--save-state FILE] [--idle-thread SEED]\n"
    "       | editor (OUT.png [--press X,Y] [--click X,Y] [--drag X1,Y1:X2,Y2] [--wheel X,Y,DELTA]\n"
    "         [--menu X,Y] [--popup X,Y]...)...\n"
    "         [--state FILE]... [--x11])\n"
    "       [--rate R] [--block N] [--realtime] [--scale S] [--class NAME] [--point ID:OFFSET:VALUE]...\n"
    "       (a point reaches the block that holds its offset; formats without positions in a block\n"
    "       take it before the first block that starts at or after it)\n"
    "       [--note OFFSET:PITCH:VELOCITY]...\n"
    "       vandrell-host --conformance --format vst3|vst2|aax|au|lv2 --module M [--only GROUP,...] [--seed N]\n"
    "         [--seconds S]\n"
    "       vandrell-host --matrix --module M [--class NAME]\n"
    "  info         the module's factory and classes\n"
    "  run          a scripted pass: a test tone, a state restore, the editor opened (headless, or in an\n"
    "               X11 window of DISPLAY where the plug-in's editor needs one)\n"
    "  render       processes in.wav into out.wav (32-bit float), the reported latency compensated;\n"
    "               --tail S adds S seconds (0 to 60) of silence after the input for the effect's tail;\n"
    "               --save-state FILE writes the instance's state once the input is processed;\n"
    "               --idle-thread SEED makes the format's idle calls from a second thread while the\n"
    "               audio thread processes, at random moments from the seed (as Linux hosts idle)\n"
    "  --module M   the module or bundle; for lv2 a bundle folder (its first plug-in) or a plug-in's URI\n"
    "  --rate R     the sample rate for run (a positive number of Hz; render takes the file's)\n"
    "  --block N    samples per processing block, 1 to 65536 (default 512)\n"
    "  --scale S    the display's backing scale, a number from 1 to 4 (1.5 allowed)\n"
    "  editor       opens the editor through the format's view sequence and writes its frame to OUT.png;\n"
    "               given several, each is a new instance (loading the --state of the same rank);\n"
    "               the input options after a picture reach its editor first (pixels from the\n"
    "               top-left; --press holds the button down while the frame is taken; --menu right-clicks\n"
    "               and the picture is the menu window that opens, ended with nothing picked; --popup the\n"
    "               same with a left click, for a value's pop-up); --x11: in a\n"
    "               real X11 window of DISPLAY, as Linux hosts open it (VST 2 and VST 3)\n"
    "  --conformance  the validator's checks over one format (groups: open, rates, restart, state,\n"
    "               automation, parameters, concurrent; stress and editorstress only when named,\n"
    "               for --seconds S, default 2: both threads through the format's calls, the second\n"
    "               with the editor opened and used and a third thread automating)\n"
    "  --matrix     state moved between every two formats the module has, and the latency each reports\n"
    "  --strict     with --conformance: a WARN fails too\n"
    "  --skip CHECK,...  with --conformance: the named checks (\"bypass flush\") report a skip line with\n"
    "               what they found, and fail nothing\n"
    "  --timeout S  with --conformance: how long a group may go without progress (a line, a new step or\n"
    "               call) before it counts as hung (default 300 s; four times it in all)\n"
    "  --no-isolation  run, render and the check groups in this process (for a debugger); by default each\n"
    "               runs in a child, and a crash or hang becomes a FAIL line\n"
    "  --realtime   processes as a host playing in real time does (offline rendering otherwise)\n"
    "  --class NAME the module's audio class to use, by name or index (info lists them); without it\n"
    "               run, --conformance and --matrix test each, render and editor the first\n"
    "  --help       this text\n";

// One line naming what was wrong with the command line; status 2.
int BadCommandLine(const std::string& what) {
  std::cerr << "vandrell-host: " << what << " (see vandrell-host --help)\n";
  return 2;
}

// The whole of text as a number, or false.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == 0 && std::isfinite(value);
}

bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end && *end == 0;
}

// Fills options from the command line; false with error naming the fault.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto fail = [&](const std::string& what) {
      error = what;
      return false;
    };
    std::string value;
    auto next = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    // The option's value, or a failure naming the option.
    auto take = [&](std::string& into) {
      if (next(into)) return true;
      error = a + " needs a value";
      return false;
    };
    auto bad = [&](const char* wanted) { return fail("bad " + a + " value \"" + value + "\": " + wanted); };
    double number = 0;
    long long integer = 0;
    if (a == "--format") {
      if (!take(options.Format)) return false;
    } else if (a == "--conformance") {
      options.Conformance = true;
    } else if (a == "--matrix") {
      options.Matrix = true;
    } else if (a == "--only") {
      if (!take(options.Checks.Only)) return false;
    } else if (a == "--skip") {
      if (!take(options.Checks.Skipped)) return false;
    } else if (a == "--seed") {
      if (!take(value)) return false;
      if (!ParseInteger(value, integer) || integer < 0 || integer > 0xFFFFFFFFll) return bad("a whole number from 0");
      options.Checks.Seed = unsigned(integer);
    } else if (a == "--seconds") {
      if (!take(value)) return false;
      if (!ParseNumber(value, number) || !(number > 0.0 && number <= 86400.0))
        return bad("a number of seconds above 0, at most 86400");
      options.Checks.Seconds = number;
    } else if (a == "--module") {
      if (!take(options.Module)) return false;
    } else if (a == "--class") {
      if (!take(options.Class)) return false;
    } else if (a == "--rate") {
      if (!take(value)) return false;
      if (!ParseNumber(value, number) || !(number > 0.0 && number <= 768000.0))
        return bad("a sample rate in Hz above 0, at most 768000");
      options.Settings.Rate = number;
    } else if (a == "--state") {
      if (!take(value)) return false;
      options.States.push_back(value);
    } else if (a == "--save-state") {
      if (!take(options.SaveState)) return false;
    } else if (a == "--idle-thread") {
      if (!take(value)) return false;
      if (!ParseInteger(value, integer) || integer < 0 || integer > 0xFFFFFFFFll) return bad("a whole number from 0");
      options.IdleThread = integer;
    } else if (a == "--tail") {
      if (!take(value)) return false;
      if (!ParseNumber(value, number) || !(number >= 0.0 && number <= 60.0))
        return bad("a number of seconds from 0 to 60");
      options.Tail = number;
    } else if (a == "--press" || a == "--click" || a == "--drag" || a == "--wheel" || a == "--menu" ||
               a == "--popup") {
      const vhost::Gesture::Kind kind = a == "--press"   ? vhost::Gesture::Press
                                        : a == "--click" ? vhost::Gesture::Click
                                        : a == "--drag"  ? vhost::Gesture::Drag
                                        : a == "--menu" || a == "--popup" ? vhost::Gesture::Menu
                                                         : vhost::Gesture::Wheel;
      vhost::Gesture gesture;
      if (!take(value)) return false;
      if (!vhost::ParseGesture(kind, value, gesture))
        return bad(kind == vhost::Gesture::Drag    ? "X1,Y1:X2,Y2 in editor pixels"
                   : kind == vhost::Gesture::Wheel ? "X,Y,DELTA in editor pixels and wheel steps"
                                                   : "X,Y in editor pixels");
      gesture.Left = a == "--popup";
      options.Input.emplace_back(options.Arguments.size(), gesture);
    } else if (a == "--x11") {
      options.X11 = true;
    } else if (a == "--scale") {
      if (!take(value)) return false;
      if (!ParseNumber(value, number) || !(number >= 1.0 && number <= 4.0)) return bad("a number from 1 to 4");
      options.Scale = value;
    } else if (a == "--realtime") {
      options.Settings.Offline = false;
    } else if (a == "--block") {
      if (!take(value)) return false;
      if (!ParseInteger(value, integer) || integer < 1 || integer > 65536) return bad("a whole number from 1 to 65536");
      options.Settings.Block = int(integer);
    } else if (a == "--point") {
      unsigned id = 0;
      int offset = 0;
      double v = 0;
      char rest = 0;
      if (!take(value)) return false;
      if (std::sscanf(value.c_str(), "%u:%d:%lf%c", &id, &offset, &v, &rest) != 3) return bad("ID:OFFSET:VALUE");
      options.Points.push_back({id, offset, v});
    } else if (a == "--note") {
      int offset = 0, pitch = 0, velocity = 0;
      char rest = 0;
      if (!take(value)) return false;
      if (std::sscanf(value.c_str(), "%d:%d:%d%c", &offset, &pitch, &velocity, &rest) != 3)
        return bad("OFFSET:PITCH:VELOCITY");
      options.Notes.push_back({offset, int16_t(pitch), int16_t(velocity)});
    } else if (a == "--timeout") {
      if (!take(value)) return false;
      if (!ParseNumber(value, number) || !(number > 0.0 && number <= 86400.0))
        return bad("a number of seconds above 0, at most 86400");
      options.Checks.GroupSeconds = number;
    } else if (a == "--no-isolation") {
      options.Isolation = false;
    } else if (a == "--strict") {
      options.Checks.Strict = true;
    } else if (a == "--help" || a == "-h") {
      options.Help = true;
      return true;
    } else if (a.size() > 1 && a[0] == '-') {
      return fail("unknown option " + a);
    } else if (options.Command.empty()) {
      options.Command = a;
    } else {
      options.Arguments.push_back(a);
    }
  }
  const bool checks = options.Conformance || options.Matrix;
  if (options.Module.empty()) return error = "no --module given", false;
  if (checks && !options.Command.empty()) return error = "unexpected argument " + options.Command, false;
  if (!checks && options.Command.empty()) return error = "no command given (info, run, render or editor)", false;
  return true;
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

// The points that reach the block [start, start + samples): those whose
// offset it holds, moved to the block's start; a format without positions
// in a block takes a point before the first block at or after it.
std::vector<vhost::Point> BlockPoints(const std::vector<vhost::Point>& points, size_t start, int samples,
                                      bool positions, int block) {
  std::vector<vhost::Point> chosen;
  for (const vhost::Point& p : points) {
    const long long offset = std::max<long long>(p.Offset, 0);
    const long long from = positions ? offset : (offset + block - 1) / block * block;
    if (from < (long long)start || from >= (long long)start + samples) continue;
    chosen.push_back({p.Id, int32_t(from - (long long)start), p.Value});
  }
  return chosen;
}

// Runs the blocks of in through the instance on a thread of its own; with
// an idle seed a third thread makes the format's idle calls meanwhile.
bool ProcessOnAudioThread(vhost::Instance& instance, const Audio& in, Audio& out, const Options& options,
                          int& outgoing) {
  const int block = options.Settings.Block;
  out.Channel[0].assign(in.Frames(), 0.0f);
  out.Channel[1].assign(in.Frames(), 0.0f);
  outgoing = 0;
  std::atomic<bool> finished{false};
  std::thread idle;
  if (options.IdleThread >= 0) {
    idle = std::thread([&] {
      std::mt19937 random(uint32_t(options.IdleThread));
      std::uniform_int_distribution<int> pause(0, 4000);
      while (!finished.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        instance.Idle(0.0);
      }
    });
  }
  const bool positions = instance.PointsHavePositions();
  std::thread audio([&] {
    std::vector<float> inBlock[2], outBlock[2];
    for (int c = 0; c < 2; ++c) {
      inBlock[c].assign(size_t(block), 0.0f);
      outBlock[c].assign(size_t(block), 0.0f);
    }
    const std::vector<vhost::Note> noNotes;
    for (size_t start = 0; start < in.Frames(); start += size_t(block)) {
      const int samples = int(std::min(in.Frames() - start, size_t(block)));
      for (int c = 0; c < 2; ++c) std::copy_n(in.Channel[c].data() + start, samples, inBlock[c].data());
      float* ins[2] = {inBlock[0].data(), inBlock[1].data()};
      float* outs[2] = {outBlock[0].data(), outBlock[1].data()};
      const bool first = start == 0;
      instance.Process(ins, outs, samples, BlockPoints(options.Points, start, samples, positions, block),
                       first ? options.Notes : noNotes);
      outgoing += instance.OutgoingEvents();
      for (int c = 0; c < 2; ++c) std::copy_n(outBlock[c].data(), samples, out.Channel[c].data() + start);
    }
  });
  audio.join();
  finished.store(true);
  if (idle.joinable()) idle.join();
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
  if (const std::string buses = first->BusNote(); !buses.empty()) std::cout << buses << "\n";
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
  // An instrument sounds only from notes: it is played one unless the
  // command line gives its own.
  Options played = options;
  if (first->IsInstrument() && played.Notes.empty()) {
    played.Notes.push_back({0, 60, 100});
    std::cout << "notes: middle C held from the first block (an instrument)\n";
  }
  ProcessOnAudioThread(*first, tone, out, played, outgoing);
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
  // Allowed, as a missing chunk is: the second instance stays at its
  // defaults, and the pass goes on. (A VST 2 state without a chunk is the
  // parameters' values.)
  if (vhost::StateHoldsNothing(state) && first->HasChunk()) {
    const std::string note = first->TakeStateNote() + second->TakeStateNote();
    std::cout << "WARN state: the plug-in keeps no state (it saves an empty one" << (note.empty() ? "" : "; " + note)
              << ")\n";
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
  const std::string unavailable = second->EditorUnavailable();
  std::string firstXError;
  vhost::X11ParentWindow::TakeErrors(firstXError);
  if (!unavailable.empty()) {
    std::cout << "editor: skipped (" << unavailable << ")\n";
  } else if (!second->OpenEditor(width, height, error)) {
    std::cout << "FAIL editor: " << error << "\n";
    return 1;
  } else {
    std::cout << "editor: " << width << " x " << height << "\n";
  }
  // An editor's X errors are its faults, not the host's to hide.
  if (const int xErrors = vhost::X11ParentWindow::TakeErrors(firstXError)) {
    std::cout << "FAIL editor: " << xErrors << " X errors while the editor was open (first: " << firstXError << ")\n";
    return 1;
  }
  // Silence is allowed: an instrument without notes, a plug-in that needs
  // other input (a side chain), a meter.
  if (result.Peak == 0.0) std::cout << "output: silent (allowed: an instrument without notes, a meter)\n";
  return differences == 0 ? 0 : 1;
}

// Loads the saved state in path into the instance; false after a message
// naming the file.
bool LoadStateFile(vhost::Instance& instance, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "vandrell-host: cannot read the state " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  const std::vector<uint8_t> state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    std::cerr << "vandrell-host: cannot read the state " << path << "\n";
    return false;
  }
  if (state.empty()) {
    std::cerr << "vandrell-host: " << path << " is empty: not a state the module can load\n";
    return false;
  }
  vhost::CollectModuleAlerts();
  const bool taken = instance.LoadState(state);
  const std::vector<std::string> alerts = vhost::TakeModuleAlerts();
  // The reason is the module's own: its alert ends with it.
  std::string reason;
  for (const std::string& alert : alerts) {
    const size_t gap = alert.rfind("\n\n");
    if (reason.empty()) reason = ZDocumentErrorInPlainWords(gap == std::string::npos ? alert : alert.substr(gap + 2));
  }
  while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
  if (!taken) {
    std::cerr << "vandrell-host: " << path << ": the module refused the state"
              << (reason.empty() ? std::string(" (empty or damaged)") : ": " + reason)
              << "; it keeps the state it had\n";
    return false;
  }
  // Taken with warnings (values stored short): the module's words, one line.
  for (std::string alert : alerts) {
    const size_t gap = alert.find("\n\n");
    if (gap != std::string::npos) {
      const size_t head = gap > 0 && alert[gap - 1] == '.' ? gap - 1 : gap;
      alert.replace(head, gap + 2 - head, ": ");
    }
    for (char& c : alert)
      if (c == '\n') c = ' ';
    std::cerr << "vandrell-host: " << path << ": " << alert << "\n";
  }
  return true;
}

// The first two channels of the file (a mono file on both).
bool ReadWav(const std::string& path, Audio& audio, double& rate) {
  ZWavAudio file;
  std::string error, warning;
  if (!ZReadWav(path, 64, file, error, warning)) {
    std::cerr << "vandrell-host: " << error << "\n";
    return false;
  }
  if (!warning.empty()) std::cerr << "vandrell-host: warning: " << warning << "\n";
  for (int c = 0; c < 2; ++c) audio.Channel[c] = file.Channels[size_t(c) < file.Channels.size() ? size_t(c) : 0];
  rate = file.Rate;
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
  if (options.Arguments.size() != 2) return BadCommandLine("render takes an input and an output WAV file");
  Audio in;
  double rate = 0;
  if (!ReadWav(options.Arguments[0], in, rate)) return 1;
  options.Settings.Rate = rate;
  std::unique_ptr<vhost::Instance> instance = NewInstance(format, options);
  if (!instance) return 1;
  if (options.States.size() > 1) return BadCommandLine("render takes one --state");
  const std::string statePath = options.States.empty() ? std::string() : options.States[0];
  if (!statePath.empty() && !LoadStateFile(*instance, statePath)) return 1;
  // As a host compensates the plug-in's delay: the input runs on by the
  // reported latency in silence, and as many samples are dropped from the
  // start of the output.
  if (!instance->ReportsLatencyOnSetup()) instance->Idle(0.35);
  const int latency = instance->Latency();
  if (latency < 0 || double(latency) > 10.0 * rate) {
    std::cerr << "vandrell-host: the module reports a latency of " << latency << " samples\n";
    return 1;
  }
  const size_t tail = size_t(std::llround(options.Tail * rate));
  Audio padded = in;
  for (std::vector<float>& c : padded.Channel) c.resize(in.Frames() + tail + size_t(latency), 0.0f);
  Audio out;
  int outgoing = 0;
  ProcessOnAudioThread(*instance, padded, out, options, outgoing);
  for (std::vector<float>& c : out.Channel) c.erase(c.begin(), c.begin() + latency);
  if (!WriteWav(options.Arguments[1], out, rate)) return 1;
  if (!options.SaveState.empty()) {
    std::vector<uint8_t> state;
    std::ofstream file(options.SaveState, std::ios::binary);
    if (!instance->SaveState(state)) {
      std::cerr << "vandrell-host: the state could not be saved\n";
      return 1;
    }
    file.write(reinterpret_cast<const char*>(state.data()), std::streamsize(state.size()));
    if (!file.flush()) {
      std::cerr << "vandrell-host: cannot write the state " << options.SaveState << "\n";
      return 1;
    }
  }
  std::cout << "latency: " << latency << " samples, compensated\n";
  PrintLevel("in", Measure(in));
  PrintLevel("out", Measure(out));
  return 0;
}

// The distinct colours of a picture, counted up to most.
size_t Colours(const vhost::Picture& picture, size_t most) {
  std::vector<uint32_t> seen;
  for (size_t i = 0; i + 3 < picture.Rgba.size() && seen.size() < most; i += 4) {
    const uint32_t colour = uint32_t(picture.Rgba[i]) << 24 | uint32_t(picture.Rgba[i + 1]) << 16 |
                            uint32_t(picture.Rgba[i + 2]) << 8 | picture.Rgba[i + 3];
    if (std::find(seen.begin(), seen.end(), colour) == seen.end()) seen.push_back(colour);
  }
  return seen.size();
}

int Editor(vhost::Format& format, Options options) {
  const size_t count = options.Arguments.size();
  if (count == 0) return BadCommandLine("editor takes at least one OUT.png");
  if (!options.States.empty() && options.States.size() != count)
    return BadCommandLine("editor takes one --state per OUT.png, or none");
  std::vector<std::vector<vhost::Gesture>> input(count);
  for (const auto& [before, gesture] : options.Input) {
    if (before == 0) return BadCommandLine("an input option comes before the first OUT.png");
    input[before - 1].push_back(gesture);
  }
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<vhost::Instance> instance = NewInstance(format, options);
    if (!instance) return 1;
    if (!options.States.empty()) {
      if (!LoadStateFile(*instance, options.States[i])) return 1;
    }
    // A host's engine runs while its user works the editor: a few blocks
    // of silence after each gesture, on the main thread between its events
    // (a thread made per gesture left LeakSanitizer's exit check reading
    // stale module thread-local records once the module was unloaded).
    vhost::Instance& running = *instance;
    const int block = options.Settings.Block;
    vhost::SetAfterGesture([&running, block] {
      std::vector<float> in(size_t(block) * 2, 0.0f), out(size_t(block) * 2, 0.0f);
      float* ins[2] = {in.data(), in.data() + block};
      float* outs[2] = {out.data(), out.data() + block};
      for (int k = 0; k < 4; ++k) running.Process(ins, outs, block, {}, {});
    });
    vhost::Picture picture;
    std::string error;
    const std::string& out = options.Arguments[i];
    const bool captured = options.X11 ? instance->CaptureEditorX11(input[i], picture, error)
                                      : instance->CaptureEditor(input[i], picture, error);
    vhost::SetAfterGesture(nullptr);
    if (!captured || !vhost::WritePNG(out, picture, error)) {
      std::cerr << "vandrell-host: " << error << "\n";
      return 1;
    }
    // A window of one colour is an editor that never drew (a user sees an
    // empty frame).
    if (options.X11) {
      const size_t colours = Colours(picture, 1000);
      if (colours < 2) {
        std::cerr << "vandrell-host: the editor's picture is empty (one colour over the whole window), written to "
                  << out << "\n";
        return 1;
      }
      std::cout << "picture: " << colours << (colours >= 1000 ? " colours or more" : " colours") << "\n";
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
  std::string fault;
  if (!ParseOptions(argc, argv, options, fault)) return BadCommandLine(fault);
  if (options.Help) {
    std::cout << ZHostUsage;
    return 0;
  }
  // Before any module is loaded: the platform layer reads it once.
  if (!options.Scale.empty()) setenv("VANDRELL_SCREEN_SCALE", options.Scale.c_str(), 1);
  // Our own views are off-screen unless a real X11 window is asked for; the
  // X11 editor reads the display's scale from its Xft.dpi.
  if (!options.X11) {
    setenv("VANDRELL_OFFSCREEN_EDITOR", "1", 1);
  } else if (!vhost::SetX11Scale(options.Scale.empty() ? 1.0 : std::atof(options.Scale.c_str()))) {
    std::cerr << "vandrell-host: --x11 needs an X display (DISPLAY)\n";
    return 1;
  }
  // The module is loaded only in the children: a plug-in that crashes or
  // hangs takes a child down, and the report goes on.
  if (options.Isolation && (options.Conformance || options.Command == "run" || options.Command == "render")) {
    std::vector<std::string> command(argv, argv + argc);
    if (options.Conformance) {
      // Without the groups: each child is given its own.
      for (size_t i = 1; i < command.size(); ++i)
        if (command[i] == "--only") {
          command.erase(command.begin() + long(i), command.begin() + long(std::min(i + 2, command.size())));
          break;
        }
      options.Checks.Command = command;
      return vhost::RunConformanceIsolated(options.Checks);
    }
    command.push_back("--no-isolation");
    const vhost::IsolatedResult result = vhost::RunIsolated(command, options.Command, 3600.0, false);
    return result.ExitStatus >= 0 ? result.ExitStatus : 1;
  }
  // The display as a desktop has it before any module loads: plug-ins look
  // the window manager's atoms up once, as they start.
  std::string noDisplay;
  vhost::X11Available(noDisplay);
  if (options.Matrix) return vhost::RunMatrix(options.Module, options.Class);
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
  if (options.Command == "info") {
    format->PrintInfo(std::cout);
    return 0;
  }
  // The audio classes tested: the one named, else each.
  const std::vector<std::string> classes = format->AudioClasses();
  std::vector<size_t> chosen;
  if (!vhost::ChooseClasses(classes, options.Class, chosen, error)) {
    std::cerr << "vandrell-host: " << error << "\n";
    return 2;
  }
  format->SelectClass(chosen[0]);
  if (options.Conformance || options.Command == "run") {
    int status = 0;
    for (size_t index : chosen) {
      format->SelectClass(index);
      // Named where the module has several.
      const std::string name = chosen.size() > 1 ? "\"" + classes[index] + "\"" : std::string();
      if (!name.empty() && !options.Conformance) std::cout << "class " << name << ":" << std::endl;
      options.Checks.Prefix = name.empty() ? std::string() : name + " ";
      status = std::max(status, options.Conformance ? vhost::RunConformance(*format, options.Checks)
                                                    : Run(*format, options));
    }
    return status;
  }
  if (options.Command == "render") return Render(*format, options);
  if (options.Command == "editor") return Editor(*format, options);
  return BadCommandLine("unknown command " + options.Command);
}
