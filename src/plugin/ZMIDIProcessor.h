#pragma once
// MIDI processing as the plug-in core sees it: ZMIDIProcessorBase is the
// table of MIDI handlers that a plug-in answers (the plug-in's LFOs and
// hosted plug-ins hang below it as child processors); ZMIDIOutBase is the
// way out for generated MIDI. The MIDI subsystem fills in the decoding and
// the note, pedal and controller bookkeeping; so far the table holds the
// handlers the plug-in core reaches. The default handlers that pass
// messages on to the children live in ZAudioPluginBaseMIDI.cpp.
//
// Handlers run on the audio thread while a block is processed: no
// allocation, no waiting. The forwarding handlers only try the processor's
// MIDI lock (none set: no locking); a message that finds it busy is
// dropped.
#include "core/ZList.h"
#include "core/ZTypes.h"

class ZSynchronizer;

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
  // --- Handlers (the table's order) ---------------------------------------------

  // Forgets every note, pedal and controller state.
  virtual void ClearMIDI() {}
  // Derived processors react to notes here; the base only passes the MIDI
  // lock.
  virtual void ProcessNote(ZMIDINoteParams& note);
  // The note-offs the bookkeeping generates: ProcessNote.
  virtual void ProcessNoteOffExternal(ZMIDINoteParams& note);
  // A note on or off: to the accepting children (as performed), then the
  // processor's own note counting.
  virtual void ProcessNotePerform(ZMIDINoteParams& note, bool perform);
  // The sustain pedal: to the accepting children, then the processor's own
  // pedal state.
  virtual void ProcessSustain(int offset, double position, char channel, char down, double value);
  // Key or channel pressure: to the accepting children only.
  virtual void ProcessAftertouch(ZMIDINoteParams& note);
  // Remembers the bend (-1 up to just below 1), then passes it to the
  // accepting children.
  virtual void ProcessPitchBend(int offset, double position, char channel, double bend);
  // Releases every sounding note; the bookkeeping fills it in.
  virtual void ProcessAllNotesOff(int offset, double position) {
    (void)offset;
    (void)position;
  }
  // ProcessSostenutoForward, then ProcessSostenutoCore.
  virtual void ProcessSostenuto(int offset, double position, char channel, char down, double value);
  // ProcessPanic of every enabled child, then ClearMIDI.
  virtual void ProcessPanic();
  // ProcessStop to the matching children, then ProcessAllNotesOff.
  virtual void ProcessStop(int offset, double position, char channel);
  // ProcessProgramChange to the matching children.
  virtual void ProcessProgramChange(int offset, double position, char channel, char program);
  // Stores the current MIDI volume (panorama), then passes it to the
  // matching children.
  virtual void ProcessVolume(int offset, double position, char channel, double volume);
  virtual void ProcessPanorama(int offset, double position, char channel, double panorama);

  // The note to the children that accept it (channel, key range, filter),
  // each as performed.
  void ProcessNotePerformForward(ZMIDINoteParams& note, bool perform);
  void ProcessSustainForward(int offset, double position, char channel, char down, double value);
  // Counts held notes per channel and key and fills the note's counts (and,
  // for a note on, its held flag with the sustain state).
  void ProcessNotePerformCore(ZMIDINoteParams& note, bool perform);
  // The sustain pedal state.
  void ProcessSustainCore(int offset, double position, char channel, char down, double value) {
    (void)offset;
    (void)position;
    (void)channel;
    (void)value;
    mSustainDown = down != 0;
  }
  // Does nothing in this build.
  void CheckConsistency() {}
  int GetSoundingCount(int channel, int key) const {
    return channel >= 0 && channel < 16 && key >= 0 && key < 128 ? mSounding[channel][key] : 0;
  }
  bool IsSustainDown() const { return mSustainDown; }
  double GetPitchBend() const { return mPitchBend; }

  // The sostenuto pedal to the matching children.
  void ProcessSostenutoForward(int offset, double position, char channel, char down, double value);
  // The pedal's bookkeeping; the MIDI subsystem fills it in.
  void ProcessSostenutoCore(int offset, double position, char channel, char down, double value) {
    (void)offset;
    (void)position;
    (void)channel;
    (void)down;
    (void)value;
  }

  // --- Children ---------------------------------------------------------------------

  // The child processors (borrowed) that receive what this one receives:
  // a plug-in's LFOs and hosted plug-ins. Changed on the main thread while
  // no block is processed; AddChildProcessor may allocate.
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

  // Borrowed; null: no locking.
  void SetMIDILock(ZSynchronizer* lock) { mMIDILock = lock; }
  ZSynchronizer* GetMIDILock() const { return mMIDILock; }
  double GetMIDIVolume() const { return mVolume; }
  double GetMIDIPanorama() const { return mPanorama; }

protected:
  // The table has no destructor entries: owners destroy the full object.
  ZMIDIProcessorBase() = default;
  ~ZMIDIProcessorBase() = default;

private:
  // Calls send(child) for every enabled child that listens to channel and
  // whose filter (asked through accept) lets the message through. The
  // caller holds the MIDI lock.
  template <class Accept, class Send>
  void ForwardToChildren(char channel, Accept&& accept, Send&& send);

  ZPointerList<ZMIDIProcessorBase, 0> mChildren;
  bool mEnabled = true;
  const bool* mEnabledSwitch = nullptr;
  uint32 mChannelMask = 0xFFFFFFFFu;
  ZMIDIFilter* mFilter = nullptr;
  ZSynchronizer* mMIDILock = nullptr;
  double mVolume = 0.5;
  double mPanorama = 0.0;
  double mPitchBend = 0.0;
  int8 mLowestKey = 0;
  int8 mHighestKey = 127;
  bool mSustainDown = false;
  // Sounding instances per channel and key, and per channel.
  int32 mSounding[16][128] = {};
  int32 mChannelSounding[16] = {};
};

// The MIDI processor a plug-in has as a base.
class ZMIDIProcessor : public ZMIDIProcessorBase {
public:
  // One queued message reaches the processor (the processing road hands
  // each over when its position is reached, offset 0): the MIDI subsystem
  // decodes it here into the handlers above; nothing so far.
  virtual void ProcessMIDIEvent(int offset, char* bytes) {
    (void)offset;
    (void)bytes;
  }

protected:
  ZMIDIProcessor() = default;
  ~ZMIDIProcessor() = default;
};

// Generated MIDI leaves through here; bytes holds one message of up to four
// bytes, offset is its sample position in the current block.
class ZMIDIOutBase {
public:
  virtual void GenerateMIDIEvent(int offset, char* bytes) {
    (void)offset;
    (void)bytes;
  }

protected:
  ZMIDIOutBase() = default;
  ~ZMIDIOutBase() = default;
};
