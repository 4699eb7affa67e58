#pragma once
// MIDI processing as the plug-in core sees it: ZMIDIProcessorBase is the
// table of MIDI handlers that a plug-in answers (the plug-in's LFOs and
// hosted plug-ins hang below it as child processors); ZMIDIOutBase is the
// way out for generated MIDI. The MIDI subsystem fills in the decoding, the
// children and the note and controller handling; so far the table holds the
// handlers the plug-in core reaches, with empty default bodies.
//
// Handlers run on the audio thread while a block is processed: no
// allocation, no waiting.
#include "core/ZList.h"
#include "core/ZTypes.h"

class ZMIDIProcessorBase {
public:
  // Forgets every note, pedal and controller state.
  virtual void ClearMIDI() {}
  virtual void ProcessPanic() { ClearMIDI(); }
  virtual void ProcessStop(int offset, double position, char channel) {
    (void)offset;
    (void)position;
    (void)channel;
  }
  virtual void ProcessProgramChange(int offset, double position, char channel, char program) {
    (void)offset;
    (void)position;
    (void)channel;
    (void)program;
  }
  virtual void ProcessVolume(int offset, double position, char channel, double volume) {
    (void)offset;
    (void)position;
    (void)channel;
    (void)volume;
  }
  virtual void ProcessPanorama(int offset, double position, char channel, double panorama) {
    (void)offset;
    (void)position;
    (void)channel;
    (void)panorama;
  }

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

protected:
  // The table has no destructor entries: owners destroy the full object.
  ZMIDIProcessorBase() = default;
  ~ZMIDIProcessorBase() = default;

private:
  ZPointerList<ZMIDIProcessorBase, 0> mChildren;
};

// The MIDI processor a plug-in has as a base.
class ZMIDIProcessor : public ZMIDIProcessorBase {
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
