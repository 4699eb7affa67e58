#pragma once
// The generator module ("Pollind"): a single-cycle oscillator shape played
// at the pitch of the last MIDI note (or a fixed frequency), with octave,
// semitone, cent and free pitch offsets, a pitch spread between channels
// and MIDI pitch bend. Output = generated signal x Wet + input x Dry. A
// MIDI reset trigger restarts the phases; with the oscillator's
// "InterpolateShapeChanges" a shape change is smoothed by a decaying
// correction (ZAudioEffectCrossFade).
//
// Construction, registration, set-up and Store on the main thread (they
// allocate); AnyChangeNotify, ProcessBasicPlugin and the MIDI handlers on
// the audio thread, allocating nothing and never waiting (a shape render
// there only tries the oscillator's lock and keeps the old table when it
// is busy).
#include <vector>

#include "dsp/ZOscillator.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterExtOscillator.h"
#include "plugin/ZParameterExtOscillatorAdvanced.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZParameterInt.h"
#include "plugin/midi/ZMIDIResetProcessor.h"

// Removes the jump a new shape makes at a block start: the linear
// continuation of the previous block minus the new first sample, added and
// faded out linearly over the fade length. One record per channel.
class ZAudioEffectCrossFade {
public:
  struct ZAudioCrossFade {
    float BeforeLast = 0.0f;
    float Last = 0.0f;
    float Offset = 0.0f;
    float Step = 0.0f;
    uint8 Armed = 0;
    int32 Remaining = 0;
    double InverseLength = 0.0;
    int32 Length = 0;
  };

  // channels cleared records fading over length samples (main thread).
  void Initialize(int channels, double length);
  // Arms every record: the next Process smooths its block start.
  void Arm();
  // Audio thread; nothing when count < 1 or without records.
  void Process(float** channels, int count);

  std::vector<ZAudioCrossFade> Records;
};

class ZOscillatorPlugin : public ZAudioPlugin {
public:
  static constexpr int DefaultNoteIndex = 72;

  // The MIDI reset trigger, which also takes the notes and pitch bend.
  class MIDIResetProcessorType : public ZMIDIResetProcessor {
  public:
    MIDIResetProcessorType();
    void ProcessNote(ZMIDINoteParams& note) override;
    void ProcessPitchBend(int offset, double position, char channel, double bend) override;
    // Every channel's phase becomes the trigger's Phase.
    void MIDIReset() override;
    ZOscillatorPlugin* Owner = nullptr;
  };

  explicit ZOscillatorPlugin(const ZPluginCreateParams& params);
  ~ZOscillatorPlugin() override;

  // The pitch: per-channel increments and frequencies.
  void AnyChangeNotify() override;
  // "NoteIndex" (when not 72), then the sub-items "Shape" and "MIDIReset".
  void Store(ZXmlStore& store) override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  int GetLatency() override { return 0; }
  void InitializePluginFeatures() override;
  void SetupBasicPlugin() override;

  double GetFrequency(int channel) const { return mFrequencies[size_t(channel)]; }
  int GetNoteIndex() const { return mNoteIndex; }

  using VolumeSqr = ZParameterGainFormT<ZPrivate::ZValueVolumeSqrPower2, ZPrivate::ZSquareRootGainForm>;
  VolumeSqr Dry;
  VolumeSqr Wet;
  ZParameterIntT<ZValueIntSigned> Octaves;
  ZParameterIntT<ZValueIntSigned> Semitones;
  ZParameterDoubleT<ZValuePitch, double> Cents;
  ZParameterDoubleT<ZValuePitch, double> Pitch;
  ZParameterDoubleT<ZValuePitch, double> Width;
  ZParameterFrequencyMinOff_StoreLog Frequency;
  ZOscillator Oscillator;
  ZParameterExtOscillator ShapeParameters;
  ZAudioEffectCrossFade CrossFade;

private:
  std::vector<double> mPhases;
  std::vector<double> mIncrements;
  std::vector<double> mFrequencies;
  int mNoteIndex = DefaultNoteIndex;
  double mPitchBend = 0.0;
  MIDIResetProcessorType mResetTrigger;
};

class ZOscillatorPluginBasic : public ZOscillatorPlugin {
public:
  using ZOscillatorPlugin::ZOscillatorPlugin;
  ~ZOscillatorPluginBasic() override;
};
