#include "ZConformance.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "ZHostEditorPicture.h"
#include "ZHostWatch.h"
#include "ZHostX11Parent.h"
#include "ZIsolation.h"
#include "ZTextNumber.h"

namespace vhost {
namespace {

constexpr int ZConformanceMaxBlock = 4096;
constexpr double ZConformanceRates[] = {8000.0,   11025.0,  16000.0,  22050.0,  32000.0,  44100.0,  48000.0,
                                        88200.0,  96000.0,  176400.0, 192000.0, 352800.0, 384000.0};
constexpr int ZConformanceBlocks[] = {1, 2, 31, 32, 64, 512, 1000, 4096};
constexpr double ZConformanceSteps[] = {0.0, 0.25, 0.5, 0.75, 1.0};
// Values compare equal within this.
constexpr double ZConformanceTolerance = 1e-10;
// Samples waited beyond the reported latency before output is judged.
constexpr int ZConformanceLatencyMargin = 1024;

enum class Signal { Sine, Noise, Silence, Impulse };
const char* SignalName(Signal s) {
  switch (s) {
    case Signal::Sine: return "sine";
    case Signal::Noise: return "noise";
    case Signal::Silence: return "silence";
    case Signal::Impulse: return "impulse";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

// One line per check, written at once: FAIL breaks the format's rules,
// WARN is allowed but unusual, skip says why a check could not run.
class Report {
public:
  explicit Report(std::string prefix = std::string(), const std::string& skipped = std::string())
      : mPrefix(std::move(prefix)) {
    std::stringstream list(skipped);
    for (std::string item; std::getline(list, item, ',');) mSkipped.insert(item);
  }
  void Check(const std::string& name, bool ok, const std::string& reason = std::string()) {
    if (Skipped(name, ok, reason)) return;
    if (ok) {
      std::cout << "ok   " << mPrefix << name << std::endl;
    } else {
      std::cout << "FAIL " << mPrefix << name << ": " << reason << std::endl;
      ++mFailures;
    }
  }
  // ok, or a warning when not.
  void Expect(const std::string& name, bool ok, const std::string& reason) {
    if (ok)
      std::cout << "ok   " << mPrefix << name << std::endl;
    else
      Warn(name, reason);
  }
  void Warn(const std::string& name, const std::string& reason) {
    if (Skipped(name, false, reason)) return;
    std::cout << "WARN " << mPrefix << name << ": " << reason << std::endl;
    ++mWarnings;
  }
  void Skip(const std::string& name, const std::string& reason) {
    std::cout << "skip " << mPrefix << name << ": " << reason << std::endl;
  }
  int Failures() const { return mFailures; }
  int Warnings() const { return mWarnings; }

private:
  // A check named in --skip says what it found, as a skip.
  bool Skipped(const std::string& name, bool ok, const std::string& reason) {
    if (!mSkipped.count(name)) return false;
    Skip(name, std::string("skipped on request (--skip); it found ") + (ok ? "nothing" : reason));
    return true;
  }
  std::string mPrefix;
  std::set<std::string> mSkipped;
  int mFailures = 0;
  int mWarnings = 0;
};

// The instances that are owed a note before they are judged: an
// instrument is played a note in every group that plays audio, once it is
// made and again after a restart.
std::vector<const Instance*> gOwedNote;

void OweNote(const Instance& instance) {
  if (std::find(gOwedNote.begin(), gOwedNote.end(), &instance) == gOwedNote.end()) gOwedNote.push_back(&instance);
}

// Drives an instance block by block with a test signal and keeps what the
// output and the processing thread did wrong, with where it first happened.
class Driver {
public:
  // Buffers are sized to the maximum here, so Process never resizes them. The seed makes noise and
  // random block sizes repeat from run to run.
  explicit Driver(unsigned seed) : mRandom(seed) {
    for (int c = 0; c < 2; ++c) {
      mIn[c].assign(ZConformanceMaxBlock, 0.0f);
      mOut[c].assign(ZConformanceMaxBlock, 0.0f);
    }
  }

  // Restarts the signal at sample 0 but keeps the tallies and the peak.
  void Start(Signal signal, double rate) {
    mSignal = signal;
    mRate = rate;
    mPosition = 0;
  }

  // One block of samples (1 .. the maximum) on the calling thread.
  // An instrument owed a note (gOwedNote) is played middle C from the
  // block's start, held.
  void Process(Instance& instance, int samples, const std::vector<Point>& points, const char* where) {
    static const std::vector<Note> noNotes;
    const auto owed = std::find(gOwedNote.begin(), gOwedNote.end(), &instance);
    if (owed == gOwedNote.end()) return Process(instance, samples, points, noNotes, where);
    gOwedNote.erase(owed);
    if (!instance.IsInstrument()) return Process(instance, samples, points, noNotes, where);
    Process(instance, samples, points, mMiddleC, where);
  }
  void Process(Instance& instance, int samples, const std::vector<Point>& points, const std::vector<Note>& notes,
               const char* where) {
    Fill(samples);
    float* ins[2] = {mIn[0].data(), mIn[1].data()};
    float* outs[2] = {mOut[0].data(), mOut[1].data()};
    NoteStep(where);
    const long long allocations = ThreadAllocations();
    const long long yields = ThreadYields();
    const long long locks = ThreadUncontendedLocks();
    {
      ZThreadWatchTraceScope trace;
      instance.Process(ins, outs, samples, points, notes);
    }
    Record(Allocations, ThreadAllocations() - allocations, where);
    Record(Yields, ThreadYields() - yields, where);
    Record(Locks, ThreadUncontendedLocks() - locks, where);
    mPosition += samples;
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < samples; ++i) {
        const float s = mOut[c][size_t(i)];
        mPeak = std::max(mPeak, double(std::fabs(s)));
        if (std::isnan(s))
          Record(NaNs, 1, where);
        else if (std::isinf(s))
          Record(Infinities, 1, where);
        else if (s != 0.0f && std::fabs(s) < FLT_MIN)
          Record(Denormals, 1, where);
      }
  }

  const float* Output(int channel) const { return mOut[channel].data(); }
  // Returns the peak and resets it to 0, so callers can measure the output over one stretch of
  // blocks.
  double TakePeak() {
    const double peak = mPeak;
    mPeak = 0.0;
    return peak;
  }
  std::mt19937& Random() { return mRandom; }

  struct Tally {
    long long Count = 0;
    std::string First;
  };
  Tally NaNs, Infinities, Denormals, Allocations, Yields, Locks;
  // Set by the first Record, even one with a zero count. Run uses it to decide whether to report
  // the sample checks at all.
  bool Processed = false;

private:
  // Processed is set before the zero check, so any processed block marks the driver as used.
  void Record(Tally& tally, long long count, const char* where) {
    Processed = true;
    if (count <= 0) return;
    if (tally.Count == 0) tally.First = where;
    tally.Count += count;
  }

  // Noise draws from mRandom, the same generator used for random block sizes, so those sizes
  // depend on earlier noise draws.
  void Fill(int samples) {
    for (int i = 0; i < samples; ++i) {
      const int64_t n = mPosition + i;
      float value = 0.0f;
      switch (mSignal) {
        // A 440 Hz sine at half scale. At 48000 Hz one period is about 109.1 samples.
        case Signal::Sine: value = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(n) / mRate)); break;
        case Signal::Noise: value = std::uniform_real_distribution<float>(-0.5f, 0.5f)(mRandom); break;
        case Signal::Silence: break;
        // The single 1.0 appears only at position 0, the first sample after Start.
        case Signal::Impulse: value = n == 0 ? 1.0f : 0.0f; break;
      }
      mIn[0][size_t(i)] = value;
      mIn[1][size_t(i)] = value;
    }
  }

  std::vector<float> mIn[2], mOut[2];
  const std::vector<Note> mMiddleC{{0, 60, 100}};
  std::mt19937 mRandom;
  Signal mSignal = Signal::Silence;
  double mRate = 48000.0;
  int64_t mPosition = 0;
  double mPeak = 0.0;
};

std::unique_ptr<Instance> Open(Format& format, double rate, std::string& error) {
  std::unique_ptr<Instance> instance = format.Create(error);
  if (!instance) return nullptr;
  OweNote(*instance);
  Settings settings;
  settings.Rate = rate;
  settings.Block = ZConformanceMaxBlock;
  settings.Offline = false;
  if (!instance->Setup(settings, error)) return nullptr;
  return instance;
}

// The latency as the format reports it; a format that reports it from the
// plug-in's timer gets a few periods of the main loop first.
int ReportedLatency(Instance& instance) {
  if (!instance.ReportsLatencyOnSetup()) instance.Idle(0.35);
  return instance.Latency();
}

// At most ten seconds.
bool LatencyPlausible(int latency, double rate) { return latency >= 0 && double(latency) <= 10.0 * rate; }

// Processes a short silent block, so that values set from the main thread
// reach the plug-in.
void Deliver(Driver& driver, Instance& instance) {
  // Restarts the driver at silence, so a caller must call Start again before it continues its own
  // signal.
  static const std::vector<Point> none;
  driver.Start(Signal::Silence, 48000.0);
  driver.Process(instance, 32, none, "delivering parameter values");
}

// Sets every parameter to a value of its own (from first), so that a saved
// state is not the default one.
void SetDistinctValues(Driver& driver, Instance& instance, double first) {
  // Not the ones the format marks read-only: a host cannot set those.
  for (int i = 0; i < instance.ParameterCount(); ++i)
    if (!instance.ParameterReadOnly(i)) instance.SetParameter(i, std::fmod(first + 0.29 * i, 1.0));
  Deliver(driver, instance);
}

// Also called for empty tallies, where First is empty; that text is printed only if the check
// fails.
std::string Describe(const Driver::Tally& tally, const char* what) {
  std::ostringstream text;
  text << tally.Count << " " << what << ", first while " << tally.First;
  return text.str();
}

// The parameters that follow the audio (meters), found by processing.
std::vector<bool> ProbeOutputs(Format& format, Driver& driver);

// Values an automation thread hands the audio thread (one writer, one
// reader, no waiting), as a VST 3 host's automation reaches the processor.
class PointQueue {
public:
  bool Push(const Point& point) {
    const unsigned tail = mTail.load(std::memory_order_relaxed);
    if (tail - mHead.load(std::memory_order_acquire) >= Size) return false;
    mSlots[tail % Size] = point;
    mTail.store(tail + 1, std::memory_order_release);
    return true;
  }
  bool Pop(Point& point) {
    const unsigned head = mHead.load(std::memory_order_relaxed);
    if (head == mTail.load(std::memory_order_acquire)) return false;
    point = mSlots[head % Size];
    mHead.store(head + 1, std::memory_order_release);
    return true;
  }

private:
  static constexpr unsigned Size = 256;
  Point mSlots[Size]{};
  std::atomic<unsigned> mHead{0}, mTail{0};
};

// One to three gestures on the product editor's controls that open no
// dialog: drags over the pad, wheel turns over the unit and menu
// displays, clicks on the power and module switches, the preset arrows
// and the dice (in the editor's pixels, as its committed frames show).
std::vector<Gesture> EditorGestures(std::mt19937& random) {
  std::vector<Gesture> input;
  for (int n = 1 + int(random() % 3); n > 0; --n) {
    Gesture g;
    switch (random() % 6) {
      case 0:
      case 1:
        g.Type = Gesture::Drag;
        g.X = 190 + int(random() % 215);
        g.Y = 135 + int(random() % 285);
        g.ToX = 190 + int(random() % 215);
        g.ToY = 135 + int(random() % 285);
        break;
      case 2: {
        static const int wheels[][2] = {{416, 63}, {486, 63}, {171, 63}};
        const auto& at = wheels[random() % 3];
        g.Type = Gesture::Wheel;
        g.X = at[0];
        g.Y = at[1];
        g.Delta = random() % 2 ? 1.0 : -1.0;
        break;
      }
      default: {
        static const int clicks[][2] = {{31, 122}, {297, 519}, {232, 63}, {366, 64}, {297, 464}};
        const auto& at = clicks[random() % 5];
        g.Type = Gesture::Click;
        g.X = at[0];
        g.Y = at[1];
        break;
      }
    }
    input.push_back(g);
  }
  return input;
}

// Whether back, the text of the value parsed from text, shows the same
// value: equal texts, or texts whose values (through the plug-in's own
// text-to-value conversion) lie within the step text can show ("5.550001"
// for "5.550000"), the rest of the texts alike.
bool SameText(Instance& instance, int index, const std::string& text, const std::string& back, double parsed) {
  if (back == text) return true;
  size_t start = 0, end = 0, backStart = 0, backEnd = 0;
  int decimals = 0, backDecimals = 0;
  if (!ZFindTextNumber(text, start, end, decimals) || !ZFindTextNumber(back, backStart, backEnd, backDecimals)) return false;
  if (text.substr(0, start) != back.substr(0, backStart) || text.substr(end) != back.substr(backEnd)) return false;
  double backValue = 0.0;
  if (!instance.ParseText(index, back, backValue)) return false;
  // The value one shown step away, each way, through the plug-in's parse.
  // Shown digits finer than a float holds (a value computed in floats) step
  // by the float's own spacing at the number.
  const double number = std::strtod(text.c_str() + start, nullptr);
  const float held = std::fabs(float(number));
  const double unit = std::max(std::pow(10.0, -decimals), double(std::nextafter(held, INFINITY) - held));
  double step = 0.0;
  for (double sign : {1.0, -1.0}) {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.*f", decimals, number + sign * unit);
    double neighbour = 0.0;
    if (instance.ParseText(index, text.substr(0, start) + shown + text.substr(end), neighbour))
      step = std::max(step, std::fabs(neighbour - parsed));
  }
  return step > 0.0 && std::fabs(backValue - parsed) <= step * 1.5;
}

// The power of two renders in bands from 50 Hz to 19 kHz (eight Goertzel
// filters a band, a block at a time, for a steady estimate) and over all:
// how a noise source is compared, whose samples differ between any two
// instances.
struct Spectra {
  static constexpr int Bands = 8, Filters = 8;
  double Power[2][Bands + 1] = {};
  int64_t Samples[2] = {};

  static double Frequency(double band) { return 50.0 * std::pow(19000.0 / 50.0, band / Bands); }

  void Add(int side, const float* samples, int count) {
    for (int band = 0; band < Bands; ++band)
      for (int f = 0; f < Filters; ++f) {
        const double k = 2.0 * std::cos(2.0 * M_PI * Frequency(band + (f + 0.5) / Filters) / 48000.0);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < count; ++i) {
          const double s0 = double(samples[i]) + k * s1 - s2;
          s2 = s1;
          s1 = s0;
        }
        Power[side][band] += s1 * s1 + s2 * s2 - k * s1 * s2;
      }
    for (int i = 0; i < count; ++i) Power[side][Bands] += double(samples[i]) * samples[i];
    Samples[side] += count;
  }

  // How far a band's estimate may stray by chance, in dB: for a noise of
  // that band, an estimate from B Hz over T seconds has 2BT degrees of
  // freedom; two sides differ by five of the difference's deviations
  // (a narrow low band over a short render strays by several dB), never
  // less than 3 dB.
  double BandAllowance(int band) const {
    const double seconds = double(std::min(Samples[0], Samples[1])) / 48000.0;
    const double freedom = 2.0 * (Frequency(band + 1) - Frequency(band)) * seconds;
    if (!(freedom > 0.0)) return 3.0;
    return std::max(3.0, 5.0 * std::sqrt(2.0) * 10.0 / std::log(10.0) * std::sqrt(2.0 / freedom));
  }

  // The second's difference from the first in dB over all (band -1) and in
  // each band that holds a hundredth of the power, where it is largest;
  // infinite where one side is silent and the other not. A band counts
  // scaled so that its allowance is 1.5 dB (its own dB in bandDb), or
  // unscaled at half its dB for a like pair's spread, which widens the
  // allowance with its chance left in.
  double Deviation(int& where, double* bandDb = nullptr, bool scaled = true) const {
    auto db = [](double a, double b) {
      if (a == 0.0 && b == 0.0) return 0.0;
      return a == 0.0 || b == 0.0 ? double(INFINITY) : 10.0 * std::log10(b / a);
    };
    where = -1;
    double largest = db(Power[0][Bands], Power[1][Bands]);
    double sum[2] = {};
    for (int band = 0; band < Bands; ++band) sum[0] += Power[0][band], sum[1] += Power[1][band];
    for (int band = 0; band < Bands; ++band) {
      if (Power[0][band] < 0.01 * sum[0] && Power[1][band] < 0.01 * sum[1]) continue;
      // A band's estimate varies more than the whole's.
      const double raw = db(Power[0][band], Power[1][band]);
      const double d = scaled ? raw * 1.5 / BandAllowance(band) : raw / 2.0;
      if (std::fabs(d) > std::fabs(largest)) {
        largest = d, where = band;
        if (bandDb) *bandDb = raw;
      }
    }
    return largest;
  }

  // How the two differ beyond chance: by more than 1.5 dB over all (a
  // band's allowance in a band), or than twice what a like pair of the plug-in's differs by
  // (reference); empty when not.
  std::string Difference(const Spectra* reference = nullptr) const {
    for (const Spectra* side : {this, reference})
      if (side)
        for (const auto& power : side->Power)
          if (!std::isfinite(power[Bands])) return "its output is not finite";
    int where = -1, ignored = -1;
    double bandDb = 0.0;
    const double deviation = Deviation(where, &bandDb);
    const double allowed = std::max(1.5, reference ? 2.0 * std::fabs(reference->Deviation(ignored, nullptr, false)) : 0.0);
    if (std::fabs(deviation) <= allowed) return std::string();
    const std::string by = std::isinf(deviation) ? std::string("all of it") : Decibels(where < 0 ? deviation : bandDb);
    if (where < 0) return "its level differs by " + by;
    return "its spectrum differs by " + by + " from " + std::to_string(int(std::lround(Frequency(where)))) + " to " +
           std::to_string(int(std::lround(Frequency(where + 1)))) + " Hz";
  }

  static std::string Decibels(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", value);
    return text;
  }
};

class Suite {
public:
  Suite(Format& format, const ConformanceOptions& options)
      : mFormat(format), mOptions(options), mDriver(options.Seed), mReport(options.Prefix, options.Skipped) {}

  int Run() {
    // The X errors of each group's editors (the plug-in's own connection's
    // too) are a failure of the editor.
    auto group = [&](const char* name, bool wanted, const std::function<void()>& body) {
      if (!wanted) return;
      std::string first;
      X11ParentWindow::TakeErrors(first);
      body();
      if (const int errors = X11ParentWindow::TakeErrors(first))
        mReport.Check("editor", false,
                      std::to_string(errors) + " X errors while the " + name + " check ran (first: " + first + ")");
    };
    group("open", Wants("open"), [&] { Opening(); });
    group("rates", Wants("rates"), [&] { RatesAndBlocks(); });
    group("restart", Wants("restart"), [&] { Restarting(); });
    group("state", Wants("state"), [&] { State(); });
    group("automation", Wants("automation"), [&] { Automation(); });
    group("parameters", Wants("parameters"), [&] { Parameters(); });
    group("concurrent", Wants("concurrent"), [&] { Concurrent(); });
    // Only when named: they run for the given seconds.
    group("stress", Named("stress"), [&] { Stress(false); });
    group("editorstress", Named("editorstress"), [&] { Stress(true); });
    if (mDriver.Processed) {
      // Named for the group when it runs alone (an isolated child).
      const std::string p = !mOptions.Only.empty() && mOptions.Only.find(',') == std::string::npos
                                ? mOptions.Only + ": "
                                : std::string();
      mReport.Check(p + "finite", mDriver.NaNs.Count == 0 && mDriver.Infinities.Count == 0,
                    mDriver.NaNs.Count ? Describe(mDriver.NaNs, "NaN samples")
                                       : Describe(mDriver.Infinities, "infinite samples"));
      mReport.Check(p + "denormal", mDriver.Denormals.Count == 0, Describe(mDriver.Denormals, "denormal samples"));
      mReport.Check(p + "allocation", mDriver.Allocations.Count == 0,
                    Describe(mDriver.Allocations, "allocations on the processing thread"));
      mReport.Check(p + "lock-wait", mDriver.Yields.Count == 0,
                    Describe(mDriver.Yields, "waits for a held lock on the processing thread"));
      mReport.Expect(p + "lock", mDriver.Locks.Count == 0,
                     Describe(mDriver.Locks, "locks taken (found free) on the processing thread"));
    }
    return mReport.Failures() == 0 ? 0 : 1;
  }

private:
  bool Wants(const std::string& group) const { return mOptions.Only.empty() || Named(group); }
  bool Named(const std::string& group) const {
    std::stringstream list(mOptions.Only);
    for (std::string item; std::getline(list, item, ',');)
      if (item == group) return true;
    return false;
  }

  void Opening() {
    NoteStep("open");
    std::string error;
    std::unique_ptr<Instance> cold = Open(mFormat, 48000.0, error);
    mReport.Check("open cold", cold != nullptr, error);
    cold.reset();
    std::unique_ptr<Instance> warm = Open(mFormat, 48000.0, error);
    mReport.Check("open warm", warm != nullptr, error);
    std::unique_ptr<Instance> second = Open(mFormat, 48000.0, error);
    if (!warm || !second) {
      mReport.Check("two instances", false, error);
      return;
    }
    // Side by side, the same input gives the same output.
    bool same = true;
    std::vector<float> first(512);
    static const std::vector<Point> none;
    // Past the reported latency, where the processed signal comes out.
    const int blocks = std::max(16, (std::max(ReportedLatency(*warm), 0) + ZConformanceLatencyMargin + 2048) / 512);
    for (int block = 0; block < blocks && same; ++block) {
      mDriver.Start(Signal::Sine, 48000.0);
      mDriver.Process(*warm, 512, none, "two instances");
      std::copy_n(mDriver.Output(0), 512, first.begin());
      mDriver.Start(Signal::Sine, 48000.0);
      mDriver.Process(*second, 512, none, "two instances");
      same = std::equal(first.begin(), first.end(), mDriver.Output(0));
    }
    mReport.Expect("two instances", same, "the second instance's output differs from the first's (allowed: noise, "
                   "grains and reverbs may differ by design)");
    // An X11 window number, as a Linux host hands it: not a view of the
    // module's window system, so the editor must refuse it, not use it.
    void* const foreign = reinterpret_cast<void*>(uintptr_t(0x3a00007));
    const int refused = warm->OfferForeignParent(foreign);
    if (refused < 0)
      mReport.Skip("foreign parent", warm->ForeignParentNote());
    else
      mReport.Check("foreign parent", refused == 1, "the editor took a parent handle of another window system");
  }

  void RatesAndBlocks() {
    NoteStep("rates");
    static const std::vector<Point> none;
    for (double rate : ZConformanceRates) {
      std::string error;
      std::unique_ptr<Instance> instance = Open(mFormat, rate, error);
      if (!instance) {
        mReport.Check("set up at " + std::to_string(int(rate)) + " Hz", false, error);
        continue;
      }
      for (Signal signal : {Signal::Sine, Signal::Noise, Signal::Silence, Signal::Impulse}) {
        const std::string where = std::to_string(int(rate)) + " Hz, " + SignalName(signal);
        mDriver.Start(signal, rate);
        for (int block : ZConformanceBlocks) mDriver.Process(*instance, block, none, where.c_str());
        std::uniform_int_distribution<int> size(1, ZConformanceMaxBlock);
        for (int i = 0; i < 8; ++i) mDriver.Process(*instance, size(mDriver.Random()), none, where.c_str());
      }
      mLast = std::move(instance);
    }
  }

  void Restarting() {
    NoteStep("restart");
    static const std::vector<Point> none;
    std::string error;
    if (!mLast) mLast = Open(mFormat, 48000.0, error);
    if (!mLast) {
      mReport.Check("restart", false, error);
      return;
    }
    const int latency = ReportedLatency(*mLast);
    if (!LatencyPlausible(latency, 48000.0)) {
      mReport.Check("latency", false, "reports " + std::to_string(latency) + " samples");
      return;
    }
    // Output that comes before the reported latency has passed is the old
    // signal's or silence; a margin lets the effect's own tail start. The
    // first output after that window is looked for a second longer: output
    // that comes only then is delayed past what the plug-in reports, and
    // past where it came once processing first started (a delay of the
    // effect's own is no latency); none at all is a plug-in that makes no
    // sound of this input (a meter).
    const int64_t wait = int64_t(latency) + ZConformanceLatencyMargin;
    const int64_t longest = wait + 2048 + 48000;
    auto firstOutput = [&](Instance& instance, const char* where) {
      int64_t first = -1;
      for (int64_t done = 0; done < longest && first < 0; done += 512) {
        mDriver.Process(instance, 512, none, where);
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < 512 && first < 0; ++i)
            if (done + i >= latency && mDriver.Output(c)[i] != 0.0f) first = done + i;
      }
      return first;
    };
    // Where a fresh instance's output first came.
    int64_t before = -1;
    if (std::unique_ptr<Instance> fresh = Open(mFormat, 48000.0, error)) {
      mDriver.Start(Signal::Sine, 48000.0);
      before = firstOutput(*fresh, "before a restart");
    }
    mDriver.Start(Signal::Sine, 48000.0);
    for (int i = 0; i < 4; ++i) mDriver.Process(*mLast, 512, none, "before a restart");
    mLast->Restart();
    OweNote(*mLast);
    const int64_t first = firstOutput(*mLast, "after a restart");
    const int64_t window = std::max(wait, before + ZConformanceLatencyMargin) + 2048;
    if (first >= 0 && first < window)
      mReport.Check("restart", true);
    else if (first >= 0)
      mReport.Check("restart", false,
                    "output comes only at sample " + std::to_string(first) + " after processing was stopped and " +
                        "started, past the reported latency of " + std::to_string(latency) + " samples" +
                        (before >= 0 ? " and past sample " + std::to_string(before) + ", where it came before" : ""));
    else if (mLast->IsInstrument())
      mReport.Skip("restart", "an instrument makes no sound without notes");
    else
      mReport.Warn("restart", "no output within a second of a restart; allowed for meters and analysers");
  }

  // Where two instances given the same input first render differently past
  // the reported latency and a settling time ("" when they render alike).
  // A plug-in restored through its parameter values may smooth them in, so
  // the first 100 ms are not compared, and values within a float rounding
  // of each other count as alike.
  std::string RenderDifference(Instance& a, Instance& b, const char* where) {
    double largest = 0.0;
    return RenderSpread(a, b, where, largest);
  }

  // The same, also giving the largest difference of the two outputs past
  // the settling time, and (where asked) the spectra of the two.
  std::string RenderSpread(Instance& a, Instance& b, const char* where, double& largest,
                           Spectra* spectra = nullptr) {
    static const std::vector<Point> none;
    const int latency = std::max(ReportedLatency(a), 0);
    const int settled = latency + 4800;
    const int blocks = (settled + ZConformanceLatencyMargin + 8192) / 512;
    std::vector<float> first[2];
    for (std::vector<float>& c : first) c.resize(512);
    std::string found;
    largest = 0.0;
    for (int block = 0; block < blocks; ++block) {
      mDriver.Start(Signal::Sine, 48000.0);
      mDriver.Process(a, 512, none, where);
      for (int c = 0; c < 2; ++c) std::copy_n(mDriver.Output(c), 512, first[c].begin());
      mDriver.Start(Signal::Sine, 48000.0);
      mDriver.Process(b, 512, none, where);
      if (spectra && block * 512 >= settled)
        for (int c = 0; c < 2; ++c) {
          spectra->Add(0, first[c].data(), 512);
          spectra->Add(1, mDriver.Output(c), 512);
        }
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512 && block * 512 + i >= settled; ++i) {
          const float x = first[c][size_t(i)], y = mDriver.Output(c)[i];
          if (!(std::fabs(x - y) <= 1e-5f * std::max(1.0f, std::fabs(x)))) {
            largest = std::isfinite(x - y) ? std::max(largest, double(std::fabs(x - y))) : INFINITY;
            if (found.empty()) {
              std::ostringstream text;
              text << "from sample " << block * 512 + i << " on (" << x << " against " << y << ")";
              found = text.str();
            }
          }
        }
    }
    return found;
  }

  // Whether two fresh instances render alike (plug-ins with noise or
  // grains do not, by design), and how their spectra differ (where asked).
  bool Deterministic(Spectra* spectra = nullptr) {
    std::string error;
    std::unique_ptr<Instance> a = Open(mFormat, 48000.0, error);
    std::unique_ptr<Instance> b = a ? Open(mFormat, 48000.0, error) : nullptr;
    double largest = 0.0;
    return b && RenderSpread(*a, *b, "two fresh instances", largest, spectra).empty();
  }

  // The first value of the parameters that are state (not read-only, not
  // following the audio) that differs between the two.
  static std::string ValueDifference(Instance& a, Instance& b, const std::vector<bool>& outputs) {
    for (int i = 0; i < a.ParameterCount() && i < b.ParameterCount(); ++i)
      if (!a.ParameterReadOnly(i) && !(size_t(i) < outputs.size() && outputs[size_t(i)]) &&
          std::fabs(a.ParameterValue(i) - b.ParameterValue(i)) > 1e-6)
        return "\"" + a.ParameterTitle(i) + "\" reads " + std::to_string(b.ParameterValue(i)) + " after the restore, " +
               std::to_string(a.ParameterValue(i)) + " before";
    return std::string();
  }

  void State() {
    NoteStep("state");
    std::string error;
    std::unique_ptr<Instance> first = Open(mFormat, 48000.0, error);
    std::unique_ptr<Instance> second = first ? Open(mFormat, 48000.0, error) : nullptr;
    if (!second) {
      mReport.Check("state", false, error);
      return;
    }
    if (!first->HasChunk()) mReport.Warn("chunk", "no chunk: the plug-in keeps its state as parameter values");
    SetDistinctValues(mDriver, *first, 0.37);
    std::vector<uint8_t> saved, again, other;
    if (!first->SaveState(saved)) {
      mReport.Check("state", false, "the state could not be saved");
      return;
    }
    if (StateHoldsNothing(saved) && first->HasChunk()) {
      // As a missing chunk: allowed, nothing to restore.
      const std::string note = first->TakeStateNote();
      mReport.Warn("state", "the plug-in keeps no state (it saves an empty one" + (note.empty() ? "" : "; " + note) +
                                ")");
      DefaultState();
      return;
    }
    // Into a second instance first, while the first keeps the values it had.
    const bool moved = second->LoadState(saved) && second->SaveState(other);
    const std::string answer = second->TakeStateNote();
    if (!answer.empty()) mReport.Warn("state answer", answer);
    if (!moved) {
      mReport.Check("state through a second instance", false, "the second instance did not take the state");
    } else {
      Deliver(mDriver, *second);
      const std::string values = ValueDifference(*first, *second, ProbeOutputs(mFormat, mDriver));
      // The spread of the plug-in's own output at this state: two more
      // instances restored from the same state, side by side. A plug-in
      // whose output varies by design (noise, grains) varies as much here
      // as between the set instance and the restored one.
      double spread = 0.0;
      Spectra like;
      std::unique_ptr<Instance> third = Open(mFormat, 48000.0, error);
      std::unique_ptr<Instance> fourth = third ? Open(mFormat, 48000.0, error) : nullptr;
      const bool measured = fourth && third->LoadState(saved) && fourth->LoadState(saved);
      if (measured) {
        third->TakeStateNote();
        fourth->TakeStateNote();
        Deliver(mDriver, *third);
        Deliver(mDriver, *fourth);
        third->Resetup(error);
        fourth->Resetup(error);
        OweNote(*third);
        OweNote(*fourth);
        RenderSpread(*third, *fourth, "two instances given the same state", spread, &like);
      }
      third.reset();
      fourth.reset();
      const bool deterministic = measured && spread == 0.0;
      // Both start from silence, as a project does when it reopens.
      double difference = 0.0;
      first->Resetup(error);
      second->Resetup(error);
      OweNote(*first);
      OweNote(*second);
      Spectra spectra;
      std::string rendered = RenderSpread(*first, *second, "a state restored", difference, &spectra);
      // Beyond what two like instances differ by (twice it, for chance), or
      // for a source of noise (whose spread is itself random) in level or
      // spectrum. A spread that is not finite (outputs no number) excuses
      // nothing.
      if (!deterministic && measured && std::isfinite(spread) && !rendered.empty()) {
        const std::string levels = spectra.Difference(&like);
        if (difference <= 2.0 * spread)
          std::cout << "     the restored instance differs by up to " << difference << ", two instances given the "
                    << "same state by up to " << spread << ": within the plug-in's own spread\n";
        else if (levels.empty())
          std::cout << "     the restored instance differs by up to " << difference << ", two instances given the "
                    << "same state by up to " << spread << ": its output varies by design, and its level and "
                    << "spectrum match\n";
        if (difference <= 2.0 * spread || levels.empty()) rendered.clear();
        else rendered += " and " + levels;
      }
      if (!rendered.empty())
        mReport.Check("state through a second instance", false,
                      "the restored instance renders differently " + rendered +
                          (deterministic ? "" : " (beyond twice the spread of two instances given the same state, " +
                                                    std::to_string(spread) + ")") +
                          (values.empty() ? "" : "; " + values));
      else if (!values.empty())
        mReport.Warn("state through a second instance",
                     values + (deterministic ? " (it renders alike: a quantised value)" : ""));
      else
        mReport.Expect("state through a second instance", other == saved, "the second instance saves other bytes");
    }
    if (!first->LoadState(saved) || !first->SaveState(again)) {
      mReport.Check("state", false, "the state could not be restored into the instance that saved it");
      return;
    }
    first->TakeStateNote();
    mReport.Expect("state", saved == again, "saving a restored state gives other bytes");
    DefaultState();
  }

  // A project saved with the plug-in untouched reopens with the same sound:
  // a fresh instance and one given the fresh state at once render alike,
  // sample for sample, past the reported latency.
  void DefaultState() {
    NoteStep("state at defaults");
    std::string error;
    std::unique_ptr<Instance> fresh = Open(mFormat, 48000.0, error);
    std::unique_ptr<Instance> restored = fresh ? Open(mFormat, 48000.0, error) : nullptr;
    if (!restored) {
      mReport.Check("state at defaults", false, error);
      return;
    }
    std::vector<uint8_t> saved;
    if (!fresh->SaveState(saved) || !restored->LoadState(saved)) {
      mReport.Check("state at defaults", false, "the fresh state could not be saved and restored");
      return;
    }
    restored->TakeStateNote();
    Spectra like;
    if (!Deterministic(&like)) {
      // By design: compared by level and spectrum.
      double largest = 0.0;
      Spectra spectra;
      RenderSpread(*fresh, *restored, "a fresh instance beside a restored one", largest, &spectra);
      const std::string levels = spectra.Difference(&like);
      mReport.Check("state at defaults", levels.empty(),
                    "two fresh instances render differently (by design), and the restored one's output differs from "
                    "the fresh one's: " + levels);
      if (levels.empty())
        std::cout << "     two fresh instances render differently (by design): compared by level and spectrum\n";
      return;
    }
    const std::string fault = RenderDifference(*fresh, *restored, "a fresh instance beside a restored one");
    mReport.Check("state at defaults", fault.empty(), "the restored instance's output differs " + fault);
  }

  void Automation() {
    NoteStep("automation");
    std::string error;
    std::unique_ptr<Instance> instance = Open(mFormat, 48000.0, error);
    if (!instance) {
      mReport.Check("automation", false, error);
      return;
    }
    // A host automates no value the format marks read-only.
    std::vector<uint32_t> ids;
    for (int i = 0; i < instance->ParameterCount(); ++i)
      if (!instance->ParameterReadOnly(i)) ids.push_back(instance->ParameterId(i));
    const int count = int(ids.size());
    std::vector<Point> points;
    points.reserve(ZConformanceMaxBlock / 32);
    std::uniform_int_distribution<int> which(0, std::max(count - 1, 0));
    std::uniform_real_distribution<double> value(0.0, 1.0);
    std::uniform_int_distribution<int> size(32, 1024);
    mDriver.Start(Signal::Sine, 48000.0);
    mDriver.TakePeak();
    for (int block = 0; block < 100 && count > 0; ++block) {
      const int samples = size(mDriver.Random());
      points.clear();
      for (int offset = 0; offset < samples; offset += 32)
        points.push_back({ids[size_t(which(mDriver.Random()))], offset, value(mDriver.Random())});
      mDriver.Process(*instance, samples, points, "automated every 32 samples");
    }
    if (count > 0)
      mReport.Check("automation", true);
    else
      mReport.Warn("automation", "the plug-in has no parameters a host can set");
  }

  void Parameters() {
    NoteStep("parameters");
    std::string error;
    std::unique_ptr<Instance> instance = Open(mFormat, 48000.0, error);
    if (!instance) {
      mReport.Check("parameter values", false, error);
      return;
    }
    std::string valueFault, textFault;
    bool parses = false;
    for (int i = 0; i < instance->ParameterCount(); ++i) {
      // A host sets no value the format marks read-only, nor asks it texts
      // to parse.
      if (instance->ParameterReadOnly(i)) continue;
      const std::string title = "\"" + instance->ParameterTitle(i) + "\"";
      for (double step : ZConformanceSteps) {
        instance->SetParameter(i, step);
        Deliver(mDriver, *instance);
        const double read = instance->ParameterValue(i);
        instance->SetParameter(i, read);
        Deliver(mDriver, *instance);
        const double again = instance->ParameterValue(i);
        if (std::fabs(read - again) > ZConformanceTolerance && valueFault.empty())
          valueFault = title + " set to " + std::to_string(step) + " reads " + std::to_string(read) +
                       ", set to that reads " + std::to_string(again);
        std::string text, back;
        double parsed = 0.0;
        if (instance->ValueText(i, read, text) && instance->ParseText(i, text, parsed)) {
          parses = true;
          if ((!instance->ValueText(i, parsed, back) || !SameText(*instance, i, text, back, parsed)) &&
              textFault.empty())
            textFault = title + " text \"" + text + "\" parsed back gives \"" + back + "\"";
        }
      }
    }
    // Whatever a user types into a host's field, the value that comes back
    // is normalised.
    // A value out of range that the plug-in clamps once set is what hosts
    // see; one that is not a number, set, would be a fault of the host's.
    std::string rangeFault, rangeNaN;
    for (int i = 0; i < instance->ParameterCount() && rangeFault.empty(); ++i)
      for (const char* typed : {"500", "-500", "1e300", "99999999999999999999999999", "nan", ""}) {
        double parsed = 0.0;
        if (instance->ParameterReadOnly(i)) break;
        if (!instance->ParseText(i, typed, parsed) || (parsed >= 0.0 && parsed <= 1.0)) continue;
        // Appended piece by piece: g++ warns of a false overlap in "\"" + a
        // returned string.
        std::string what = "\"";
        what += instance->ParameterTitle(i);
        what += "\" parses \"";
        what += typed;
        what += "\" as " + std::to_string(parsed);
        if (std::isnan(parsed)) {
          if (rangeNaN.empty()) rangeNaN = what;
          continue;
        }
        instance->SetParameter(i, parsed);
        Deliver(mDriver, *instance);
        const double read = instance->ParameterValue(i);
        if (!(read >= 0.0 && read <= 1.0)) {
          rangeFault = what + ", and set to that reads " + std::to_string(read);
          break;
        }
      }
    // Without the format's read-only flag a value that does not take what
    // is set may be an output (a meter): allowed, but unusual.
    if (instance->MarksReadOnly())
      mReport.Check("parameter values", valueFault.empty(), valueFault);
    else
      mReport.Expect("parameter values", valueFault.empty(),
                     valueFault + " (the format marks no value read-only: an output, or a value it does not take)");
    std::string flagFault;
    for (int i = 0; i < instance->ParameterCount() && flagFault.empty(); ++i)
      if (const std::string fault = instance->ParameterFlagFault(i); !fault.empty())
        flagFault = "\"" + instance->ParameterTitle(i) + "\": " + fault;
    mReport.Check("parameter flags", flagFault.empty(), flagFault);
    // On a fresh instance, whose bypass no check set.
    std::string flushFault;
    std::unique_ptr<Instance> fresh = Open(mFormat, 48000.0, flushFault);
    const int flushed = fresh ? fresh->FlushBypass(flushFault) : 0;
    if (flushed < 0)
      mReport.Skip("bypass flush", flushFault);
    else
      mReport.Check("bypass flush", flushed == 1, flushFault);
    if (parses) mReport.Check("parameter text range", rangeFault.empty(), rangeFault);
    if (parses && rangeFault.empty() && !rangeNaN.empty())
      mReport.Warn("parameter text range", rangeNaN + " (not a number: a host that sets it sets no value)");
    if (parses)
      mReport.Check("parameter texts", textFault.empty(), textFault);
    else
      mReport.Skip("parameter texts", "the format parses no value texts");
  }

  void Concurrent() {
    NoteStep("concurrent");
    std::string error;
    std::unique_ptr<Instance> instance = Open(mFormat, 48000.0, error);
    if (!instance) {
      mReport.Check("concurrent", false, error);
      return;
    }
    SetDistinctValues(mDriver, *instance, 0.61);
    std::vector<uint8_t> state;
    if (!instance->SaveState(state)) {
      mReport.Check("concurrent", false, "the state could not be saved");
      return;
    }
    // The driver belongs to the audio thread while it runs.
    std::atomic<bool> stop{false};
    // The audio thread automates while the main thread loads, saves, sets
    // values and opens the editor.
    const int count = instance->ParameterCount();
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i)
      if (!instance->ParameterReadOnly(i)) ids.push_back(instance->ParameterId(i));
    std::thread audio([&] {
      std::vector<Point> points;
      points.reserve(8);
      std::mt19937 random(mOptions.Seed + 2);
      std::uniform_real_distribution<double> value(0.0, 1.0);
      mDriver.Start(Signal::Sine, 48000.0);
      while (!stop.load(std::memory_order_acquire)) {
        points.clear();
        for (int offset = 0; offset < 256 && !ids.empty(); offset += 64)
          points.push_back({ids[random() % ids.size()], offset, value(random)});
        mDriver.Process(*instance, 256, points, "the main thread works");
      }
    });
    std::mt19937 random(mOptions.Seed + 1);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    int failures = 0;
    // No editor call where none can open (no editor, no display).
    const std::string unavailable = instance->EditorUnavailable();
    const bool editor = unavailable.empty();
    if (!editor) mReport.Skip("concurrent editor", unavailable);
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> saved;
      if (!instance->LoadState(state) || !instance->SaveState(saved)) ++failures;
      if (count > 0) instance->SetParameter(int(random() % unsigned(count)), value(random));
      int width = 0, height = 0;
      std::string editorError;
      if (editor && !instance->OpenEditor(width, height, editorError)) ++failures;
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    mReport.Check("concurrent", failures == 0,
                  std::to_string(failures) + " state or editor calls failed while processing");
  }

  // The long race of both threads through the format's calls: the audio
  // thread processes blocks of random lengths with points at random offsets
  // and notes, while the main thread loads and saves the state, sets
  // values, asks value texts both ways, reads values and names and runs the
  // main loop, for the given seconds. With the editor the main thread also
  // opens and closes it with drags, wheel turns and clicks on its controls
  // (the pad, the unit and menu displays, the switches, the preset arrows
  // and the dice), and a third thread automates as the format lets a host:
  // through the format's set call, or (VST 3) as points of the next
  // processed block. Meant for a ThreadSanitizer build, which reports the
  // races; an audio thread that processes nothing for StallSeconds fails.
  static constexpr double StallSeconds = 30.0;

  void Stress(bool editor) {
    const char* const name = editor ? "editorstress" : "stress";
    NoteStep(name);
    std::string error;
    std::unique_ptr<Instance> instance = Open(mFormat, 48000.0, error);
    if (!instance) {
      mReport.Check(name, false, error);
      return;
    }
    SetDistinctValues(mDriver, *instance, 0.37);
    std::vector<uint8_t> state;
    if (!instance->SaveState(state)) {
      mReport.Check(name, false, "the state could not be saved");
      return;
    }
    const int count = instance->ParameterCount();
    std::vector<uint32_t> ids;
    std::vector<int> writable;
    for (int i = 0; i < count; ++i)
      if (!instance->ParameterReadOnly(i)) {
        ids.push_back(instance->ParameterId(i));
        writable.push_back(i);
      }
    std::atomic<bool> stop{false}, automate{true};
    std::atomic<long long> blocks{0}, automated{0};
    PointQueue queued;
    std::thread automation;
    if (editor && !ids.empty())
      automation = std::thread([&] {
        std::mt19937 random(mOptions.Seed + 5);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        const bool direct = instance->SetsParametersFromAnyThread();
        while (!stop.load(std::memory_order_acquire) && automate.load(std::memory_order_acquire)) {
          const size_t k = random() % ids.size();
          if (direct)
            instance->SetParameter(writable[k], value(random));
          else if (!queued.Push({ids[k], 0, value(random)})) {
            std::this_thread::yield();
            continue;
          }
          automated.fetch_add(1, std::memory_order_relaxed);
          if (random() % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      });
    std::thread audio([&] {
      std::vector<Point> points;
      std::vector<Note> notes;
      points.reserve(8);
      notes.reserve(2);
      std::mt19937 random(mOptions.Seed + 3);
      std::uniform_real_distribution<double> value(0.0, 1.0);
      mDriver.Start(Signal::Sine, 48000.0);
      while (!stop.load(std::memory_order_acquire)) {
        points.clear();
        notes.clear();
        const int samples = 16 + int(random() % 497);
        for (int k = int(random() % 5); k > 0 && !ids.empty(); --k)
          points.push_back({ids[random() % ids.size()], int32_t(random() % unsigned(samples)), value(random)});
        Point next{};
        while (points.size() < points.capacity() && queued.Pop(next)) {
          next.Offset = int32_t(random() % unsigned(samples));
          points.push_back(next);
        }
        std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.Offset < b.Offset; });
        if (random() % 3 == 0)
          notes.push_back({int32_t(random() % unsigned(samples)), int16_t(48 + random() % 24),
                           int16_t(random() % 2 ? 100 : 0)});
        mDriver.Process(*instance, samples, points, notes, "the stress runs");
        blocks.fetch_add(1, std::memory_order_relaxed);
      }
    });
    std::mt19937 random(mOptions.Seed + 4);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    auto any = [&] { return writable.empty() ? -1 : writable[random() % writable.size()]; };
    int failures = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(mOptions.Seconds);
    int round = 0, editors = 0;
    bool stalled = false;
    long long seenBlocks = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    for (; (std::chrono::steady_clock::now() < end || round < 12) && !stalled; ++round) {
      std::vector<uint8_t> saved;
      std::string text;
      double parsed = 0.0;
      const int index = any();
      const auto now = std::chrono::steady_clock::now();
      if (blocks.load(std::memory_order_relaxed) != seenBlocks) {
        seenBlocks = blocks.load(std::memory_order_relaxed);
        lastProgress = now;
      } else if (now - lastProgress > std::chrono::duration<double>(StallSeconds)) {
        stalled = true;
      }
      // Past the end, once the editor was automated, the automation stops:
      // the rounds still owed are for the other calls, and a thread setting
      // values without pause keeps the main thread's calls waiting for the
      // state lock, many times longer on a loaded machine.
      if (automation.joinable() && editors > 0 && now >= end) {
        automate.store(false, std::memory_order_release);
        automation.join();
      }
      // Past the end the editor, once opened, opens no more: an opening
      // runs a second and more of the module's ticks, each of which
      // rebuilds its grid when the automation flipped a module's switch,
      // and in a slow (sanitizer) build that is seconds a tick. The
      // minimum of rounds is for the other calls.
      if (editor && round % 8 >= 6 && (editors == 0 || now < end)) {
        Picture picture;
        std::string editorError;
        if (!instance->CaptureEditor(EditorGestures(random), picture, editorError)) ++failures;
        ++editors;
        continue;
      }
      switch (round % 6) {
        case 0: failures += instance->LoadState(state) ? 0 : 1; break;
        case 1: failures += instance->SaveState(saved) ? 0 : 1; break;
        case 2:
          for (int k = 0; k < 4 && index >= 0; ++k) instance->SetParameter(any(), value(random));
          break;
        case 3:
          if (index >= 0 && instance->ValueText(index, value(random), text)) instance->ParseText(index, text, parsed);
          break;
        case 4:
          for (int i = 0; i < count; ++i) parsed += instance->ParameterValue(i);
          if (index >= 0) text = instance->ParameterTitle(index);
          break;
        default: instance->Idle(0.05); break;
      }
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    if (automation.joinable()) automation.join();
    std::string summary = std::to_string(failures) + " state or editor calls failed in " + std::to_string(round) +
                          " rounds against " + std::to_string(blocks.load()) + " blocks";
    if (editor)
      summary += ", " + std::to_string(editors) + " editor openings, " + std::to_string(automated.load()) +
                 " automated values";
    if (stalled) summary += "; the audio thread processed nothing for " + std::to_string(int(StallSeconds)) + " s";
    mReport.Check(name, failures == 0 && blocks.load() > 0 && !stalled, summary);
    if (editor) std::cout << "     " << summary << "\n";
  }

  Format& mFormat;
  ConformanceOptions mOptions;
  Driver mDriver;
  Report mReport;
  std::unique_ptr<Instance> mLast;
};

}  // namespace

int RunConformance(Format& format, const ConformanceOptions& options) {
  Suite suite(format, options);
  return suite.Run();
}

int RunConformanceIsolated(const ConformanceOptions& options) {
  static const char* const groups[] = {"open", "rates", "restart", "state", "automation", "parameters", "concurrent",
                                       "stress", "editorstress"};
  std::set<std::string> named;
  {
    std::stringstream list(options.Only);
    for (std::string item; std::getline(list, item, ',');) named.insert(item);
  }
  int failures = 0, warnings = 0;
  for (const char* group : groups) {
    // The stress groups only when named; the rest unless others are named.
    const bool stress = std::string(group) == "stress" || std::string(group) == "editorstress";
    const bool wanted = named.empty() ? !stress : named.count(group) > 0;
    if (!wanted) continue;
    std::vector<std::string> arguments = options.Command;
    arguments.insert(arguments.end(), {"--only", group, "--no-isolation"});
    const double limit = stress ? options.Seconds + 120.0 : options.GroupSeconds;
    const IsolatedResult result = RunIsolated(arguments, group, limit);
    failures += result.Failures;
    warnings += result.Warnings;
  }
  std::cout << failures << " failed, " << warnings << " warned" << (options.Strict && warnings ? " (strict)" : "")
            << std::endl;
  return failures > 0 || (options.Strict && warnings > 0) ? 1 : 0;
}

std::vector<double> ParameterValues(Instance& instance) {
  std::vector<double> values(size_t(std::max(instance.ParameterCount(), 0)));
  for (size_t i = 0; i < values.size(); ++i) values[i] = instance.ParameterValue(int(i));
  return values;
}

std::vector<bool> OutputParameters(Instance& instance, const std::vector<double>& before,
                                   const std::vector<bool>& set) {
  const std::vector<double> after = ParameterValues(instance);
  std::vector<bool> outputs(after.size(), false);
  for (size_t i = 0; i < after.size(); ++i) {
    const bool wasSet = i < set.size() && set[i];
    outputs[i] = instance.ParameterReadOnly(int(i)) ||
                 (!wasSet && i < before.size() && std::fabs(after[i] - before[i]) > ZConformanceTolerance);
  }
  return outputs;
}

namespace {

// A title's module, the text in its closing parentheses up to " - " ("In"
// of "Out dB (In - Meters)" and of "Enabled (In)"), and the title without
// it ("Out dB (Meters)", "Enabled"); a title without one is its own group.
std::pair<std::string, std::string> SplitTitle(const std::string& title) {
  const size_t open = title.rfind(" (");
  if (title.empty() || title.back() != ')' || open == std::string::npos) return {std::string(), title};
  const std::string inside = title.substr(open + 2, title.size() - open - 3);
  const size_t dash = inside.find(" - ");
  const std::string head = title.substr(0, open);
  if (dash == std::string::npos) return {inside, head};
  return {inside.substr(0, dash), head + " (" + inside.substr(dash + 3) + ")"};
}

}  // namespace

void PrintSkippedOutputs(Instance& instance, const std::vector<bool>& outputs, std::ostream& out) {
  // One line per module and reason, in parameter order: a product lists
  // its meters module by module, not one line each.
  struct Group {
    std::string Module, Reason;
    std::vector<std::string> Names;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i]) continue;
    const std::string title = instance.ParameterTitle(int(i));
    const std::string reason = instance.ParameterReadOnly(int(i)) ? "marked read-only" : "follows the audio (an output)";
    std::pair<std::string, std::string> split = SplitTitle(title);
    if (split.first.empty()) split = {title, std::string()};
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const Group& x) { return x.Module == split.first && x.Reason == reason; });
    if (g == groups.end()) g = groups.insert(groups.end(), Group{split.first, reason, {}});
    if (!split.second.empty()) g->Names.push_back(split.second);
  }
  for (const Group& g : groups) {
    out << "skip \"" << g.Module << "\"";
    if (!g.Names.empty()) {
      out << " (" << g.Names.size() << (g.Names.size() == 1 ? " parameter: " : " parameters: ");
      for (size_t n = 0; n < g.Names.size(); ++n) out << (n ? ", " : "") << g.Names[n];
      out << ")";
    }
    out << ": " << g.Reason << ", not state\n";
  }
}

namespace {

// The index of each title of an instance.
std::map<std::string, int> Titles(Instance& instance) {
  // emplace keeps the first index when two parameters share a title.
  std::map<std::string, int> titles;
  for (int i = 0; i < instance.ParameterCount(); ++i) titles.emplace(instance.ParameterTitle(i), i);
  return titles;
}

// Two formats agree on a value at the precision of the coarser one (VST 2
// and Audio Unit values are 32-bit floats).
bool SameValue(double a, double b) { return float(a) == float(b); }

}  // namespace

namespace {

// The parameters of a format that are outputs, found on an instance of its
// own that processes a test tone with nothing set.
std::vector<bool> ProbeOutputs(Format& format, Driver& driver) {
  std::string error;
  std::unique_ptr<Instance> probe = Open(format, 48000.0, error);
  if (!probe) return {};
  const std::vector<double> before = ParameterValues(*probe);
  static const std::vector<Point> none;
  driver.Start(Signal::Sine, 48000.0);
  const int blocks = (std::max(ReportedLatency(*probe), 0) + ZConformanceLatencyMargin + 4096) / 512;
  for (int i = 0; i < blocks; ++i) driver.Process(*probe, 512, none, "finding the outputs");
  return OutputParameters(*probe, before, {});
}

struct LatencyChange {
  std::string Title;
  double Value = 0.0;
  double Rate = 48000.0;
  int Latency = 0;
  std::string What;
};

// Candidates for a parameter that changes the latency, by title.
bool NamesLatency(std::string title) {
  std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return title.find("latency") != std::string::npos || title.find("oversampl") != std::string::npos ||
         title.find("upsampl") != std::string::npos;
}

// The latency of a fresh instance of the format after the change: the
// parameter at its value and a new set-up, or a set-up at the change's rate.
bool LatencyAfter(Format& format, Driver& driver, const LatencyChange& change, int& latency, std::string& error) {
  std::unique_ptr<Instance> instance = Open(format, change.Rate, error);
  if (!instance) return false;
  if (!change.Title.empty()) {
    const std::map<std::string, int> titles = Titles(*instance);
    if (!titles.count(change.Title)) {
      error = "the format shows no \"" + change.Title + "\"";
      return false;
    }
    instance->SetParameter(titles.at(change.Title), change.Value);
    Deliver(driver, *instance);
    if (!instance->Resetup(error)) return false;
    Deliver(driver, *instance);
  }
  latency = ReportedLatency(*instance);
  return true;
}

// A latency change the plug-in offers, found through the first format: a
// parameter named for latency or oversampling whose value changes the
// latency, else the set-up at another rate when that changes it.
bool FindLatencyChange(Format& format, Driver& driver, LatencyChange& found, std::string& reason) {
  std::string error;
  std::unique_ptr<Instance> instance = Open(format, 48000.0, error);
  if (!instance) {
    reason = error;
    return false;
  }
  const int base = ReportedLatency(*instance);
  std::vector<std::string> candidates;
  for (int i = 0; i < instance->ParameterCount(); ++i) {
    const std::string title = instance->ParameterTitle(i);
    if (!instance->ParameterReadOnly(i) && NamesLatency(title)) candidates.push_back(title);
  }
  instance.reset();
  // The value 1/32 first: a plug-in counting samples up to 4096 takes 128.
  for (const std::string& title : candidates)
    for (double value : {128.0 / 4096.0, 0.25, 0.5, 0.75, 1.0}) {
      LatencyChange change;
      change.Title = title;
      change.Value = value;
      int latency = 0;
      if (LatencyAfter(format, driver, change, latency, error) && latency != base) {
        change.Latency = latency;
        change.What = "\"" + title + "\" at " + std::to_string(value);
        found = change;
        return true;
      }
    }
  LatencyChange rate;
  rate.Rate = 96000.0;
  int latency = 0;
  if (LatencyAfter(format, driver, rate, latency, error) && latency != base) {
    rate.Latency = latency;
    rate.What = "a set-up at 96000 Hz";
    found = rate;
    return true;
  }
  reason = candidates.empty() ? "the plug-in has no parameter named for latency or oversampling, and its latency "
                                "does not change with the rate"
                              : "none of its latency or oversampling parameters changes the latency";
  return false;
}

}  // namespace

bool ChooseClasses(const std::vector<std::string>& classes, const std::string& named, std::vector<size_t>& chosen,
                   std::string& error) {
  chosen.clear();
  for (size_t i = 0; i < classes.size(); ++i)
    if (named.empty() || named == classes[i] || named == std::to_string(i)) chosen.push_back(i);
  if (!named.empty() && chosen.empty()) {
    std::string names;
    for (const std::string& name : classes) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    error = "the module has no audio class \"" + named + "\" (it has " +
            (names.empty() ? std::string("one, unnamed") : names) + ")";
    return false;
  }
  if (chosen.empty()) chosen.push_back(0);
  return true;
}

namespace {

// The matrix over the formats of one class.
void MatrixOfClass(const std::vector<Format*>& formats, const std::vector<std::string>& names, Report& report) {
  Driver driver(44);
  // Outputs are no state: each format's are found once and listed once.
  std::vector<std::set<std::string>> outputs(formats.size());
  for (size_t f = 0; f < formats.size(); ++f) {
    const std::vector<bool> found = ProbeOutputs(*formats[f], driver);
    std::string error;
    std::unique_ptr<Instance> titled = Open(*formats[f], 48000.0, error);
    for (size_t i = 0; titled && i < found.size(); ++i)
      if (found[i]) outputs[f].insert(titled->ParameterTitle(int(i)));
  }
  std::set<std::string> skipped;
  for (const std::set<std::string>& titles : outputs) skipped.insert(titles.begin(), titles.end());
  for (const std::string& title : skipped) report.Skip("\"" + title + "\"", "an output (a meter), not state");
  for (size_t x = 0; x < formats.size(); ++x)
    for (size_t y = 0; y < formats.size(); ++y) {
      const std::string pair = std::string("matrix ") + names[x] + " -> " + names[y];
      std::string error;
      std::unique_ptr<Instance> from = Open(*formats[x], 48000.0, error);
      std::unique_ptr<Instance> to = from ? Open(*formats[y], 48000.0, error) : nullptr;
      std::unique_ptr<Instance> check = to ? Open(*formats[x], 48000.0, error) : nullptr;
      if (!check) {
        report.Check(pair, false, error);
        continue;
      }
      // Parameters both formats show (bypass and outputs excepted), each at
      // a value of its own for this pair.
      const std::map<std::string, int> fromTitles = Titles(*from), toTitles = Titles(*to);
      std::vector<std::pair<int, int>> shared;
      for (const auto& [title, index] : fromTitles)
        if (title.find("Bypass") == std::string::npos && toTitles.count(title) && !skipped.count(title))
          shared.emplace_back(index, toTitles.at(title));
      for (size_t k = 0; k < shared.size(); ++k)
        from->SetParameter(shared[k].first, std::fmod(0.13 + 0.29 * double(k) + 0.071 * double(x * 4 + y), 1.0));
      Deliver(driver, *from);
      std::vector<uint8_t> saved, again;
      if (!from->SaveState(saved) || !to->LoadState(saved) || !to->SaveState(again) || !check->LoadState(saved)) {
        report.Check(pair, false, "the state did not travel");
        continue;
      }
      // What the state holds: the values a second instance of X restores.
      std::string fault;
      int compared = 0;
      for (const auto& [fromIndex, toIndex] : shared) {
        const double value = from->ParameterValue(fromIndex);
        if (!SameValue(check->ParameterValue(fromIndex), value)) continue;
        ++compared;
        if (fault.empty() && !SameValue(to->ParameterValue(toIndex), value))
          fault = "\"" + from->ParameterTitle(fromIndex) + "\" reads " + std::to_string(to->ParameterValue(toIndex)) +
                  " instead of " + std::to_string(value);
      }
      if (compared == 0) fault = "no parameter value travels in the state";
      if (fault.empty() && again != saved) fault = "the loaded state saves other bytes";
      report.Check(pair, fault.empty(), fault);
    }
  // A latency change the plug-in offers, found through the first format:
  // each format reports the same latency, in its own unit.
  LatencyChange change;
  std::string reason;
  if (!FindLatencyChange(*formats[0], driver, change, reason)) {
    report.Skip("latency", reason);
    return;
  }
  for (size_t f = 0; f < formats.size(); ++f) {
    const std::string check = std::string("latency ") + names[f] + " (" + change.What + ")";
    std::string error;
    int latency = 0;
    if (!LatencyAfter(*formats[f], driver, change, latency, error)) {
      report.Check(check, false, error);
      continue;
    }
    report.Check(check, latency == change.Latency,
                 "reports " + std::to_string(latency) + " samples, " + names[0] + " " +
                     std::to_string(change.Latency));
  }
}

}  // namespace

int RunMatrix(const std::string& module, const std::string& named) {
  static const char* const all[] = {"vst3", "vst2", "aax", "au"};
  std::vector<std::unique_ptr<Format>> loaded;
  std::vector<std::string> names;
  for (const char* name : all) {
    std::unique_ptr<Format> format = MakeFormat(name);
    std::string error;
    if (format->Load(module, error)) {
      loaded.push_back(std::move(format));
      names.push_back(name);
    } else if (format->Absent()) {
      std::cout << "skip " << name << ": " << error << "\n";
    } else {
      std::cout << "FAIL load " << name << ": " << error << "\n";
      return 1;
    }
  }
  if (loaded.empty()) {
    std::cout << "FAIL load: the module has no entry point of VST 3, VST 2, AAX or Audio Unit\n";
    return 1;
  }
  // The classes of the first format that lists them (VST 3 factories hold
  // several); a format of one plug-in is that of the first.
  std::vector<std::string> classes;
  for (const std::unique_ptr<Format>& format : loaded)
    if (classes.empty()) classes = format->AudioClasses();
  std::vector<size_t> chosen;
  std::string error;
  if (!ChooseClasses(classes, named, chosen, error)) {
    std::cerr << "vandrell-host: " << error << "\n";
    return 2;
  }
  int failures = 0;
  for (size_t index : chosen) {
    const std::string name = index < classes.size() ? classes[index] : std::string();
    std::vector<Format*> formats;
    std::vector<std::string> taking;
    for (size_t f = 0; f < loaded.size(); ++f) {
      const std::vector<std::string> listed = loaded[f]->AudioClasses();
      const auto found = std::find(listed.begin(), listed.end(), name);
      if (listed.empty() ? index != 0 : found == listed.end()) continue;
      loaded[f]->SelectClass(listed.empty() ? 0 : size_t(found - listed.begin()));
      formats.push_back(loaded[f].get());
      taking.push_back(names[f]);
    }
    // Named where the module has several.
    Report report(classes.size() > 1 ? "\"" + name + "\" " : std::string());
    MatrixOfClass(formats, taking, report);
    failures += report.Failures();
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace vhost