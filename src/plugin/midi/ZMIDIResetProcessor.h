#pragma once
// ZMIDIResetProcessor: a child MIDI processor that restarts something
// (an LFO's cycle, an oscillator's phase) when a note passes its filters:
// note on and/or off, first or last note of a channel, key, channel and
// velocity windows. The derived class implements MIDIReset.
//
// ProcessNote runs on the audio thread inside the parent's forwarding and
// neither allocates nor waits. Store runs on the main thread under the
// plug-in's state lock and throws what the store throws.
#include "data/ZXmlStore.h"
#include "plugin/midi/ZMIDIProcessor.h"

class ZMIDIResetProcessor : public ZMIDIProcessorBase {
public:
  // The trigger test; MIDIReset when the note passes.
  void ProcessNote(ZMIDINoteParams& note) override;
  // Restart; audio thread, must not allocate, wait or throw.
  virtual void MIDIReset() = 0;
  // Where a single-shot run stops: 1, or just below it when the end flag is
  // off.
  double GetOscillatorMax() const { return SingleShotReset ? 1.0 : 0.9998779296875; }
  // The thirteen settings as attributes of the store's current item, each
  // written only when it differs from its default; loading takes the
  // default for a missing attribute.
  void Store(ZXmlStore& store);

  bool NoteOn = true;
  // A note-on triggers only as the single note sounding on its channel.
  bool NoteOnOnlyFirst = false;
  bool NoteOff = false;
  // A note-off triggers only when no note is left on its channel.
  bool NoteOffOnlyLast = false;
  double MinVelocity = 0.0;
  double MaxVelocity = 1.0;
  int32 MinNote = 0;
  int32 MaxNote = 127;
  // 0: any channel; 1 to 16: only that one.
  int32 Channel = 0;
  // Phase (0 to 1) the derived class restarts at; always finite.
  double Phase = 0.0;
  bool Enabled = false;
  bool SingleShot = false;
  bool SingleShotReset = true;

protected:
  ZMIDIResetProcessor();
  ~ZMIDIResetProcessor() = default;
};
