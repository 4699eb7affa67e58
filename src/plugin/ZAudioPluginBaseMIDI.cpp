// MIDI scheduling of the plug-in base: the queue of the coming block with
// its MIDI thru echo. The queue belongs to the audio thread; set-ups and
// loads only ask for it to be emptied.
#include <algorithm>
#include <bitset>

#include "plugin/ZAudioPluginBase.h"

namespace {
bool IsNoteOff(const ZAudioPluginBase::MIDIEvent& e) {
  const uint8 type = e.Status & 0xF0;
  return type == 0x80 || (type == 0x90 && e.Data2 == 0);
}

}  // namespace

// --- The queue -------------------------------------------------------------------------------

void ZAudioPluginBase::TakeMIDIQueueEmptyRequest() {
  // A read first: the exchange locks the bus, and a request is rare.
  if (!mMIDIQueueEmptyRequest.load(std::memory_order_relaxed)) return;
  if (!mMIDIQueueEmptyRequest.exchange(false, std::memory_order_acq_rel)) return;
  mMIDIEvents.Clear(0, 0);
  if (mMIDIDispatched > 0) mMIDIDispatched = 0;
}

void ZAudioPluginBase::ScheduleMIDIEvent(int offset, char* bytes) {
  if (!bytes) return;
  TakeMIDIQueueEmptyRequest();
  if (mMIDIThru) {
    bool echoed = false;
    ZGuard("ScheduleMIDIEvent", [&] {
      GenerateMIDIEvent(offset, bytes);
      echoed = true;
    });
    if (!echoed) return;
  }
  // System and exclusive messages (and data bytes without a status) are
  // echoed but never queued, so that a long dump cannot push real events
  // out of the queue.
  const uint8 status = uint8(bytes[0]);
  if (status < 0x80 || status >= 0xF0) return;
  EnqueueMIDIEvent(offset, bytes);
}

void ZAudioPluginBase::QueueOwnMIDIEvent(int offset, char* bytes) {
  if (!bytes) return;
  TakeMIDIQueueEmptyRequest();
  EnqueueMIDIEvent(offset, bytes);
}

void ZAudioPluginBase::EnqueueMIDIEvent(int offset, char* bytes) {
  const uint8 status = uint8(bytes[0]);
  ZGuard("ScheduleMIDIEvent", [&] {
    if (mMIDIDispatched > 0) {
      // Dispatched events are done; the rest keep their order.
      mMIDIEvents.DeleteRange(0, mMIDIDispatched - 1, 0, 0);
      mMIDIDispatched = 0;
    }
    if (mMIDIEvents.GetCount() > MIDIQueueLimit) {
      // Emptied for the new event, but the first note-off of each channel
      // and key stays, so that no note keeps sounding.
      std::bitset<16 * 128> kept;
      int write = 0;
      for (int i = 0; i < mMIDIEvents.GetCount(); ++i) {
        const MIDIEvent e = mMIDIEvents[i];
        if (!IsNoteOff(e)) continue;
        const size_t key = size_t(e.Status & 0x0F) * 128 + (e.Data1 & 0x7F);
        if (kept.test(key)) continue;
        kept.set(key);
        mMIDIEvents[write++] = e;
      }
      mMIDIEvents.DeleteRange(write, mMIDIEvents.GetCount() - 1, 0, 0);
    }
    const int64 position = int64(offset) * mEventTimingFactor + mEventOffset;
    const MIDIEvent e{int32(std::clamp<int64>(position, 0, EndOfBlock)), status, uint8(bytes[1]), uint8(bytes[2]),
                      uint8(bytes[3])};
    if (mMIDIDispatched < 0) {
      mMIDIEvents.Add(e);
      return;
    }
    // Queued by a handler during dispatch: positions count from the piece
    // being dispatched, and the queue is sorted already; after equal
    // positions, so it keeps its order.
    int at = mMIDIEvents.GetCount();
    while (at > mMIDIDispatched && mMIDIEvents[at - 1].Position > e.Position) --at;
    mMIDIEvents.Insert(at, e);
  });
}

void ZAudioPluginBase::SortMIDIEvents() {
  MIDIEvent* events = mMIDIEvents.GetData();
  const int count = mMIDIEvents.GetCount();
  for (int i = 1; i < count; ++i) {
    const MIDIEvent e = events[i];
    int j = i;
    for (; j > 0 && events[j - 1].Position > e.Position; --j) events[j] = events[j - 1];
    events[j] = e;
  }
}
