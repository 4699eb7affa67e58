// The controller and note bindings: parameters, stored form, the value
// mapping of controller bindings by mode and the pitch mapping of note
// bindings.
#include "plugin/ZController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ZKeywordResolver.h"
#include "plugin/midi/ZMIDIStore.h"

// Indexed by source ID: 0-127 are the MIDI controllers, 128-134 the specials and 135-150 the main
// controllers. The table therefore holds exactly Count (151) entries, and its order must match the
// enum.
const char* const ZMIDIControllerID::Names[ZMIDIControllerID::Count] = {
    "Global 000 Bank select",
    "Global 001 Modulation wheel",
    "Global 002 Breath controller",
    "Global 003",
    "Global 004 Foot controller",
    "Global 005 Glide time",
    "Global 006 Data entry",
    "Global 007 Volume",
    "Global 008 Balance",
    "Global 009",
    "Global 010 Panorama",
    "Global 011 Expression",
    "Global 012 Effect 1",
    "Global 013 Effect 2",
    "User 014",
    "User 015",
    "User 016 Knob 1",
    "User 017 Knob 2",
    "User 018 Knob 3",
    "User 019 Knob 4",
    "User 020 Knob 5",
    "User 021 Knob 6",
    "User 022 Ctrl 1",
    "User 023 Ctrl 2",
    "User 024 Ctrl 3",
    "User 025 Ctrl 4",
    "User 026 Ctrl 5",
    "User 027 Ctrl 6",
    "User 028 Ctrl 7",
    "User 029 Ctrl 8",
    "User 030 Ctrl 9",
    "User 031 Ctrl 10",
    "X 032",
    "X 033",
    "X 034",
    "X 035",
    "X 036",
    "X 037",
    "X 038",
    "X 039",
    "X 040",
    "X 041",
    "X 042",
    "X 043",
    "X 044",
    "X 045",
    "X 046",
    "X 047",
    "X 048",
    "X 049",
    "X 050",
    "X 051",
    "X 052",
    "X 053",
    "X 054",
    "X 055",
    "X 056",
    "X 057",
    "X 058",
    "X 059",
    "X 060",
    "X 061",
    "X 062",
    "X 063",
    "Pedals 064 Sustain",
    "Pedals 065 Portamento",
    "Pedals 066 Sostenuto",
    "Pedals 067 Soft pedal",
    "Pedals 068 Legato",
    "Pedals 069 Hold 2",
    "Synth 070 Sound variation",
    "Synth 071 Resonance",
    "Synth 072 Release time",
    "Synth 073 Attack time",
    "Synth 074 Cut-off",
    "Synth 075 Control 1",
    "Synth 076 Control 2",
    "Synth 077 Control 3",
    "Synth 078 Control 4",
    "Synth 079 Control 5",
    "Synth 080 Tone 1",
    "Synth 081 Tone 2",
    "Synth 082 Tone 3",
    "Synth 083 Tone 4",
    "Synth 084 Tone 5",
    "Synth 085 Tone 6",
    "Synth 086 Tone 7",
    "Synth 087 Tone 8",
    "Synth 088 Tone 9",
    "Synth 089 Tone 10",
    "Synth 090 Tone 11",
    "Effects 091 Reverb",
    "Effects 092 Tremolo",
    "Effects 093 Chorus",
    "Effects 094 Detune",
    "Effects 095 Phaser",
    "Utility 096",
    "Utility 097",
    "Utility 098",
    "Utility 099",
    "Utility 100",
    "Utility 101",
    "Utility 102",
    "Utility 103",
    "Utility 104",
    "Utility 105",
    "Utility 106",
    "Utility 107",
    "Utility 108",
    "Utility 109",
    "Utility 110",
    "Utility 111",
    "Utility 112",
    "Utility 113",
    "Utility 114",
    "Utility 115",
    "Utility 116",
    "Utility 117",
    "Utility 118",
    "Utility 119",
    "Action 120 All sound off",
    "Action 121 All controllers off",
    "Action 122 Local control",
    "Action 123 All notes off",
    "Action 124 off",
    "Action 125 on",
    "Action 126 Mono on",
    "Action 127 Poly on",
    "Special Aftertouch",
    "Special Pitch-bend",
    "Special Velocity (on & off)",
    "Special Velocity (on)",
    "Special Note on/off",
    "Special Note index",
    "Special Note index (on)",
    "Main 1",
    "Main 2",
    "Main 3",
    "Main 4",
    "Main 5",
    "Main 6",
    "Main 7",
    "Main 8",
    "Main 9",
    "Main 10",
    "Main 11",
    "Main 12",
    "Main 13",
    "Main 14",
    "Main 15",
    "Main 16"};

int ZMIDIControllerID::ParseString(const ZStringT<60>& text) {
  // The resolver is built from Names on the first call only, and a function-local static is
  // initialised once even with concurrent callers.
  static ZKeywordResolver<Count> resolver(Names);
  return resolver.Get(text);
}

// Store writes these texts for Mode and loading parses them back, so changing an entry changes
// what saved documents load as.
const char* const ZNoteControllerMode::Names[ZNoteControllerMode::Count] = {
    "Key",    "Linear",               "Logarithmic", "On/Off",        "On/Off (all octaves)",
    "Switch", "Switch (all octaves)", "Velocity",    "Velocity (on)", "Velocity (off)"};

int ZNoteControllerMode::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count> resolver(Names);
  return resolver.Get(text);
}

namespace {
// One-based display name: index 2 with "Value" gives "3 Value".
std::string ZBindingParameterName(int index, const char* word) { return std::to_string(index + 1) + " " + word; }

template <class P>
void ZSetBindingDouble(P& parameter, double value) {
  // Marks the value changed after setting it, so a reset reaches whatever follows the parameter's
  // changes.
  parameter.Value.Storage.Set(value);
  parameter.Value.Storage.SetChanged();
}

// What both binding kinds share: the Enabled switch and the Value and
// MaxValue proxies reading their texts from the target.
template <class B>
void ZSetUpBindingValues(B& b, ZAudioPlugin& plugin, int index) {
  b.Enabled.SetB(nullptr, ZBindingParameterName(index, "Enabled").c_str(), "~", "", false);
  b.Value.SetD(nullptr, ZBindingParameterName(index, "Value").c_str(), "~", "");
  // MaxValue's default and stored value become 1 before SetD registers it, so it starts at 1
  // rather than 0.
  b.MaxValue.Value.Default = 1;
  b.MaxValue.Value.Storage.Set(1);
  b.MaxValue.SetD(nullptr, ZBindingParameterName(index, "MaxValue").c_str(), "~", "");
  b.Value.Plugin = &plugin;
  b.MaxValue.Plugin = &plugin;
  // The proxies keep a pointer to TargetIndex, not a copy, so they follow the binding whenever
  // Store or SetUndefined changes its target.
  b.Value.Index = &b.TargetIndex;
  b.MaxValue.Index = &b.TargetIndex;
}

template <class B>
void ZResetBindingValues(B& b) {
  // With index -1 and an empty ID the binding is undefined (IsDefined false); the values return to
  // Store's defaults of 0 and 1.
  b.TargetIndex = -1;
  b.TargetID = ZStringT<60>();
  b.Enabled.SetOn(false);
  ZSetBindingDouble(b.Value, 0.0);
  ZSetBindingDouble(b.MaxValue, 1.0);
}

// "ParameterName": saving writes it (false when empty: nothing more is
// written); loading resolves it (false when empty).
template <class B>
bool ZStoreBindingTarget(B& binding, ZXmlStore& store) {
  static const ZStringAndHashT<24> key("ParameterName");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // Saving a binding without a target writes no name and returns false, so the caller writes
    // nothing beyond Enabled.
    if (binding.TargetID.IsEmpty()) return false;
    item.SetAttribute(key, ZVariant(binding.TargetID));
    return true;
  }
  binding.TargetID = item.GetAttribute(key, ZStringT<60>());
  // On load, a missing name resets the whole binding through SetUndefined, which also switches off
  // the Enabled value read just before.
  if (binding.TargetID.IsEmpty()) {
    binding.SetUndefined();
    return false;
  }
  ZStringT<60> resolved;
  // When the owner finds the ID, the name it reports replaces the stored one. Otherwise
  // TargetIndex stays negative and the stored name is kept, so the binding stays defined.
  binding.TargetIndex = binding.Owner->GetParameterByID(binding.TargetID, &resolved);
  if (binding.TargetIndex >= 0 && !resolved.IsEmpty()) binding.TargetID = resolved;
  return true;
}
}  // namespace

// --- Controller bindings -----------------------------------------------------------------------

ZAudioPlugin::ZController::ZController(ZAudioPlugin& plugin, int index) : Owner(&plugin), Index(index) {
  ZSetUpBindingValues(*this, plugin, index);
  Invert.SetB(nullptr, ZBindingParameterName(index, "Invert").c_str(), "~", "", false);
  Range.Value.Default = 1;
  Range.Value.Storage.Set(1);
  Range.SetD(nullptr, ZBindingParameterName(index, "Range").c_str(), "~", "");
  // The names are set before SetE registers the enum with its default source 1.
  Controller.SetNames(ZMIDIControllerID::Names, ZMIDIControllerID::Count);
  Controller.SetE(nullptr, ZBindingParameterName(index, "Controller").c_str(), "~", "", 1);
}

ZAudioPlugin::ZController::~ZController() = default;

void ZAudioPlugin::ZController::SetUndefined() {
  ZResetBindingValues(*this);
  Invert.SetOn(false);
  ZSetBindingDouble(Range, 1.0);
  // Source 1 is set through SetSource so the change flag is set as for the other parameters; Mode
  // 4 maps from Value to MaxValue.
  SetSource(1);
  Channel = 0;
  Mode = 4;
  Interpolated = true;
  Trigger = false;
  Toggle = false;
  LastSwitchState = false;
}

void ZAudioPlugin::ZController::Store(ZXmlStore& store) {
  Enabled.StoreValue(store, ZStringT<60>("Enabled"), false);
  // Enabled comes first so it is saved even for a binding without a target; a false return skips
  // every later field, whether saving or loading.
  if (!ZStoreBindingTarget(*this, store)) return;
  Value.StoreValue(store, ZStringT<60>("Value"), 0.0);
  MaxValue.StoreValue(store, ZStringT<60>("MaxValue"), 1.0);
  Range.StoreValue(store, ZStringT<60>("Range"), 1.0);
  Invert.StoreValue(store, ZStringT<60>("Invert"), false);
  ZStoreMIDIInt(store, "Channel", Channel, 0);
  // Saving writes the current source; loading overwrites this local, which is applied after the
  // range check below.
  int32 source = GetSource();
  ZStoreMIDIInt(store, "Controller", source, 1);
  // A source past the main controllers would read beyond their table.
  if (store.IsLoading()) SetSource(source >= 0 && source < ZMIDIControllerID::Count ? source : 1);
  ZStoreMIDIInt(store, "FullRange", Mode, 4);
  ZStoreMIDIFlag(store, "Interpolated", Interpolated, true);
  ZStoreMIDIFlag(store, "Trigger", Trigger, false);
  ZStoreMIDIFlag(store, "Toggle", Toggle, false);
}

double ZAudioPlugin::ZController::MapValue(double d) const {
  // h is the base value and o the range; u maps d from -1..1 onto 0..1.
  const double h = GetBaseValue();
  const double o = GetRange();
  const double u = (d + 1.0) / 2.0;
  double v;
  switch (Mode) {
    case 0:
      // Mode 0 swings around h, limited by the distance to both ends: h 0.5, o 0.4 and d 1 give
      // min(0.5, 0.5, 0.2) = 0.2, so v is 0.7.
      v = h + d * std::min({h, 1.0 - h, o / 2.0});
      break;
    case 1: {
      const double low = o / 2.0, high = 1.0 - o / 2.0;
      // Mode 1 moves the centre inwards so the whole range o fits: h 0.1 and o 0.4 give centre
      // 0.2, and d -1 gives 0.
      const double c = h < low ? low : (h > high ? high : h);
      v = c + d * o / 2.0;
      break;
    }
    case 2:
      // Mode 2 rises from h by at most o without passing 1: h 0.8, o 0.5 and d 1 give 0.8 +
      // min(0.5, 0.2) = 1.
      v = h + u * std::min(o, 1.0 - h);
      break;
    case 3:
      // Mode 3 falls from h by at most o and never below 0.
      v = h - u * std::min(o, h);
      break;
    case 4:
      // Mode 4 uses MaxValue instead of Range: h 0.2, MaxValue 0.6 and d 0 give u 0.5 and v 0.4. A
      // MaxValue below h makes the value fall as d rises.
      v = h + u * (GetMaxValue() - h);
      break;
    default:
      // Any other Mode value leaves the target at its base value.
      v = h;
      break;
  }
  // Whatever the chosen mode produced is limited to 0..1 here.
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// --- Note bindings -----------------------------------------------------------------------------

ZAudioPlugin::ZNoteController::ZNoteController(ZAudioPlugin& plugin, int index) : Owner(&plugin), Index(index) {
  ZSetUpBindingValues(*this, plugin, index);
  // Each bound is followed by OnRangeChanged, and both are in place before SetI registers the
  // parameter with default 0.
  Shift.Value.Min = -48;
  Shift.Value.OnRangeChanged();
  Shift.Value.Max = 48;
  Shift.Value.OnRangeChanged();
  Shift.SetI(nullptr, ZBindingParameterName(index, "Shift").c_str(), "~", "", 0);
}

ZAudioPlugin::ZNoteController::~ZNoteController() = default;

void ZAudioPlugin::ZNoteController::SetUndefined() {
  ZResetBindingValues(*this);
  // These defaults match the ones Store falls back to: Logarithmic mode, note 48 and keys 0-127.
  Shift.Value.Storage.Set(0);
  Mode = ZNoteControllerMode::Logarithmic;
  Channel = 0;
  Note = 48;
  NoteMin = 0;
  NoteMax = 127;
  OutsideRangeAllowed = false;
}

void ZAudioPlugin::ZNoteController::Store(ZXmlStore& store) {
  Enabled.StoreValue(store, ZStringT<60>("Enabled"), false);
  if (!ZStoreBindingTarget(*this, store)) return;
  Value.StoreValue(store, ZStringT<60>("Value"), 0.0);
  MaxValue.StoreValue(store, ZStringT<60>("MaxValue"), 1.0);
  Shift.StoreValue(store, ZStringT<60>("Shift"), 0);
  static const ZStringAndHashT<24> modeKey("Mode");
  static const ZStringAndHashT<24> logKey("Logarithmic");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // An out-of-range Mode is saved as the name at index 0, "Key".
    const int mode = Mode >= 0 && Mode < ZNoteControllerMode::Count ? Mode : 0;
    item.SetAttribute(modeKey, ZVariant(ZStringT<60>(ZNoteControllerMode::Names[mode])));
  } else {
    // Within its range: the pitch mapping takes it as semitones.
    Shift.Value.Storage.Set(std::clamp(Shift.GetInt(), -48, 48));
    // An unknown name parses as -1 and becomes 0 (Key); a missing attribute gives Logarithmic.
    if (item.HasAttribute(modeKey))
      Mode = std::max(ZNoteControllerMode::ParseString(item.GetAttribute(modeKey, ZStringT<60>())), 0);
    else
      Mode = ZNoteControllerMode::Logarithmic;
    // When present, the older attribute decides alone: nonzero gives Logarithmic and zero gives
    // Linear, whatever "Mode" said.
    if (item.HasAttribute(logKey))
      Mode = item.GetAttribute().GetInt32() != 0 ? ZNoteControllerMode::Logarithmic : ZNoteControllerMode::Linear;
  }
  ZStoreMIDIInt(store, "Channel", Channel, 0);
  ZStoreMIDIInt(store, "Note", Note, 48);
  ZStoreMIDIInt(store, "NoteMin", NoteMin, 0);
  ZStoreMIDIInt(store, "NoteMax", NoteMax, 127);
  // "FONR" is the stored key of OutsideRangeAllowed; it defaults to false.
  ZStoreMIDIFlag(store, "FONR", OutsideRangeAllowed, false);
}

bool ZAudioPlugin::ZNoteController::GetValue(char key, double offset, double& value) const {
  const int k = key;
  // A rejected key returns false before anything is computed, and value is left untouched.
  if (!OutsideRangeAllowed && (k < NoteMin || k > NoteMax)) return false;
  // Key 69 gives 440 because 69/12 is 5.75; each twelve semitones up doubles the frequency.
  auto frequency = [](double note) { return 440.0 * std::pow(2.0, note / 12.0 - 5.75); };
  // t over [low, high]; equal ends have no width: 0 at or below, 1 above.
  auto position = [](double x, double low, double high) {
    // Handling equal ends first avoids a division by zero.
    if (high == low) return x > high ? 1.0 : 0.0;
    const double t = (x - low) / (high - low);
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  };
  double t;
  if (Mode == ZNoteControllerMode::Key) {
    // Key mode uses the played key alone, without Shift or offset: NoteMin 48, NoteMax 72 and key
    // 60 give t 0.5.
    t = position(double(k), double(NoteMin), double(NoteMax));
  } else {
    // Every mode other than Key reaches this branch: Logarithmic takes the log formula and any
    // other mode the linear one.
    const double f = frequency(double(k) + Shift.GetInt() + offset);
    // The full keyboard uses a fixed scale and offset instead of the end frequencies, and t is not
    // clamped here; only v is limited below.
    if (NoteMin == 0 && NoteMax == 127) {
      t = Mode == ZNoteControllerMode::Logarithmic ? std::log10(f) / 3.0 - 0.4336766652213271
                                                   : (f / 440.0) * 0.022022022022022022 - 0.001001001001001001;
    } else {
      // The ends use NoteMin and NoteMax without Shift or offset, so a shift moves the key against
      // a fixed range.
      const double fmin = frequency(NoteMin), fmax = frequency(NoteMax);
      t = Mode == ZNoteControllerMode::Logarithmic ? position(std::log10(f), std::log10(fmin), std::log10(fmax))
                                                   : position(f, fmin, fmax);
    }
  }
  const double low = GetBaseValue();
  // Base 0.2, MaxValue 0.8 and t 0.5 give 0.5; a MaxValue below the base makes higher keys give
  // lower values.
  double v = low + (GetMaxValue() - low) * t;
  v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
  value = v;
  return true;
}
