#pragma once
// MIDI controller bindings of a plug-in: ZAudioPlugin::ZController maps a
// MIDI controller to a parameter, ZAudioPlugin::ZNoteController maps notes.
// This is the least the plug-in core needs to create them; learning,
// mapping and their parameters come with the MIDI subsystem.
//
// Main thread; nothing here allocates or throws, except Store, which throws
// what the store throws.
#include "core/ZString.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"

namespace ZPrivate {
// A MIDI binding's target in a settings document: "ParameterName"; loading
// looks the target up again (-1 when the name is empty).
template <class B>
void ZStoreMIDIBinding(B& binding, ZXmlStore& store) {
  static const ZStringAndHashT<24> key("ParameterName");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    item.SetAttribute(key, ZVariant(binding.TargetID));
    return;
  }
  binding.TargetID = item.GetAttribute(key, ZStringT<60>());
  binding.TargetIndex = binding.TargetID.IsEmpty() ? -1 : binding.Owner->GetParameterByID(binding.TargetID);
}
}  // namespace ZPrivate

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

  // A binding with a target name.
  bool IsDefined() const { return !TargetID.IsEmpty(); }
  void SetUndefined() {
    TargetID = ZStringT<60>();
    TargetIndex = -1;
  }
  void Store(ZXmlStore& store) { ZPrivate::ZStoreMIDIBinding(*this, store); }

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

  bool IsDefined() const { return !TargetID.IsEmpty(); }
  void SetUndefined() {
    TargetID = ZStringT<60>();
    TargetIndex = -1;
  }
  void Store(ZXmlStore& store) { ZPrivate::ZStoreMIDIBinding(*this, store); }

  ZAudioPlugin* Owner;
  int32 Index;
  ZStringT<60> TargetID;
  int32 TargetIndex = -1;
};
