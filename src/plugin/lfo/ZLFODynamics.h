#pragma once
// The level detector of a modulator (ZAudioPlugin::ZLFO::ZLFODynamics):
// side-chain band-pass, level follower, output delay and transient
// detector, with the buffers a block needs.
//
// The side-chain preprocessor lives in a library above the plug-in layers,
// so the detector reaches it through ZLFOSideChainFilter, made by the hook
// ZLFOSideChainFilter::Factory that the higher library installs at
// start-up. Without the hook the detector analyses its inputs unfiltered.
//
// Threads: construction, Initialize and the filter's set-up operations are
// the set-up path (they allocate; the owner holds the plug-in's processing
// and state locks or runs before processing starts). ProcessSamples and
// SetBandPass run on the audio thread: no allocation, no lock, no throw.
#include <atomic>
#include <memory>

#include "core/ZList.h"
#include "dsp/ZDelay.h"
#include "dsp/ZDynamicsProcessorFollower.h"
#include "dsp/ZTransientDetector.h"
#include "plugin/lfo/ZLFO.h"

class ZXmlStore;

// A side-chain band-pass (with prefilters and equaliser) over a fixed
// number of channels.
class ZLFOSideChainFilter {
public:
  using FactoryFunction = ZLFOSideChainFilter* (*)(ZAudioPlugin& plugin);
  // Installed once at start-up by the library that implements the filter
  // (null: none).
  static std::atomic<FactoryFunction> Factory;
  // A new filter from the installed factory, or null.
  static std::unique_ptr<ZLFOSideChainFilter> Create(ZAudioPlugin& plugin);

  virtual ~ZLFOSideChainFilter() = default;
  // Side-chain filtering on, every stage designed for the rate, channel
  // states for channels, their histories cleared. Set-up path.
  virtual void Reset(double sampleRate, int channels) = 0;
  // Side-chain filtering on, the band-pass designed for the rate, channel
  // states for channels prepared (histories kept). Set-up path.
  virtual void Initialize(double sampleRate, int channels) = 0;
  // Takes new corners and Q (a change of 1e-10 or more) and then redesigns
  // the band-pass and prepares the first channels states. Audio thread.
  virtual void SetBandPass(double low, double high, double q, int channels) = 0;
  virtual bool IsEnabled() const = 0;
  // count samples of channel from source into destination. Audio thread.
  virtual void ProcessSamples(int channel, const float* source, float* destination, int count) noexcept = 0;
  // The settings back to their defaults. Set-up path.
  virtual void InitDefaults() = 0;
  // Saves or loads the settings with the side-chain corners. Set-up path.
  virtual void Store(ZXmlStore& store) = 0;
  virtual void InitializeSideChainEq() = 0;
};

class ZAudioPlugin::ZLFO::ZLFODynamics {
public:
  // Members at their defaults, then Initialize for the plug-in.
  explicit ZLFODynamics(ZAudioPlugin& plugin);
  ~ZLFODynamics();
  ZLFODynamics(const ZLFODynamics&) = delete;
  ZLFODynamics& operator=(const ZLFODynamics&) = delete;

  // For the plug-in's channel count and rate: the follower state cleared,
  // the filter reset, the transient windows sized (0.05 s), the buffers
  // sized for the plug-in's longest block. Set-up path.
  void Initialize(ZAudioPlugin& plugin);

  // The longest block analysed in one piece; longer blocks run in pieces.
  int GetCapacity() const { return mCapacity; }
  int GetChannels() const { return mChannels; }

  std::unique_ptr<ZLFOSideChainFilter> Preprocessor;
  ZDynamicsProcessorFollower Follower;
  ZDynamicsProcessorFollower::Settings FollowerSettings;
  ZDynamicsProcessorFollower::State FollowerState;
  ZDelay<float> Delay;
  ZTransientDetector Transients;
  // Levels of the last piece (capacity floats).
  ZStaticList<float, 0> Levels;
  // The filtered channels (channels × capacity) and a work buffer.
  ZStaticList<float, 0> Filtered;
  ZStaticList<float, 0> Work;

private:
  int mCapacity = 0;
  int mChannels = 0;
};
