// The arpeggiator: held keys, banks and their stored form, and the block
// processing that plays the pattern in time.
#include "plugin/arp/ZArp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/midi/ZMIDIStore.h"

// --- Banks -------------------------------------------------------------------------------------

void ZAudioPlugin::ZArp::ZBank::SetDefault() {
  std::memset(Sequence, 0, sizeof(Sequence));
  std::memset(Octaves, 0, sizeof(Octaves));
  std::memset(Velocity, 0, sizeof(Velocity));
  std::memset(Length, 0, sizeof(Length));
  std::memset(Probability, 0, sizeof(Probability));
  std::memset(Sequence + 18 * StepCount, 1, StepCount);
  std::memset(Octaves + 2 * StepCount, 1, StepCount);
  std::memset(Velocity, 1, StepCount);
  std::memset(Length, 1, StepCount);
  std::memset(Probability, 1, StepCount);
}

namespace {
// Whether every cell of the rows is set (or clear) as wanted.
bool ZArpRowsAre(const uint8* matrix, int rows, int setRow) {
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s < ZAudioPlugin::ZArp::StepCount; ++s)
      if ((matrix[r * ZAudioPlugin::ZArp::StepCount + s] != 0) != (r == setRow)) return false;
  return true;
}
}  // namespace

bool ZAudioPlugin::ZArp::ZBank::IsDefaultSequence() const { return ZArpRowsAre(Sequence, SequenceRows, 18); }
bool ZAudioPlugin::ZArp::ZBank::IsDefaultOctaves() const { return ZArpRowsAre(Octaves, OctaveRows, 2); }
bool ZAudioPlugin::ZArp::ZBank::IsDefaultMatrix(const uint8* matrix) { return ZArpRowsAre(matrix, LevelRows, 0); }

void ZAudioPlugin::ZArp::ZBank::CleanOctaves() {
  for (int s = 0; s < StepCount; ++s) {
    bool any = false;
    for (int r = 0; r < OctaveRows; ++r) any = any || Octaves[r * StepCount + s] != 0;
    if (!any) Octaves[2 * StepCount + s] = 1;
  }
}

// --- Life ---------------------------------------------------------------------------------------

ZAudioPlugin::ZArp::ZArp(ZAudioPlugin& plugin) : Owner(&plugin) {
  SetMIDIName(ZStringT<60>("ARP"));
  // Every bank is reserved here: selecting one on the audio thread only
  // marks it.
  mBanks = new ZBank[BankCount];
  mHanded = new ZBank[BankCount];
  SetUndefined();
  Enabled.OnChangeProcessing.Add(this, &ZArp::OnEnableAutomated);
}

ZAudioPlugin::ZArp::~ZArp() {
  ZEventTarget::Clear();
  delete[] mHanded;
  delete[] mBanks;
}

const char* const ZAudioPlugin::ZArp::RateNames[RateCount] = {"1/4x",   "1/4x T",  "1/8x",  "1/8x T",
                                                                "1/16x",  "1/16x T", "1/32x", "1/32x T",
                                                                "1/64x",  "1/64x T"};

namespace {
// Range, default and value of an integer parameter, then its set-up.
template <class P>
void ZSetUpArpInt(P& parameter, const char* name, const char* identifier, const char* help, int low, int high,
                  int value) {
  parameter.Value.Min = low;
  parameter.Value.OnRangeChanged();
  parameter.Value.Max = high;
  parameter.Value.OnRangeChanged();
  parameter.SetI(nullptr, name, identifier, help, value);
}

template <class P>
void ZSetUpArpDouble(P& parameter, const char* name, const char* identifier, const char* help, double low,
                     double high, double value) {
  parameter.Value.Min = low;
  parameter.Value.Max = high;
  parameter.Value.OnRangeChanged();
  parameter.Value.Default = value;
  parameter.Value.Storage.Set(value);
  parameter.SetD(nullptr, name, identifier, help);
}
}  // namespace

void ZAudioPlugin::ZArp::SetUndefined() {
  Enabled.SetB(nullptr, "Enabled", "", "", false);
  mLastEnabled = false;
  ZSetUpArpInt(Steps, "Steps", "",
               "<name>Steps</name> sets how many steps the sequencer plays before it starts again. Generators such "
               "as up or down keep their own note order across steps.",
               1, 32, 8);
  Rate.SetNames(RateNames, RateCount);
  Rate.SetE(nullptr, "Rate", "",
            "<name>Rate</name> sets the length of each step as a note value, always in time with the host tempo.",
            2);
  Rate.Options |= 8;
  ZSetUpArpInt(Octaves, "Octaves", "",
               "<name>Octaves</name> sets how many octaves the generators span: 1 plays only the held notes, more "
               "add them in higher octaves.",
               1, 5, 1);
  ZSetUpArpDouble(NoteLength, "Note length", "NoteLength",
                  "<name>Note length</name> sets each note's length within its step: 100% plays legato, lower values "
                  "play shorter, staccato notes.",
                  0.0, 1.0, 1.0);
  LongNotes = false;
  ZSetUpArpDouble(Shuffle, "Shuffle", "",
                  "<name>Shuffle</name> modifies the timing so that the arpeggiator stops producing straight notes, "
                  "but rather shuffle (for a value of 100%) or even dotted (for a value of 200%).",
                  0.0, 2.0, 0.0);
  ZSetUpArpInt(SequenceLength, "Sequence length", "SequenceLength",
               "<name>Sequence length</name> limits the cycle of the up, down and other generators: with 4 held "
               "notes over 3 octaves up plays 12 notes before it starts again; a sequence length of 8 repeats it "
               "every 8 notes.",
               1, 32, 32);
  ZSetUpArpInt(Channel, "Channel", "Channel",
               "<name>Channel</name> is the MIDI channel the arpeggiator plays on. When it is not Off, the incoming "
               "notes pass through as well and the arpeggiated ones go to this channel.",
               0, 16, 0);
  Channel.SetVersion(140000);
  ZSetUpArpInt(Bank, "Bank", "Bank",
               "<name>Bank</name> lets you create multiple arpeggiator matrices and switch between using "
               "automation, modulation etc.",
               1, BankCount, 1);
  Bank.SetSetting(ZParameter::HostVisible, false);
  Bank.SetVersion(140300);
  ZSetUpArpDouble(Tempo, "Tempo", "",
                  "<name>Tempo</name> controls the tempo, which is normally synced to host, but you can unsync the "
                  "arp and let it flow on its own using this control.",
                  10.0, 3200.0, 10.0);
  Tempo.SetSetting(ZParameter::HostVisible, false);
  Hold.SetB(nullptr, "Hold", "",
            "<name>Hold</name> switch makes the arp listen only to note-on messages - pressing a key once enables "
            "it and pressing it second time disables it.",
            false);
  Hold.SetSetting(ZParameter::HostVisible, false);
  Monophonic = false;
  IgnoreVelocity = true;
  AutoReset = true;
  GetBank(Bank.GetInt());
  Initialize();
}

void ZAudioPlugin::ZArp::AddAutomation(int base) {
  mAutomationBase = base;
  ZParameter* const parameters[] = {&Enabled, &Steps, &Rate,    &Octaves, &NoteLength, &Shuffle,
                                    &SequenceLength, &Channel, &Bank, &Tempo, &Hold};
  for (ZParameter* parameter : parameters) Owner->AddParameter(*parameter, ZStringT<60>("Arpeggiator"), base, -1, 1);
}

void ZAudioPlugin::ZArp::OnEnableAutomated(ZOnNotifyParams&) {
  const bool on = Enabled.IsOn();
  if (on == mLastEnabled) return;
  mLastEnabled = on;
  ZTryLocker lock(Owner->GetMIDILock(), 1);
  if (!lock.IsHeld()) {
    mPanicPending.store(true, std::memory_order_relaxed);
    return;
  }
  mPanicPending.store(false, std::memory_order_relaxed);
  Owner->ProcessPanic();
}

ZAudioPlugin::ZArp::ZBank& ZAudioPlugin::ZArp::GetBank(int k) {
  k = std::clamp(k, 1, int(BankCount));
  if (!mBankExists[k - 1].load(std::memory_order_relaxed)) {
    mBanks[k - 1].SetDefault();
    mBankExists[k - 1].store(true, std::memory_order_release);
  }
  return mBanks[k - 1];
}

// --- Pattern hand-over ---------------------------------------------------------------------

ZAudioPlugin::ZArp::ZPatternEdit::ZPatternEdit(ZArp& arp, int bank)
    : mArp(arp), mEditing(arp.mEditLock, true, 1), mIndex(std::clamp(bank, 1, int(BankCount)) - 1),
      mBank(arp.mHanded + mIndex) {
  std::atomic<uint8_t>& state = arp.mHandover[mIndex];
  // Edits and Store exclude each other, so only the audio thread moves the
  // state meanwhile, and only from ready through taking to idle.
  for (;;) {
    uint8_t expected = HandoverReady;
    // A copy no block has taken yet is the latest content.
    if (state.compare_exchange_strong(expected, HandoverWriting, std::memory_order_acq_rel)) return;
    // An edit of the same bank open on this thread: the outer one hands over.
    if (expected == HandoverWriting) {
      mNested = true;
      return;
    }
    if (expected == HandoverIdle &&
        state.compare_exchange_strong(expected, HandoverWriting, std::memory_order_acq_rel))
      break;
    ZBackOff(false, [&] { return state.load(std::memory_order_acquire) != HandoverTaking; });
  }
  // The audio thread writes a bank only while making it exist or taking a
  // hand-over, and neither can happen to an existing bank now.
  if (arp.mBankExists[mIndex].load(std::memory_order_acquire))
    *mBank = arp.mBanks[mIndex];
  else
    mBank->SetDefault();
}

ZAudioPlugin::ZArp::ZPatternEdit::~ZPatternEdit() {
  if (!mNested) mArp.mHandover[mIndex].store(HandoverReady, std::memory_order_release);
}

void ZAudioPlugin::ZArp::TakeHandedBanks() {
  for (int k = 0; k < BankCount; ++k) {
    std::atomic<uint8_t>& state = mHandover[k];
    if (state.load(std::memory_order_relaxed) != HandoverReady) continue;
    uint8_t expected = HandoverReady;
    // Busy (an edit took its copy back): the bank plays as it is.
    if (!state.compare_exchange_strong(expected, HandoverTaking, std::memory_order_acq_rel)) continue;
    mBanks[k] = mHanded[k];
    mBankExists[k].store(true, std::memory_order_release);
    state.store(HandoverIdle, std::memory_order_release);
  }
}

void ZAudioPlugin::ZArp::Initialize() {
  mPreparedRate = Owner->GetSampleRate();
  mOwnClock = -10.0;
  mNextStep = -10.0;
  for (int k = 0; k < KeyCount; ++k) {
    mHeld[k] = 0;
    mHeldVelocity[k] = 1.0;
  }
  mStepIndex = 0;
  std::fill(std::begin(mCounters), std::end(mCounters), 0);
  mNewNote = false;
  ClearMIDI();
  mPendingCount = 0;
  mRandom = 235342;
  mLastHostTempo = 120.0;
}

void ZAudioPlugin::ZArp::ProcessNote(ZMIDINoteParams& note) {
  ZMIDIProcessorBase::ProcessNote(note);
  if (note.Key < 0) return;
  const int k = note.Key & 127;
  if (Hold.IsOn()) {
    if (note.State == 0) return;
    if (mHeld[k] != 0) {
      mHeld[k] = 0;
      return;
    }
    mHeld[k] = 1;
  } else if (note.State == 0) {
    mHeld[k] = mHeld[k] > 1 ? mHeld[k] - 1 : 0;
    return;
  } else {
    ++mHeld[k];
  }
  mHeldVelocity[k] = note.Velocity;
  mNewNote = true;
}

// --- Processing ------------------------------------------------------------------------------

uint32 ZAudioPlugin::ZArp::Draw() {
  mRandom = (mRandom * 25214903917ull + 11ull) & ((uint64_t(1) << 48) - 1);
  return uint32(mRandom >> 16);
}

void ZAudioPlugin::ZArp::SendNote(const ZMIDINoteParams& note) {
  ZAudioPlugin& plugin = *Owner;
  ZMIDINoteParams forward = note;
  plugin.ProcessNotePerformForward(forward, true);
  ZMIDINoteParams own = note;
  plugin.ProcessNotePerformCore(own, true);
  plugin.GenerateNote(note.Offset, char(note.Channel), char(note.Key), note.Velocity, char(note.State != 0));
}

void ZAudioPlugin::ZArp::AddPending(const ZMIDINoteParams& note, int n) {
  if (mPendingCount == PendingLimit) {
    // Full: the earliest leaves now, at the end of this block.
    int earliest = 0;
    for (int i = 1; i < mPendingCount; ++i)
      if (mPending[i].Offset < mPending[earliest].Offset) earliest = i;
    ZMIDINoteParams off = mPending[earliest];
    off.Offset = n > 0 ? n - 1 : 0;
    std::memmove(static_cast<void*>(mPending + earliest), mPending + earliest + 1,
                 sizeof(ZMIDINoteParams) * size_t(mPendingCount - earliest - 1));
    --mPendingCount;
    SendNote(off);
  }
  mPending[mPendingCount] = note;
  mPending[mPendingCount].Offset -= n;
  ++mPendingCount;
}

void ZAudioPlugin::ZArp::PlayStep(ZBank& bank, const ZBlockSettings& settings, int n, double T, double T2, double b,
                                  int offset) {
  const int column = mStepIndex;
  int shifts[ZBank::OctaveRows];
  int shiftCount = 0;
  static const int octaveShift[ZBank::OctaveRows] = {2, 1, 0, -1, -2};
  for (int r = 0; r < ZBank::OctaveRows; ++r)
    if (bank.Octaves[r * StepCount + column]) shifts[shiftCount++] = octaveShift[r];
  if (shiftCount == 0) shifts[shiftCount++] = 0;
  static const double levelFactor[ZBank::LevelRows] = {1.0, 0.75, 0.5, 0.25};
  auto firstRow = [&](const uint8* matrix) {
    for (int r = 0; r < ZBank::LevelRows; ++r)
      if (matrix[r * StepCount + column]) return r;
    return -1;
  };
  const int velocityRow = firstRow(bank.Velocity), lengthRow = firstRow(bank.Length);
  const int probabilityRow = firstRow(bank.Probability);
  const double velocityFactor = velocityRow < 0 ? 0.0 : levelFactor[velocityRow];
  const double lengthFactor = lengthRow < 0 ? 0.0 : levelFactor[lengthRow];
  const uint32 level = probabilityRow < 0 ? 0u : uint32(4 - probabilityRow);

  const int c0 = mHeldKeyCount;
  const int o = settings.Octaves;
  const int L = settings.SequenceLength;
  const int N = c0 * o;
  const int L1 = std::min(N, L), L2 = std::min(2 * N - 2, L), L3 = std::min(2 * N, L);
  const int a = N < 2 ? N - 1 : 1;
  const double d = (T2 - T) * settings.LengthMultiplier * lengthFactor;
  const double samples = d * b;
  int m = samples < double(1 << 30) && samples > 0.0 ? int(samples) : (samples > 0.0 ? 1 << 30 : 0);
  m = m < 4 ? 1 : m - 2;
  const double end = T + d;
  const int channel = settings.Channel;

  for (int j = 0; j < ZBank::SequenceRows; ++j) {
    if (!bank.Sequence[j * StepCount + column]) continue;
    int first = 0, last = 0, t = 0;
    if (j <= 12) {
      t = 12 - j;
    } else if (j <= 16) {
      first = last = (j - 12) % c0;
    } else if (j == 24) {
      last = c0 - 1;
    } else {
      int v;
      int& counter = j == 17 ? mCounters[0] : mCounters[j - 18];
      switch (j) {
        case 17:
          v = int(Draw() % uint32(N));
          break;
        case 18:
        case 20:
          if (counter >= L1) counter = 0;
          v = counter++;
          break;
        case 19:
        case 21:
          if (counter >= L1) counter = counter % 2 ? 0 : a;
          v = counter;
          counter += 2;
          break;
        case 22:
          if (counter >= L2) counter = 0;
          v = counter < N ? counter : 2 * N - 2 - counter;
          ++counter;
          break;
        default:  // 23
          if (counter >= L3) counter = 0;
          v = counter < N ? counter : 2 * N - 1 - counter;
          ++counter;
          break;
      }
      if (j == 20 || j == 21) {
        first = last = c0 - 1 - v % c0;
        t = 12 * (o - 1 - v / c0);
      } else {
        first = last = v % c0;
        t = 12 * (v / c0);
      }
    }
    for (int index = first; index <= last; ++index) {
      const int key = mHeldKeys[index];
      double velocity = IgnoreVelocity ? 1.0 : mHeldVelocity[key];
      if (Draw() % 5u > level) continue;
      velocity *= velocityFactor;
      for (int s = 0; s < shiftCount; ++s) {
        const int key2 = key + t + 12 * shifts[s];
        if (key2 < 0 || key2 > 127) continue;
        ZMIDINoteParams on;
        on.Offset = offset;
        on.Time = T;
        on.Channel = int8(channel);
        on.Key = int8(key2);
        on.State = 1;
        on.Velocity = velocity;
        SendNote(on);
        ZMIDINoteParams off = on;
        off.Time = end;
        off.State = 0;
        off.Offset = offset + m;
        if (off.Offset < n)
          SendNote(off);
        else
          AddPending(off, n);
      }
    }
  }
}

void ZAudioPlugin::ZArp::Process(int n) {
  TakeHandedBanks();
  mPosition += n;
  if (mPanicPending.load(std::memory_order_relaxed)) {
    ZTryLocker midi(Owner->GetMIDILock(), 1);
    if (midi.IsHeld()) {
      mPanicPending.store(false, std::memory_order_relaxed);
      Owner->ProcessPanic();
    }
  }
  if (!Enabled.IsOn() || n <= 0) return;
  ZGuard("ZArp::Process", [&] {
    ZAudioPlugin& plugin = *Owner;
    const ZPluginMIDIState& transport = plugin.GetMIDIState();
    // A host tempo that is missing, zero or not finite: the last valid one.
    if (std::isfinite(transport.Tempo) && transport.Tempo > 0.0) mLastHostTempo = transport.Tempo;
    const double ownTempo = Tempo.GetProcessingValue();
    const bool follow = ownTempo <= 10.0 + 1e-10;
    const double tempo = follow || !(std::isfinite(ownTempo) && ownTempo > 0.0) ? mLastHostTempo : ownTempo;
    const double rate = plugin.GetProcessingSampleRate();
    if (!(rate > 0.0) || !std::isfinite(rate)) return;
    const double b = rate * 60.0 / tempo;
    double now = transport.SongPosition - 4.0 / std::max(1.0, b);
    ZBank& bank = GetBank(Bank.GetInt());

    // Pending note-offs by offset, then channel.
    for (int i = 1; i < mPendingCount; ++i) {
      const ZMIDINoteParams e = mPending[i];
      int j = i;
      for (; j > 0 && (mPending[j - 1].Offset > e.Offset ||
                       (mPending[j - 1].Offset == e.Offset && mPending[j - 1].Channel > e.Channel));
           --j)
        mPending[j] = mPending[j - 1];
      mPending[j] = e;
    }
    int sent = 0;
    while (sent < mPendingCount && mPending[sent].Offset < n) SendNote(mPending[sent++]);
    if (sent > 0) {
      std::memmove(static_cast<void*>(mPending), mPending + sent, sizeof(ZMIDINoteParams) * size_t(mPendingCount - sent));
      mPendingCount -= sent;
    }
    for (int i = 0; i < mPendingCount; ++i) mPending[i].Offset -= n;

    const int rateIndex = std::clamp(Rate.GetIndex(), 0, RateCount - 1);
    const double w = double(1 << (rateIndex / 2)) * (rateIndex % 2 ? 1.5 : 1.0);
    const double s = Shuffle.GetProcessingValue();
    const double u = std::fabs(s) < 1e-10 ? s : (s <= 1.0 ? s * 0.3333333333333333 : s * 0.16666666666666669 + 0.16666666666666663);
    const int S = std::clamp(Steps.GetInt(), 1, int(StepCount));
    const ZBlockSettings settings{std::clamp(Octaves.GetInt(), 1, 5), std::clamp(SequenceLength.GetInt(), 1, 32),
                                  (LongNotes ? 8.0 : 1.0) * NoteLength.GetProcessingValue(),
                                  std::max(Channel.GetInt(), 1) - 1};
    mStepIndex %= S;

    const bool playing = (transport.Flags & ZMIDIState::Playing) != 0;
    if (!playing || !follow) {
      now = mOwnClock;
    } else if (AutoReset) {
      if (std::fabs(mOwnClock - now) >= 1.0) {
        mOwnClock = now;
        mNextStep = std::ceil(now * w) / w;
      }
    } else {
      mOwnClock = now;
      mNextStep = std::ceil(now * w) / w;
      const double step = std::floor(now * w) + 1.0;
      const double r = std::fmod(step, double(S));
      mStepIndex = int(r < 0.0 ? r + S : r) % S;
    }
    mOwnClock += n / b;
    double c = std::ceil(now * w);
    if (c - now * w > 0.9) c -= 1.0;
    const double c2 = c - std::fmod(c, 2.0);

    bool collected = false, anyStep = false;
    for (int pass = 0; pass < 1000; ++pass) {
      if (AutoReset && mNewNote && !(std::fabs(s) >= 1e-10 && mStepIndex % 2 != 0)) {
        mNextStep = (std::fabs(s) >= 1e-10 ? c2 : c) / w;
        mStepIndex = 0;
        std::fill(std::begin(mCounters), std::end(mCounters), 0);
        mNewNote = false;
      }
      // The pattern (re)starts: modulators that follow it reset their phase.
      if (mStepIndex == 0)
        for (ZLFO* lfo : plugin.GetLFOs()) lfo->ArpeggiatorReset();
      const double T = mNextStep;
      // Compared before converting: far steps never overflow the offset.
      const double position = (T - now) * b;
      if (!(position < double(n))) break;
      const int offset = position > 0.0 ? int(position) : 0;
      anyStep = true;
      const double grid = T * w;
      const double T2 = mStepIndex % 2 == 0 ? (std::nearbyint(grid) + 1.0 + u) / w
                                            : (std::nearbyint(grid - u) + 1.0) / w;
      if (!collected) {
        collected = true;
        mHeldKeyCount = 0;
        for (int k = 0; k < KeyCount; ++k)
          if (mHeld[k] > 0) mHeldKeys[mHeldKeyCount++] = k;
      }
      if (mHeldKeyCount > 0) PlayStep(bank, settings, n, T, T2, b, offset);
      mNextStep = T2;
      mStepIndex = (mStepIndex + 1) % S;
    }
    if (anyStep) OnStep.ExecuteOnceNoCheck(ZEventProcessor::Global, ZOnNotifyParams());
  });
}

// --- Settings document -------------------------------------------------------------------------

namespace {
void ZStoreArpMatrix(ZXmlItem& item, const char* name, uint8* matrix, int size, bool isDefault, bool partial,
                     bool saving, void (*setDefault)(uint8*, int)) {
  const ZStringT<60> key(name);
  if (saving) {
    if (isDefault) return;
    item.GetSubItem(key).SetValue(matrix, size, 1);
    return;
  }
  ZXmlItem* sub = item.GetExistingSubItem(key);
  if (!sub) {
    setDefault(matrix, size);
    return;
  }
  const int read = sub->GetValue(matrix, size, 1, 2);
  // The step matrix keeps a partial buffer; the others only a whole one.
  if (partial ? read <= 0 : read != size) setDefault(matrix, size);
}
}  // namespace

void ZAudioPlugin::ZArp::Store(ZXmlStore& store, bool includeEnabled) {
  ZLockerT<1> editing(mEditLock, true, 1);
  TakeHandedBanks();
  const bool saving = store.IsSaving();
  // The values pass through plain copies: the stored defaults and clamps
  // are the document's own (Rate's differs from the parameter's).
  if (includeEnabled) {
    bool enabled = Enabled.IsOn();
    ZStoreMIDIFlag(store, "Enabled", enabled, false);
    if (!saving) Enabled.SetOn(enabled);
  }
  mLastEnabled = Enabled.IsOn();
  auto clampedInt = [&](const char* key, auto& parameter, int32 stored, int32 low, int32 high) {
    int32 v = parameter.GetInt();
    ZStoreMIDIInt(store, key, v, stored);
    if (!saving) parameter.Value.Storage.Set(std::clamp(v, low, high));
  };
  auto clampedDouble = [&](const char* key, auto& parameter, double stored, double low, double high) {
    double v = parameter.GetEditedValue();
    ZStoreMIDIDouble(store, key, v, stored);
    if (!saving) parameter.SetEditedAndProcessing(std::isfinite(v) ? std::clamp(v, low, high) : stored);
  };
  auto flag = [&](const char* key, ZParameterBool& parameter) {
    bool on = parameter.IsOn();
    ZStoreMIDIFlag(store, key, on, false);
    if (!saving) parameter.SetOn(on);
  };
  clampedInt("Steps", Steps, 8, 1, 32);
  {
    int32 rate = Rate.GetIndex();
    ZStoreMIDIInt(store, "Rate", rate, 4);
    if (!saving) Rate.Value.Storage.Set(std::clamp(rate, 0, RateCount - 1));
  }
  clampedInt("Octaves", Octaves, 1, 1, 5);
  clampedDouble("NoteLength", NoteLength, 1.0, 0.0, 1.0);
  ZStoreMIDIFlag(store, "NoteLength8", LongNotes, false);
  clampedDouble("Shuffle", Shuffle, 0.0, 0.0, 2.0);
  clampedInt("SequenceLength", SequenceLength, 32, 1, 32);
  clampedInt("Channel", Channel, 0, 0, 16);
  clampedInt("Bank", Bank, 1, 1, BankCount);
  clampedDouble("Tempo", Tempo, 10.0, 10.0, 3200.0);
  flag("Hold", Hold);
  ZStoreMIDIFlag(store, "Monophonic", Monophonic, false);
  ZStoreMIDIFlag(store, "IgnoreVelocity", IgnoreVelocity, true);
  ZStoreMIDIFlag(store, "AutoReset", AutoReset, true);

  auto storeBank = [&](ZXmlItem& item, ZBank& bank) {
    auto defaults = [](uint8* m, int size) {
      std::memset(m, 0, size_t(size));
      const int rows = size / StepCount;
      const int setRow = rows == ZBank::SequenceRows ? 18 : (rows == ZBank::OctaveRows ? 2 : 0);
      std::memset(m + setRow * StepCount, 1, StepCount);
    };
    ZStoreArpMatrix(item, "Matrix", bank.Sequence, int(sizeof(bank.Sequence)), bank.IsDefaultSequence(), true,
                    saving, defaults);
    bank.CleanOctaves();
    ZStoreArpMatrix(item, "OctaveMatrix", bank.Octaves, int(sizeof(bank.Octaves)), bank.IsDefaultOctaves(), false,
                    saving, defaults);
    ZStoreArpMatrix(item, "VelocityMatrix", bank.Velocity, int(sizeof(bank.Velocity)),
                    ZBank::IsDefaultMatrix(bank.Velocity), false, saving, defaults);
    ZStoreArpMatrix(item, "LengthMatrix", bank.Length, int(sizeof(bank.Length)), ZBank::IsDefaultMatrix(bank.Length),
                    false, saving, defaults);
    ZStoreArpMatrix(item, "ProbabilityMatrix", bank.Probability, int(sizeof(bank.Probability)),
                    ZBank::IsDefaultMatrix(bank.Probability), false, saving, defaults);
  };
  ZXmlItem& item = store.GetItem();
  storeBank(item, GetBank(1));
  if (!saving)
    for (int k = 2; k <= BankCount; ++k) mBankExists[k - 1].store(false, std::memory_order_release);
  for (int k = 2; k <= BankCount; ++k) {
    const ZStringT<60> name(("Bank" + std::to_string(k)).c_str());
    if (saving) {
      if (mBankExists[k - 1].load(std::memory_order_acquire)) storeBank(item.GetSubItem(name), mBanks[k - 1]);
    } else if (ZXmlItem* sub = item.GetExistingSubItem(name)) {
      storeBank(*sub, GetBank(k));
    }
  }
}
