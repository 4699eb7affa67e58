/*
 * Builds and drives the tempo-sync parameter group. InitParameters creates the switch, the length
 * and type lists, and whichever of phase, count and modify the option bits ask for. Update folds
 * their values into NoteLengthValue, in cycles per whole note. Process and ProcessNoPhase combine
 * that value with the host tempo to give a rate, a phase or a cycle length in samples. Store saves
 * each setting only when it differs from its default; on loading it brings every value into range
 * and finishes with Update, so NoteLengthValue follows what was loaded. The option bits must be
 * set before InitParameters.
 */
#include "plugin/ZAudioPluginHostSync.h"

#include <climits>
#include <cmath>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"

namespace {

// Multiplies the cycles per whole note of each note type.
constexpr double NoteTypeFactors[ZAudioPluginHostSyncBase::NoteTypeCount] = {1.0, 1.5, 4.0 / 3.0, 1.25};

// The stored length is the base-2 logarithm of the cycles per whole note,
// which is the index minus this.
constexpr int StoredLengthOffset = 7;
// Index 9 reads NoteLengthValues[9] = 4 cycles per whole note, listed as "1 / 4". This is only the
// parameter's default; Store treats index 7 as its default.
constexpr int DefaultLengthIndex = 9;
// The phase is in cycles, so 0.25 is a quarter cycle.
constexpr double DefaultPhase = 0.25;
constexpr double DefaultModify = 1.0;
constexpr int32 OptionsVersion = 110300;

const char* const EnabledHelp =
    "<name>Synchronization panel</name> contains parameters for the to-host synchronization.";
const char* const LengthHelp = "<name>Length</name> defines the note length to be used.";
const char* const TypeHelp =
    "<name>Type</name> defines the note type, such as straight notes or triplets, to be used. Together the "
    "<reference>Length</reference> and <reference>Type</reference> determine the actual time/delay. "
    "<p><example>Example: '1/4 Straight' at 120 bpm = a delay of 500 ms, '1/4 Triplet' at 160 bpm = a delay of "
    "281.25 ms.</example>";
const char* const PhaseHelp = "<name>Phase</name> defines the phase offset of the to-host synchronization.";
const char* const ModifyHelp =
    "<name>Modify</name> lets you change the sync time, so that it may not be accurate anymore. This can be very "
    "musical, since a little inaccuracy is generally quite natural.";
const char* const CountHelp =
    "<name>Count</name> defines the number of the units, hence multiplies of the sync length.";

// index into 0 .. count - 1.
int Limit(int index, int count) { return index < 0 ? 0 : (index >= count ? count - 1 : index); }

// The literal followed by the suffix.
ZStringT<60> WithSuffix(const ZStringT<60>& literal, const ZStringT<60>& suffix) {
  ZStringT<60> text(literal);
  text << suffix;
  return text;
}

// A continuous parameter over min .. max whose value and default start at
// defaultValue, set up under the identifier literal followed by the suffix.
template <class P>
void SetUpFraction(P& parameter, double min, double max, double defaultValue, ZPlugin* plugin, const char* name,
                   const char* identifier, const char* help, const ZStringT<60>& suffix) {
  // The range is set and announced before the default. The storage is written only when it
  // differs, so an unchanged value is not set again.
  parameter.Value.Min = min;
  parameter.Value.Max = max;
  parameter.Value.OnRangeChanged();
  parameter.Value.Default = defaultValue;
  if (parameter.Value.Storage.Get() != defaultValue) parameter.Value.Storage.Set(defaultValue);
  parameter.SetD(plugin, name, WithSuffix(identifier, suffix), help);
}

// The integer stored under name brought into min .. max after adding
// offset, or fallback without the attribute (or for NaN).
int LoadInt(const ZXmlItem& item, const ZStringT<60>& name, int offset, int fallback, int min, int max) {
  double number;
  // The fallback is returned as it is, without the offset or the clamp. A stored number gets the
  // offset first: for Length, a stored -2 gives -2 + 7 = 5, and a stored 20 gives 27, which is
  // clamped to 14.
  if (!item.HasAttribute(name) || !ZPrivate::ReadStoredNumber(item.GetAttribute(), number)) return fallback;
  return ZPrivate::ClampStoredNumber(number + offset, min, max);
}

// A stored switch: on for any non-zero number, off without the attribute
// (or for NaN).
bool LoadSwitch(const ZXmlItem& item, const ZStringT<60>& name) {
  double number;
  // Without the attribute, the number is never read.
  return item.HasAttribute(name) && ZPrivate::ReadStoredNumber(item.GetAttribute(), number) && number != 0;
}

}  // namespace

const double ZAudioPluginHostSyncBase::NoteLengthValues[NoteLengthCount] = {
    1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 4, 8, 16, 32, 64, 128};
const char* const ZAudioPluginHostSyncBase::NoteTypeNames[NoteTypeCount] = {"Straight", "Triplets", "Dotted",
                                                                             "Tuplets"};
const char* const ZAudioPluginHostSync::NoteLengthNames[NoteLengthCount] = {
    "128", "64", "32", "16", "8", "4", "2", "1", "1 / 2", "1 / 4", "1 / 8", "1 / 16", "1 / 32", "1 / 64", "1 / 128"};
const char* const ZAudioPluginHostSync::NoteLengthNamesDoubleSpeed[NoteLengthCount] = {
    "64", "32", "16", "8", "4", "2", "1", "1 / 2", "1 / 4", "1 / 8", "1 / 16", "1 / 32", "1 / 64", "1 / 128", "1 / 256"};

// --- ZAudioPluginHostSyncBase ------------------------------------------------------------

ZAudioPluginHostSyncBase::~ZAudioPluginHostSyncBase() = default;

void ZAudioPluginHostSyncBase::InitParameterEnabled(ZPlugin* plugin) {
  ZStringT<60> name("Synchronization");
  if (!Suffix.IsEmpty()) {
    name << ZStringT<60>(" ");
    name << Suffix;
  }
  Enabled.SetG(plugin, name, WithSuffix("sync", Suffix), EnabledHelp, false, false);
  Enabled.SetShortName("Sync");
}

void ZAudioPluginHostSyncBase::Process(const ZMIDIState& state, double& phase, double& rate,
                                       double sampleRate) const {
  // Only a negative tempo counts as no tempo here; a tempo of 0 passes and gives a rate of 0.
  if (!Enabled.IsOn() || state.Tempo < 0) return;
  // Example: 120 bpm, a value of 4 and 48000 Hz give 120 * 4 / (48000 * 240), about 0.0000417
  // cycles per sample. That is one cycle every 24000 samples, or 500 ms.
  rate = state.Tempo * NoteLengthValue / (sampleRate * 240);
  // The position times 0.25 is in whole notes, so the product counts cycles. For example, position
  // 8 with a value of 4 gives 8 cycles plus GetPhase().
  if ((state.Flags & ZMIDIState::Playing) && state.SongPosition >= 0)
    phase = state.SongPosition * 0.25 * NoteLengthValue + GetPhase();
}

int ZAudioPluginHostSyncBase::ProcessNoPhase(const ZMIDIState& state, double samples) const {
  // A tempo of 0 would divide by zero: it counts as no tempo.
  if (!Enabled.IsOn() || !(state.Tempo > 0)) return 0;
  // Example: 48000 samples per second, 120 bpm and a value of 4 give 48000 * 240 / 480 = 24000
  // samples per cycle.
  const double length = samples * 240 / (state.Tempo * NoteLengthValue);
  // This catches NaN and negative lengths, such as those from a NoteLengthValue still at -1 before
  // the first Update.
  if (!(length > 0)) return 0;
  // Checked before the cast, since the int range cannot hold larger lengths.
  if (length >= double(INT_MAX)) return INT_MAX;
  return int(length);
}

// --- ZAudioPluginHostSync ---------------------------------------------------------------

ZAudioPluginHostSync::~ZAudioPluginHostSync() = default;

void ZAudioPluginHostSync::InitParameters(ZPlugin* plugin) {
  InitParameterEnabled(plugin);
  // Two to five parameters shown in rows of two or three.
  int optional = 0;
  // Example: phase and count make two optional parameters, four in all with length and type, so
  // two columns. One or three optional parameters give three columns.
  for (uint8 bit : {OptionPhase, OptionCount, OptionModify})
    if (Options & bit) ++optional;
  Enabled.SetColumns(optional % 2 == 1 ? 3 : 2);

  // Both name tables have NoteLengthCount entries, so either one serves the same indices.
  Length.SetNames((Options & OptionDoubleSpeedNames) ? NoteLengthNamesDoubleSpeed : NoteLengthNames,
                  NoteLengthCount);
  Length.SetE(plugin, "Length", WithSuffix("synclength__", Suffix), LengthHelp, DefaultLengthIndex);
  Type.SetNames(NoteTypeNames, NoteTypeCount);
  Type.SetE(plugin, "Type", WithSuffix("synctype", Suffix), TypeHelp, 0);

  if (Options & OptionPhase) SetUpFraction(Phase, 0, 1, DefaultPhase, plugin, "Phase", "syncphase", PhaseHelp, Suffix);
  if (Options & OptionModify) {
    SetUpFraction(Modify, 0.5, 1.5, DefaultModify, plugin, "Modify", "syncmodify", ModifyHelp, Suffix);
    Modify.Value.Origin = 0.5;
    Modify.SetVersion(OptionsVersion);
  }
  if (Options & OptionCount) {
    // Count runs from 1 to 64; each end is set on its own, with OnRangeChanged after each.
    Count.Value.Min = 1;
    Count.Value.OnRangeChanged();
    Count.Value.Max = 64;
    Count.Value.OnRangeChanged();
    Count.SetI(plugin, "Count", WithSuffix("synccount", Suffix), CountHelp, 1);
    Count.SetVersion(OptionsVersion);
  }
}

void ZAudioPluginHostSync::Update() {
  // Loading and the parameters keep the indices in range; limiting them
  // again keeps a bad value from reading outside the tables.
  double value = NoteLengthValues[Limit(Length.GetIndex(), NoteLengthCount)];
  const int type = Type.GetIndex();
  // Type 0 (straight), or an index outside the table, leaves the value unscaled.
  if (type >= 1 && type < NoteTypeCount) value *= NoteTypeFactors[type];
  // Example: length index 9 (4 cycles), triplets (x1.5) and a count of 2 give 4 * 1.5 / 2 = 3
  // cycles per whole note. A count of 0 or less is not used as a divisor.
  if ((Options & OptionCount) && Count.GetInt() > 0) value /= Count.GetInt();
  if (Options & OptionModify) value /= Modify.GetProcessingValue();
  NoteLengthValue = value;
}

double ZAudioPluginHostSync::GetPhase() const { return (Options & OptionPhase) ? Phase.GetProcessingValue() : 0.0; }

void ZAudioPluginHostSync::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (Enabled.IsOn()) item.SetAttribute("Enabled", ZVariant(char(1)));
    // Length is stored relative to index 7, so index 9 writes 2 and index 7 writes nothing.
    if (Length.GetIndex() != StoredLengthOffset)
      item.SetAttribute("Length", ZVariant(int(Length.GetIndex() - StoredLengthOffset)));
    if (Type.GetIndex() != 0) item.SetAttribute("Type", ZVariant(int(Type.GetIndex())));
  } else {
    // Every base value is set, so an absent attribute resets the setting rather than keeping its
    // current value.
    Enabled.SetOn(LoadSwitch(item, "Enabled"));
    Length.Value.Storage.Set(
        LoadInt(item, "Length", StoredLengthOffset, StoredLengthOffset, 0, NoteLengthCount - 1));
    Length.Value.EnsureRange();
    // LoadInt alone keeps Type in range; an absent Type gives 0, straight.
    Type.Value.Storage.Set(LoadInt(item, "Type", 0, 0, 0, NoteTypeCount - 1));
  }
  if (Options & OptionPhase) Phase.StoreValue(store, "Phase", DefaultPhase);
  if (Options & OptionCount) Count.StoreValue(store, "Count", 1);
  if (Options & OptionModify) Modify.StoreValue(store, "Modify", DefaultModify);
  // Saving ends here; the steps below only apply what was loaded.
  if (store.IsSaving()) return;
  // Phase and modify are copied whether or not their options are set, since both are members in
  // any case.
  Phase.CopyValueToPrevious();
  Modify.CopyValueToPrevious();
  // Runs last, once every parameter holds its loaded value.
  Update();
}
