#pragma once
// MIDI as every receiving object of the framework sees it.
//
// ZMIDIProcessorBase keeps the note and pedal bookkeeping per channel and
// key, maps the standard controllers (volume, panorama, the two pedals,
// all notes off, stop) onto their handlers and passes every event on to a
// tree of child processors (a plug-in's LFO triggers, arpeggiator and hosted
// modules), each with its enabled switch, channel mask, key range and
// optional filter. ZMIDIProcessor adds the decoding of three-byte channel
// messages at their musical time; ZMIDIOutBase is the way out for generated
// MIDI.
//
// Threads: the handlers run on the audio thread while a block is processed
// and allocate nothing: the per-channel tables are reserved with the object.
// They never wait: the processor's MIDI lock (a plug-in's state lock, which
// the processing road already holds) is only tried, and an event that finds
// it busy is dropped. Nothing here lets an exception out of a handler that
// the host's MIDI reaches; exceptions of derived handlers end the event
// (a ZException silently, any other through ZFATALEXCEPTION).
#include "core/ZGlobalTempo.h"
#include <atomic>

#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

class ZSynchronizer;

// The host transport of one block. Negative values: the host gave none.
struct ZMIDIState {
  enum : uint32 { Playing = 1u << 0, PositionJumped = 1u << 1, TransportChanged = 1u << 2 };

  double Tempo = -1.0;          // beats per minute
  double SongPosition = -1.0;   // quarter notes since the song start
  double BarStart = -1.0;       // quarter notes
  int64 SamplePosition = -1;
  int32 Numerator = 4;
  int32 Denominator = 4;
  double CycleStart = -1.0;     // quarter notes
  double CycleEnd = -1.0;
  uint32 Flags = 0;

  // The tempo of the plug-in that processed last, for code without a
  // plug-in at hand (its home is below the plug-in layers). Any thread.
  static inline std::atomic<double>& GlobalTempo = ZGlobalTempo;
};

// One note or pressure event as the handlers pass it on.
struct ZMIDINoteParams {
  int32 Offset = 0;
  // Quarter notes of the host's song position.
  double Time = 0.0;
  int8 Channel = 0;
  // -1 for channel pressure.
  int8 Key = 0;
  // 1 note on, 0 note off, 2 pressure.
  int8 State = 0;
  double Velocity = 0.0;
  // Filled in by the note bookkeeping; producers leave them 0 / false.
  int32 KeyCount = 0;
  int32 ChannelCount = 0;
  bool Held = false;
};

// Asked by a parent processor before it passes an event on to the child
// that carries the filter; false keeps the event from the child (a filter
// may handle the event itself). The first three have no default.
class ZMIDIFilter {
public:
  virtual bool ProcessNote(ZMIDINoteParams& note) = 0;
  virtual bool ProcessMIDIController(int offset, double position, char channel, char controller, double value) = 0;
  virtual bool ProcessSustain(int offset, double position, char channel, char down, double value) = 0;
  virtual bool ProcessSostenuto(int offset, double position, char channel, char down, double value);
  virtual bool ProcessStop(int offset, double position, char channel);
  virtual bool ProcessAftertouch(ZMIDINoteParams& note);
  virtual bool ProcessProgramChange(int offset, double position, char channel, char program);
  virtual bool ProcessVolume(int offset, double position, char channel, double volume);
  virtual bool ProcessPanorama(int offset, double position, char channel, double panorama);
  virtual bool ProcessPitchBend(int offset, double position, char channel, double bend);

protected:
  ZMIDIFilter() = default;
  ~ZMIDIFilter() = default;
};

class ZMIDIProcessorBase {
public:
  static constexpr int ChannelCount = 16;
  static constexpr int KeyCount = 128;

  // --- Handlers -----------------------------------------------------------------------

  // ClearMIDI of every enabled child, then forgets every note and pedal
  // (volume, panorama, bend, bank select and a pending controller stay).
  virtual void ClearMIDI();
  // Derived processors react to notes here, after the bookkeeping.
  virtual void ProcessNote(ZMIDINoteParams& note);
  // The note-offs the bookkeeping generates (pedal-up, all notes off).
  virtual void ProcessNoteOffExternal(ZMIDINoteParams& note);
  // A note on or off: to the accepting children, then the bookkeeping.
  virtual void ProcessNotePerform(ZMIDINoteParams& note, bool notify);
  // Releases every sounding note of every channel (children first), then
  // ClearMIDI.
  virtual void ProcessAllNotesOff(int offset, double position);
  virtual void ProcessSustain(int offset, double position, char channel, char down, double value);
  virtual void ProcessSostenuto(int offset, double position, char channel, char down, double value);
  // ProcessPanic of every enabled child, then ClearMIDI.
  virtual void ProcessPanic();
  // ProcessStop to the matching children, then ProcessAllNotesOff.
  virtual void ProcessStop(int offset, double position, char channel);
  // Key or channel pressure: to the accepting children only.
  virtual void ProcessAftertouch(ZMIDINoteParams& note);
  virtual void ProcessProgramChange(int offset, double position, char channel, char program);
  // Remember the value, then pass it to the matching children.
  virtual void ProcessVolume(int offset, double position, char channel, double volume);
  virtual void ProcessPanorama(int offset, double position, char channel, double panorama);
  virtual void ProcessPitchBend(int offset, double position, char channel, double bend);
  // To the matching children, then the standard controllers: 7 volume, 10
  // panorama, 64 sustain, 66 sostenuto, 123 all notes off, 126 stop. True
  // when the controller was taken (by this processor or a child).
  virtual bool ProcessMIDIController(int offset, double position, char channel, char controller, double value);

  // --- The split steps (owners call the cores to count without forwarding) --

  void ProcessNotePerformForward(ZMIDINoteParams& note, bool notify);
  void ProcessSustainForward(int offset, double position, char channel, char down, double value);
  void ProcessSostenutoForward(int offset, double position, char channel, char down, double value);
  // Counts the note and fills its key count, channel count and held flag;
  // then ProcessNote when notify is set. Counts that disagree end in
  // ProcessPanic.
  void ProcessNotePerformCore(ZMIDINoteParams& note, bool notify);
  // The pedals' bookkeeping; pedal-up carries out the releases it held back.
  // The pedals act on every channel.
  void ProcessSustainCore(int offset, double position, char channel, char down, double value);
  void ProcessSostenutoCore(int offset, double position, char channel, char down, double value);
  // Makes the channel's tables live (they are reserved already).
  void AllocateChannel(int channel);
  // Recomputes the all-channel sums of one key and the total count.
  void UpdateNotesForAllChannels(int key);
  // Called by ProcessNote; does nothing.
  void CheckConsistency() {}

  // --- State ---------------------------------------------------------------------------

  int GetSoundingCount(int channel, int key) const {
    return InRange(channel, key) ? mTables[channel][Sounding][key] : 0;
  }
  int GetDeferredReleases(int channel, int key) const {
    return InRange(channel, key) ? mTables[channel][Deferred][key] : 0;
  }
  int GetSostenutoHolds(int channel, int key) const {
    return InRange(channel, key) ? mTables[channel][Sostenuto][key] : 0;
  }
  int GetChannelNoteCount(int channel) const {
    return channel >= 0 && channel < ChannelCount ? mChannelCounts[channel] : 0;
  }
  int GetAllSounding(int key) const { return key >= 0 && key < KeyCount ? mAllSounding[key] : 0; }
  int GetAllDeferred(int key) const { return key >= 0 && key < KeyCount ? mAllDeferred[key] : 0; }
  int GetTotalNoteCount() const { return mTotalCount; }
  bool IsChannelAllocated(int channel) const {
    return channel >= 0 && channel < ChannelCount && mChannelExists[channel];
  }
  bool IsSustainDown() const { return mSustainDown; }
  bool IsSostenutoDown() const { return mSostenutoDown; }
  void SetSustainHonoured(bool on) { mSustainHonoured = on; }
  void SetSostenutoHonoured(bool on) { mSostenutoHonoured = on; }
  // A controller 64 or 66 value at or above it puts the pedal down.
  void SetPedalThreshold(double threshold) { mPedalThreshold = threshold; }
  double GetPitchBend() const { return mPitchBend; }
  double GetMIDIVolume() const { return mVolume; }
  double GetMIDIPanorama() const { return mPanorama; }
  int GetBankSelect(int channel) const { return channel >= 0 && channel < ChannelCount ? mBankSelect[channel] : 0; }
  const ZStringT<60>& GetMIDIName() const { return mName; }
  bool IsActivated() const { return mActivated; }
  void SetActivated(bool on) { mActivated = on; }

  // --- Children ---------------------------------------------------------------------

  // The child processors (borrowed) that receive what this one receives.
  // Changed on the main thread while no block is processed;
  // AddChildProcessor may allocate.
  void AddChildProcessor(ZMIDIProcessorBase& child) { mChildren.Add(&child); }
  // Nothing when child is not listed.
  void RemoveChildProcessor(ZMIDIProcessorBase& child) {
    for (int i = 0; i < mChildren.GetCount(); ++i)
      if (mChildren[i] == &child) {
        mChildren.Delete(i, 0, 0);
        return;
      }
  }
  int GetChildProcessorCount() const { return mChildren.GetCount(); }
  ZMIDIProcessorBase* GetChildProcessor(int index) const { return mChildren[index]; }

  // --- What a parent reads before it passes a message to this processor ------

  // The switch read through a pointer (an owner may point it at an Enabled
  // parameter's state); null: the processor's own switch.
  void SetEnabledSwitch(const bool* enabled) { mEnabledSwitch = enabled; }
  void SetMIDIEnabled(bool on) { mEnabled = on; }
  bool IsMIDIEnabled() const { return mEnabledSwitch ? *mEnabledSwitch : mEnabled; }
  // Bit c set: the processor listens to channel c. All bits at first.
  void SetChannelMask(uint32 mask) { mChannelMask = mask; }
  uint32 GetChannelMask() const { return mChannelMask; }
  bool ListensTo(char channel) const { return ((mChannelMask >> (uint32(uint8(channel)) & 31u)) & 1u) != 0; }
  // Notes outside lowest ... highest do not reach this processor.
  void SetKeyRange(int8 lowest, int8 highest) {
    mLowestKey = lowest;
    mHighestKey = highest;
  }
  int8 GetLowestKey() const { return mLowestKey; }
  int8 GetHighestKey() const { return mHighestKey; }
  bool AcceptsKey(int key) const { return key >= mLowestKey && key <= mHighestKey; }
  // Borrowed; null lets every message through.
  void SetMIDIFilter(ZMIDIFilter* filter) { mFilter = filter; }
  ZMIDIFilter* GetMIDIFilter() const { return mFilter; }

  // Borrowed; null: no locking. Only ever tried.
  void SetMIDILock(ZSynchronizer* lock) { mMIDILock = lock; }
  ZSynchronizer* GetMIDILock() const { return mMIDILock; }

protected:
  // The table has no destructor entries: owners destroy the full object.
  ZMIDIProcessorBase();
  ~ZMIDIProcessorBase() = default;

  void SetMIDIName(const ZStringT<60>& name) { mName = name; }
  // The byte decoder's pairing of controllers 0-31 with 32-63.
  int8 mPendingController = -1;
  int8 mPendingControllerValue = 0;
  int32 mBankSelect[ChannelCount] = {};

private:
  enum Table { Deferred = 0, Sostenuto = 1, Sounding = 2 };
  static bool InRange(int channel, int key) {
    return channel >= 0 && channel < ChannelCount && key >= 0 && key < KeyCount;
  }
  // Calls send(child) for every enabled child that listens to channel and
  // whose filter (asked through accept) lets the message through. The
  // caller holds the MIDI lock.
  template <class Accept, class Send>
  void ForwardToChildren(char channel, Accept&& accept, Send&& send);
  // One instance of key on channel released by a pedal or all notes off;
  // nothing when the key is not sounding.
  void GenerateRelease(int offset, double position, int channel, int key, bool updateSums);
  void ResetNoteState();

  ZPointerList<ZMIDIProcessorBase, 0> mChildren;
  bool mEnabled = true;
  const bool* mEnabledSwitch = nullptr;
  bool mActivated = true;
  ZStringT<60> mName;
  uint32 mChannelMask = 0xFFFFFFFFu;
  ZMIDIFilter* mFilter = nullptr;
  ZSynchronizer* mMIDILock = nullptr;
  double mVolume = 0.5;
  double mPanorama = 0.0;
  double mPitchBend = 0.0;
  double mPedalThreshold = 0.5;
  int8 mLowestKey = 0;
  int8 mHighestKey = 127;
  bool mSustainHonoured = true;
  bool mSostenutoHonoured = true;
  bool mSustainDown = false;
  bool mSostenutoDown = false;
  // Per channel: deferred releases, sostenuto holds and sounding instances
  // of every key, reserved with the object; a channel counts as having them
  // once a note reached it since the last clear.
  bool mChannelExists[ChannelCount] = {};
  int32 mTables[ChannelCount][3][KeyCount] = {};
  int32 mAllDeferred[KeyCount] = {};
  int32 mAllSounding[KeyCount] = {};
  int32 mChannelCounts[ChannelCount] = {};
  int32 mTotalCount = 0;
};

// Generated MIDI leaves through here; bytes holds one message of up to four
// bytes, offset is its sample position in the current block.
class ZMIDIOutBase {
public:
  virtual void GenerateMIDIEvent(int offset, char* bytes) {
    (void)offset;
    (void)bytes;
  }
  // One note message {0x90 or 0x80 | channel, key, velocity x 127 rounded,
  // 1} through GenerateMIDIEvent.
  void GenerateNote(int offset, char channel, char key, double velocity, char on);

protected:
  ZMIDIOutBase() = default;
  ~ZMIDIOutBase() = default;
};

// The MIDI side of a plug-in: decodes raw channel messages into the
// handlers above.
class ZMIDIProcessor : public ZMIDIProcessorBase {
public:
  // One message (at least three bytes read) at a sample offset of the piece
  // of block being processed. Note on and off (a note-on of velocity 0 is a
  // note-off), key and channel pressure, controllers (0-31 paired with
  // 32-63 as 14-bit values), program change and pitch bend. Running status
  // (a data byte first), system and exclusive messages, and messages whose
  // data bytes have bit 7 set are refused: false, nothing called, nothing
  // changed. True when the event was taken; program changes report false.
  // Audio thread; tries the MIDI lock (busy: false); catches all.
  virtual bool ProcessMIDIEvent(int offset, char* bytes);

  // The transport and rate the decoder turns offsets into quarter notes
  // with (borrowed; a plug-in points them at its own transport record).
  // Until set: tempo 120, song position 0, 48000 Hz.
  void SetMIDITransport(const ZMIDIState* state, const double* sampleRate) {
    mTransport = state ? state : &mOwnTransport;
    mRate = sampleRate ? sampleRate : &mOwnRate;
  }
  const ZMIDIState& GetMIDITransport() const { return *mTransport; }

protected:
  ZMIDIProcessor();
  ~ZMIDIProcessor() = default;

private:
  ZMIDIState mOwnTransport;
  double mOwnRate = 48000.0;
  const ZMIDIState* mTransport = &mOwnTransport;
  const double* mRate = &mOwnRate;
};
