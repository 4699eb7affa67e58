#pragma once
// ZVoiceInfo and ZVoiceData: what a plug-in that processes voice by voice
// is handed for one voice. This is the least the plug-in core needs (the
// voice's identity and the base of per-voice data); the voice fields of the
// modular engine come with it.
#include "core/ZTypes.h"
#include "plugin/ZVoiceInfo.h"

// The base of a module's per-voice data objects.
struct ZVoiceData {
  virtual ~ZVoiceData() = default;
  // Gives the voice's resources back; nothing here.
  virtual void Release() {}
};
