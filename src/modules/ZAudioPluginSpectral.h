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
// registered after X's own. FFT size and resolution apply on the user
// interface tick (their host automation is stepped and queued), where the
// set-up runs under the state lock; the audio thread never re-frames.
//
// Threads: construction, InitializePluginFeatures and SetupBasicPlugin on
// the main thread (they allocate; the set-up throws ZException for a frame
// layout the FFT processor refuses). ProcessBasicPlugin and everything it
// reaches run on the audio thread: no allocation, no lock, nothing thrown.
#include "core/ZEvent.h"
#include "dsp/ZAudioFFTProcessor.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"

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

  // Handlers: FFT size and resolution run the owner's set-up; a new FFT
  // size also re-reports the latency.
  void OnChangeFFTSettings(ZOnNotifyParams& params);
  void OnNotifyLatencyChange(ZOnNotifyParams& params);

  ZAudioPlugin& Owner;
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
