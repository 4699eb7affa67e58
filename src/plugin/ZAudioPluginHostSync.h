#pragma once
// Host synchronisation: ties a periodic process (an LFO, a tempo delay) to
// the host's tempo. A small group of parameters (a switch, a note length, a
// note type and optional phase, count and modify settings) gives a note
// length value in cycles per whole note; with the host tempo t in beats per
// minute a whole note lasts 240 / t seconds, so a cycle lasts
// 240 / (t * value) seconds.
//
// Threads: InitParameters while the owner is built (main thread, may
// allocate); Store inside the plug-in's store chain (main thread, state
// lock held by the caller; throws what the document layer throws); Update,
// Process and ProcessNoPhase on the audio thread: they read the
// parameters' values without locks, allocate nothing and throw nothing.
#include "core/ZEvent.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "gui/values/ZValueScale.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"

class ZPlugin;
class ZXmlStore;

class ZAudioPluginHostSyncBase : public ZEventTarget {
public:
  static constexpr int NoteLengthCount = 15;
  static constexpr int NoteTypeCount = 4;
  // Cycles per whole note of each length index: 2^(index - 7).
  static const double NoteLengthValues[NoteLengthCount];
  // "Straight", "Triplets", "Dotted", "Tuplets".
  static const char* const NoteTypeNames[NoteTypeCount];

  ZAudioPluginHostSyncBase() = default;
  ~ZAudioPluginHostSyncBase() override;

  // Recomputes the note length value from the parameters.
  virtual void Update() = 0;
  // The phase offset added to the cycle phase, in cycles.
  virtual double GetPhase() const = 0;

  // Sets up the switch: the group "Synchronization" (a blank and the suffix
  // after it when there is one), identifier "sync" followed by the suffix,
  // short name "Sync". With a plug-in it joins the plug-in's parameter list.
  void InitParameterEnabled(ZPlugin* plugin);

  // Cycles per sample and the cycle phase from the host transport. Without
  // the switch or a tempo nothing changes; rate = tempo * value /
  // (sampleRate * 240); while playing with a song position, phase = position
  // * 0.25 * value + GetPhase() (cycles since the song start, not wrapped),
  // otherwise the phase stays.
  void Process(const ZMIDIState& state, double& phase, double& rate, double sampleRate) const;
  // The cycle length for samples per second: samples * 240 / (tempo *
  // value), truncated toward zero; 0 without the switch, without a tempo or
  // with a tempo of 0 (and for a length that is not positive); lengths
  // beyond the int range give its largest value.
  int ProcessNoPhase(const ZMIDIState& state, double samples) const;

  // Cycles per whole note; -1 until the first Update.
  double NoteLengthValue = -1;
  // The switch; heads the synchronisation parameters as their group.
  ZParameterGroup Enabled;
  // Appended to every identifier and (after a blank) to the group's name.
  ZStringT<60> Suffix;
};

class ZAudioPluginHostSync : public ZAudioPluginHostSyncBase {
public:
  // Option bits; the owner sets them before InitParameters.
  enum : uint8 {
    // The phase parameter exists, is stored and is added to the phase.
    OptionPhase = 1 << 0,
    // The count parameter exists, is stored and divides the value.
    OptionCount = 1 << 1,
    // The modify parameter exists, is stored and divides the value.
    OptionModify = 1 << 2,
    // The length list names each index after the next shorter note.
    OptionDoubleSpeedNames = 1 << 3,
  };

  // "128" .. "1 / 128", and the same one note shorter.
  static const char* const NoteLengthNames[NoteLengthCount];
  static const char* const NoteLengthNamesDoubleSpeed[NoteLengthCount];

  ZAudioPluginHostSync() = default;
  ~ZAudioPluginHostSync() override;

  // Sets up every parameter the option bits ask for; with a plug-in they
  // join its parameter list (its own store saves them), with null the owner
  // stores them through Store. Once, after the option bits are set.
  void InitParameters(ZPlugin* plugin);
  // value = NoteLengthValues[length], times the type's factor, divided by
  // the count (OptionCount) and by modify's processing value (OptionModify).
  void Update() override;
  // The phase's processing value with OptionPhase, else 0.
  double GetPhase() const override;
  // Saves or loads the settings as attributes of the store's current item:
  // "Enabled" (int8, when on), "Length" (int32 index - 7, when not 7),
  // "Type" (int32, when not 0), "Phase" (double, when not 0.25),
  // "Count" (int32, when not 1) and "Modify" (double, when not 1), the last
  // three only with their option. Loading brings every value into its range
  // (an absent one takes the value named), copies phase and modify to their
  // processing and previous values, and runs Update.
  void Store(ZXmlStore& store);

  ZParameterStringList Length;
  ZParameterStringList Type;
  ZParameterDoubleT<ZValueDegrees01, double> Phase;
  ZParameterIntT<ZValueNumber<int, int, 1, 0> > Count;
  ZParameterDoubleT<ZValueScaleSqrT<ZValuePercents>, double> Modify;
  uint8 Options = OptionPhase;
};
