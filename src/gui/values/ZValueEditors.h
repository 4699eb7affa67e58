#pragma once
// The arithmetic of the value text editors: the frequency an edit text
// stands for, notes of frequencies and back (the piano editor), and the
// milliseconds of a tempo-synchronised note length (the tempo-sync
// editor). Pure functions; any thread.
#include "core/ZString.h"

struct ZValueTextEditors {
  // The note lengths the sync editor offers, shortest first, three per
  // length (triplet, straight, dotted): "1/128 T" ... "32 D".
  static constexpr int SyncCount = 39;
  static constexpr int SyncDefault = 16;  // "1/4"
  static const char* const SyncNames[SyncCount];

  // The number in text, times 1000 when it holds "kHz", limited to
  // [0.00001, 20000] Hz.
  static double FrequencyOfText(const ZStringT<60>& text);
  // The nearest note (0..127) of a frequency with A (note 69) at tuning.
  static int NoteOfFrequency(double hz, double tuning);
  static double FrequencyOfNote(int note, double tuning);
  // The milliseconds of sync entry index at tempo (beats per minute); false
  // (and nothing written) for an index outside the table or a tempo that is
  // not a finite number above 0.
  static bool SyncMilliseconds(int index, double tempo, double& milliseconds);
  // A number as the editors write it (4 digits).
  static ZStringT<60> Format(double value);
};
