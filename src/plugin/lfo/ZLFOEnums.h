#pragma once
// The enumerations a modulator stores by name. Each has its Names table in
// enumerator order (ending with a null entry) and ParseString, which reads a
// stored name back ignoring ASCII letter case; a text that names nothing
// reads as the first value. Any thread; the lookup is built on first use.
#include "core/ZString.h"
#include "plugin/modulation/ZMultiParameterEditorMode.h"

struct ZLFOMode {
  enum Enum { Normal = 0, Envelope, MIDIEnvelope, Random, Pitch, Count };
  static constexpr const char* Names[Count + 1] = {"Normal", "Envelope", "MIDI Envelope", "Random", "Pitch", nullptr};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZLFOMode>(text); }
};

struct ZLFOFollowerMode {
  enum Enum { Linear = 0, Squared, Logarithmic, Direct, Count };
  static constexpr const char* Names[Count + 1] = {"Linear", "Squared", "Logarithmic", "Direct", nullptr};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZLFOFollowerMode>(text); }
};

struct ZLFOTransientMode {
  enum Enum { Enhanced = 0, Basic, EnhancedAttackOnly, BasicAttackOnly, Count };
  static constexpr const char* Names[Count + 1] = {"Enhanced", "Basic", "Enhanced (attack only)",
                                                   "Basic (attack only)", nullptr};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZLFOTransientMode>(text); }
};

struct ZLFOEnvelopeMode {
  enum Enum { MIDI = 0, Audio, Count };
  static constexpr const char* Names[Count + 1] = {"MIDI", "Audio", nullptr};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZLFOEnvelopeMode>(text); }
};

struct ZLFOEnvelopeAction {
  enum Enum { StartSingle = 0, Start, StartForced, StartLegato, StopSingle, Stop, Ignore, Count };
  static constexpr const char* Names[Count + 1] = {"Start single", "Start", "Start forced", "Start legato",
                                                   "Stop single", "Stop", "Ignore", nullptr};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZLFOEnvelopeAction>(text); }
};

struct ZLFORandomMode {
  enum Enum { Smooth = 0, Steps, ChangeOnMIDINote, Count };
  static constexpr const char* Names[Count + 1] = {"Smooth", "Steps", "Change on MIDI note", nullptr};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZLFORandomMode>(text); }
};
