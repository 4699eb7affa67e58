#pragma once
// ZAudioPlugin::ZLFO: one LFO modulator of a plug-in. It listens to MIDI
// as a child processor of its plug-in's MIDI processor. This is the least
// the plug-in core needs to create, set up and run LFOs; the oscillator,
// envelope and tempo settings, their parameters and the modulation output
// come with the LFO subsystem.
//
// Construction, InitializeSubSystem and Initialize run on the main thread;
// Process runs on the audio thread (or once during set-up) and neither
// allocates nor waits. The LFO is the binding set of its targets
// (ZParameterAccessSetT): bindings, lock, owner and range proxies.
#include "plugin/ZAudioPlugin.h"
#include "plugin/midi/ZMIDIProcessor.h"
#include "plugin/ZParameterAccess.h"

class ZAudioPlugin::ZLFO : public ZParameterAccessSetT<ZLFOParameter>, public ZMIDIProcessor {
public:
  // The creator sets Index and Version before InitializeSubSystem.
  explicit ZLFO(ZAudioPlugin& plugin) : ZParameterAccessSetT(plugin) {}
  ~ZLFO() override = default;

  // Builds the LFO's settings and parameters with the number the creator
  // gave it.
  void InitializeSubSystem() {}
  // Prepares the LFO for the owner's current rate.
  void Initialize() { mPreparedRate = Owner->GetSampleRate(); }
  double GetPreparedRate() const { return mPreparedRate; }

  // Runs the LFO for one block of samples; audio may be null (no audio to
  // follow).
  void Process(float** audio, int samples, int channels) {
    (void)audio;
    (void)samples;
    (void)channels;
    ++mProcessedBlocks;
  }
  int GetProcessedBlocks() const { return mProcessedBlocks; }
  // Refreshes the LFO's display. User-interface thread.
  void ProcessUpdate() { ++mDisplayUpdates; }
  int GetDisplayUpdates() const { return mDisplayUpdates; }

  // The enabled switch, and whether the LFO's own state leaves it idle.
  bool IsEnabled() const { return Enabled; }
  bool IsInactive() const { return Inactive; }
  // Whether the LFO needs per-block processing.
  bool NeedsBlockProcessing() const { return Enabled && !Inactive; }

  ZMIDIProcessorBase& GetMIDIProcessor() { return *this; }

  int32 Index = 0;
  // The release in which the LFO's parameters appeared.
  int32 Version = 0;
  bool Enabled = false;
  bool Inactive = false;

  // --- Registry (parameter-set maintenance)
  // Registers the modulator's parameters with the owner's registry, in
  // order.
  void AddAutomation() {
    for (ZParameter* parameter : AutomationParameters) Owner->AddParameter(*parameter, ZStringT<60>());
  }
  // The modulator's parameters offered to the registry (borrowed; the LFO
  // subsystem fills the list).
  ZPointerList<ZParameter, 0> AutomationParameters;

  // --- Settings document (main thread, under the plug-in's locks)
  // Defined: at least one enabled target.
  bool IsDefined() const {
    for (const ZLFOParameter* binding : Bindings)
      if (binding->Enabled) return true;
    return false;
  }
  // The modulator's own settings (none of its own yet).
  void StoreSettings(ZXmlStore& store) { (void)store; }
  // The targets as "Parameter" children.
  void StoreParameters(ZXmlStore& store) { StoreParameterList(store); }

private:
  double mPreparedRate = 0.0;
  int32 mProcessedBlocks = 0;
  int32 mDisplayUpdates = 0;
};
