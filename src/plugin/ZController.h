#pragma once
// MIDI controller bindings of a plug-in: ZAudioPlugin::ZController maps a
// MIDI controller to a parameter, ZAudioPlugin::ZNoteController maps notes.
// This is the least the plug-in core needs to create them; learning,
// mapping and their parameters come with the MIDI subsystem.
//
// Main thread; nothing here allocates or throws.
#include "core/ZString.h"
#include "plugin/ZAudioPlugin.h"

// Numbers of the MIDI controllers a plug-in follows.
struct ZMIDIControllerID {
  static constexpr int MainControllerCount = 16;
  // The sixteen main controllers: modulation wheel, breath, expression,
  // then 135 (none) for the rest.
  static constexpr int32 MainControllerDefaults[MainControllerCount] = {1,   2,   11,  135, 135, 135, 135, 135,
                                                                        135, 135, 135, 135, 135, 135, 135, 135};
};

class ZAudioPlugin::ZController : public ZEventTarget {
public:
  ZController(ZAudioPlugin& plugin, int index) : Owner(&plugin), Index(index) {}
  ~ZController() override = default;

  ZAudioPlugin* Owner;
  int32 Index;
  // The target parameter's identifier and its index in the owner's
  // registry (-1: none).
  ZStringT<60> TargetID;
  int32 TargetIndex = -1;
};

class ZAudioPlugin::ZNoteController : public ZEventTarget {
public:
  ZNoteController(ZAudioPlugin& plugin, int index) : Owner(&plugin), Index(index) {}
  ~ZNoteController() override = default;

  ZAudioPlugin* Owner;
  int32 Index;
  ZStringT<60> TargetID;
  int32 TargetIndex = -1;
};
