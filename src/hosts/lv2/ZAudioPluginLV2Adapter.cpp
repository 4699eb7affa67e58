// The LV2 adapter: set-up from the host's features, ports, the block
// (control ports, time:Position, audio, latency) and the state interface.
#include "hosts/lv2/ZAudioPluginLV2Adapter.h"

#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "core/ZNoWaitScope.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/lv2/ZLV2Entry.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

namespace {
// An integer option's value (atom:Int or atom:Long), or -1.
int64_t ZLV2IntOption(const LV2_Options_Option& o, LV2_URID intType, LV2_URID longType) {
  // The callers take only results above zero, so a missing value, a type other than the two or a
  // size that does not fit its type simply leaves the option unset.
  if (!o.value) return -1;
  if (o.type == intType && o.size == sizeof(int32_t)) return *static_cast<const int32_t*>(o.value);
  if (o.type == longType && o.size == sizeof(int64_t)) return *static_cast<const int64_t*>(o.value);
  return -1;
}

// A number of a time:Position property (float, double, int or long).
bool ZLV2Number(const LV2_Atom* atom, const LV2_URID (&types)[4], double& out) {
  // A property absent from the event arrives as null. Each false return leaves out untouched, so
  // the caller keeps the value it had.
  if (!atom) return false;
  double v = 0.0;
  // The types array must be ordered float, double, int, long, as ReadPositionEvents builds it.
  if (atom->type == types[0] && atom->size >= sizeof(float)) v = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
  else if (atom->type == types[1] && atom->size >= sizeof(double))
    v = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
  else if (atom->type == types[2] && atom->size >= sizeof(int32_t))
    v = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
  else if (atom->type == types[3] && atom->size >= sizeof(int64_t))
    v = double(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
  else
    return false;
  // One infinity or NaN let through would stay in the kept position and spoil every later sum made
  // from it.
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

// Comparing bits makes an unchanged NaN equal to itself, which == would report as a change in each
// block. The price is that 0.0 and -0.0 count as different.
bool ZLV2SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
}  // namespace

ZAudioPluginLV2Adapter::ZAudioPluginLV2Adapter(ZAudioPlugin& plugin, int channels, double rate,
                                               const LV2_Feature* const* features) {
  mLayout.Channels = channels < 2 ? 1 : 2;
  SetPlugin(plugin, ZStringT<60>("LV2"));
  LV2_Options_Option* options = nullptr;
  // The feature array ends with a null entry, and the array itself may be null.
  for (int i = 0; features && features[i]; ++i) {
    if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) mMap = static_cast<LV2_URID_Map*>(features[i]->data);
    if (std::strcmp(features[i]->URI, LV2_OPTIONS__options) == 0)
      options = static_cast<LV2_Options_Option*>(features[i]->data);
  }
  // A NaN rate fails both comparisons and so is invalid too.
  mRateValid = rate >= MinSampleRate && rate <= MaxSampleRate;
  mRate = rate;
  // An invalid instance stops here with an empty control list and null per-control arrays; loops
  // over mControls then do nothing.
  if (!Valid()) return;
  // Without a map (lv2apply offers none) the plug-in runs on its ports
  // alone: no transport, no state, no options.
  auto map = [&](const char* uri) { return mMap ? mMap->map(mMap->handle, uri) : LV2_URID(0); };
  // Without a map all of these stay 0, which LV2 reserves for "no URID". Zero would match zero, so
  // the code that reads events or state tests mMap first.
  mURIDs.AtomBlank = map(LV2_ATOM__Blank);
  mURIDs.AtomObject = map(LV2_ATOM__Object);
  mURIDs.AtomFloat = map(LV2_ATOM__Float);
  mURIDs.AtomDouble = map(LV2_ATOM__Double);
  mURIDs.AtomInt = map(LV2_ATOM__Int);
  mURIDs.AtomLong = map(LV2_ATOM__Long);
  mURIDs.AtomChunk = map(LV2_ATOM__Chunk);
  mURIDs.AtomSequence = map(LV2_ATOM__Sequence);
  mURIDs.TimePosition = map(LV2_TIME__Position);
  mURIDs.TimeBar = map(LV2_TIME__bar);
  mURIDs.TimeBarBeat = map(LV2_TIME__barBeat);
  mURIDs.TimeBeatUnit = map(LV2_TIME__beatUnit);
  mURIDs.TimeBeatsPerBar = map(LV2_TIME__beatsPerBar);
  mURIDs.TimeBeatsPerMinute = map(LV2_TIME__beatsPerMinute);
  mURIDs.TimeFrame = map(LV2_TIME__frame);
  mURIDs.TimeSpeed = map(LV2_TIME__speed);
  mURIDs.State = map(ZLV2StateURI().c_str());
  int64_t maxBlock = -1, nominalBlock = -1;
  if (options && mMap) {
    const LV2_URID maxKey = map(LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominalKey = map(LV2_BUF_SIZE__nominalBlockLength);
    // The option array ends with an entry whose key and value are both zero.
    for (const LV2_Options_Option* o = options; o->key || o->value; ++o) {
      if (o->context != LV2_OPTIONS_INSTANCE) continue;
      if (o->key == maxKey) maxBlock = ZLV2IntOption(*o, mURIDs.AtomInt, mURIDs.AtomLong);
      if (o->key == nominalKey) nominalBlock = ZLV2IntOption(*o, mURIDs.AtomInt, mURIDs.AtomLong);
    }
  }
  ZGuard("ZAudioPluginLV2Adapter::instantiate", [&] {
    mControls = ZLV2MakeControls(plugin);
    const size_t n = mControls.size();
    // ConnectPort checks macro ports against this size, so the table must be filled before the
    // host connects any.
    mMacroPorts.assign(n, nullptr);
    mLastSeen.reset(new float[n]());
    mOutgoing.reset(new std::atomic<float>[n]);
    mOutgoingDirty.reset(new std::atomic<bool>[n]);
    mEcho.reset(new std::atomic<float>[n]);
    mHostHolds.reset(new std::atomic<float>[n]);
    mGestureBegun.reset(new std::atomic<bool>[n]);
    mGestureEnded.reset(new std::atomic<bool>[n]);
    mGestureWithheld.reset(new std::atomic<bool>[n]);
    // The atomic arrays were created without initial values, so every element is stored once
    // before another thread can look at it.
    for (size_t i = 0; i < n; ++i) {
      mOutgoing[i].store(0.0f);
      mOutgoingDirty[i].store(false);
      // NaN has the bits of no ordinary port value, so the first value read is not mistaken for an
      // echo or for something the host already holds.
      mEcho[i].store(std::nanf(""));
      mHostHolds[i].store(std::nanf(""));
      mGestureBegun[i].store(false);
      mGestureEnded[i].store(false);
      mGestureWithheld[i].store(false);
    }
    SetChannels(mLayout.Channels, mLayout.Channels);
    // The host announces its longest block; without that, a block longer
    // than the usual is processed in pieces (no allocation either way).
    if (maxBlock > 0) SetMaximumBlockSize(int(maxBlock > MaxAnnouncedBlock ? MaxAnnouncedBlock : maxBlock));
    else if (nominalBlock > 0) SetMaximumBlockSize(int(nominalBlock > MaxAnnouncedBlock ? MaxAnnouncedBlock : nominalBlock));
    SetSampleRate(rate);
    Setup(false);
  });
  InterfaceInitialized();
}

ZAudioPluginLV2Adapter::~ZAudioPluginLV2Adapter() = default;

int ZAudioPluginLV2Adapter::ControlOfParameter(int index) const {
  // A host parameter without a control port gives -1, and the automation calls below then ignore
  // it.
  for (size_t i = 0; i < mControls.size(); ++i)
    if (mControls[i].HostIndex == index) return int(i);
  return -1;
}

int ZAudioPluginLV2Adapter::PortOfParameter(int index) const {
  const int control = ControlOfParameter(index);
  return control < 0 ? -1 : int(Port(size_t(control)));
}

void ZAudioPluginLV2Adapter::ConnectPort(uint32_t port, void* data) {
  const int p = int(port);
  if (p < 2 * mLayout.Channels) {
    // Slots 0 and 1 are inputs, 2 and 3 outputs, whatever the channel count. In mono, port 1 is
    // the output and goes to slot 2 + (1 - 1) = 2; in stereo, port 3 goes to 2 + (3 - 2) = 3.
    mAudio[p < mLayout.Channels ? p : 2 + (p - mLayout.Channels)] = static_cast<float*>(data);
  } else if (p == mLayout.Control()) {
    mControl = static_cast<const LV2_Atom_Sequence*>(data);
  } else if (p == mLayout.Latency()) {
    mLatencyPort = static_cast<float*>(data);
  } else if (p == mLayout.Enabled()) {
    mEnabledPort = static_cast<float*>(data);
  } else if (p >= mLayout.FirstMacro() && size_t(p - mLayout.FirstMacro()) < mMacroPorts.size()) {
    mMacroPorts[size_t(p - mLayout.FirstMacro())] = static_cast<float*>(data);
  }
}

void ZAudioPluginLV2Adapter::Activate() {
  ZGuard("ZAudioPluginLV2Adapter::activate", [&] { Setup(true); });
  // The old position is forgotten, so the transport stays at its reset values until the host sends
  // a new time:Position.
  mPosition = Position();
}

// --- The block -------------------------------------------------------------------------

void ZAudioPluginLV2Adapter::ReadControlPorts() {
  ZAudioPlugin& plugin = *GetPlugin();
  // The exchange consumes the request, so just one block after a restore adopts the ports. Their
  // values become the baseline without being applied; otherwise old port values would overwrite
  // the state just loaded.
  if (mAdoptPorts.exchange(false, std::memory_order_acq_rel)) {
    for (size_t i = 0; i < mControls.size(); ++i)
      if (mMacroPorts[i]) {
        mLastSeen[i] = *mMacroPorts[i];
        mHostHolds[i].store(mLastSeen[i], std::memory_order_relaxed);
      }
    if (mEnabledPort) mLastEnabled = *mEnabledPort;
    mSeenAny = true;
    return;
  }
  for (size_t i = 0; i < mControls.size(); ++i) {
    if (!mMacroPorts[i]) continue;
    const float value = *mMacroPorts[i];
    // In the first block mSeenAny is still false, so every connected port goes on to be applied,
    // even one holding 0.0 like the initial mLastSeen.
    if (mSeenAny && ZLV2SameBits(value, mLastSeen[i])) continue;
    // Recorded before the tests below: a value that one of them drops counts as seen and is not
    // tried again until the port changes.
    mLastSeen[i] = value;
    mHostHolds[i].store(value, std::memory_order_relaxed);
    // The host bringing back what the editor sent it: already applied.
    if (ZLV2SameBits(value, mEcho[i].load(std::memory_order_relaxed))) continue;
    double ratio = 0.0;
    if (!mControls[i].ToRatio(value, ratio) || plugin.GetSendSuppression() > 0) continue;
    plugin.ProcessHostAutomationRequest(0, mControls[i].HostIndex, ratio);
  }
  if (mEnabledPort) {
    const float enabled = *mEnabledPort;
    if ((!mSeenAny || !ZLV2SameBits(enabled, mLastEnabled)) && !std::isnan(enabled)) {
      // SetBypass waits for the state lock: here it is only tried, and a
      // busy plug-in takes the change with a later block.
      ZHostTryLocked(plugin.GetStateLock(), [&] {
        // Only a value above zero means enabled: 1.0 gives SetBypass(false), while 0.0 or a
        // negative value gives SetBypass(true).
        plugin.SetBypass(!(enabled > 0.0f));
        // Stored only under the lock, so after a failed try a port that differs from the old value
        // still differs in the next block.
        mLastEnabled = enabled;
      });
    }
  }
  mSeenAny = true;
}

void ZAudioPluginLV2Adapter::ReadPositionEvents() {
  if (!mControl || !mMap || mControl->atom.type != mURIDs.AtomSequence) return;
  const LV2_URID numbers[4] = {mURIDs.AtomFloat, mURIDs.AtomDouble, mURIDs.AtomInt, mURIDs.AtomLong};
  // An event that claims more than the sequence holds ends the reading.
  const auto* end = reinterpret_cast<const uint8_t*>(&mControl->body) + mControl->atom.size;
  LV2_ATOM_SEQUENCE_FOREACH(mControl, ev) {
    const LV2_Atom* body = &ev->body;
    const auto* start = reinterpret_cast<const uint8_t*>(body);
    // The first test ensures that a whole atom header fits, which also keeps the unsigned
    // subtraction in the second from wrapping round.
    if (start + sizeof(LV2_Atom) > end || body->size > size_t(end - start - sizeof(LV2_Atom))) break;
    // Blank is the older form of an object and has the same body. A body shorter than its fixed
    // part would have no otype to read.
    if ((body->type != mURIDs.AtomObject && body->type != mURIDs.AtomBlank) || body->size < sizeof(LV2_Atom_Object_Body))
      continue;
    const LV2_Atom_Object* object = reinterpret_cast<const LV2_Atom_Object*>(body);
    if (object->body.otype != mURIDs.TimePosition) continue;
    const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beatUnit = nullptr, *beatsPerBar = nullptr,
                   *bpm = nullptr, *frame = nullptr, *speed = nullptr;
    // Only the properties found are set, the others stay null; the final 0 ends the argument list.
    lv2_atom_object_get(object, mURIDs.TimeBar, &bar, mURIDs.TimeBarBeat, &barBeat, mURIDs.TimeBeatUnit, &beatUnit,
                        mURIDs.TimeBeatsPerBar, &beatsPerBar, mURIDs.TimeBeatsPerMinute, &bpm, mURIDs.TimeFrame,
                        &frame, mURIDs.TimeSpeed, &speed, 0);
    // Updated in place, so an event carrying only a tempo leaves bar, beat and speed as they were.
    Position& p = mPosition;
    double v = 0.0;
    if (ZLV2Number(bar, numbers, v)) p.Bar = v;
    if (ZLV2Number(barBeat, numbers, v)) p.BarBeat = v;
    // The bounds keep the division by BeatUnit and its conversion to int in FillTransport well
    // defined.
    if (ZLV2Number(beatUnit, numbers, v) && v >= 1.0 && v <= 256.0) p.BeatUnit = v;
    // Must stay above zero, because AdvancePosition divides by it.
    if (ZLV2Number(beatsPerBar, numbers, v) && v > 0.0 && v <= 1024.0) p.BeatsPerBar = v;
    if (ZLV2Number(bpm, numbers, v) && v > 0.0) p.BeatsPerMinute = v;
    // The limit lies just under the largest int64_t (about 9.22e18), beyond which the conversion
    // would be undefined.
    if (ZLV2Number(frame, numbers, v) && std::fabs(v) < 9e18) p.Frame = int64_t(v);
    if (ZLV2Number(speed, numbers, v)) p.Speed = v;
    p.Known = true;
  }
}

void ZAudioPluginLV2Adapter::FillTransport() {
  ZMIDIState& t = Transport;
  // Reset comes first, so an unknown position leaves no trace of an earlier block's transport.
  ZHostResetTransport(t);
  const Position& p = mPosition;
  if (!p.Known) return;
  // The other formats count in quarter notes; LV2 in beats of beatUnit.
  const double quarters = 4.0 / p.BeatUnit;
  // In 6/8 at 120 eighths a minute, quarters is 0.5 and the tempo 60. Bar 2, beat 3 then gives
  // barStart 2 * 6 * 0.5 = 6 and SongPosition 6 + 3 * 0.5 = 7.5.
  t.SamplePosition = p.Frame;
  // A tempo not yet told (0) or too slow leaves the reset value in place.
  if (p.BeatsPerMinute * quarters > 1.0) t.Tempo = p.BeatsPerMinute * quarters;
  const double barStart = p.Bar * p.BeatsPerBar * quarters;
  t.SongPosition = barStart + p.BarBeat * quarters;
  const int numerator = int(std::nearbyint(p.BeatsPerBar));
  t.Numerator = numerator < 1 ? 1 : numerator;
  t.Denominator = int(p.BeatUnit);
  // Steps per quarter note to which BarStart is rounded: a denominator of 8 gives 2, so eighths. A
  // denominator of 2 gives 0, raised to 1, which also avoids dividing by zero below.
  int grid = t.Denominator / 4;
  if (grid < 1) grid = 1;
  t.BarStart = std::nearbyint(barStart * grid) / grid;
  // Any speed but zero counts as playing, reverse included.
  if (p.Speed != 0.0) t.Flags |= ZMIDIState::Playing;
}

void ZAudioPluginLV2Adapter::AdvancePosition(uint32_t samples) {
  Position& p = mPosition;
  if (!p.Known || p.Speed == 0.0) return;
  // The frame follows the speed: 512 samples at speed 0.5 move it by 256.
  p.Frame += int64_t(std::nearbyint(double(samples) * p.Speed));
  // Without a tempo the frame moves on but bar and beat stand still.
  if (!(p.BeatsPerMinute > 0.0) || !(mRate > 0.0)) return;
  // 512 samples at 48000 Hz, speed 1 and 120 beats a minute add 512 * 120 / (60 * 48000), about
  // 0.0213 beats.
  p.BarBeat += double(samples) * p.Speed * p.BeatsPerMinute / (60.0 * mRate);
  if (p.BarBeat >= p.BeatsPerBar || p.BarBeat < 0.0) {
    // Floor serves both directions. With 4 beats to the bar, beat 4.5 becomes beat 0.5 of the next
    // bar; beat -0.5 gives floor(-0.125) = -1 and becomes beat 3.5 of the bar before.
    const double bars = std::floor(p.BarBeat / p.BeatsPerBar);
    p.Bar += bars;
    p.BarBeat -= bars * p.BeatsPerBar;
  }
}

void ZAudioPluginLV2Adapter::Run(uint32_t samples) {
  // The block's own thread: its port values go inline.
  ZNoWaitScope noWait;
  // A block of no samples only tells the latency (hosts ask so).
  if (samples == 0) {
    if (mLatencyPort) *mLatencyPort = float(GetRecordedLatency() < 0 ? 0 : GetRecordedLatency());
    // Ports and events are left unread and the position does not move.
    return;
  }
  ZGuard("ZAudioPluginLV2Adapter::run", [&] {
    // Ports and events come before the audio so that they count for this block. The position
    // advances only afterwards, so the transport given to the plug-in describes the block's first
    // sample.
    ReadControlPorts();
    ReadPositionEvents();
    FillTransport();
    const int c = mLayout.Channels;
    float* inputs[2] = {mAudio[0], c == 2 ? mAudio[1] : nullptr};
    float* outputs[2] = {mAudio[2], c == 2 ? mAudio[3] : nullptr};
    // Without a first output connected no audio is processed, yet the position still advances. The
    // count is clamped because ProcessAudio takes an int.
    if (outputs[0]) ProcessAudio(inputs, outputs, int(samples > 0x7FFFFFFFu ? 0x7FFFFFFFu : samples));
    AdvancePosition(samples);
  });
  // Written outside the guard, so the host gets a latency even when the block ended in an
  // exception.
  if (mLatencyPort) {
    const int latency = GetRecordedLatency();
    *mLatencyPort = float(latency < 0 ? 0 : latency);
  }
}

// --- To the host -----------------------------------------------------------------------

namespace {
// The gesture this thread's report just opened (its adapter and control):
// its value decides whether the host hears of it.
struct ZLV2OpenedGesture {
  // Only compared with this, not dereferenced, so it may outlive its adapter.
  const void* Adapter = nullptr;
  int Control = -1;
};
// All adapters used on a thread share this one record, which is why it names its adapter as well
// as the control.
thread_local ZLV2OpenedGesture ZLV2JustOpened;
}  // namespace

// A state load's values are not edits: no gesture for them.
void ZAudioPluginLV2Adapter::StartAutomation(int parameter) {
  const int i = ControlOfParameter(parameter);
  if (i < 0 || IsLoadingState()) return;
  // When an earlier opening is still untold, the new one merges into it and the record is cleared.
  // PerformAutomation then cannot withdraw a gesture that may belong to a real edit.
  const bool pending = mGestureBegun[size_t(i)].exchange(true, std::memory_order_acq_rel);
  ZLV2JustOpened = pending ? ZLV2OpenedGesture() : ZLV2OpenedGesture{this, i};
}

void ZAudioPluginLV2Adapter::FinishAutomation(int parameter) {
  const int i = ControlOfParameter(parameter);
  if (i < 0) return;
  // The UI was not told of the opening, so the close is swallowed too, and the mark is cleared for
  // the next gesture.
  if (mGestureWithheld[size_t(i)].exchange(false, std::memory_order_acq_rel)) return;
  mGestureEnded[size_t(i)].store(true, std::memory_order_release);
}

void ZAudioPluginLV2Adapter::PerformAutomation(int parameter, double value) {
  const int i = ControlOfParameter(parameter);
  // Taken and cleared before any return, so only the first value after StartAutomation can
  // withhold the gesture.
  const ZLV2OpenedGesture opened = ZLV2JustOpened;
  ZLV2JustOpened = ZLV2OpenedGesture();
  if (i < 0 || IsLoadingState()) return;
  const size_t c = size_t(i);
  // Compared as the float the port would carry, since that is the form in which the host's value
  // is kept.
  const float port = float(mControls[c].FromRatio(value));
  // A pending value rules out the shortcut. If the port holds 0.5 and 0.7 waits to be sent, a
  // return to 0.5 must replace the 0.7, or the host would end up with 0.7.
  if (!mOutgoingDirty[c].load(std::memory_order_acquire) &&
      ZLV2SameBits(port, mHostHolds[c].load(std::memory_order_relaxed))) {
    // The host's own value: the gesture just opened for it is withheld.
    if (opened.Adapter == this && opened.Control == i && mGestureBegun[c].exchange(false, std::memory_order_acq_rel))
      mGestureWithheld[c].store(true, std::memory_order_release);
    return;
  }
  // A value of the plug-in's own inside a withheld gesture: told now.
  if (mGestureWithheld[c].exchange(false, std::memory_order_acq_rel))
    mGestureBegun[c].store(true, std::memory_order_release);
  // The value is stored before the flag is released, so TakeOutgoing, which takes the flag first,
  // finds this value or a newer one. Several changes between two looks of the UI merge into the
  // last.
  mOutgoing[c].store(port, std::memory_order_relaxed);
  mOutgoingDirty[c].store(true, std::memory_order_release);
}

void ZAudioPluginLV2Adapter::NotifyStateLoaded(bool) {
  ZGuard("ZAudioPluginLV2Adapter::NotifyStateLoaded", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    for (size_t i = 0; i < mControls.size(); ++i) {
      double ratio = 0.0;
      ZHostTryLocked(plugin.GetStateLock(), [&] {
        if (ZParameter* p = plugin.GetParameter(mControls[i].HostIndex)) ratio = p->GetParameterEdited();
      });
      mOutgoing[i].store(float(mControls[i].FromRatio(ratio)), std::memory_order_relaxed);
      // Marked without the comparison with mHostHolds that PerformAutomation makes, so even values
      // the host already has are sent.
      mOutgoingDirty[i].store(true, std::memory_order_release);
    }
  });
}

bool ZAudioPluginLV2Adapter::ChangeEditorSize(ZVector2DT<int> size) {
  // A request made while another is still being carried out is refused, which stops the host's
  // answer to a resize from starting the next one.
  if (!mResizeTarget || ResizeNesting > 0) return false;
  ZHostResizeGuard guard(ResizeNesting);
  return mResizeTarget->Resize(size.x, size.y);
}

// --- State -----------------------------------------------------------------------------

LV2_State_Status ZAudioPluginLV2Adapter::Save(LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                                              const LV2_Feature* const*) {
  if (!store) return LV2_STATE_ERR_UNKNOWN;
  if (!mMap) return LV2_STATE_ERR_NO_FEATURE;
  // This answer stands if the guarded part throws, or if the document is empty or too long to
  // store.
  LV2_State_Status status = LV2_STATE_ERR_UNKNOWN;
  ZGuard("ZAudioPluginLV2Adapter::save", [&] {
    ZMemoryStream stream;
    SaveSettings(stream);
    // Restore refuses the same sizes, so no state is stored that could not be read back.
    if (stream.GetSize() <= 0 || stream.GetSize() > int64_t(StateLimit)) return;
    // The document holds its data: it names no file, so no path is mapped.
    status = store(handle, mURIDs.State, stream.GetData(), size_t(stream.GetSize()), mURIDs.AtomChunk,
                   LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  });
  return status;
}

LV2_State_Status ZAudioPluginLV2Adapter::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                                 uint32_t, const LV2_Feature* const*) {
  if (!retrieve) return LV2_STATE_ERR_UNKNOWN;
  if (!mMap) return LV2_STATE_ERR_NO_FEATURE;
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* data = retrieve(handle, mURIDs.State, &size, &type, &flags);
  if (!data) return LV2_STATE_ERR_NO_PROPERTY;
  // Type and size are checked before the bytes are touched, so a refusal here leaves the plug-in
  // as it was.
  if (type != mURIDs.AtomChunk) return LV2_STATE_ERR_BAD_TYPE;
  if (size == 0 || size > StateLimit) return LV2_STATE_ERR_UNKNOWN;
  // Stays false if loading throws, so an exception is reported as a failed restore.
  bool loaded = false;
  ZGuard("ZAudioPluginLV2Adapter::restore", [&] {
    ZMemoryStream stream;
    stream.Write(data, int64_t(size));
    stream.Seek(0, ZStream::Begin);
    ZBuffer bytes = stream.GetZBufferAndDetach();
    loaded = LoadSettings(bytes);
  });
  if (!loaded) return LV2_STATE_ERR_UNKNOWN;
  // Set only after a successful load. If a port holds 0.2 and the state sets 0.8, the next block
  // takes 0.2 as already seen and 0.8 stays until the host moves the port.
  mAdoptPorts.store(true, std::memory_order_release);
  return LV2_STATE_SUCCESS;
}
