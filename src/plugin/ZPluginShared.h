#pragma once
// ZPluginShared: the data a plug-in shares with the plug-ins it hosts (the
// modules of its grid, the bands of a multiband plug-in). Each plug-in
// embeds one; a hosted plug-in may be pointed at its parent's instead.
// Plain data: the owners decide who writes what (see the members).
#include <memory>

#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

class ZMIDIOutBase;
class ZXmlItem;

// The feedback channels that plug-ins sharing one record exchange: grid
// modules write a channel's samples, modulators and analysers read it and
// set its counts to 0. Audio thread only.
struct ZPluginFeedbackState {
  static constexpr int ChannelCount = 16;
  // Audio channels a feedback channel holds.
  static constexpr int MaxAudioChannels = 8;
  struct Channel {
    // Samples held.
    int32 Count = 0;
    // Audio channels held.
    int32 ChannelCount = 0;
    ZStaticList<float, 0> Buffers[MaxAudioChannels];

    // Makes room for length samples of channels (at most MaxAudioChannels),
    // so a writer on the audio thread never allocates. Set-up only.
    void Reserve(int length, int channels) {
      channels = channels < MaxAudioChannels ? channels : MaxAudioChannels;
      for (int c = 0; c < channels; ++c)
        if (Buffers[c].GetCount() < length) Buffers[c].SetCountZeroIfChanged(length);
    }
    // A writer's start: false (add to what is held) when the channel holds
    // a longer block of the same channel count, else the channel is taken
    // for length samples of channels and true (overwrite). Channels are
    // capped to MaxAudioChannels, length to the reserved room. Audio
    // thread: allocates only beyond Reserve.
    bool Initialize(int length, int channels) {
      channels = channels < MaxAudioChannels ? channels : MaxAudioChannels;
      if (Count > length && ChannelCount == channels) return false;
      Count = length;
      for (int c = 0; c < channels; ++c)
        if (Buffers[c].GetCount() < length) Buffers[c].SetCountZeroIfChanged(length);
      ChannelCount = channels;
      return true;
    }
  };
  Channel Channels[ChannelCount];
};

// One phase-synchronisation group of LFOs (audio thread only).
struct ZPluginPhaseGroup {
  // A member set a new group rate the others have not all taken over yet.
  bool Update = false;
  // Members that synchronised since the start of the block.
  int32 CallCounter = 0;
  // The call counter at which the update flag was set.
  int32 Marker = 0;
  double StartPhase = 0.0;
  double NextPhase = 0.0;
  // Phase increment per sample.
  double Rate = 0.0;
};

struct ZPluginShared {
  static constexpr int PhaseGroupCount = 4;

  ZPluginShared() = default;
  ZPluginShared(const ZPluginShared&) = delete;
  ZPluginShared& operator=(const ZPluginShared&) = delete;

  // Lines "old   >>>> new" of legacy identifiers translated since the
  // registry was last built.
  ZStringT<60> ParameterReplacementLog;
  // Created once by the first InitFeedback of any sharing plug-in.
  std::unique_ptr<ZPluginFeedbackState> Feedback;
  // The MIDI output of the plug-in that embeds this record.
  ZMIDIOutBase* MIDIOut = nullptr;
  // The top plug-in processes mid/side.
  bool MidSide = false;
  // The editor is open.
  bool Editor = false;
  // Feature flags of the product definition document, one byte each (the
  // attribute's integer value cut to a byte, 0 when absent).
  uint8 OscAutomateStepSequencer = 0;
  uint8 OscAutomateCustomShape = 0;
  uint8 OscAutomateTransform = 0;
  uint8 OscAutomateShapeHarmonics = 0;
  uint8 OscAutomateHarmonics = 0;
  uint8 ModulatorAutomateShape = 0;
  ZPluginPhaseGroup PhaseGroups[PhaseGroupCount];
  // A member synchronised since the groups were last advanced (audio
  // thread, as the groups).
  bool PhaseGroupsSynchronized = false;
  // Longest block an LFO runs in one piece, live and offline.
  int32 MaxLFOBlockSize = 256;
  int32 MaxLFOBlockSizeOffline = 2048;
  // Sinc interpolation in the delays.
  uint8 Sinc = 0;
  // "Version" of the settings document loaded last (0 without one).
  int32 LoadedVersion = 0;
  // Analog drift of the modulation processors is off.
  uint8 NoAnalogDrift = 0;
  // The rest of the product definition's switches. The two module counts
  // give each module a modular plug-in hosts its modulators and macro
  // controls; the others switch optional automation on.
  int32 ModularExMods = 1;
  int32 ModularExMPs = 0;
  uint8 FreeformEqAutomateShape = 0;
  uint8 DynamicsAutomateCustomShape = 0;
  uint8 DynamicsAutomateEq = 0;
  uint8 TurboReverbAutomateTaps = 0;
  uint8 TurboReverbAutomateMPRanges = 0;
  uint8 TurboCompAutomateMPRanges = 0;
  uint8 TurboCompAutomateFollowerEq = 0;
  uint8 TurboCompAutomateFollowerTransform = 0;
  int32 TurboCompModulators = 0;
  int32 TurboReverbModulators = 0;
  uint8 SpectralDynamicsAutomateShapes = 0;
  uint8 TransientAutomateShapes = 0;
  uint8 TransformerAutomateShapes = 0;
  // Smart-interpolation length ("smartinterpolation"), held twice.
  int32 SmartInterpolationLength = 32;
  int32 SmartInterpolationLength2 = 32;

  // All 21 switches from the definition's root attributes (an absent one
  // takes its default; bytes keep the value's low 8 bits). Main thread;
  // throws nothing of its own (ZAudioPluginCustom.cpp).
  void LoadDefinitionSwitches(const ZXmlItem& definition);
};
