#pragma once
// MIDI bindings of a plug-in: ZAudioPlugin::ZController lets a controller,
// pressure, pitch bend, note velocity or number (or one of the plug-in's
// sixteen main controllers) drive a parameter; ZAudioPlugin::ZNoteController
// lets notes drive one by pitch, by one key or by velocity. The plug-in
// routes the events to them (ZAudioPlugin's MIDI handlers) and stores them.
//
// Construction, SetUndefined and Store run on the main thread (Store under
// the plug-in's state lock; it throws what the document throws, never of
// its own: loaded values are clamped or fall back). GetValue is pure and
// safe on the audio thread.
#include "core/ZString.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"
#include "plugin/modulation/ZParameterProxy.h"

// Sources of a controller binding: 0-127 the MIDI controllers, then the
// specials, then the plug-in's sixteen main controllers.
struct ZMIDIControllerID {
  enum Enum : int32 {
    Aftertouch = 128,
    PitchBend = 129,
    Velocity = 130,
    VelocityOn = 131,
    NoteOnOff = 132,
    NoteIndex = 133,
    NoteIndexOn = 134,
    Main1 = 135,
    Count = 151
  };
  static const char* const Names[Count];
  // The index of the name (ASCII case ignored), or -1.
  static int ParseString(const ZStringT<60>& text);

  static constexpr int MainControllerCount = 16;
  // The sixteen main controllers: modulation wheel, breath, expression,
  // then 135 (none) for the rest.
  static constexpr int32 MainControllerDefaults[MainControllerCount] = {1,   2,   11,  135, 135, 135, 135, 135,
                                                                        135, 135, 135, 135, 135, 135, 135, 135};
};

// What notes do to a note binding's target.
struct ZNoteControllerMode {
  enum Enum : int32 {
    Key = 0,
    Linear = 1,
    Logarithmic = 2,
    OnOff = 3,
    OnOffAllOctaves = 4,
    Switch = 5,
    SwitchAllOctaves = 6,
    Velocity = 7,
    VelocityOn = 8,
    VelocityOff = 9,
    Count = 10
  };
  static const char* const Names[Count];
  static int ParseString(const ZStringT<60>& text);
};

class ZAudioPlugin::ZController : public ZEventTarget {
public:
  ZController(ZAudioPlugin& plugin, int index);
  ~ZController() override;
  ZController(const ZController&) = delete;
  ZController& operator=(const ZController&) = delete;

  // A binding with a target name.
  bool IsDefined() const { return !TargetID.IsEmpty(); }
  // No target; every parameter and setting back to its default.
  void SetUndefined();
  // Saves or loads the binding as attributes of the store's current item.
  // A source outside 0-150 loads as 1.
  void Store(ZXmlStore& store);

  // The parameters' own values.
  bool IsEnabled() const { return Enabled.IsOn(); }
  double GetBaseValue() const { return double(Value.Value.Storage.Get()); }
  double GetMaxValue() const { return double(MaxValue.Value.Storage.Get()); }
  double GetRange() const { return double(Range.Value.Storage.Get()); }
  int GetSource() const { return Controller.GetIndex(); }
  void SetSource(int id) {
    Controller.Value.Storage.Set(id);
    Controller.Value.Storage.SetChanged();
  }
  // The target value for source value v (0..1) by mode, limited to 0..1:
  // d = 2v - 1 (sign changed by Invert) for continuous use, or d = +-1 for
  // a trigger; u = (d + 1) / 2.
  double MapValue(double d) const;

  ZAudioPlugin* Owner;
  int32 Index;
  ZParameterBool Enabled;
  ZParameterBool Invert;
  // Base and end values, shown in the target's units.
  ZParameterTextProxy_FromAudioPlugin Value;
  ZParameterTextProxy_FromAudioPlugin MaxValue;
  ZParameterDoubleT<ZValuePercents, double> Range{0.0, 1.0};
  // The target's index in the owner's registry (-1: none) and identifier.
  int32 TargetIndex = -1;
  ZStringT<60> TargetID;
  // "FullRange": 0 symmetric, 1 pushed inwards, 2 upwards, 3 downwards,
  // 4 from Value to MaxValue.
  int32 Mode = 4;
  bool Interpolated = true;
  bool Trigger = false;
  bool Toggle = false;
  // Whether the last value was at or above 0.5 (Toggle's press detection).
  bool LastSwitchState = false;
  // 0 any channel, 1-16 one channel.
  int32 Channel = 0;
  ZParameterEnumT<ZMIDIControllerID> Controller;
};

class ZAudioPlugin::ZNoteController : public ZEventTarget {
public:
  ZNoteController(ZAudioPlugin& plugin, int index);
  ~ZNoteController() override;
  ZNoteController(const ZNoteController&) = delete;
  ZNoteController& operator=(const ZNoteController&) = delete;

  bool IsDefined() const { return !TargetID.IsEmpty(); }
  void SetUndefined();
  // "Mode" is stored by name; an older "Logarithmic" attribute overrides it.
  void Store(ZXmlStore& store);
  // The pitch mapping of the Key, Linear and Logarithmic modes for key
  // shifted by offset semitones (and Shift); false for a key outside
  // NoteMin..NoteMax unless outside keys are allowed. With equal ends t is
  // 0 at or below them, 1 above.
  bool GetValue(char key, double offset, double& value) const;

  bool IsEnabled() const { return Enabled.IsOn(); }
  double GetBaseValue() const { return double(Value.Value.Storage.Get()); }
  double GetMaxValue() const { return double(MaxValue.Value.Storage.Get()); }

  ZAudioPlugin* Owner;
  int32 Index;
  ZParameterBool Enabled;
  ZParameterTextProxy_FromAudioPlugin Value;
  ZParameterTextProxy_FromAudioPlugin MaxValue;
  // Semitones added to the played key, -48..48.
  ZParameterIntT<ZValueNumber<int, int, 1, 0> > Shift;
  int32 TargetIndex = -1;
  ZStringT<60> TargetID;
  int32 Mode = ZNoteControllerMode::Logarithmic;
  int32 Channel = 0;
  int32 Note = 48;
  int32 NoteMin = 0;
  int32 NoteMax = 127;
  // "FONR": pitch modes also answer keys outside NoteMin..NoteMax.
  bool OutsideRangeAllowed = false;
};
