#include "dsp/ZADSR.h"

#include <algorithm>
#include <cmath>

#include "core/ZKeywordResolver.h"
#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZVoiceInfo.h"

namespace {

constexpr double Epsilon = 1e-10;

bool UsableTempo(double tempo) { return std::isfinite(tempo) && tempo > 0; }

// Rounds t up to a power-of-two multiple or fraction of start.
double RoundToPowerOfTwo(double t, double start) {
  double p = start;
  while (t < p) p *= 0.5;
  while (t - Epsilon > p) p *= 2;
  return p;
}

// p halved while above 0.05, then doubled while below it.
double NearestGap(double p) {
  while (p > 0.05) p *= 0.5;
  while (p < 0.0499999999) p *= 2;
  return p;
}

// The triplet length of a triplet mode and the step of a grid mode.
double TripletLength(int mode, double beat) {
  return beat * (mode == ZADSRTempoSync::Triplets4 ? 4.0 / 3 : mode == ZADSRTempoSync::Triplets8 ? 2.0 / 3 : 1.0 / 3);
}
double GridLength(int mode, double beat) {
  return beat * (mode == ZADSRTempoSync::Grid16 ? 0.25 : mode == ZADSRTempoSync::Grid8 ? 0.5 : 1.0);
}

}  // namespace

int ZTempoSync::Resolve(const ZStringT<60>& name) {
  static ZKeywordResolver<25, 2, int> resolver(Names);
  return resolver.Get(name);
}

int ZADSRTempoSync::Resolve(const ZStringT<60>& name) {
  static ZKeywordResolver<8, 2, int> resolver(Names);
  return resolver.Get(name);
}

ZADSR::ZSharedState::ZSharedState() {
  for (double& end : StageEnd) end = -1e50;
  FadeInStep = -1e50;
  ReleaseStep = -1e50;
  TremoloStep = 0;
  TremoloDepth = 0;
}

ZADSR::ZADSR() : TremoloOscillator(std::make_unique<ZOscillator>()) {
  ResetCustomEnvelopes();
  PresetManager.Initialize(*this, ZStringT<60>("ZADSR"), nullptr, ZStringT<60>("ZADSR"));
  ReserveStorage();
}

ZADSR::~ZADSR() = default;

void ZADSR::ResetCustomEnvelopes() {
  EnvelopeAttack.DeleteAll();
  EnvelopeAttack.BumpChangeCounter();
  EnvelopeAttack.AddEnvelopePoints(0, 0.5);
  EnvelopeAttack.Points.Insert(1, new ZEnvelopeItem(0.5, 1, 0));
  EnvelopeRelease.DeleteAll();
  EnvelopeRelease.BumpChangeCounter();
  EnvelopeRelease.MinX = 0;
  EnvelopeRelease.MaxX = 1;
  EnvelopeRelease.AddEnvelopePoints(1, 0);
}

// --- Storage ---------------------------------------------------------------------------

void ZADSR::ReserveStorage() {
  // The standard shape has at most eight points.
  const int shapeMax = std::max(8, EnvelopeAttack.GetCount() + EnvelopeRelease.GetCount());
  const int releaseMax = std::max(8, EnvelopeRelease.GetCount());
  Shape.Points.AllocateUp(shapeMax);
  VoiceShape.Points.AllocateUp(shapeMax);
  ReleaseScratch.Points.AllocateUp(releaseMax);
  const int needed = 2 * shapeMax + releaseMax;
  SparePoints.AllocateUp(needed);
  int have = Shape.GetCount() + VoiceShape.GetCount() + ReleaseScratch.GetCount() + SparePoints.GetCount();
  for (; have < needed; ++have) SparePoints.Add(new ZEnvelopeItem());
  Shared.Computer.Reserve(shapeMax);
}

void ZADSR::PrepareState(State& state) {
  state.Computer.Reserve(std::max(8, EnvelopeAttack.GetCount() + EnvelopeRelease.GetCount()));
}

void ZADSR::SetPoints(ZEnvelope& envelope, int count) {
  auto& points = envelope.Points;
  while (points.GetCount() > count) {
    const int last = points.GetCount() - 1;
    ZEnvelopeItem* item = points[last];
    points.Delete(last, 1, 0);
    SparePoints.Add(item);
  }
  while (points.GetCount() < count) {
    ZEnvelopeItem* item;
    const int last = SparePoints.GetCount() - 1;
    if (last >= 0) {
      item = SparePoints[last];
      SparePoints.Delete(last, 1, 0);
    } else {
      item = new ZEnvelopeItem();
    }
    points.Add(item);
  }
}

// --- Shape -------------------------------------------------------------------------------

double ZADSR::Quantize(double t) const {
  // Negative and non-finite times count as none; a tempo that gives no
  // beat length leaves the times free.
  if (!(t > 0) || !std::isfinite(t)) return 0;
  if (ADSRTempoSync == ZADSRTempoSync::Off || !UsableTempo(Tempo)) return t;
  const double beat = 60.0 / Tempo;
  switch (ADSRTempoSync) {
    case ZADSRTempoSync::Straight:
      return RoundToPowerOfTwo(t, beat);
    case ZADSRTempoSync::Triplets4:
    case ZADSRTempoSync::Triplets8:
    case ZADSRTempoSync::Triplets16: {
      const double triplet = TripletLength(ADSRTempoSync, beat);
      if (t <= triplet + Epsilon) return t - Epsilon > triplet / 2 ? triplet : RoundToPowerOfTwo(t, triplet / 2);
      return RoundToPowerOfTwo(t, beat);
    }
    case ZADSRTempoSync::Grid16:
    case ZADSRTempoSync::Grid8:
    case ZADSRTempoSync::Grid4: {
      const double grid = GridLength(ADSRTempoSync, beat);
      return std::ceil(t / grid) * grid;
    }
    default:
      return t;
  }
}

double ZADSR::SustainGap() const {
  if (ADSRTempoSync == ZADSRTempoSync::Off || !UsableTempo(Tempo)) return 0.05;
  const double beat = 60.0 / Tempo;
  switch (ADSRTempoSync) {
    case ZADSRTempoSync::Straight:
      return NearestGap(beat);
    case ZADSRTempoSync::Triplets4:
    case ZADSRTempoSync::Triplets8:
    case ZADSRTempoSync::Triplets16: {
      const double triplet = TripletLength(ADSRTempoSync, beat);
      if (triplet + Epsilon >= 0.05) return triplet / 2 < 0.0499999999 ? triplet : NearestGap(triplet / 2);
      return NearestGap(beat);
    }
    case ZADSRTempoSync::Grid16:
    case ZADSRTempoSync::Grid8:
    case ZADSRTempoSync::Grid4: {
      const double grid = GridLength(ADSRTempoSync, beat);
      return std::ceil(0.05 / grid) * grid;
    }
    default:
      return 0.05;
  }
}

void ZADSR::BuildStandard(ZSharedState& state, ZEnvelope& shape, const ParameterSet& set) {
  const double rate = SampleRate;
  const double attack = Quantize(set.Attack) * rate;
  double* end = state.StageEnd;
  end[0] = Quantize(set.Delay) * rate;
  end[1] = end[0] + attack;
  end[2] = end[1] + (set.Hold <= Epsilon ? 0 : std::max(0.001 * attack, Quantize(set.Hold) * rate));
  end[3] = std::max(Quantize(set.Decay) * rate + end[2], 1.0);
  end[4] = end[3] + SustainGap() * rate;
  end[5] = end[4] + Quantize(set.Release) * rate;

  ZEnvelopeItem points[8];
  int n = 0;
  auto add = [&](double x, double y, double c, double smooth1, double smooth2) {
    ZEnvelopeItem& p = points[n++];
    p = ZEnvelopeItem(x, y, c);
    p.flags = ZEnvelopeItem::IntegralCurvature;
    p.SmoothX1 = smooth1;
    p.SmoothX2 = smooth2;
  };
  const double s = set.Smoothing;
  add(0, 0, -set.AttackShape, 0, 0);
  if (end[0] > 0) add(end[0], 0, -set.AttackShape, s, s);
  add(end[1], 1, set.DecayShape, s, s);
  if (end[1] < end[2] - Epsilon) add(end[2], set.HoldLevel, set.DecayShape, s, s);
  if (std::fabs(set.Sustain - 1) >= Epsilon || std::fabs(set.HoldLevel - 1) >= Epsilon)
    add(end[3], set.Sustain, 0, s, 0);
  add(end[4] - Epsilon, set.Sustain, set.ReleaseShape, 0, 0);
  if (set.Sustain < 1e-5) add(end[4], 0.5, set.ReleaseShape, 0, 0);
  add(end[5], 0, 0, 0, 0);

  shape.BumpChangeCounter();
  SetPoints(shape, n);
  for (int i = 0; i < n; ++i) shape.GetItem(i) = points[i];
  shape.MinX = 0;
  shape.MaxX = end[5];
}

void ZADSR::BuildCustom(ZSharedState& state, ZEnvelope& shape, const ParameterSet& set) {
  const double rate = SampleRate;
  const double release = Quantize(set.Release) * rate;
  double* end = state.StageEnd;
  end[0] = 0;
  end[1] = end[2] = end[3] = std::max(Quantize(set.Attack) * rate, 1.0);
  end[4] = end[3] + 0.05 * rate;
  end[5] = end[4] + release;
  EnvelopeAttack.BumpChangeCounter();
  EnvelopeRelease.BumpChangeCounter();

  // The attack stretched over the attack time (a copy made in the reused
  // point objects).
  const int attackCount = EnvelopeAttack.GetCount();
  const int releaseCount = EnvelopeRelease.GetCount();
  SetPoints(shape, attackCount);
  for (int i = 0; i < attackCount; ++i) shape.GetItem(i) = EnvelopeAttack.GetItem(i);
  shape.MinX = EnvelopeAttack.MinX;
  shape.MaxX = EnvelopeAttack.MaxX;
  shape.MinY = EnvelopeAttack.MinY;
  shape.MaxY = EnvelopeAttack.MaxY;
  shape.MultiplyX(end[1], 1);
  shape.MinX = 0;
  shape.MaxX = end[5];

  // The release stretched over the release time after the sustain gap,
  // starting at the level the attack ends on.
  ZEnvelope& tail = ReleaseScratch;
  SetPoints(tail, releaseCount);
  for (int i = 0; i < releaseCount; ++i) tail.GetItem(i) = EnvelopeRelease.GetItem(i);
  tail.MinX = EnvelopeRelease.MinX;
  tail.MaxX = EnvelopeRelease.MaxX;
  tail.MinY = EnvelopeRelease.MinY;
  tail.MaxY = EnvelopeRelease.MaxY;
  tail.MultiplyX(release, 1);
  tail.Move(ZVector2DT<double>(end[4], 0), 0);
  if (attackCount > 0 && releaseCount > 0) {
    const double r0 = tail.GetItem(0).y;
    const double a1 = shape.GetItem(attackCount - 1).y;
    if (r0 >= 1e-5 && a1 >= 1e-5) tail.MultiplyY(a1 / r0, 1);
  }
  tail.NormalizeY(1);
  SetPoints(shape, attackCount + releaseCount);
  for (int i = 0; i < releaseCount; ++i) shape.GetItem(attackCount + i) = tail.GetItem(i);
  shape.RepairFull();
}

bool ZADSR::Initialize(ZSharedState& state, ZEnvelope& shape, ParameterSet& set) {
  ZTryLocker lock(Synchronizer, 1);
  if (!lock.IsHeld()) {
    Changed = 1;
    return false;
  }
  if (CustomShape)
    BuildCustom(state, shape, set);
  else
    BuildStandard(state, shape, set);
  state.TremoloActive = set.Tremolo > 1e-5 ? 1 : 0;
  state.ReleaseStep = 1.0 / std::max(state.StageEnd[5] - state.StageEnd[4], 1.0);
  shape.BumpChangeCounter();
  return true;
}

bool ZADSR::Initialize() {
  ZTryLocker lock(Synchronizer, 1);
  if (!lock.IsHeld() || !Initialize(Shared, Shape, Current)) {
    Changed = 1;
    return false;
  }
  try {
    Shared.Computer.Initialize(Shape, 0, 0);
  } catch (...) {
    // The shape holds only types the evaluator knows; should a custom
    // point carry another, the evaluator plays its middle level.
    return false;
  }
  SetTempo(Shared, Tempo);
  return true;
}

void ZADSR::SetTempo(ZSharedState& state, double tempo) {
  const double previous = Tempo;
  Tempo = tempo;
  const bool same =
      tempo == previous || (std::isnan(tempo) && std::isnan(previous)) || std::fabs(tempo - previous) < Epsilon;
  if (!same) {
    if (ADSRTempoSync != ZADSRTempoSync::Off) Initialize();
    OnTempoChange.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
  }
  if (!state.TremoloActive) {
    state.TremoloStep = 0;
    state.TremoloDepth = 0;
    state.FadeInStep = 1;
    state.ReleaseStep = 1;
    return;
  }
  const bool perVoice = state.PerVoice != 0;
  const double rate = perVoice ? state.TremoloRateCopy : Current.TremoloRate;
  const double depth = perVoice ? state.TremoloCopy : Current.Tremolo;
  const double sustain = perVoice ? state.SustainCopy : Current.Sustain;
  const double fadeIn = perVoice ? state.TremoloFadeInCopy : Current.TremoloFadeIn;
  if (TempoSync >= 1 && TempoSync < ZTempoSync::Count && UsableTempo(tempo)) {
    const double cycles = ZTempoSync::Values[(TempoSync - 1) / 2] * ((TempoSync - 1) % 2 ? 1.5 : 1.0);
    state.TremoloStep = cycles * tempo / (240.0 * SampleRate);
  } else {
    state.TremoloStep = std::pow(10.0, rate) / SampleRate;
  }
  state.TremoloDepth = depth * (TremoloBySustain ? sustain : 1.0);
  const double fade = TremoloRandomPhase ? std::max(fadeIn, 0.02) : fadeIn;
  state.FadeInStep = 1.0 / std::max(fade * SampleRate, 1.0);
}

void ZADSR::RandomizeUsingPresets() {
  const unsigned int r = ZRandT<ZRandBase, unsigned int>::Next();
  if (r % 3 == 0) return;
  Settings.Tremolo = 0;
  Current.Tremolo = 0;
  Shared.TremoloActive = 0;
}

// --- Voices ------------------------------------------------------------------------------

void ZADSR::FillVoiceSet(State& state, const ZVoiceInfo& voice, bool releaseOnly, bool& modulated) {
  modulated = false;
  if (!state.PerVoice) state.VoiceSet = Current;
  for (int s = 0; s < SettingCount; ++s) {
    if (releaseOnly && s != Release && s != ReleaseShape) continue;
    bool m = false;
    const double v = VoiceValues->GetVoiceValue(s, voice, m);
    Field(state.VoiceSet, Setting(s)) = v;
    modulated = modulated || m;
  }
}

void ZADSR::Start(State& state, double startOffset, const ZVoiceInfo* voice) {
  ZSynchronizer* oscillatorLock = Synchronizer ? Synchronizer : &TremoloOscillator->RWLock;
  TremoloOscillator->Synchronizer = oscillatorLock;
  TremoloOscillator->Normal.CustomShape.Synchronizer = oscillatorLock;
  TremoloOscillator->Normal.Transform.Synchronizer = oscillatorLock;
  TremoloOscillator->Normal.AmplitudeTransform.Synchronizer = oscillatorLock;

  bool own = false;
  if (voice && VoiceValues) {
    bool modulated;
    FillVoiceSet(state, *voice, false, modulated);
    state.PerVoice = 1;
    state.TremoloRateCopy = state.VoiceSet.TremoloRate;
    state.TremoloCopy = state.VoiceSet.Tremolo;
    state.SustainCopy = state.VoiceSet.Sustain;
    state.TremoloFadeInCopy = state.VoiceSet.TremoloFadeIn;
    if (Initialize(state, VoiceShape, state.VoiceSet)) {
      try {
        state.Computer.Initialize(VoiceShape, 0, 1);
        own = true;
      } catch (...) {
      }
    }
  }
  if (!own) {
    std::copy(std::begin(Shared.StageEnd), std::end(Shared.StageEnd), std::begin(state.StageEnd));
    state.FadeInStep = Shared.FadeInStep;
    state.ReleaseStep = Shared.ReleaseStep;
    state.TremoloStep = Shared.TremoloStep;
    state.TremoloDepth = Shared.TremoloDepth;
    state.Computer = Shared.Computer;
    state.TremoloActive = Shared.TremoloActive;
    state.PerVoice = Shared.PerVoice;
    state.TremoloRateCopy = Shared.TremoloRateCopy;
    state.TremoloCopy = Shared.TremoloCopy;
    state.SustainCopy = Shared.SustainCopy;
    state.TremoloFadeInCopy = Shared.TremoloFadeInCopy;
  }

  const double* end = state.StageEnd;
  double p;
  if (end[0] >= 1 || state.Finished) {
    p = -startOffset;
  } else {
    const double x = state.Position;
    if (x >= end[5] || x <= -1e10) {
      state.Finished = 1;
      p = -startOffset;
    } else if (x < end[2]) {
      p = std::max(-startOffset, x);
    } else {
      // Continue from the level the voice has: where the attack reaches it.
      const double level = GetT(state, 0);
      auto bisect = [&](int steps) {
        double lo = end[0], hi = end[1];
        for (int i = 0; i < steps; ++i) {
          const double mid = (lo + hi) / 2;
          if (state.Computer.Get(mid) >= level)
            hi = mid;
          else
            lo = mid;
        }
        return (lo + hi) / 2;
      };
      if (CustomShape)
        p = state.Computer.Get(end[1]) > state.Computer.Get(0) ? bisect(40) : 0;
      else if (std::fabs(Current.AttackShape) >= Epsilon)
        p = bisect(20);
      else
        p = end[0] + (end[1] - end[0]) * level;
    }
  }

  state.Released = 0;
  state.ReleaseRequested = 0;
  state.Finished = 0;
  state.FadeInRising = state.TremoloFade < 0.5 ? 1 : 0;
  state.ReleaseCountdown = 1e50;
  state.ReleaseScale = 1;
  state.TremoloPhase = 0;
  state.TremoloFade = 0;
  state.Position = p;
  if (TremoloRandomPhase) {
    unsigned int r = voice ? voice->NextRandom() : ZRandT<ZRandBase, unsigned int>::Next();
    if (r == 4294967295u) r = 0;
    state.TremoloPhase = r * 2.3283064370807974e-10;
  } else {
    state.TremoloPhase = end[3] < 1e-5 ? 0.5 : 0;
  }
  state.TremoloFade = state.FadeInStep > 0.5 ? 1 : 0;
}

void ZADSR::Stop(State& state, double offset, char allowImmediate, const ZVoiceInfo* voice) {
  if (state.Released || state.ReleaseRequested || state.Finished) return;
  if (state.Position >= state.StageEnd[5] || state.Position <= -1e10) {
    state.Finished = 1;
    return;
  }
  state.ReleaseRequested = 1;
  if (!(allowImmediate && ImmediateRelease)) offset += std::max(0.0, state.StageEnd[3] - state.Position);
  state.ReleaseCountdown = offset;
  if (voice && VoiceValues) {
    bool modulated;
    FillVoiceSet(state, *voice, true, modulated);
    if (modulated && Initialize(state, VoiceShape, state.VoiceSet)) {
      try {
        state.Computer.Initialize(VoiceShape, 0, 1);
      } catch (...) {
      }
    }
  }
}

// --- Document form -----------------------------------------------------------------------

void ZADSR::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  ParameterSet& set = Settings;
  // Written when it differs from the default by 1e-10; absent or not finite
  // loads as the default.
  auto number = [&](const char* key, double& value, double defaultValue) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (saving) {
      if (std::fabs(value - defaultValue) >= Epsilon) item.SetAttribute(name, ZVariant(value));
      return;
    }
    value = defaultValue;
    if (item.HasAttribute(name)) {
      const double v = item.GetAttribute().GetDouble();
      if (std::isfinite(v)) value = v;
    }
  };
  auto flag = [&](const char* key, uint8& value, uint8 defaultValue) {
    const ZStringAndHashT<24> name{ZStringT<60>(key)};
    if (saving) {
      if ((value != 0) != (defaultValue != 0)) item.SetAttribute(name, ZVariant(char(value != 0)));
      return;
    }
    value = item.HasAttribute(name) ? uint8(item.GetAttribute().GetInt8() != 0) : defaultValue;
  };
  auto name = [&](const char* key, int32& value, const char* const* names, int count, auto resolve) {
    const ZStringAndHashT<24> attribute{ZStringT<60>(key)};
    if (saving) {
      if (value > 0 && value < count) item.SetAttribute(attribute, ZVariant(names[value]));
      return;
    }
    const int v = item.HasAttribute(attribute) ? resolve(item.GetAttribute().GetString()) : 0;
    value = v < 1 ? 0 : v;
  };

  number("Attack", set.Attack, 0.01);
  number("Release", set.Release, 0.05);
  flag("CustomShape", CustomShape, 0);
  flag("ImmediateRelease", ImmediateRelease, 1);
  if (CustomShape) {
    ZXmlStore attack(store, item.GetSubItem(ZStringT<60>("EnvelopeAttack")));
    EnvelopeAttack.Store(attack, 1);
    ZXmlStore release(store, item.GetSubItem(ZStringT<60>("EnvelopeRelease")));
    EnvelopeRelease.Store(release, 1);
  } else {
    number("Delay", set.Delay, 0);
    number("Hold", set.Hold, 0);
    number("HoldLevel", set.HoldLevel, 1);
    number("Decay", set.Decay, 0.01);
    number("AttackShape", set.AttackShape, 0);
    number("DecayShape", set.DecayShape, 0);
    number("ReleaseShape", set.ReleaseShape, 0);
    number("Sustain", set.Sustain, 0.5);
    number("Smoothing", set.Smoothing, 0);
    if (!saving) ResetCustomEnvelopes();
  }
  number("Tremolo", set.Tremolo, 0);
  number("TremoloRate", set.TremoloRate, DefTremoloRate);
  number("TremoloFadeIn", set.TremoloFadeIn, 0);
  flag("TremoloInDecayStage", TremoloInDecayStage, 0);
  flag("TremoloInReleaseStage", TremoloInReleaseStage, 0);
  flag("TremoloRandomPhase", TremoloRandomPhase, 0);
  flag("TremoloBySustain", TremoloBySustain, 0);
  name("TempoSync", TempoSync, ZTempoSync::Names, ZTempoSync::Count, &ZTempoSync::Resolve);
  name("ADSRTempoSync", ADSRTempoSync, ZADSRTempoSync::Names, ZADSRTempoSync::Count, &ZADSRTempoSync::Resolve);

  ZXmlItem& shape = item.GetSubItem(ZStringT<60>("TremoloShape"));
  ZXmlStore shapeStore(store, shape);
  TremoloOscillator->Store(shapeStore);
  if (shape.GetAttributes().IsEmpty() && shape.GetChildren().IsEmpty()) shape.Delete();

  PresetManager.State->Store(store);
  // A save writes nothing the processing reads.
  if (!saving) {
    Current = Settings;
    Changed = 1;
    ReserveStorage();
    Initialize();
  }
}
