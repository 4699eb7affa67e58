#pragma once
// ZAudioPlugin::ZArp: the arpeggiator of a plug-in. Its MIDI part keeps the
// keys the plug-in hands it (ProcessNote); Process plays them once per
// block by the current bank's 32-step pattern, in time with the host's song
// position and tempo (or its own clock and tempo), into the plug-in's child
// processors, its own bookkeeping and bindings, and out to the host.
//
// The eleven settings a host may automate are parameters of their own (not
// attached to the plug-in until AddAutomation); the processing reads their
// processing values once per block. Everything the processing uses is
// reserved with the object (all 64 banks, their hand-over copies, 1024
// pending note-offs), so Process neither allocates nor waits and throws
// nothing: it only tries the plug-in's MIDI lock (a busy one keeps a note
// from the children and the bookkeeping, not from the host), and every
// block advances the clock and plays what is due. A pattern change from another
// thread goes through ZPatternEdit, which the next block takes whole.
// Initialize, Store and the settings belong to the main thread while no
// block runs (the plug-in's processing lock keeps blocks out).
#include <cstdint>

#include <atomic>

#include "core/ZEvent.h"
#include "core/ZLock.h"
#include "data/ZXmlStore.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"
#include "plugin/midi/ZMIDIProcessor.h"

class ZAudioPlugin::ZArp : public ZEventTarget, public ZMIDIProcessorBase {
public:
  static constexpr int StepCount = 32;
  static constexpr int BankCount = 64;
  static constexpr int PendingLimit = 1024;

  // Five matrices of cells (0 clear), row after row, 32 steps a row.
  struct ZBank {
    static constexpr int SequenceRows = 25;
    static constexpr int OctaveRows = 5;
    static constexpr int LevelRows = 4;
    uint8 Sequence[SequenceRows * StepCount];
    uint8 Octaves[OctaveRows * StepCount];
    uint8 Velocity[LevelRows * StepCount];
    uint8 Length[LevelRows * StepCount];
    uint8 Probability[LevelRows * StepCount];
    ZBank() { SetDefault(); }
    // Row 18 ("up") in every step; octave row 2; level rows 0.
    void SetDefault();
    bool IsDefaultSequence() const;
    bool IsDefaultOctaves() const;
    static bool IsDefaultMatrix(const uint8* matrix);
    // Every step without an octave row gets row 2.
    void CleanOctaves();
  };

  explicit ZArp(ZAudioPlugin& plugin);
  ~ZArp() override;

  // Resets the running state: clocks at -10, no held keys, pattern at step
  // 0, pending note-offs dropped, the random state 235342.
  void Initialize();
  // A note handed to the arpeggiator: Hold off counts presses and releases
  // (never below 0); Hold on latches a key at its press and lets it go at
  // the next press, ignoring note-offs.
  void ProcessNote(ZMIDINoteParams& note) override;
  // One block of n processing samples. Audio thread.
  void Process(int n);

  // One bank's matrices changed from a thread other than the audio thread,
  // while blocks may run: the edit works on a copy of the bank and hands it
  // over when it ends; the next block (or a Store) takes the copy whole, so
  // a block never sees half a change. While an edit is open the blocks play
  // the bank as it was and keep time. The constructor waits for another
  // open edit or a Store of the same arpeggiator, and for a hand-over copy
  // the audio thread is taking (a bounded copy); it throws nothing. Keep
  // edits short: a Store waits for them.
  class ZPatternEdit {
  public:
    // bank: a Bank value, clamped to 1..64.
    ZPatternEdit(ZArp& arp, int bank);
    ~ZPatternEdit();
    ZPatternEdit(const ZPatternEdit&) = delete;
    ZPatternEdit& operator=(const ZPatternEdit&) = delete;
    ZBank& GetBank() { return *mBank; }

  private:
    ZArp& mArp;
    ZLockerT<1> mEditing;
    int mIndex;
    ZBank* mBank;
    bool mNested = false;
  };

  int GetHeldCount(int key) const { return key >= 0 && key < KeyCount ? mHeld[key] : 0; }
  bool HasNewNote() const { return mNewNote; }
  bool IsEnabled() const { return Enabled.IsOn(); }
  int GetStepIndex() const { return mStepIndex; }
  int GetPendingNoteOffCount() const { return mPendingCount; }
  int64 GetPosition() const { return mPosition; }
  double GetPreparedRate() const { return mPreparedRate; }
  // The bank of Bank value k (1 to 64), made to exist. The audio thread,
  // or while no block runs.
  ZBank& GetBank(int k);
  bool BankExists(int k) const {
    return k >= 1 && k <= BankCount && mBankExists[k - 1].load(std::memory_order_acquire);
  }

  // Saves or loads the settings on the store's current item; with
  // includeEnabled also "Enabled" (int8, written when on). Banks handed
  // over by edits no block has taken yet are taken first: a save carries
  // them, a load replaces them. Waits for an open ZPatternEdit.
  void Store(ZXmlStore& store, bool includeEnabled);

  // --- Registry (parameter-set maintenance)
  // Registers the eleven parameters as host parameters in the group
  // "Arpeggiator", each tagged with base unless its own tag is larger.
  // Main thread, while the host list is built.
  void AddAutomation(int base);
  int GetAutomationBase() const { return mAutomationBase; }
  // Defines every parameter and setting with its default and resets the
  // running state. Main thread while no block runs.
  void SetUndefined();
  // Enabled's processing value was set: a change of state panics the
  // plug-in's MIDI processor. On the audio thread (host automation) the MIDI
  // lock is only tried; a refused panic runs at the start of the next block.
  void OnEnableAutomated(ZOnNotifyParams& params);
  bool IsPanicPending() const { return mPanicPending.load(std::memory_order_relaxed); }

  using ZIntParameter = ZParameterIntT<ZValueNumber<int, int, 1, 0> >;
  using ZOffIntParameter = ZParameterIntT<ZValueMinOffT<ZValueNumber<int, int, 1, 0> > >;
  using ZTempoParameter = ZParameterDoubleT<ZValueScalePowerT<ZValueMinOffT<ZValueTempo>, 4>, double>;
  // The texts of Rate's items, fastest last.
  static constexpr int RateCount = 10;
  static const char* const RateNames[RateCount];

  ZAudioPlugin* Owner;
  // --- Parameters (host-visible settings)
  ZParameterBool Enabled;
  ZIntParameter Steps;            // 1..32
  ZParameterStringList Rate;      // index: 2^(i/2) steps per beat, x1.5 for odd i
  ZIntParameter Octaves;          // 1..5
  ZParameterDoubleT<ZValuePercents, double> NoteLength;  // 0..1 of a step
  ZParameterDoubleT<ZValuePercents, double> Shuffle;     // 0..2
  ZIntParameter SequenceLength;   // 1..32
  // The output channel; 0 ("Off"): host notes reach the plug-in only
  // through the arpeggiator.
  ZOffIntParameter Channel;
  ZIntParameter Bank;             // 1..64
  // Beats per minute; 10 ("Off"): the host's.
  ZTempoParameter Tempo;
  ZParameterBool Hold;
  // --- Stored settings without a parameter
  bool Monophonic = false;
  bool IgnoreVelocity = true;
  bool LongNotes = false;
  bool AutoReset = true;
  // Queued once on the user-interface tick after a block in which a step
  // came due.
  ZEvent<ZOnNotifyParams> OnStep;

private:
  // What a block reads of the settings, once, at its start.
  struct ZBlockSettings {
    int Octaves;
    int SequenceLength;
    double LengthMultiplier;
    int Channel;
  };
  // The hand-over of a bank copy: a writer fills it, the audio thread (or a
  // Store) copies it into the bank.
  enum ZHandover : uint8_t { HandoverIdle, HandoverWriting, HandoverReady, HandoverTaking };

  uint32 Draw();
  // Sends one note event: the plug-in's children, its bookkeeping, the host.
  void SendNote(const ZMIDINoteParams& note);
  void PlayStep(ZBank& bank, const ZBlockSettings& settings, int n, double T, double T2, double b, int offset);
  // Copies every ready hand-over into its bank. Audio thread, or Store.
  void TakeHandedBanks();
  void AddPending(const ZMIDINoteParams& note, int n);

  int32 mHeld[KeyCount] = {};
  double mHeldVelocity[KeyCount] = {};
  bool mNewNote = false;
  double mOwnClock = -10.0;
  double mNextStep = -10.0;
  int32 mStepIndex = 0;
  // Up, up alternating, down, down alternating, up/down, up/down with
  // repeated ends.
  int32 mCounters[6] = {};
  uint64_t mRandom = 235342;
  double mLastHostTempo = 120.0;
  int32 mHeldKeys[KeyCount] = {};
  int32 mHeldKeyCount = 0;
  ZMIDINoteParams mPending[PendingLimit];
  int32 mPendingCount = 0;
  ZBank* mBanks = nullptr;
  // Read by edits on other threads; written by the audio thread or a Store.
  std::atomic<bool> mBankExists[BankCount] = {};
  // Each bank's hand-over copy and its ZHandover state.
  ZBank* mHanded = nullptr;
  std::atomic<uint8_t> mHandover[BankCount] = {};
  // Serialises edits and Store; never entered by the audio thread.
  ZLock mEditLock;
  double mPreparedRate = 0.0;
  int64 mPosition = 0;
  int32 mAutomationBase = -1;
  // The Enabled state OnEnableAutomated or Store saw last.
  bool mLastEnabled = false;
  // A panic the MIDI lock refused; the next Process runs it.
  std::atomic<bool> mPanicPending{false};
};
