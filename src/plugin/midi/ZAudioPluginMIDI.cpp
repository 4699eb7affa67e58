// The plug-in's MIDI handlers: host notes to the arpeggiator and the child
// processors, then the note bindings; controllers, pressure and pitch bend
// to the controller bindings; the bindings' values on their targets.
#include <algorithm>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZController.h"
#include "plugin/arp/ZArp.h"

namespace {
// The plug-in's own queued message that releases a trigger binding fed by
// pressure, bend or notes: {0xF9, index low 7 bits, index high 7 bits}.
constexpr uint8 ZBindingReleaseStatus = 0xF9;
// Passed as the offset when a trigger press queues its release, whichever of the two release
// messages it uses.
constexpr int ZTriggerReleaseDelay = 1024;
}  // namespace

// A source from Main1 up to, but not including, Count is a slot that is looked up in
// mMainControllers: Main1 + 2 yields entry 2. Any other source is returned as it stands, so
// callers compare the result, not GetSource(), with the incoming controller.
int ZAudioPlugin::ResolveControllerSource(const ZController& binding) const {
  const int source = binding.GetSource();
  if (source >= ZMIDIControllerID::Main1 && source < ZMIDIControllerID::Count)
    return mMainControllers[source - ZMIDIControllerID::Main1];
  return source;
}

// The binding's Channel counts from 1 while events count from 0, so Channel 3 matches event
// channel 2. Below 1 the binding has no channel of its own: it takes any channel unless
// SingleChannel is set, and then just the channel of the last note-on. Before the first note-on
// that is negative and nothing is filtered.
bool ZAudioPlugin::AcceptsControllerChannel(const ZController& binding, int channel) const {
  if (binding.Channel >= 1) return channel == binding.Channel - 1;
  if (!ControllerSettings.SingleChannel || mLastNoteOnChannel < 0) return true;
  return channel == mLastNoteOnChannel;
}

// Writes one note binding's value. An index outside the automaton range, a missing target or an
// owner lock that is not obtained ends the call before anything is scheduled, so the automation
// event and the edited value are written together or not at all.
void ZAudioPlugin::ApplyNoteBindingValue(int index, double value) {
  ZParameter* target = index >= 0 && index < GetAutomatonCount() ? GetParameter(index) : nullptr;
  if (!target) return;
  // A hosted plug-in's parameter is written under its owner's locks too.
  ZOwnerLock owner(target, this);
  if (!owner.IsHeld()) return;
  ScheduleAutomationEventEdited(index, value);
  target->SetParameterEdited(value);
}

// The base passes the controller to the children and handles the standard ones first; its result
// is dropped and the event is reported as taken in any case, even with the bindings switched off.
bool ZAudioPlugin::ProcessMIDIController(int offset, double position, char channel, char controller, double value) {
  ZGuard("ZAudioPlugin::ProcessMIDIController", [&] {
    ZMIDIProcessorBase::ProcessMIDIController(offset, position, channel, controller, value);
    if (!ControllerSettings.ControllersEnabled) return;
    // char may be signed; the cast keeps the number in 0 to 255, so it compares correctly with the
    // resolved sources.
    const int number = uint8(controller);
    for (ZController* binding : mControllers)
      if (binding->IsEnabled() && ResolveControllerSource(*binding) == number &&
          AcceptsControllerChannel(*binding, channel))
        ProcessMIDIController(*binding, value, channel, number);
  });
  return true;
}

void ZAudioPlugin::ProcessAftertouch(ZMIDINoteParams& note) {
  ZGuard("ZAudioPlugin::ProcessAftertouch", [&] {
    ZMIDIProcessorBase::ProcessAftertouch(note);
    if (!ControllerSettings.ControllersEnabled) return;
    for (ZController* binding : mControllers)
      if (binding->IsEnabled() && ResolveControllerSource(*binding) == ZMIDIControllerID::Aftertouch &&
          AcceptsControllerChannel(*binding, note.Channel))
        ProcessMIDIController(*binding, note.Velocity, note.Channel, ZMIDIControllerID::Aftertouch);
  });
}

void ZAudioPlugin::ProcessPitchBend(int offset, double position, char channel, double bend) {
  ZGuard("ZAudioPlugin::ProcessPitchBend", [&] {
    // Must come first: the base stores the bend, and the note bindings below read it back through
    // GetPitchBend().
    ZMIDIProcessorBase::ProcessPitchBend(offset, position, channel, bend);
    // Controller bindings expect 0 to 1, so a bend of -1 to 1 is rescaled: the centre 0 becomes
    // 0.5, which an untoggled, untriggered binding turns back into 0 before mapping.
    if (ControllerSettings.ControllersEnabled)
      for (ZController* binding : mControllers)
        if (binding->IsEnabled() && ResolveControllerSource(*binding) == ZMIDIControllerID::PitchBend &&
            AcceptsControllerChannel(*binding, channel))
          ProcessMIDIController(*binding, 0.5 * bend + 0.5, channel, ZMIDIControllerID::PitchBend);
    // Bend moves note bindings just while a counted note is held; they are then evaluated again
    // for mLastNote, the key stored by ProcessNote.
    if (!ControllerSettings.NoteControllersEnabled || mHeldNotes <= 0) return;
    for (ZNoteController* binding : mNoteControllers) {
      if (!binding->IsEnabled() || (binding->Channel != 0 && binding->Channel != channel + 1)) continue;
      if (binding->Mode > ZNoteControllerMode::Logarithmic || binding->Mode < 0) continue;
      double value;
      // value is uninitialised until GetValue returns true, so it may be used in that case alone.
      if (binding->GetValue(char(mLastNote), GetPitchBend(), value)) ApplyNoteBindingValue(binding->TargetIndex, value);
    }
  });
}

// A note with notify set goes to an enabled arpeggiator; one without it takes the plain base path
// even then. The base path forwards to the children, counts the note and ends in ProcessNote,
// where the bindings run.
void ZAudioPlugin::ProcessNotePerform(ZMIDINoteParams& note, bool notify) {
  ZArp* arp = mArp.get();
  if (notify && arp && arp->IsEnabled()) {
    // With the arpeggiator's channel Off only its own notes reach the
    // children and the bindings.
    if (arp->Channel.GetInt() > 0) ZMIDIProcessorBase::ProcessNotePerform(note, notify);
    arp->ProcessNotePerformCore(note, notify);
    return;
  }
  ZMIDIProcessorBase::ProcessNotePerform(note, notify);
}

void ZAudioPlugin::ProcessSustain(int offset, double position, char channel, char down, double value) {
  ZArp* arp = mArp.get();
  if (!arp || !arp->IsEnabled()) {
    ZMIDIProcessorBase::ProcessSustain(offset, position, channel, down, value);
    return;
  }
  // The forward and core steps below are called directly, and forwarding requires the MIDI lock to
  // be held by the caller. If it is busy the pedal event is dropped for the children, the
  // arpeggiator and the bookkeeping alike, so they cannot disagree about it.
  ZTryLocker lock(GetMIDILock(), 1);
  if (!lock.IsHeld()) return;
  if (arp->Channel.GetInt() > 0) {
    ZMIDIProcessorBase::ProcessSustain(offset, position, channel, down, value);
    arp->ProcessSustainCore(offset, position, channel, down, value);
    return;
  }
  // The children see the pedal up; the arpeggiator and the plug-in's own
  // bookkeeping see it as it is.
  ProcessSustainForward(offset, position, channel, 0, value);
  arp->ProcessSustainCore(offset, position, channel, down, value);
  ProcessSustainCore(offset, position, channel, down, value);
}

void ZAudioPlugin::ProcessNote(ZMIDINoteParams& note) {
  ZMIDIProcessorBase::ProcessNote(note);
  ZGuard("ZAudioPlugin::ProcessNote", [&] {
    const bool on = note.State != 0;
    const int key = note.Key;
    // Recorded before the bindings run and whether or not they are enabled, because
    // AcceptsControllerChannel relies on it for later controller, pressure and bend events.
    if (on) mLastNoteOnChannel = note.Channel;
    if (ControllerSettings.ControllersEnabled)
      for (ZController* binding : mControllers) {
        if (!binding->IsEnabled() || (binding->Channel != 0 && binding->Channel != note.Channel + 1)) continue;
        const int source = ResolveControllerSource(*binding);
        double value;
        // The plain sources react to note-on and note-off, the On variants to note-on alone. Each
        // continue leaves the switch and moves to the next binding, so value is set whenever the
        // call below is reached.
        switch (source) {
          case ZMIDIControllerID::Velocity:
            value = note.Velocity;
            break;
          case ZMIDIControllerID::VelocityOn:
            if (!on) continue;
            value = note.Velocity;
            break;
          case ZMIDIControllerID::NoteOnOff:
            value = on ? 1.0 : 0.0;
            break;
          // Key 0 gives 0 and key 127 gives 1; key 60 gives about 0.472.
          case ZMIDIControllerID::NoteIndex:
            value = key / 127.0;
            break;
          case ZMIDIControllerID::NoteIndexOn:
            if (!on) continue;
            value = key / 127.0;
            break;
          default:
            continue;
        }
        ProcessMIDIController(*binding, value, note.Channel, source);
      }
    if (!ControllerSettings.NoteControllersEnabled) return;
    // A note-off a pedal holds is counted when the pedal lets it go.
    if (on)
      ++mHeldNotes;
    else if (!note.Held && mHeldNotes > 0)
      --mHeldNotes;
    for (ZNoteController* binding : mNoteControllers) {
      if (!binding->IsEnabled() || (binding->Channel != 0 && binding->Channel != note.Channel + 1)) continue;
      const double low = binding->GetBaseValue(), high = binding->GetMaxValue();
      // Compares pitch classes, so keys 48 and 60 match. The second modulo keeps a negative note
      // in 0 to 11: -1 gives 11.
      const bool sameClass = ((key % 12) + 12) % 12 == ((binding->Note % 12) + 12) % 12;
      const bool inRange = key >= binding->NoteMin && key <= binding->NoteMax;
      switch (binding->Mode) {
        case ZNoteControllerMode::OnOff:
        case ZNoteControllerMode::OnOffAllOctaves:
          if (binding->Mode == ZNoteControllerMode::OnOff ? key == binding->Note : sameClass)
            ApplyNoteBindingValue(binding->TargetIndex, on ? high : low);
          break;
        case ZNoteControllerMode::Switch:
        case ZNoteControllerMode::SwitchAllOctaves: {
          // Note-offs are ignored: each matching note-on flips the target between low and high,
          // judged by its current edited value rather than by a remembered state, so changes made
          // elsewhere are respected.
          if (!on || !(binding->Mode == ZNoteControllerMode::Switch ? key == binding->Note : sameClass)) break;
          const int index = binding->TargetIndex;
          ZParameter* target = index >= 0 && index < GetAutomatonCount() ? GetParameter(index) : nullptr;
          if (target) ApplyNoteBindingValue(index, target->GetParameterEdited() >= 0.5 ? low : high);
          break;
        }
        case ZNoteControllerMode::Velocity:
        case ZNoteControllerMode::VelocityOn:
        case ZNoteControllerMode::VelocityOff:
          if (!inRange || (binding->Mode == ZNoteControllerMode::VelocityOn && !on) ||
              (binding->Mode == ZNoteControllerMode::VelocityOff && on))
            break;
          // Velocity interpolates between the two ends: low 0.2, high 0.8 and velocity 0.5 give
          // 0.5.
          ApplyNoteBindingValue(binding->TargetIndex, low + (high - low) * note.Velocity);
          break;
        case ZNoteControllerMode::Key:
        case ZNoteControllerMode::Linear:
        case ZNoteControllerMode::Logarithmic: {
          if (!on) break;
          double value;
          if (binding->GetValue(char(key), GetPitchBend(), value)) ApplyNoteBindingValue(binding->TargetIndex, value);
          // Kept even when GetValue yields nothing, since ProcessPitchBend evaluates the bindings
          // for this key.
          mLastNote = key;
          break;
        }
        default:
          break;
      }
    }
  });
}

// The release message must be caught here, because the base decoder refuses system messages. An
// index past the list returns false; a busy MIDI lock drops the release but still returns true.
bool ZAudioPlugin::ProcessMIDIEvent(int offset, char* bytes) {
  if (!bytes || uint8(bytes[0]) != ZBindingReleaseStatus) return ZMIDIProcessor::ProcessMIDIEvent(offset, bytes);
  // Joins the two 7-bit halves written by the trigger branch: index 300 is sent as 44 and 2, and
  // 44 + 2 * 128 gives 300 again.
  const int index = (bytes[1] & 0x7F) | ((bytes[2] & 0x7F) << 7);
  if (index >= mControllers.GetCount()) return false;
  ZGuard("ZAudioPlugin::ProcessMIDIEvent", [&] {
    ZTryLocker lock(GetMIDILock(), 1);
    if (!lock.IsHeld()) return;
    ZController& binding = *mControllers[index];
    // The value 0 counts as a release, so no further release is queued and the channel passed here
    // has no effect.
    ProcessMIDIController(binding, 0.0, 0, ResolveControllerSource(binding));
  });
  return true;
}

void ZAudioPlugin::ProcessMIDIController(ZController& binding, double value, int channel, int controller) {
  const int index = binding.TargetIndex;
  ZParameter* target = index >= 0 && index < GetAutomatonCount() ? GetParameter(index) : nullptr;
  const bool press = value >= 0.5;
  // A hosted plug-in's parameter is written under its owner's locks too:
  // busy, the message writes nothing.
  auto locked = [&](auto write) {
    ZOwnerLock owner(target, this);
    if (owner.IsHeld()) write();
  };
  if (binding.Toggle) {
    // Without Trigger only a rise through 0.5 flips the target: 0.2, 0.7, 0.9, 0.1, 0.8 flips at
    // 0.7 and at 0.8. With Trigger every message flips it. The switch state is stored before the
    // target check, so edges are tracked even without a target.
    const bool act = binding.Trigger || (press && !binding.LastSwitchState);
    binding.LastSwitchState = press;
    if (!act || !target) return;
    locked([&] {
      const double flipped = target->GetParameterEdited() < 0.5 ? 1.0 : 0.0;
      if (target->SetParameterEdited(flipped)) target->SetParameterProcessing(flipped);
    });
    return;
  }
  if (binding.Trigger) {
    double s = press ? 1.0 : -1.0;
    if (binding.Invert.IsOn()) s = -s;
    const double mapped = binding.MapValue(s);
    // The release is queued before the target is tried, so it follows even if the press itself
    // could not be written. For channel 2 and controller 20 the bytes are 0xB2, 20, 0, 1.
    if (press) {
      if (controller >= 0 && controller < 128) {
        char release[4] = {char(0xB0 | (channel & 0x0F)), char(controller), 0, 1};
        ScheduleMIDIEvent(ZTriggerReleaseDelay, release);
      } else {
        // Pressure, bend and note sources have no controller byte: the
        // release is the plug-in's own message for this binding alone.
        char release[4] = {char(ZBindingReleaseStatus), char(binding.Index & 0x7F), char((binding.Index >> 7) & 0x7F),
                           0};
        QueueOwnMIDIEvent(ZTriggerReleaseDelay, release);
      }
    }
    if (target) locked([&] {
        if (target->SetParameterEdited(mapped)) target->SetParameterProcessing(mapped);
      });
    return;
  }
  // Spreads 0 to 1 over -1 to 1 so that inverting is a change of sign: 0.75 becomes 0.5, inverted
  // -0.5, and MapValue turns that into the target's value.
  double d = 2.0 * value - 1.0;
  if (binding.Invert.IsOn()) d = -d;
  const double mapped = binding.MapValue(d);
  if (!target) return;
  locked([&] {
    // An interpolated binding hands the change to a scheduled automation event and does not set
    // the processing value here; otherwise that value is set at once, provided SetParameterEdited
    // returned true.
    if (binding.Interpolated) {
      ScheduleAutomationEventEdited(index, mapped);
      target->SetParameterEdited(mapped);
    } else if (target->SetParameterEdited(mapped)) {
      target->SetParameterProcessing(mapped);
    }
  });
}
