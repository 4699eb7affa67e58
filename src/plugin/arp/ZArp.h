#pragma once
// ZAudioPlugin::ZArp: the arpeggiator of a plug-in, which turns held notes
// into note patterns. This is the least the plug-in core needs to create,
// set up and run it; patterns, timing and its parameters come with the MIDI
// subsystem.
//
// Initialize runs on the main thread; Process runs on the audio thread and
// neither allocates, waits nor throws: it only tries the arpeggiator's lock.
//
// Its MIDI part counts the notes the plug-in hands it (ProcessNote keeps the
// held keys); audio thread, no allocation, no waiting.
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/midi/ZMIDIProcessor.h"

class ZAudioPlugin::ZArp : public ZEventTarget, public ZMIDIProcessorBase {
public:
  explicit ZArp(ZAudioPlugin& plugin) : Owner(&plugin) {
    SetMIDIName(ZStringT<60>("ARP"));
    ClearMIDI();
  }
  ~ZArp() override = default;

  // Prepares the arpeggiator for the owner's current rate; forgets the held
  // keys.
  void Initialize() {
    mPreparedRate = Owner->GetSampleRate();
    for (int k = 0; k < KeyCount; ++k) {
      mHeld[k] = 0;
      mHeldVelocity[k] = 1.0;
    }
    mNewNote = false;
    ClearMIDI();
  }
  // A note handed to the arpeggiator: Hold off counts presses and releases
  // (never below 0); Hold on latches a key at its press and lets it go at
  // the next press, ignoring note-offs.
  void ProcessNote(ZMIDINoteParams& note) override {
    ZMIDIProcessorBase::ProcessNote(note);
    if (note.Key < 0) return;
    const int k = note.Key & 127;
    if (Hold) {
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
  int GetHeldCount(int key) const { return key >= 0 && key < KeyCount ? mHeld[key] : 0; }
  bool HasNewNote() const { return mNewNote; }
  bool IsEnabled() const { return Enabled; }
  // The output channel; 0 ("Off"): host notes reach the plug-in only
  // through the arpeggiator.
  int32 Channel = 0;
  bool Hold = false;
  double GetPreparedRate() const { return mPreparedRate; }
  // Advances by n processing samples, emitting the notes that fall due.
  // Only tries Lock: while another thread holds it the block is skipped
  // (nothing thrown, nothing allocated).
  void Process(int n) {
    ZTryLocker lock(Lock, 1);
    if (!lock.IsHeld()) return;
    mPosition += n;
  }
  // Held by whoever changes the pattern state (user-interface thread).
  ZLock Lock;
  int64 GetPosition() const { return mPosition; }

  ZAudioPlugin* Owner;
  bool Enabled = false;

  // Saves or loads the arpeggiator's settings on the store's current item;
  // with includeEnabled also "Enabled" (int8, written when on).
  void Store(ZXmlStore& store, bool includeEnabled) {
    if (!includeEnabled) return;
    static const ZStringAndHashT<24> key("Enabled");
    ZXmlItem& item = store.GetItem();
    if (store.IsSaving()) {
      if (Enabled) item.SetAttribute(key, ZVariant(char(1)));
    } else {
      Enabled = item.HasAttribute(key) && item.GetAttribute().GetInt8() != 0;
    }
  }

  // --- Registry (parameter-set maintenance)
  // Registers the arpeggiator's parameters, numbered from base; it has none
  // yet, so only the base is kept.
  void AddAutomation(int base) { mAutomationBase = base; }
  int GetAutomationBase() const { return mAutomationBase; }

private:
  int32 mHeld[KeyCount] = {};
  double mHeldVelocity[KeyCount] = {};
  bool mNewNote = false;
  double mPreparedRate = 0.0;
  int64 mPosition = 0;
  int32 mAutomationBase = -1;
};
