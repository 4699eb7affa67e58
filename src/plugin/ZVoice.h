#pragma once
// ZVoiceData: the base of the per-voice data a plug-in that processes voice
// by voice lays out in memory its caller provides (AllocateVoice). A host
// of modules packs one such block per module into one allocation, so the
// base has a fixed 40-byte layout.
#include "core/ZTypes.h"
#include "plugin/ZVoiceInfo.h"

class ZAudioPlugin;

struct ZVoiceData {
  virtual ~ZVoiceData() = default;
  // Gives the voice's resources back; nothing here.
  virtual void Release() {}

  // Free for the plug-in that built the block.
  uint64 Word1 = 0;
  uint64 Word2 = 0;
  // The plug-in whose voice this is; null for a placeholder block.
  ZAudioPlugin* Owner = nullptr;
  // Set while the owner's voice was created and runs.
  uint8 Active = 0;
  // Free for the block's owner (a modular voice keeps its plan generation
  // here).
  int32 Value = 0;
};
static_assert(sizeof(ZVoiceData) == 40, "the voice block layout is fixed");
