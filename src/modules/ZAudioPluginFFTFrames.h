#pragma once
// The spectral wrapper: runs a module written for spectra as an ordinary
// time-domain module. ZAudioPluginSpectralT<X, I> derives from the module
// class X, frames the audio into overlap-add FFT frames (Hann window on
// input and output), and calls X's ProcessBasicPlugin once per completed
// frame with the packed spectra of every channel (element 0 DC, element 1
// Nyquist, then real and imaginary parts of bins 1 .. N/2 - 1, the plain
// DFT of the windowed frame). A spectrum passed through unchanged comes out
// as the input delayed by exactly N samples, the reported latency.
//
// The "Spectral settings" parameters (FFT size, resolution, mid/side) are
// registered after X's own. FFT size and resolution apply on the thread
// that set them (the set-up runs under the state lock); set on the audio
// thread (stepped host automation) they wait for the user-interface tick:
// the audio thread never re-frames.
//
// Threads: construction, InitializePluginFeatures and SetupBasicPlugin on
// the main thread (they allocate; the set-up throws ZException for a frame
// layout the FFT processor refuses). ProcessBasicPlugin and everything it
// reaches run on the audio thread: no allocation, no lock, nothing thrown.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "modules/ZModuleParameters.h"
#include "core/ZEvent.h"
#include "core/ZException.h"
#include "core/ZList.h"
#include "core/ZZeroedPages.h"
#include "data/ZXmlStore.h"
#include "dsp/ZAnalyzer.h"
#include "dsp/ZArrayOfBusses.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZAudioFFTProcessor.h"
#include "dsp/ZFrequencyTransformer.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"

// Both axes of a spectral module's graph editor at once: a renderer (null:
// the plain labels) and the unit text of each. User-interface thread.
inline void ZSetGraphEditorAxes(ZGraphEditor& editor, ZAxisRenderer* x, ZGraphEditor::UnitCallbackType xUnit,
                                ZAxisRenderer* y, ZGraphEditor::UnitCallbackType yUnit) {
  editor.XAxisRenderer = x;
  editor.SetXUnitCallback(xUnit);
  editor.YAxisRenderer = y;
  editor.SetYUnitCallback(yUnit);
}

// The raw-sample operations a wrapped module may offer next to its spectra.
class ZAudioPluginSpectralBaseMethods {
public:
  virtual bool IsSpectralProcessingEnabled() { return true; }
  // Time-domain processing instead of spectra; false: not done.
  virtual bool ProcessRawSamples(float** inputs, float** outputs, int samples) {
    (void)inputs;
    (void)outputs;
    (void)samples;
    return false;
  }
  // After every block, with the block's own (left/right) inputs and the
  // outputs. Audio thread.
  virtual void ProcessRawOutputSamples(float** inputs, float** outputs, int samples) {
    (void)inputs;
    (void)outputs;
    (void)samples;
  }

protected:
  ~ZAudioPluginSpectralBaseMethods() = default;
};

// The framing arithmetic.
struct ZSpectralFraming {
  // N for the FFT size exponent at a sample rate: 2^exponent scaled by
  // rate / 48000, rounded (ties to even), then to the nearer power of two
  // (ties to the smaller); kept in 2 ... 65536.
  static int FFTSize(int exponent, double sampleRate);
  // 1 - rate * resolution / n, limited to at most 0.99999, then at least
  // 0.75 (the hop never exceeds N / 4).
  static double Overlap(double sampleRate, double resolution, int n);
  // round(rate / hop), 1 when below 2.
  static double FrameRate(double sampleRate, int hop);
};

// Everything of the wrapper but the call into the wrapped class: the FFT
// processor, the four parameters and the per-block framing.
class ZAudioPluginSpectralCore : public ZEventTarget {
public:
  // Called per frame with the frame's spectra (audio thread; must not
  // allocate, lock or throw).
  using FrameFunction = void (*)(ZAudioPlugin& plugin, float** inputs, float** outputs, int size);

  class FFTProcessorType : public ZAudioFFTProcessorMultiChannel {
  public:
    FFTProcessorType(ZAudioPlugin& owner, FrameFunction frame) : Owner(owner), Frame(frame) {}
    void ProcessFFT(float** inputs, float** outputs, int size) noexcept override { Frame(Owner, inputs, outputs, size); }

    ZAudioPlugin& Owner;
    FrameFunction Frame;
  };

  // Samples converted to mid/side per pass (the scratch's length).
  static constexpr int MidSideChunk = 1024;

  ZAudioPluginSpectralCore(ZAudioPlugin& owner, FrameFunction frame);
  ~ZAudioPluginSpectralCore() override;

  // The group and the three parameters, joined to the owner's list, with
  // their change handlers. Main thread, once.
  void RegisterParameters();
  // N, overlap and hop from the parameters and the owner's rate and
  // layout; the processor restarted with cleared buffers; the owner's
  // framing fields published. Main thread.
  void Setup();
  // One block: the frames it completes, through mid/side when the switch
  // is on and there are two channels or more. Audio thread.
  void Process(float** inputs, float** outputs, int samples) noexcept;

  // Handler: FFT size and resolution run the owner's set-up (a new FFT
  // size also re-reports the latency, through the owner's own handler),
  // only when the framing they ask for is not the running one's: the same
  // change seen again on the tick resets nothing.
  void OnChangeFFTSettings(ZOnNotifyParams& params);
  // Their edited change: the same at once on any thread but the audio
  // thread.
  void OnEditFFTSettings(ZOnNotifyParams& params);

  ZAudioPlugin& Owner;
  // The "MS" switch's default; owners set it before the parameters are
  // registered.
  bool MidSideDefault = true;
  FFTProcessorType FFTProcessor;
  ZParameterGroup SpectralSettings;
  ZParameterIntT<ZValuePow2> FFTSize;
  ZParameterDoubleT<ZPrivate::ZValueTimeMSPower2, double> Resolution;
  ZParameterBool MS;

private:
  // Mid and side of each input bus for one chunk, the input pointer array
  // with them in place of each bus's first two channels, and the output
  // pointers of the chunk; sized at set-up.
  ZStaticList<float, 0> mMidSide;
  ZStaticList<float*, 0> mInputPointers;
  ZStaticList<float*, 0> mOutputPointers;
};

template <class X, int I>
class ZAudioPluginSpectralT : public X {
public:
  explicit ZAudioPluginSpectralT(const ZPluginCreateParams& params) : X(params), Spectral(*this, &Frame) {}

  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    Spectral.Process(inputs, outputs, samples);
    X::ProcessRawOutputSamples(inputs, outputs, samples);
  }
  int GetLatency() override { return this->SpectralFFTSize; }
  void InitializePluginFeatures() override {
    X::InitializePluginFeatures();
    Spectral.RegisterParameters();
  }
  void SetupBasicPlugin() override {
    Spectral.Setup();
    X::SetupBasicPlugin();
  }
  // One frame: X's ProcessBasicPlugin with the spectra (size = N).
  virtual void ProcessSpectral(float** inputs, float** outputs, int size) { X::ProcessBasicPlugin(inputs, outputs, size); }

  ZAudioPluginSpectralCore Spectral;

private:
  static void Frame(ZAudioPlugin& plugin, float** inputs, float** outputs, int size) {
    static_cast<ZAudioPluginSpectralT&>(plugin).ProcessSpectral(inputs, outputs, size);
  }
};

// --- Shared by the spectral modules -----------------------------------------------------------

// The modules' registration in the argument order these modules list them.
template <class P>
void ZSetUpSpectralParameter(P& parameter, ZPlugin* plugin, const char* name, const char* identifier,
                             const char* help, double low, double high, double value) {
  ZModuleRegister(*plugin, parameter, low, high, value, name, identifier, help);
}

// The 48-bit linear congruential generator of the spectral modules:
// state = (state x 0x5DEECE66D + 11) mod 2^48, each draw bits 16 .. 47 of
// the new state (0xFFFFFFFF counts as 0). Any thread; its owner's.
struct ZSpectralRandom {
  uint64 State = 0;
  uint32 Next() {
    State = (State * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
    const uint32 u = uint32(State >> 16);
    return u == 0xFFFFFFFFu ? 0 : u;
  }
};

// Where the phase vocoder of the spectral modules puts a peak: bin b of
// true frequency fb moves to output frequency f; its region [r0, r1)
// moves by d = round(b f / fb) - b, narrowed around b by f / fb when it
// moves down, and starts at bin 1 at the lowest. Plain arithmetic.
struct ZSpectralPeakPlacement {
  int Target = 0;       // round(b f / fb)
  int SourceStart = 0;  // first source bin
  int SourceEnd = 0;    // one past the last
  int Destination = 0;  // destination of SourceStart
  // False when the peak is dropped: target below bin 1, a region moved
  // beyond half or to nothing, or nothing left after clipping. Inline: a
  // frame places hundreds of peaks, and the call with its three calls of
  // the library's rounding held each one.
  bool Place(int b, double f, double fb, int r0, int r1, int half) {
    const double x = double(b) * f / fb;
    if (!(x >= 1.0)) return false;
    const double rounded = Nearest(x);
    if (rounded >= double(half)) return false;
    Target = int(rounded);
    const int d = Target - b;
    if (r1 + d > half || r1 + d <= 0) return false;
    int start = r0, end = r1, destination = r0 + d;
    if (fb > f) {
      const double q = f / std::max(fb, 1.0);
      start = b + int(Nearest(double(r0 - b) * q));
      end = b + int(Nearest(double(r1 - b) * q));
      destination = start + d;
    }
    if (destination < 1) {
      start += 1 - destination;
      destination = 1;
    }
    if (start >= end) return false;
    SourceStart = start;
    SourceEnd = end;
    Destination = destination;
    return true;
  }
  // std::nearbyint to the bit (the current rounding mode, the sign of a
  // zero kept) without the library call, which the portable build makes
  // for want of a rounding instruction: below 2^52 in magnitude, adding and
  // taking away 2^52 on the value's side of zero rounds it once and then
  // exactly; from 2^52 on (and for infinities and NaN) it is its own value.
  static double Nearest(double v) {
    constexpr double big = 4503599627370496.0;
    if (!(std::fabs(v) < big)) return v;
    const double r = v >= 0 ? (v + big) - big : (v - big) + big;
    return std::copysign(r, v);
  }
  // The peak's synthesis phase: the voice's accumulated phase at the
  // target plus the advance of a sinusoid at f over one hop, wrapped
  // into -pi ... pi.
  static double Phase(double accumulated, int target, double f, double sampleRate, int size, int hop);
  // Phase with the frame's constant factors taken once: a frame places
  // hundreds of peaks, and two divisions in a row held each one, so both
  // are products with reciprocals (the angle within a few units in the
  // last place of the divided form's, a wrap by 2 pi apart where the half
  // turns land within one of an integer).
  struct Advance {
    Advance(double sampleRate, int size, int hop);
    double Phase(double accumulated, int target, double f) const {
      const double twoPi = 6.283185307179586;
      const double phi = accumulated + ((f - BinWidth * target) * SizeOverRate + target) * Turn;
      // Half turns counted in integers: below 9e15 the truncation and the
      // halving are exact, as floor((trunc(q) + 1) / 2) in doubles.
      const double q = std::fabs(phi) * 0.3183098861837907;
      if (!(q < 9.0e15)) return 0.0;  // not a number or beyond any count of turns
      const double m = double((static_cast<long long>(q) + 1) >> 1);
      return phi > 0 ? phi - twoPi * m : phi + twoPi * m;
    }
    double SampleRate, Size, BinWidth, Turn, SizeOverRate;
  };
};

// The resynthesised bins 1 .. half - 1 of the half-spectrum magnitudes and
// phases added to the packed spectrum out, through the resynthesis kernel
// (the double sines and cosines of ZArray_SinCos_Double, each product
// narrowed to float).
void ZSpectralResynthesize(float* out, int half, const double* magnitudes, const double* phases);

// The same bits as clearing the n floats of out and resynthesising bins
// 1 .. top - 1 (top at most n / 2) into them, without reading out: the
// first pair and the floats from pair top on are cleared, the rest written
// once. Any thread; no allocation.
void ZSpectralResynthesizeCleared(float* out, int n, int top, const double* magnitudes, const double* phases);

// The past spectra a spectral module keeps (each its channels of N floats).
// Set-up makes every frame the module may ever use (Limit), so that a
// longer delay or history is met at the very next frame: were the list
// grown later, on a timer, what a block sounds like would depend on when
// the host's timers ran (an offline render runs none).
class ZSpectralFrameList {
public:
  ZSpectralFrameList() = default;
  ZSpectralFrameList(const ZSpectralFrameList&) = delete;
  ZSpectralFrameList& operator=(const ZSpectralFrameList&) = delete;

  // Set-up (main thread, the owner's locks held; allocates address space,
  // throws std::bad_alloc): exactly Limit frames, each channels x size and
  // zeroed. The frames live in one range of zeroed pages (ZZeroedPages): a
  // frame takes memory only once written, so a ring made for the longest
  // delay holds what the delays in use wrote; set-up gives the written
  // frames back, and a new layout gives back the whole range.
  void Setup(int channels, int size);
  // Frames held. Audio thread or main thread.
  int GetCount() const { return mCount; }
  const float* Get(int frame, int channel) const {
    return mData + (size_t(frame) * size_t(mChannels) + size_t(channel)) * size_t(mSize);
  }
  // A frame's channel to write into: the frame counts as written until
  // the next set-up. Audio thread; never waits or allocates (the first
  // write to a frame not populated takes the kernel's zero fill of its
  // pages).
  float* GetForWriting(int frame, int channel) noexcept {
    if (frame >= mWritten.load(std::memory_order_relaxed)) mWritten.store(frame + 1, std::memory_order_relaxed);
    return mData + (size_t(frame) * size_t(mChannels) + size_t(channel)) * size_t(mSize);
  }
  // Frames 0 .. frames - 1 made resident, so that writing them never
  // faults; their contents stay. Any thread but the audio thread.
  void Populate(int frames) noexcept;

  // The frames set-up makes (at least 1).
  int Limit = 1;

private:
  ZZeroedPages mPages;
  float* mData = nullptr;
  int32 mCount = 0;
  int32 mChannels = 0;
  int32 mSize = 0;
  // Frames from this index on were not written since the last set-up.
  std::atomic<int32> mWritten{0};
};

// One channel's analysis for the phase vocoder of the spectral modules:
// bins of the packed spectrum from bin 1 (then the pitch detector when
// asked), the peaks with their regions, the spectral envelope, the output
// magnitudes zeroed and the voice's phases as the working output phases;
// a frame below the silent limit marks the voice silent, the first loud
// one after silence restarts its phases. Returns the peak count and, in
// largest, the largest magnitude (at least 1e-10). Without envelope the
// caller makes the envelope itself (ZSpectralEnvelopes). A caller that
// reads every voice phase it needs before it writes any output phase, for
// frames of up to direct peaks, gets the voice's phases themselves as the
// output phases when there are no more peaks and the frame ends no silence:
// no working copy (voice.WorkingCopy false). A caller that reads the true
// frequencies of the peaks only (peakFrequencies, without the pitch
// detector) gets those alone. Audio thread.
int ZSpectralAnalyseFrame(ZFrequencyTransformer& transformer, ZFrequencyTransformer::Voice& voice,
                          const float* spectrum, int half, double sampleRate, bool pitchDetector, double& largest,
                          bool envelope = true, int direct = 0, bool peakFrequencies = false);
// The spectral envelopes of two analysed channels' magnitudes in one pass
// (each as ZSpectralAnalyseFrame makes it). Audio thread.
void ZSpectralEnvelopes(ZFrequencyTransformer& a, ZFrequencyTransformer& b, int half, double sampleRate);

// Help texts the two spectral modules share.
struct ZSpectralHelp {
  static constexpr const char* DryWet =
      "<name>Dry/Wet</name> defines how powerful the effect is, thus this is the ratio between dry and wet signals.";
  static constexpr const char* Globals = "<name>Globals panel</name> controls the global parameters of the processor.";
  static constexpr const char* Variate =
      "<name>Variate</name> controls the amount of random variations in the signal. 0% disables the effect "
      "completely. Increasing the value usually brings some form of doubling and choir, increasing it further "
      "continues with something that could be called demonization up to a complete destruction.";
  static constexpr const char* PitchShift = "<name>Pitch shift</name> defines the pitch change in semitones.";
  static constexpr const char* FreqShift =
      "<name>Frequency shift</name> defines the amount by which each frequency is shifted. The more you move each "
      "frequency, the more they will lose harmonic relationship and start sounding dirty and distorted.";
  static constexpr const char* KeepFormants =
      "<name>Keep formants</name> makes the algorithm try to reduce the altering of the spectral envelope. Most "
      "natural instruments including the human voice do not change the complete spectrum when changing pitch. "
      "However the pitch shifting algorithm does that since it does not follow the complex physical laws, which "
      "results in the typical mickey-mouse effect etc. Keep formats tries to approximate these physical laws and "
      "usually results in more natural results.";
  static constexpr const char* FormantShift =
      "<name>Formant shift</name> lets you manually alter the formant information (in semitones), which generally "
      "results in no pitch shifting, but can create the mickey-mouse effect for example.";
};

// The spectral modules' own stored keys, in the store's direction (main
// thread; throws what documents throw).
struct ZSpectralStore {
  // An int32 attribute written only when not 0; absent on loading: 0.
  static void Int(ZXmlStore& store, const char* name, int32& value);
  // An 8-bit switch written only when on; absent on loading: off.
  static void Flag(ZXmlStore& store, const char* name, char& value);
  // Runs body with a store on the named sub-item (made when saving); false
  // when loading finds no such sub-item.
  template <class F>
  static bool SubItem(ZXmlStore& store, const char* name, F&& body) {
    ZXmlItem& item = store.GetItem();
    const ZStringT<60> key(name);
    ZXmlItem* sub = store.IsSaving() ? &item.GetSubItem(key) : item.GetExistingSubItem(key);
    if (!sub) return false;
    ZXmlStore child(store, *sub);
    body(child);
    return true;
  }
};

// The spectral modules' analyser: fed on the audio thread while the window
// shows or it runs hidden; its editors repainted on the user-interface
// tick, after the plug-in's own update, swallowing what that throws.
void ZSpectralFeedAnalyzer(ZAudioPlugin& plugin, ZSpectralAnalyzerAdvancedT<float, 1024>& analyzer, float** inputs,
                           float** outputs, int samples);
template <class Update>
void ZSpectralUpdate(const char* where, ZSpectralAnalyzerAdvancedT<float, 1024>& analyzer, Update&& update) {
  ZGuard(where, [&] {
    try {
      update();
      if (analyzer.Enabled || analyzer.EnableWhenHidden) analyzer.InvalidateListeners();
    } catch (const ZException&) {
    }
  });
}

// The per-channel phase-vocoder state of a spectral module: a frequency
// transformer and a voice per channel.
struct ZSpectralChannels {
  // Set-up: one transformer per channel for the framing, voices with
  // empty phases. Main thread; allocates.
  void Setup(int channels, double overlap, double sampleRate, int size);
  // Whether the set-up made room for channels channels.
  bool Holds(int channels) const { return Transformers.GetCount() >= channels && int(Voices.size()) >= channels; }

  ZList<ZFrequencyTransformer, 0> Transformers;
  std::vector<ZFrequencyTransformer::Voice> Voices;
};

// The graphs of a spectral module at set-up: their lock (the plug-in's
// state lock) and the evaluators rebuilt. Main thread.
void ZSpectralSetupGraphs(ZAudioPlugin& plugin, ZEnvelope* envelopes, ZEnvelopeComputer* computers, int count);
// The analyser settings both spectral modules use (source 2, opacity 0.75,
// frequency axis and note names without input or second gain axis).
void ZSpectralConfigureAnalyzer(ZSpectralAnalyzerAdvancedT<float, 1024>& analyzer);
// The analyser set up for the plug-in's rate under its state lock.
void ZSpectralSetupAnalyzer(ZAudioPlugin& plugin, ZSpectralAnalyzerAdvancedT<float, 1024>& analyzer);
