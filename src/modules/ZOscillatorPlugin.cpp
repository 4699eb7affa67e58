/*
 * Plays a single-cycle shape with one phase per channel. A played note, a pitch bend or a loaded
 * state marks a change as pending; AnyChangeNotify turns note, offsets and Width into per-channel
 * increments and frequencies, and ProcessBasicPlugin uses those to choose a table, run the kernel
 * and carry the phase into the next block. SetupBasicPlugin has to size the per-channel vectors
 * first, and it zeroes them, so the phases stand still until AnyChangeNotify has run. The optional
 * cross-fade works between the kernel and the gains.
 */
#include "modules/ZOscillatorPlugin.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/ZOscillatorKernels.h"
#include "modules/ZModuleParameters.h"

// --- Cross-fade ------------------------------------------------------------------------------

void ZAudioEffectCrossFade::Initialize(int channels, double length) {
  Records.assign(size_t(std::max(channels, 0)), ZAudioCrossFade());
  for (ZAudioCrossFade& r : Records) {
    r.Length = int(length);
    // With a length of 0 an armed record gets Remaining = 0, so Process adds no correction.
    r.InverseLength = length > 0 ? 1.0 / length : 0.0;
  }
}

void ZAudioEffectCrossFade::Arm() {
  for (ZAudioCrossFade& r : Records) r.Armed = 1;
}

void ZAudioEffectCrossFade::Process(float** channels, int count) {
  if (count < 1 || Records.empty()) return;
  for (size_t c = 0; c < Records.size(); ++c) {
    ZAudioCrossFade& r = Records[c];
    float* x = channels[c];
    if (!x) continue;
    if (r.Armed) {
      r.Armed = 0;
      // Last 0.5 after 0.4 predicts 0.6; a new first sample of 0.2 gives e = 0.4. Over a length of
      // 4 the step is -0.1 and the corrections are 0.3, 0.2, 0.1 and 0.
      const float e = 2.0f * r.Last - (r.BeforeLast + x[0]);
      r.Step = float(-double(e) * r.InverseLength);
      r.Offset = e + r.Step;
      r.Remaining = r.Length;
    }
    if (r.Remaining > 0) {
      const int n = std::min(r.Remaining, count);
      for (int i = 0; i < n; ++i) {
        x[i] += r.Offset;
        r.Offset += r.Step;
      }
      r.Remaining -= n;
      if (r.Remaining == 0) r.Offset = r.Step = 0.0f;
    }
    // Taken from the corrected samples, with or without a fade running, so a fade armed in the
    // middle of another one continues from what was really put out. In a one-sample block the old
    // Last moves down to BeforeLast.
    r.BeforeLast = count >= 2 ? x[count - 2] : r.Last;
    r.Last = x[count - 1];
  }
}

// --- MIDI reset trigger ----------------------------------------------------------------------

ZOscillatorPlugin::MIDIResetProcessorType::MIDIResetProcessorType() { SetMIDIName(ZStringT<60>("Pollind")); }

// Keeps the key of the latest event with State 1; other events leave the pitch alone, so the
// generator goes on at the last key. The pending change lets AnyChangeNotify recompute the
// increments.
void ZOscillatorPlugin::MIDIResetProcessorType::ProcessNote(ZMIDINoteParams& note) {
  ZMIDIResetProcessor::ProcessNote(note);
  if (Owner && note.State == 1 && note.Key >= 0) {
    Owner->mNoteIndex = note.Key;
    Owner->SetChangePending();
  }
}

void ZOscillatorPlugin::MIDIResetProcessorType::ProcessPitchBend(int offset, double position, char channel,
                                                                 double bend) {
  ZMIDIResetProcessor::ProcessPitchBend(offset, position, channel, bend);
  if (!Owner) return;
  // In semitones, as AnyChangeNotify sums it: a bend of 0.5 raises the pitch by one semitone.
  Owner->mPitchBend = 2.0 * bend;
  Owner->SetChangePending();
}

void ZOscillatorPlugin::MIDIResetProcessorType::MIDIReset() {
  // The phases belong to the audio thread, where MIDI arrives too: no lock.
  if (!Owner) return;
  for (double& phase : Owner->mPhases) phase = Phase;
}

// --- The module ------------------------------------------------------------------------------

namespace {

// The kernel's phase after a block, moved half a step of its 32-bit
// accumulator up: the next block's truncation then starts from the very
// accumulator this one ended on, so that the phase runs on exactly however
// the blocks are cut.
double ZOscillatorCarriedPhase(double phase) {
  constexpr double Steps = 4294967295.0;
  // Without the half, k / Steps times Steps may land just under k and truncate to k - 1. With it,
  // step 3 comes back as about 3.5 and truncates to 3.
  return (std::nearbyint(phase * Steps) + 0.5) / Steps;
}

}  // namespace

ZOscillatorPlugin::ZOscillatorPlugin(const ZPluginCreateParams& params)
    : ZAudioPlugin(params), Cents(-100.0, 100.0), Pitch(-24.0, 24.0), Width(-12.0, 12.0) {
  SetOption(OptionMIDIInput, true);
  InitializePluginID(ZStringT<60>("Pollind"), ZStringT<60>("Tools"));
}

// The trigger is a member and dies before the base class does, so it has to leave the base's child
// processors here.
ZOscillatorPlugin::~ZOscillatorPlugin() { RemoveChildProcessor(mResetTrigger); }
ZOscillatorPluginBasic::~ZOscillatorPluginBasic() = default;

void ZOscillatorPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  ZModuleRegister(*this, Dry, 0.0, 1.0, 0.0, "Dry", "Dry", "<name>Dry</name> defines the input signal volume.");
  ZModuleRegister(*this, Wet, 0.0, 1.0, 0.31622776601683794, "Wet", "Wet",
                  "<name>Wet</name> defines the output volume, thus the volume of the generated signal.");
  // Both gains are applied in ProcessBasicPlugin and AnyChangeNotify reads neither, so moving them
  // needs no new pitch.
  Dry.SetSetting(ZParameter::NotifyPlugin, false);
  Wet.SetSetting(ZParameter::NotifyPlugin, false);
  auto integer = [this](ZParameterIntT<ZValueIntSigned>& p, int range, const char* name, const char* help) {
    p.Value.Min = -range;
    p.Value.Max = range;
    p.Value.OnRangeChanged();
    p.SetI(this, name, name, help, 0);
  };
  integer(Octaves, 3, "Octaves", "<name>Octaves</name> defines the global pitch change in octaves.");
  integer(Semitones, 12, "Semitones", "<name>Semitones</name> defines the global pitch change in semitones.");
  ZModuleRegister(*this, Cents, -100.0, 100.0, 0.0, "Cents", "Cents",
                  "<name>Cents</name> defines the global pitch change (in cents of a semitone). The actual pitch "
                  "change "
                  "is the sum of these 3 control values.");
  ZModuleRegister(*this, Pitch, -24.0, 24.0, 0.0, "Pitch", "Pitch",
                  "<name>Pitch</name> defines the global pitch change (in semitones), not limited to any units. It can "
                  "be manipulated using MIDI pitch-bend controller.");
  ZModuleRegister(*this, Width, -12.0, 12.0, 0.0, "Width", "Width",
                  "<name>Width</name> defines pitch difference between channels (in semitones). This can generally be "
                  "used to perform a kind of stereo expansion or make the track sound like it has been recorded twice "
                  "and panned hard left and hard right.");
  // The default is the bottom of the range. AnyChangeNotify takes values up to 20.000001 as no
  // override and plays the note instead.
  Frequency.Value.Default = Frequency.Value.Min;
  Frequency.Value.SetDefault();
  Frequency.SetD(this, "Frequency", "Frequency",
                 "<name>Frequency</name> overrides the frequency defined by note using the piano editor.");

  Oscillator.ActivateBandLimited();
  Oscillator.HFO = true;
  // While this is false the cross-fade is neither armed nor run, and its records gather no
  // history.
  Oscillator.InterpolateShapeChanges = false;
  Oscillator.InitializeByEdited();
  Oscillator.Initialize();
  ShapeParameters.Create(*this, Oscillator, ZStringT<60>("Shape"), 1);

  mNoteIndex = DefaultNoteIndex;
  mPitchBend = 0.0;
  // Set before the trigger is added, because its handlers drop the module's part of an event while
  // Owner is null.
  mResetTrigger.Owner = this;
  AddChildProcessor(mResetTrigger);
}

// The size of mPhases is the channel count the other methods rely on. Each set-up restarts the
// phases at 0 and clears the cross-fade's history.
void ZOscillatorPlugin::SetupBasicPlugin() {
  const size_t channels = size_t(std::max(GetChannelCount(), 0));
  mPhases.assign(channels, 0.0);
  mIncrements.assign(channels, 0.0);
  mFrequencies.assign(channels, 0.0);
  Oscillator.Synchronizer = &GetStateLock();
  // The sample rate as a length in samples: a shape change fades over one second.
  CrossFade.Initialize(int(channels), double(int(GetSampleRate())));
  DestroyVoices();
}

void ZOscillatorPlugin::AnyChangeNotify() {
  const int N = int(mPhases.size());
  if (N <= 0) return;
  constexpr double k = 0.057762265046662105;  // ln 2 / 12
  const double rate = GetSampleRate();
  const double f = Frequency.GetProcessingValue();
  // Note 72 gives 440 x 2^(3/12), about 523.25 Hz. The offsets below shift a fixed frequency just
  // as they shift a note.
  const double F = f > 20.000001 ? f : 440.0 * std::pow(2.0, (mNoteIndex - 69) / 12.0);
  const double w = Width.GetProcessingValue();
  // Everything in semitones. The Width term lowers channel 0 so that the spread lies around the
  // pitch: with two channels and Width 1 they play at -0.5 and +0.5. For one channel the integer N
  // / 2 is 0 and Width has no effect.
  const double s = 12.0 * Octaves.GetInt() + Semitones.GetInt() + mPitchBend + Cents.GetProcessingValue() / 100.0 +
                   Pitch.GetProcessingValue() - (N / 2) * w / N;
  // The pitch ratio between neighbouring channels (one channel has none).
  const double c = N > 1 ? std::exp(k * w / (N - 1)) : 1.0;
  double spread = 1.0;
  for (int i = 0; i < N; ++i, spread *= c) {
    // Increments are cycles per sample, the unit of the phases; the frequency in Hz serves the
    // choice of the band-limited table.
    mIncrements[size_t(i)] = F * std::exp(k * s) / rate * spread;
    mFrequencies[size_t(i)] = mIncrements[size_t(i)] * rate;
  }
  // Channels of equal pitch would keep whatever phase distance an earlier spread left between
  // them, so all take the phase of channel 0.
  if (std::fabs(w) < 1e-10 && N >= 2)
    for (int i = 1; i < N; ++i) mPhases[size_t(i)] = mPhases[0];
}

void ZOscillatorPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!outputs || samples <= 0) return;
  bool rendered = false;
  if (Oscillator.RenderPending) {
    // Cleared before the render: clearing it afterwards would wipe a request raised in the
    // meantime.
    Oscillator.RenderPending = false;
    Oscillator.Initialize();
    rendered = true;
  }
  const double rate = GetSampleRate();
  const int channels = std::min(GetChannelCount(), int(mPhases.size()));
  for (int i = 0; i < channels; ++i) {
    // Chosen per channel, since Width gives each its own frequency. Without a band-limited entry
    // for that frequency the oscillator's own table is played.
    const ZOscillatorInterpolator* table = &Oscillator.Interpolator;
    ZOscillatorInterpolator limited;
    if (ZOscillator::ZBandLimited* entry =
            Oscillator.GetBandLimited(Oscillator.GetBandLimitedIndex20000(mFrequencies[size_t(i)], rate, 0))) {
      limited.Table = entry->Table;
      table = &limited;
    }
    const double phase =
        ZOsc_GetFrom01CubicPtr(*table, outputs[i], mPhases[size_t(i)], mIncrements[size_t(i)], samples);
    mPhases[size_t(i)] = ZOscillatorCarriedPhase(phase);
  }
  if (Oscillator.InterpolateShapeChanges) {
    // Ahead of the gains, so the records hold the generator's level and a move of Wet does not
    // enter the predicted sample.
    if (rendered) CrossFade.Arm();
    CrossFade.Process(outputs, samples);
  }
  // Wet has to scale the outputs before the input is mixed in, or the input would be scaled by Wet
  // as well.
  ProcessGain(Wet, outputs, samples, 1.0);
  if (inputs) ProcessGain(Dry, inputs, outputs, samples, 1.0, 1);
}

void ZOscillatorPlugin::Store(ZXmlStore& store) {
  ZAudioPlugin::Store(store);
  ZXmlItem& item = store.GetItem();
  static const ZStringAndHashT<24> NoteKey("NoteIndex");
  if (store.IsSaving()) {
    if (mNoteIndex != DefaultNoteIndex) item.SetAttribute(NoteKey, ZVariant(int32(mNoteIndex)));
  } else {
    // An absent attribute means the default, matching the save above, which leaves out 72. Values
    // outside the MIDI range are limited: 200 loads as 127.
    mNoteIndex = item.HasAttribute(NoteKey) ? std::clamp(item.GetExistingAttribute(NoteKey).GetInt32(), 0, 127)
                                            : DefaultNoteIndex;
    SetChangePending();
  }
  // A missing section loads as an empty one: the defaults.
  ZXmlStore shape(store, item.GetSubItem(ZStringT<60>("Shape")));
  Oscillator.Store(shape);
  ZXmlStore reset(store, item.GetSubItem(ZStringT<60>("MIDIReset")));
  mResetTrigger.Store(reset);
}
