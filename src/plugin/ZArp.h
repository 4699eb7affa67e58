#pragma once
// ZAudioPlugin::ZArp: the arpeggiator of a plug-in, which turns held notes
// into note patterns. This is the least the plug-in core needs to create,
// set up and run it; patterns, timing and its parameters come with the MIDI
// subsystem.
//
// Initialize runs on the main thread; Process runs on the audio thread and
// neither allocates nor waits: it only tries the arpeggiator's lock.
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"

class ZAudioPlugin::ZArp : public ZEventTarget {
public:
  explicit ZArp(ZAudioPlugin& plugin) : Owner(&plugin) {}
  ~ZArp() override = default;

  // Prepares the arpeggiator for the owner's current rate.
  void Initialize() { mPreparedRate = Owner->GetSampleRate(); }
  double GetPreparedRate() const { return mPreparedRate; }
  // Advances by n processing samples, emitting the notes that fall due.
  // Throws ZException "Could not acquire lock." when Lock is busy.
  void Process(int n) {
    ZLockerT<1> lock(Lock, false, 1);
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
  double mPreparedRate = 0.0;
  int64 mPosition = 0;
  int32 mAutomationBase = -1;
};
