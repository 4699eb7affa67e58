#pragma once
// ZVoiceInfo: the descriptor of one voice handed to per-voice operations.
// It carries the voice's own random generator (the envelope generator's
// voices draw from it) and the note that started the voice. Header only,
// so the DSP layer below the plug-in layers can take it.
#include "core/ZRand.h"
#include "core/ZTypes.h"

class ZModulationManagerVoice;

struct ZVoiceInfo {
  // The voice's modulation state (borrowed from the voice's owner; null
  // for a voice without modulation sources).
  ZModulationManagerVoice* Modulation = nullptr;

  // One draw of the voice's generator (a 48-bit state stepped like the
  // global one): bits 16 to 47 of the new state. The voice's thread only.
  unsigned int NextRandom() const {
    return unsigned(ZRandT<ZRandBase, unsigned int>::Step(RandomState) >> 16);
  }

  // Drawing advances it even through a const descriptor.
  mutable uint64 RandomState = 0;

  // Which voice of the caller's pool this is.
  int32 Index = 0;
  // The note that started the voice: MIDI channel 0 to 15, key 0 to 127,
  // velocity 0 to 1.
  int32 Channel = 0;
  int32 Note = 0;
  double Velocity = 0.0;
};
