#pragma once
// ZDynamicsProcessorAdvanced: the complete multichannel dynamics stage: the
// gain computer with a side-chain preprocessor, a choice of the main or a
// secondary side-chain input, channel linking, a look-ahead delay of the
// audio against its detector, side-chain listening, and a disabled mode
// that passes a constant gain.
//
// Threads: Create, Store, Reset, Initialize, InitializeState, ResetState
// and State::Reserve are the set-up path (they allocate); the owner does
// not process meanwhile. ProcessChannels and ProcessChannelsSilence run on
// the audio thread: no allocation once the states are reserved for the
// longest block and at most 8 channels arrive (longer blocks grow the
// side-chain buffers), no waiting, no exception.
#include "core/ZList.h"
#include "dsp/ZDelay.h"
#include "dsp/ZDynamicsProcessor.h"
#include "dsp/equalizer/ZDynamicsProcessorPreprocessor.h"

class ZModule;
class ZXmlStore;

class ZDynamicsProcessorAdvanced : public ZDynamicsProcessor {
public:
  struct State : ZDynamicsProcessor::State {
    ZDynamicsProcessorPreprocessor::State preprocessor;
    ZStaticList<float, 0> sideChainBuffer;
    ZDelay<float> lookAhead;
    // Reports and side-chain buffer for blocks of up to count samples.
    void Reserve(int count);
  };

  // Loaded look-ahead is kept within this many seconds of samples.
  static constexpr double MaxLookAheadSeconds = 10.0;

  // The preprocessor's defaults and its six-band side-chain equalizer.
  void Create(ZModule& module);
  void Store(ZXmlStore& store, char withSideChainFilter);
  void Reset(double sampleRate);
  void Initialize(ZDynamicsProcessor::Settings& settings);
  void ResetState(State& state);
  // Also makes the channel's side-chain equalizer state and sizes the
  // look-ahead delay (within storage reserved by lookAhead.Reserve it
  // allocates nothing for the line).
  void InitializeState(State& state);
  void ProcessChannels(float** input, float** output, float** sideChain, int count, int channels, State** states,
                       char gainsOnly) noexcept;
  void ProcessChannelsSilence(int count, int channels, State** states) noexcept;

  double LinkChannels = 1.0;
  int32 LookAheadDelay = 0;
  uint8 TrueRMS = 1;
  uint8 SuperFastAttack = 0;
  ZDynamicsProcessorPreprocessor preprocessor;
  uint8 SideChainPlay = 0;
  uint8 SideChainSecondaryChannel = 0;
  uint8 secondaryChannelActive = 0;
  uint8 lookAheadActive = 0;

private:
  // The look-ahead in samples as sized: within 0 .. 10 s.
  int LookAheadSamples() const;
  ZStaticList<float*, 8> detectorPointers;
  ZStaticList<ZDynamicsProcessor::State*, 8> basePointers;
};
