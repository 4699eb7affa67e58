// The modulator's block: rate and phase, the value of its mode, the phase
// advance and the target writes; the random curve and the envelope step.
#include <cmath>

#include "core/ZException.h"
#include "core/ZRand.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/lfo/ZLFODynamics.h"

namespace {
// A value limited to lo..hi (NaN passes as it is).
inline double ZLFOClamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A whole number modulo 2^64 (two's complement for negative ones).
uint64 ZLFOStepIndex(double whole) {
  constexpr double two63 = 9223372036854775808.0;
  constexpr double two64 = 18446744073709551616.0;
  // Beyond this range the cast to int64 would be undefined, so larger values are folded first. A
  // negative step keeps counting upwards: -1 becomes 2^64 - 1, and adding 1 to that gives 0.
  if (whole >= -two63 && whole < two63) return uint64(int64(whole));
  double r = std::fmod(whole, two64);
  if (r >= two63) r -= two64;
  if (r < -two63) r += two64;
  return uint64(int64(r));
}
}  // namespace

// Takes x in cycles and interpolates linearly between two neighbouring table entries.
double ZAudioPlugin::ZLFO::ReadShape(double x) const {
  constexpr int size = ZOscillator::TableSize;
  const double position = x * size;
  // floor, then wrapped into the table: any finite position reads the table.
  const double whole = std::floor(position);
  const float t = float(position - whole);
  int i;
  if (whole >= 0 && whole < size) {
    i = int(whole);  // a phase within the cycle: no wrapping to do
  } else {
    // Outside the cycle the index wraps the same way in both directions: x = -0.25 gives -size/4,
    // then 3/4 of size. For a value that is not finite only the index is guarded, with entry 0.
    double wrapped = std::fmod(whole, double(size));
    if (wrapped < 0) wrapped += size;
    i = std::isfinite(wrapped) ? int(wrapped) & (size - 1) : 0;
  }
  // With i at size - 1 the line below reads table[size], so the table needs one entry more than
  // TableSize.
  const float* table = Signal.TableData;
  return double(table[i] + t * (table[i + 1] - table[i]));
}

// Stateless: the same x gives the same value from 0 to 1, in steps of 1/65535. The product wraps
// modulo 2^64, and the shifts mix its high bits into the 16 that are kept.
double ZAudioPlugin::ZLFO::RandomHash(uint64 x) {
  const uint64 h = x * 0x7F902C850237D73Dull;
  return double((h ^ (h >> 19) ^ (h >> 37)) & 0xFFFF) / 65535.0;
}

// Takes a source from 0 to 1 and blends the result with the oscillator. With projection, Phase
// 0.75 and Interval size 0.5 the source sweeps the shape from 0.75 to 1.25, across the cycle's
// end. Without it, 0.75 becomes 0.5; with lfo -0.5 and a modulation of 0.25 the result is 0.25.
double ZAudioPlugin::ZLFO::Project(const ZLFOSourceSettings& settings, double source, double lfo) const {
  const double s = settings.Project
                       ? ReadShape(source * settings.IntervalSize.GetProcessingValue() +
                                   settings.Phase.GetProcessingValue())
                       : std::fmin(2 * source - 1, 1.0);
  return s + (lfo - s) * settings.LFOModulation.GetProcessingValue();
}

// Yields one value per block, taken at the phase of the block's start. The phase advances only
// after the mode has run, and the targets are written last.
void ZAudioPlugin::ZLFO::Process(float** inputs, int samples, int channels) {
  (void)inputs;
  (void)channels;
  if (samples < 0) samples = 0;
  RunPendingEnableChange();
  const double rate = Owner->GetSampleRate();
  const ZPluginMIDIState& transport = Owner->GetMIDIState();

  // A. Rate and phase.
  const bool perTarget = Mode == ZLFOMode::Random && RandomSettings.EachTargetDifferent;
  // In cycles per sample: 2 Hz at 48000 Hz gives 1/24000. Without a rate the phase stands still.
  double increment = rate > 0 ? Frequency.GetProcessingValue() / rate : 0.0;
  Sync.Update();
  const bool synced = Sync.Enabled.IsOn();
  const int group = GetPhaseSyncGroupIndex();
  // Transport sync takes precedence over a phase group, so only one of them steers Phase.
  if (group >= 0 && !synced) ZAudioPlugin::SynchronizePhase(Owner->GetShared(), group, Phase, increment, samples);
  if (!ZMIDIResetProcessor::Enabled) {
    Sync.Process(transport, Phase, increment, rate);
  } else {
    // Sync works on a copy here, so whatever it does to the phase is dropped. Phase itself is set
    // only when the reset parameter goes from off to on; holding it on does not restart the cycle
    // again.
    double thrownAway = Phase;
    Sync.Process(transport, thrownAway, increment, rate);
    const bool reset = MIDIResetParameter.IsOn();
    if (reset && !mPreviousReset) Phase = ZMIDIResetProcessor::Phase;
    mPreviousReset = reset;
  }
  PhaseIncrement = increment;
  // Has to run before ReadShape below, so that this block already reads the newly rendered table.
  if (Signal.RenderPending) {
    Signal.RenderPending = false;
    Signal.Initialize();
  }

  // B. Shape value.
  double position;
  // A single shot stays at the end of the shape once Phase has passed it, where the other branch
  // would start the next cycle.
  if (ZMIDIResetProcessor::Enabled && SingleShot)
    position = ZLFOClamp(Phase, 0.0, GetOscillatorMax());
  else
    position = Phase - std::floor(Phase);
  // True only for NaN, which an infinite Phase also yields through the subtraction above.
  if (!(position == position)) position = 0;
  const double lfo = ReadShape(position);
  Signal.HighlightPosition.store(position, std::memory_order_relaxed);

  // C. Mode.
  const bool inputsPresent = Owner->GetInputBusCount() != 0;
  // This changes the mode itself and not only this block's choice, so the modulator stays in
  // Normal afterwards.
  if (!inputsPresent && (Mode == ZLFOMode::Envelope || Mode == ZLFOMode::Pitch)) Mode = ZLFOMode::Normal;
  int analysedSamples = samples;
  int analysedChannels = channels;
  // Declared outside the switch so that the array is still alive while the mode's processing uses
  // the selected channels.
  float* feedback[ZPluginFeedbackState::MaxAudioChannels] = {};
  float** analysed = nullptr;
  if (Mode == ZLFOMode::Envelope || Mode == ZLFOMode::MIDIEnvelope || Mode == ZLFOMode::Pitch)
    analysed = SelectAnalysedChannels(inputs, analysedSamples, analysedChannels, feedback);
  double value = 0;
  const double* slots = nullptr;
  switch (Mode) {
    case ZLFOMode::Normal: value = lfo; break;
    case ZLFOMode::Envelope: value = ProcessFollower(analysed, analysedSamples, analysedChannels, lfo); break;
    case ZLFOMode::Pitch: {
      // The block's own count: a feedback record only changes the channels.
      const double t = ProcessPitchDetector(analysed, analysed ? samples : 0, false);
      value = t + (lfo - t) * PitchSettings.LFOModulation.GetProcessingValue();
      break;
    }
    case ZLFOMode::MIDIEnvelope:
      value = Project(EnvelopeSettings, ComputeEnvelope(samples, analysed, analysedSamples, analysedChannels), lfo);
      if (samples > 0) EnvelopeSettings.MeterPanel.FeedOutput(value, samples, analysed, analysedSamples);
      break;
    case ZLFOMode::Random: {
      // At least one slot is computed even without bindings, because value is read from slot 0.
      // Bindings beyond RandomSlotCount share slots, see WriteTargets.
      const int count = perTarget ? (Bindings.GetCount() < RandomSlotCount ? Bindings.GetCount() : RandomSlotCount)
                                  : 1;
      ComputeRandom(count < 1 ? 1 : count, samples);
      for (int j = 0; j < (count < 1 ? 1 : count); ++j) mRandomSlots[j] = Project(RandomSettings, mRandomSlots[j], lfo);
      value = mRandomSlots[0];
      if (perTarget) slots = mRandomSlots;
      break;
    }
    default: value = 0; break;
  }

  // D. Phase advance.
  Phase += PhaseIncrement * samples;

  // E. Targets.
  WriteTargets(value, slots);
}

// Takes a bipolar value, -1 to 1, and maps it into each binding's range. With perTarget set, value
// is ignored.
void ZAudioPlugin::ZLFO::WriteTargets(double value, const double* perTarget) {
  if (!Lock.Enter(false, 1, 0)) {
    // Busy (a load, a restore): this block writes nothing.
    ++mSkippedWrites;
    return;
  }
  const int count = Owner->GetAutomatonCount();
  // A binding's fields lie far apart in a large object, and the targets'
  // writes push them out of the cache between blocks: each one is asked for
  // a few bindings ahead of its turn.
  ZLFOParameter* const* bindings = Bindings.GetData();
  const int n = Bindings.GetCount();
  constexpr int ahead = 4;
  const auto prefetch = [bindings](int j) {
    const ZLFOParameter& b = *bindings[j];
    __builtin_prefetch(&b.Enabled);
    __builtin_prefetch(&b.RangeMode);
    b.Value.PrefetchProcessing();
    b.Range.PrefetchProcessing();
    b.MaxValue.PrefetchProcessing();
  };
  // The loop below asks only for i + ahead, so the first four bindings are requested here.
  for (int j = 0; j < ahead && j < n; ++j) prefetch(j);
  for (int i = 0; i < n; ++i) {
    if (i + ahead < n) prefetch(i + ahead);
    ZLFOParameter& binding = *bindings[i];
    // A binding without a target in the list writes nothing.
    const int index = binding.TargetIndex;
    if (!binding.Enabled || index < 0 || index >= count) continue;
    // With more bindings than slots the slots repeat: the binding at index RandomSlotCount reads
    // slot 0 again.
    double x = perTarget ? perTarget[i % RandomSlotCount] : value;
    // The shape works on 0 to 1, so x = -0.5 enters as 0.25 and the result is scaled back.
    // Inversion comes afterwards and mirrors the shaped value.
    if (binding.ShapeEnabled) x = 2 * binding.ApplyShape(x * 0.5 + 0.5) - 1;
    if (binding.Invert) x = -x;
    // Only the value, range, maximum and range mode come from the first binding; enabling, shape
    // and inversion remain the binding's own.
    const ZLFOParameter& source = i > 0 && binding.UseFirstRange ? *bindings[0] : binding;
    const double v = source.Value.GetProcessingValue();
    const double m = source.MaxValue.GetProcessingValue();
    // The usual rule inline; the others through the shared rule.
    double output = source.RangeMode == ZParameterAccess::RangeToMaxValue
                        ? v + (m - v) * (x * 0.5 + 0.5)
                        : ZParameterAccess::RangeRule(x, v, source.Range.GetProcessingValue(), m, source.RangeMode);
    if (output > 1) output = 1;
    // Written as a negated comparison so that NaN also becomes 0 and does not reach the target.
    if (!(output >= 0)) output = 0;
    ZParameter* target = Owner->GetParameter(index);
    if (!target) continue;
    // A hosted plug-in's parameter is written under its owner's locks too.
    ZOwnerLock owner(target, Owner);
    // The order of the test matters: without the owner's lock neither value is touched, and the
    // processing value follows only when SetParameterEdited returns true.
    if (owner.IsHeld() && target->SetParameterEdited(output)) target->SetParameterProcessing(output);
  }
  // Pairs with the Enter at the top. The loop leaves a binding with continue, since a return there
  // would keep the lock held.
  Lock.Exit(1);
}

// --- Random -------------------------------------------------------------------------------------

void ZAudioPlugin::ZLFO::ComputeRandom(int count, int samples) {
  const ZLFORandomSettings& settings = RandomSettings;
  for (int j = 0; j < count; ++j) mRandomSlots[j] = NoteValue;
  if (settings.Mode == ZLFORandomMode::ChangeOnMIDINote) {
    if (count > 1) {
      // Slot 0 keeps NoteValue itself. The others are hashed from it, so they hold still until
      // NoteValue changes and then change together.
      const uint64 seed = uint64(int64(int32(std::lround(NoteValue * 2147483647.0))));
      for (int j = 1; j < count; ++j) mRandomSlots[j] = RandomHash(seed + 256 * uint64(j));
    }
    return;
  }
  // Speed is an exponent: 1 doubles the step rate, -1 halves it.
  const double speed = std::exp2(settings.Speed.GetProcessingValue());
  const ZPluginMIDIState& transport = Owner->GetMIDIState();
  double t;
  if (settings.SyncToLFO) {
    t = Phase * 2 * speed;
  } else if (transport.SongPosition >= 0 && (transport.Flags & ZMIDIState::Playing)) {
    t = transport.SongPosition * speed;
  } else {
    // The free clock runs at two steps per second, so 24000 samples at 48000 Hz add 1. It is read
    // before it advances, and it pauses while another time source is in use.
    t = (FreeClock > 0 ? FreeClock : 0.0) * speed;
    const double rate = Owner->GetSampleRate();
    if (rate > 0) FreeClock += samples / (0.5 * rate);
  }
  // ZLFOStepIndex and the interpolation below need a finite time.
  if (!std::isfinite(t)) t = 0;
  // floor(t) modulo 2^64, so that times before the song start step too.
  const double whole = std::floor(t);
  const uint64 index = ZLFOStepIndex(whole);
  uint64 seeds[4];
  if (TrueRandom) {
    // Any change of step, even a jump of many, shifts the seeds by one and draws one new seed. The
    // former third seed becomes the second, so a curve moving on to the next step continues where
    // it was.
    if (index != StoredStepIndex) {
      StoredStepIndex = index;
      StoredSeeds[0] = StoredSeeds[1];
      StoredSeeds[1] = StoredSeeds[2];
      StoredSeeds[2] = StoredSeeds[3];
      StoredSeeds[3] = ZRandT<ZRandBase, unsigned int>::Next();
    }
    for (int k = 0; k < 4; ++k) seeds[k] = StoredSeeds[k];
  } else {
    // The seeds depend on the step alone, so the same time gives the same curve again.
    for (int k = 0; k < 4; ++k) seeds[k] = index + uint64(k);
  }
  const double smoothness = settings.Smoothness.GetProcessingValue();
  const double f = t - whole;
  for (int j = 0; j < count; ++j) {
    // With consecutive seeds, slot 1 therefore follows the curve of slot 0 from 256 steps ahead.
    const uint64 offset = 256 * uint64(j);
    const double u0 = RandomHash(seeds[0] + offset);
    double v;
    if (settings.Mode == ZLFORandomMode::Steps) {
      v = u0;
      // Smoothness sets the number of levels here: 0.05 gives q = 4, so 0.6 becomes 0.5. At 0 only
      // the values 0 and 1 remain, and at 1 the value is not rounded.
      if (std::fabs(smoothness - 1) >= 1e-10) {
        const double r = std::nearbyint(100 * smoothness);
        const double q = r - 1 > 1 ? r - 1 : 1.0;
        v = std::nearbyint(v * q) / q;
      }
    } else {
      const double u1 = RandomHash(seeds[1] + offset);
      const double u2 = RandomHash(seeds[2] + offset);
      const double u3 = RandomHash(seeds[3] + offset);
      const double linear = u1 + (u2 - u1) * f;
      // A Catmull-Rom segment: it passes through u1 at f = 0 and u2 at f = 1, while u0 and u3
      // shape the slopes. Smoothness blends it with the straight line.
      const double cubic =
          u1 + f * (0.5 * (u2 - u0) + f * (u0 - 2.5 * u1 + 2 * u2 - 0.5 * u3 + f * 0.5 * (u3 - u0 + 3 * (u1 - u2))));
      v = linear + smoothness * (cubic - linear);
      // The cubic can overshoot: 1, 0, 0, 1 gives -0.125 at f = 0.5. Only the lower side is
      // limited here; Project caps the upper side when projection is off.
      if (v < 0) v = 0;
    }
    mRandomSlots[j] = v;
  }
}

// --- Envelope -----------------------------------------------------------------------------------

double ZAudioPlugin::ZLFO::ComputeEnvelope(int samples, float** analysed, int analysedSamples, int channels) {
  ZLFOEnvelopeSettings& settings = EnvelopeSettings;
  ZADSR& envelope = settings.Envelope;
  if (envelope.Changed) {
    envelope.Changed = 0;
    envelope.Initialize();
  }
  if (samples > 0) {
    if (settings.Mode == ZLFOEnvelopeMode::Audio && Owner->GetInputBusCount() != 0 && analysed && mDynamics)
      ProcessAudioGate(analysed, analysedSamples, channels);
    else
      settings.MeterPanel.FeedLevel(0, samples);
  }
  const bool trigger = settings.Trigger.IsOn();
  // Acts on changes only, so a trigger that stays on starts the envelope once.
  if (trigger != settings.PreviousTrigger) {
    settings.PreviousTrigger = trigger;
    TriggerEnvelope(trigger);
  }
  const ZPluginMIDIState& transport = Owner->GetMIDIState();
  if (transport.Tempo > 0) envelope.SetTempo(envelope.Shared, transport.Tempo);
  // Checked a second time so that a change flagged since the first check is applied before GetT
  // reads the envelope.
  if (envelope.Changed) {
    envelope.Changed = 0;
    envelope.Initialize();
  }
  const double level = envelope.GetT(settings.State, double(samples));
  EnvelopeValue = level == level ? ZLFOClamp(level, 0.0, 1.0) : 0.0;
  return EnvelopeValue;
}

// --- User-interface tick ------------------------------------------------------------------------

void ZAudioPlugin::ZLFO::ProcessUpdate() {
  ZGuard("ZAudioPlugin::ZLFO::ProcessUpdate", [&] {
    // Detector changes wait for the processing lock here, so the audio
    // thread never meets a detector being resized.
    FollowerSettings.MeterPanel.Update();
    EnvelopeSettings.MeterPanel.Update();
    // Open shape editors repaint the cycle position the last block left in
    // "Signal"; the audio thread only stores it, this tick queues the
    // repaint (merged while one is pending).
    if (ZOscillator::ShowHighlightPosition)
      Signal.OnPositionChange.ExecuteOnceNoCheck(ZEventProcessor::Global,
                                                 ZOnNotifyParams(reinterpret_cast<ZControl*>(&Signal)));
    // Leaves only the guarded lambda. The level lines and detectors below matter only with audio
    // inputs.
    if (Owner->GetInputBusCount() == 0) return;
    // The level lines show their parameters.
    FollowerSettings.MeterPanel.LineValues[0] = FollowerSettings.LevelMin.GetEditedValue();
    FollowerSettings.MeterPanel.LineValues[1] = FollowerSettings.LevelMax.GetEditedValue();
    EnvelopeSettings.MeterPanel.LineValues[0] = EnvelopeSettings.ThresholdOn.GetEditedValue();
    EnvelopeSettings.MeterPanel.LineValues[1] = EnvelopeSettings.ThresholdOff.GetEditedValue();
    if (IsDetectorInitializationPending()) RunDetectorInitialization();
    if (!mDynamics && !PitchSettings.Detector) return;
    // A read-only test made before locking, so that ticks without a needed update do not hold up
    // processing.
    if (!PitchSettings.NeedsDetectorUpdate(Owner->GetSampleRate())) return;
    // The processing lock is taken before the state lock, and both are released in reverse order
    // when the lambda ends. UpdateDetector requires both, because it may allocate and resize.
    ZLockerT<1> processing(Owner->GetProcessingLock(), true, 1);
    ZLockerT<1> state(Owner->GetStateLock(), true, 1);
    PreparePitchDetector();
  });
}
