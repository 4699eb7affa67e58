// The VST 3 format of the offline host, over the kit's host half.
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

#include "ZHostEditorPicture.h"
#include "ZHostFormat.h"
#include "ZHostX11.h"
#include "ZHostX11Parent.h"
#include "appkit/NSView.h"
#include "vst3/vst3host.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vhost {
namespace {

// A Linux host's frame: its run loop takes the view's timers and watched
// files; Run calls a timer when its interval has passed and a file's
// handler when the file is readable, as the host's loop does.
class RunLoopFrame final : public IPlugFrame, public Linux::IRunLoop {
public:
  // A view asks its frame for Linux::IRunLoop by this query, so both interfaces have to answer
  // here. Any other iid gets a null object and kNoInterface, so the caller never reads a stale
  // pointer.
  tresult queryInterface(const TUID iid, void** object) override {
    if (!object) return kInvalidArgument;
    if (QueryAs<IPlugFrame>(iid, object, this) || QueryAs<Linux::IRunLoop>(iid, object, this)) return kResultOk;
    *object = nullptr;
    return kNoInterface;
  }
  // Lives on the host's stack: references are only counted.
  uint32 addRef() override { return ++References; }
  // The count stops at 1, the owner's own reference: 2 falls to 1, and 1 stays 1. A surplus
  // release from the plug-in therefore never reports 0, and nothing is deleted here.
  uint32 release() override { return References > 1 ? --References : 1; }
  // Only answers the request; no window is resized by it. The X11 roads learn the view's size by
  // asking getSize again after the attach.
  tresult resizeView(IPlugView*, ViewRect* size) override { return size ? kResultOk : kInvalidArgument; }
  // One handler may watch several descriptors: each registration adds its own pair.
  tresult registerEventHandler(Linux::IEventHandler* handler, FileDescriptor fd) override {
    if (!handler || fd < 0) return kInvalidArgument;
    Files.push_back({handler, fd});
    return kResultOk;
  }
  tresult unregisterEventHandler(Linux::IEventHandler* handler) override {
    // Removes every pair of this handler, whatever the descriptor. An unknown handler removes
    // nothing and still answers kResultOk.
    std::erase_if(Files, [&](const auto& f) { return f.first == handler; });
    return kResultOk;
  }
  tresult registerTimer(Linux::ITimerHandler* handler, TimerInterval interval) override {
    if (!handler) return kInvalidArgument;
    // The interval is in milliseconds and at least 1, so an interval of 0 becomes a 1 ms period.
    // The first due time lies one period ahead, which is why an unforced pass right after the
    // registration does not call the timer.
    const auto period = std::chrono::milliseconds(std::max<TimerInterval>(interval, 1));
    Timers.push_back({handler, period, std::chrono::steady_clock::now() + period});
    return kResultOk;
  }
  tresult unregisterTimer(Linux::ITimerHandler* handler) override {
    std::erase_if(Timers, [&](const Timer& t) { return t.Handler == handler; });
    return kResultOk;
  }
  // Due timers and readable files; force runs every timer (a host's
  // first pass after the attach).
  void Run(bool force = false) {
    // The pass walks a copy, because a handler may register or unregister while it is called, and
    // changing Files would invalidate the iteration. Registered then skips a handler that an
    // earlier callback of the same pass has removed and that may already be gone.
    const auto files = Files;
    for (const auto& [handler, fd] : files) {
      pollfd ready{fd, POLLIN, 0};
      // The timeout of 0 makes poll return at once, so a quiet descriptor never holds up the pass.
      if (poll(&ready, 1, 0) > 0 && Registered(handler)) handler->onFDIsSet(fd);
    }
    // The time is read once for the whole pass. The timers are copied after the file handlers have
    // run, so a timer registered by one of those is part of this pass and is called in it when
    // force is set.
    const auto now = std::chrono::steady_clock::now();
    const auto timers = Timers;
    for (const Timer& timer : timers) {
      if (!force && timer.Due > now) continue;
      // The copy only says which timers to try; the live entry is looked up again, since an
      // earlier callback may have unregistered it.
      auto entry = std::find_if(Timers.begin(), Timers.end(), [&](const Timer& t) { return t.Handler == timer.Handler; });
      if (entry == Timers.end()) continue;
      // The next due time is set before the call, as onTimer may change Timers and leave the
      // iterator invalid. It counts from now and not from the old due time, so missed periods are
      // not made up: a 30 ms timer reached 100 ms late is called once and is next due 30 ms from
      // now.
      entry->Due = now + entry->Period;
      timer.Handler->onTimer();
    }
  }
  // CaptureEditorX11 reads this both ways: empty after the attach means the view registered
  // nothing, not empty after removed() means it left something behind.
  bool Empty() const { return Files.empty() && Timers.empty(); }

private:
  // Handler is a plain pointer with no reference taken, so the plug-in has to unregister it before
  // the object dies.
  struct Timer {
    Linux::ITimerHandler* Handler;
    std::chrono::milliseconds Period;
    std::chrono::steady_clock::time_point Due;
  };
  // Compares the handler alone, not its descriptor.
  bool Registered(Linux::IEventHandler* handler) const {
    return std::any_of(Files.begin(), Files.end(), [&](const auto& f) { return f.first == handler; });
  }
  std::vector<std::pair<Linux::IEventHandler*, FileDescriptor>> Files;
  std::vector<Timer> Timers;
  // Starts at 1 for the owner, whose reference release never gives up.
  uint32 References = 1;
};

// A message of the host's, made for the plug-in as Linux hosts make them
// (DPF's editor talks to its processor through them); deleted by its last
// release.
class HostMessage final : public IMessage, public HostObject {
public:
  // The last release deletes the object, so a message must be made with new, as createInstance
  // does, and never live on the stack or as a member.
  HostMessage() { DeleteOnRelease(); }
  tresult queryInterface(const TUID iid, void** object) override {
    if (!object) return kInvalidArgument;
    // The two bases make the cast below matter: the caller gets a void pointer and uses it as an
    // IMessage, so it has to point at that base.
    if (!FUnknown::iid.Equals(iid) && !IMessage::iid.Equals(iid)) {
      *object = nullptr;
      return kNoInterface;
    }
    // The reference handed out is the caller's to release.
    addRef();
    *object = static_cast<IMessage*>(this);
    return kResultOk;
  }
  uint32 addRef() override { return AddReference(); }
  uint32 release() override { return ReleaseReference(); }
  // The pointer leads into mId and holds only until the next setMessageID or the end of the
  // message.
  FIDString getMessageID() override { return mId.c_str(); }
  // A null id is stored as an empty string, since a std::string cannot be assigned from a null
  // pointer.
  void setMessageID(FIDString id) override { mId = id ? id : ""; }
  // Not counted, as the interface has it: the message's own list.
  IAttributeList* getAttributes() override { return &mAttributes; }

private:
  std::string mId;
  AttributeList mAttributes;
};

// The host's application object: it makes messages and attribute lists
// for the plug-in.
class MessagingApplication final : public HostApplication {
public:
  using HostApplication::HostApplication;
  tresult createInstance(TUID cid, TUID iid, void** object) override {
    if (!object) return kInvalidArgument;
    *object = nullptr;
    // Class and interface must both name the message; a mixed pair falls through to kResultFalse
    // with a null object. The new object belongs to the plug-in, whose last release deletes it.
    if (IMessage::iid.Equals(cid) && IMessage::iid.Equals(iid)) {
      *object = static_cast<IMessage*>(new HostMessage);
      return kResultOk;
    }
    if (IAttributeList::iid.Equals(cid) && IAttributeList::iid.Equals(iid)) {
      auto* list = new AttributeList;
      // Unlike the list inside a HostMessage, which dies with its message, this one stands alone
      // and needs its own deletion at the last release.
      list->DeleteOnRelease();
      *object = static_cast<IAttributeList*>(list);
      return kResultOk;
    }
    return kResultFalse;
  }
};

// The channels of an arrangement (one bit a speaker).
int32 ArrangementChannels(SpeakerArrangement arrangement) { return int32(std::popcount(arrangement)); }

// The arrangement of a bus of channels, as the plug-in declares it.
SpeakerArrangement ArrangementOf(int32 channels) {
  // One channel is a case of its own because the general formula would give bit 0, the left
  // speaker, rather than the centre.
  if (channels == 1) return SpeakerArrangement(1) << 19;  // mono (the centre speaker)
  // Sets the lowest bits, one a channel: 2 channels give 3, 6 give 63, and ArrangementChannels
  // counts them back. A shift by 64 is undefined, so 64 and more give 0, as do counts of 0 or
  // less; ArrangeBuses then falls back on the channel count of the bus description.
  return channels <= 0 || channels >= 64 ? 0 : (SpeakerArrangement(1) << channels) - 1;
}

// An instance is one object that is both component and controller (ours),
// or a component with a controller of its own class (separate): then the
// two are initialised, connected and given the component's state, as
// hosts do.
class VST3Instance final : public Instance {
public:
  // Takes over one reference on each of the three pointers, even where they lead to the same
  // object; Shutdown gives them back.
  VST3Instance(IComponent* component, IAudioProcessor* processor, IEditController* controller, bool separate,
               bool instrument)
      : mComponent(component), mProcessor(processor), mController(controller), mSeparate(separate),
        mInstrument(instrument), mChanges(256, 64), mIn(1024), mOut(1024) {}
  // Harmless after an explicit Shutdown, which leaves mComponent null and so makes the second one
  // return at once.
  ~VST3Instance() override { Shutdown(); }

  // The order matters: the component and controller are initialised before they are connected, the
  // buses are arranged before setupProcessing, and activation comes after both. mSetUp is set
  // last, so that after a failure on the way Shutdown does not switch off processing that was
  // never switched on.
  bool Setup(const Settings& settings, std::string& error) override {
    if (mComponent->initialize(&mApplication) != kResultOk) {
      error = "initialize failed";
      return false;
    }
    // With a single object the component's initialize has already covered the controller, and a
    // second call would reach the same object. Shutdown keeps the same split for terminate.
    if (mSeparate) {
      if (mController->initialize(&mApplication) != kResultOk) {
        error = "the controller's initialize failed";
        return false;
      }
      // Each point is optional and stays null when the object does not offer it; the two are
      // connected only when both exist. The references obtained here are released in Shutdown.
      mComponent->queryInterface(IConnectionPoint::iid.Bytes, reinterpret_cast<void**>(&mComponentPoint));
      mController->queryInterface(IConnectionPoint::iid.Bytes, reinterpret_cast<void**>(&mControllerPoint));
      if (mComponentPoint && mControllerPoint) {
        mComponentPoint->connect(mControllerPoint);
        mControllerPoint->connect(mComponentPoint);
      }
      MemoryStream state;
      if (mComponent->getState(&state) == kResultOk) {
        // getState leaves the stream at its end, so it is wound back or the controller would find
        // nothing to read.
        state.seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setComponentState(&state);
      }
    }
    mController->setComponentHandler(&mHandler);
    // Has to be stored before ArrangeBuses, which sizes the scratch buffers by mSettings.Block.
    mSettings = settings;
    ArrangeBuses();
    // This capacity is also the limit SetParameter keeps to, so that adding an edit under the lock
    // never allocates.
    mPending.reserve(256);
    // 32-bit samples are agreed here because Process fills channelBuffers32.
    ProcessSetup setup{settings.Offline ? kOffline : kRealtime, kSample32, settings.Block, settings.Rate};
    if (mProcessor->setupProcessing(setup) != kResultOk) {
      error = "setupProcessing refused";
      return false;
    }
    // Active first, then processing; Shutdown and Resetup undo the two in reverse.
    mComponent->setActive(true);
    mProcessor->setProcessing(true);
    mRate = settings.Rate;
    mSetUp = true;
    return true;
  }

  int Latency() override { return int(mProcessor->getLatencySamples()); }

  // Collects the parameter points and notes, lays the channel pointers out over all buses, runs
  // the plug-in once and then fits its main output to the host's two channels. The lists and
  // buffers it uses are members made beforehand.
  void Process(float* const* inputs, float* const* outputs, int samples, const std::vector<Point>& points,
               const std::vector<Note>& notes) override {
    mChanges.Clear();
    // Edits of the main thread go with the next block, as the controller's
    // edits reach the processor in a host; a busy list waits a block.
    if (mPendingLock.try_lock()) {
      // Pending edits go in at offset 0, ahead of the block's own points, so a point of the block
      // for the same parameter is added after them. Clearing the vector keeps its capacity, which
      // SetParameter relies on.
      for (const Point& p : mPending) mChanges.AddPoint(p.Id, 0, p.Value);
      mPending.clear();
      mPendingLock.unlock();
    }
    for (const Point& p : points) mChanges.AddPoint(p.Id, p.Offset, p.Value);
    mIn.Clear();
    for (const Note& n : notes) {
      // A velocity of 0 means note off. Others are scaled to 0 .. 1: 127 gives 1.0 and 64 about
      // 0.504.
      if (n.Velocity > 0)
        mIn.AddNoteOn(n.Offset, 0, n.Pitch, float(n.Velocity) / 127.0f);
      else
        mIn.AddNoteOff(n.Offset, 0, n.Pitch, 0.0f);
    }
    mOut.Clear();
    // The host's two channels are the main buses' first two (a mono bus
    // takes the left); every other channel reads silence and writes to
    // scratch.
    samples = std::min(samples, mSettings.Block);
    // slot runs on through all buses of both directions, while scratch counts only the channels
    // without a host buffer. With inputs of 2 and 1 channels and an output of 2, slots 0 and 1 are
    // the host's inputs, slot 2 is mScratch[0], and slots 3 and 4 are the host's outputs. Both
    // arrays have one entry a channel, so neither index runs past the end. The sample count is cut
    // to the set-up block above because the scratch buffers are no longer than that.
    size_t slot = 0, scratch = 0;
    for (int direction = 0; direction < 2; ++direction)
      for (size_t b = 0; b < mBuses[direction].size(); ++b) {
        AudioBusBuffers& bus = mBuses[direction][b];
        bus.channelBuffers32 = mChannelPointers.data() + slot;
        bus.silenceFlags = 0;
        for (int32 c = 0; c < bus.numChannels; ++c) {
          // The bus structure has one non-const pointer type for inputs and outputs, hence the
          // cast on the host's inputs.
          float* host = b == 0 && c < 2 ? (direction == kInput ? const_cast<float*>(inputs[c]) : outputs[c]) : nullptr;
          if (!host) {
            host = mScratch[scratch++].data();
            // Input scratch is silenced anew for each block, in case the plug-in wrote into it.
            // Output scratch is left alone, as nothing reads it.
            if (direction == kInput) std::fill_n(host, samples, 0.0f);
          }
          mChannelPointers[slot++] = host;
        }
      }
    ProcessContext context;
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    context.sampleRate = mRate;
    // The position of the block's first sample: mPosition moves on only after process has
    // returned.
    context.projectTimeSamples = mPosition;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    ProcessData data;
    // As set up: a plug-in may check that the two agree.
    data.processMode = mSettings.Offline ? kOffline : kRealtime;
    data.numSamples = samples;
    data.numInputs = int32(mBuses[kInput].size());
    data.numOutputs = int32(mBuses[kOutput].size());
    data.inputs = mBuses[kInput].empty() ? nullptr : mBuses[kInput].data();
    data.outputs = mBuses[kOutput].empty() ? nullptr : mBuses[kOutput].data();
    data.inputParameterChanges = &mChanges;
    // Hosts hand over a list for the plug-in's own changes too.
    mOutChanges.Clear();
    data.outputParameterChanges = &mOutChanges;
    data.inputEvents = &mIn;
    data.outputEvents = &mOut;
    data.processContext = &context;
    mProcessor->process(data);
    // A mono main output sounds on both of the host's channels; none
    // leaves silence.
    const int32 mainOut = mBuses[kOutput].empty() ? 0 : mBuses[kOutput][0].numChannels;
    // The two lines work together: without a main output the left is silenced and the silence then
    // copied to the right; a mono output is copied from left to right; with two or more channels
    // neither line acts.
    if (mainOut == 0) std::fill_n(outputs[0], samples, 0.0f);
    if (mainOut < 2) std::copy_n(outputs[0], samples, outputs[1]);
    // Advances by the samples really processed, after the cut to the block size, so that the next
    // block's time follows on without a gap.
    mPosition += samples;
  }

  std::string BusNote() override { return mBusNote; }
  bool IsInstrument() override { return mInstrument; }
  std::string TakeStateNote() override { return std::exchange(mStateNote, std::string()); }

  // Counts the events of the latest process call alone, since mOut is cleared before each one.
  int OutgoingEvents() override { return mOut.getEventCount(); }
  int ParameterCount() override { return mController->getParameterCount(); }
  std::string ParameterTitle(int index) override {
    ParameterInfo info{};
    if (mController->getParameterInfo(index, info) != kResultOk) return std::string();
    return Narrow(info.title);
  }
  bool ParameterReadOnly(int index) override {
    ParameterInfo info{};
    return mController->getParameterInfo(index, info) == kResultOk && (info.flags & ParameterInfo::kIsReadOnly);
  }
  // Returns the first fault found, in the order of the tests, or an empty string when none is
  // found or the parameter has no description.
  std::string ParameterFlagFault(int index) override {
    ParameterInfo info{};
    if (mController->getParameterInfo(index, info) != kResultOk) return std::string();
    const int32 flags = info.flags;
    if ((flags & ParameterInfo::kCanAutomate) && (flags & ParameterInfo::kIsReadOnly))
      return "automatable and read-only at once";
    if ((flags & ParameterInfo::kIsBypass) && (flags & ParameterInfo::kIsReadOnly)) return "a bypass marked read-only";
    if ((flags & ParameterInfo::kIsBypass) && info.stepCount != 1)
      return "a bypass of " + std::to_string(info.stepCount) + " steps (a bypass is a switch: 1 step)";
    if (info.stepCount < 0) return "a step count below 0 (" + std::to_string(info.stepCount) + ")";
    // Written as a negated range test so that a NaN default, which fails both comparisons, is
    // reported too.
    if (!(info.defaultNormalizedValue >= 0.0 && info.defaultNormalizedValue <= 1.0))
      return "a default outside 0 .. 1 (" + std::to_string(info.defaultNormalizedValue) + ")";
    return std::string();
  }

  // Answers 1 when the bypass set by a flush is read back, 0 with the fault when it is not, and -1
  // when there is no bypass to test.
  int FlushBypass(std::string& fault) override {
    ParamID bypass = 0;
    int found = 0;
    for (int32 i = 0; i < mController->getParameterCount(); ++i) {
      ParameterInfo info{};
      if (mController->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kIsBypass)) {
        // Keeps the id of the first bypass but goes on counting, so that several can be told from
        // one.
        if (found++ == 0) bypass = info.id;
      }
    }
    if (found == 0) {
      fault = "the plug-in has no bypass parameter";
      return -1;
    }
    if (found > 1) {
      fault = std::to_string(found) + " parameters are marked as the bypass (a plug-in has one)";
      return 0;
    }
    // A process call of no samples and no buses, so the parameter change is all it carries. The
    // lists are the ones Process uses and are cleared first, or events of the last block would be
    // sent again.
    auto flush = [&](double value) {
      mChanges.Clear();
      mChanges.AddPoint(bypass, 0, value);
      mIn.Clear();
      mOut.Clear();
      mOutChanges.Clear();
      ProcessData data;
      data.processMode = mSettings.Offline ? kOffline : kRealtime;
      data.numSamples = 0;
      data.numInputs = 0;
      data.numOutputs = 0;
      data.inputParameterChanges = &mChanges;
      data.outputParameterChanges = &mOutChanges;
      data.inputEvents = &mIn;
      data.outputEvents = &mOut;
      return mProcessor->process(data);
    };
    // As the reference validator has it: the component's state after the
    // flush, handed to the controller, reads the bypass on.
    const tresult answer = flush(1.0);
    MemoryStream state;
    const bool saved = mComponent->getState(&state) == kResultOk;
    state.seek(0, IBStream::kIBSeekSet, nullptr);
    if (saved) mController->setComponentState(&state);
    const double read = mController->getParamNormalized(bypass);
    // The bypass is switched off again, in the processor and through its state in the controller,
    // before any answer is judged. That way each return below leaves the plug-in sounding for the
    // checks that follow.
    flush(0.0);
    MemoryStream off;
    if (mComponent->getState(&off) == kResultOk) {
      off.seek(0, IBStream::kIBSeekSet, nullptr);
      mController->setComponentState(&off);
    }
    if (answer != kResultOk) {
      fault = "process of 0 samples (a flush) answered " + std::to_string(answer);
      return 0;
    }
    // Tested before the value read: without a saved state the controller was given nothing, and
    // its value would say nothing about the flush.
    if (!saved) {
      fault = "getState failed after the flush";
      return 0;
    }
    if (read < 0.5) {
      fault = "the bypass set by a flush (a process of 0 samples) reads " + std::to_string(read) +
              " from the controller given the component's state, not 1";
      return 0;
    }
    return 1;
  }

  double ParameterValue(int index) override {
    ParameterInfo info{};
    if (mController->getParameterInfo(index, info) != kResultOk) return 0.0;
    // The controller looks values up by id, not by index, so the description is fetched first; a
    // parameter without one reads 0.
    return mController->getParamNormalized(info.id);
  }

  // A component that answers getState with an error keeps no state: the
  // host stores an empty one, as it does for a component that writes
  // nothing (allowed, as VST 2's missing chunk is), and notes it.
  bool SaveState(std::vector<uint8_t>& state) override {
    MemoryStream stream;
    if (mComponent->getState(&stream) != kResultOk) {
      // The call still succeeds; the note, which TakeStateNote hands out once and clears, is what
      // tells the two cases apart.
      mStateNote = "getState answered an error: the plug-in keeps no state";
      state.clear();
      return true;
    }
    state = stream.Bytes();
    return true;
  }
  bool LoadState(const std::vector<uint8_t>& state) override {
    MemoryStream stream(state);
    stream.SetChunkLimit(1000);
    const bool taken = mComponent->setState(&stream) == kResultOk;
    // An empty state restores nothing, taken or not.
    if (!taken && StateHoldsNothing(state)) {
      mStateNote = "setState refused an empty state (" +
                   (state.size() == 1 ? std::string("1 byte") : std::to_string(state.size()) + " bytes") +
                   " of 0: the one a plug-in without state saves)";
      return true;
    }
    if (!taken) return false;
    // A separate controller does not see what the component has read, so it gets the same bytes
    // from the start. This happens only once the component has accepted them, so the two cannot
    // come to hold different states through a refusal.
    if (mSeparate) {
      stream.seek(0, IBStream::kIBSeekSet, nullptr);
      mController->setComponentState(&stream);
    }
    return true;
  }

  // Why the editor cannot open here, or empty: asked of the view once.
  std::string EditorUnavailable() override {
    std::string reason;
    // The reason comes back empty when there is a road, as only the branches without one set it.
    EditorRoad(reason);
    return reason;
  }

  // Makes a view of its own, since the one EditorRoad asked has been released. Both ways of
  // opening detach the view and clear its frame before they return, so the release here is the
  // last step.
  bool OpenEditor(int& width, int& height, std::string& error) override {
    const Road road = EditorRoad(error);
    if (road == Road::None) return false;
    IPlugView* view = mController->createView("editor");
    if (!view) {
      error = "no editor";
      return false;
    }
    const bool ok = road == Road::X11 ? OpenInX11Window(*view, width, height, error)
                                      : OpenInKitView(*view, width, height, error);
    view->release();
    return ok;
  }

  // Without an open editor no run loop of the host's reaches the plug-in
  // (it is offered through the editor's frame), so time only passes.
  void Idle(double seconds) override { IdleFor(seconds, nullptr); }

  bool CaptureEditor(const std::vector<Gesture>& input, Picture& picture, std::string& error) override {
    IPlugView* view = mController->createView("editor");
    if (!view) {
      error = "no editor";
      return false;
    }
    PlugFrame frame;
    // The frame lives on this stack, so the view must be told to forget it before the function
    // returns.
    view->setFrame(&frame);
    NSView* parent = NewHostView(800, 600);
    bool ok = view->attached(parent, kPlatformTypeNSView) == kResultOk;
    NSView* editor = ok ? EditorViewIn(*parent) : nullptr;
    if (!ok) error = "the editor did not attach";
    else if (!editor) error = "the editor put no view into the host's";
    // The short circuit protects the dereference: CaptureView runs only when there is an editor
    // view.
    ok = ok && editor && CaptureView(*editor, input, picture, error);
    // The view is taken out and released first and the parent only afterwards, so that the parent
    // outlives what was placed in it.
    view->removed();
    view->setFrame(nullptr);
    view->release();
    ReleaseHostView(parent);
    return ok;
  }

  bool CaptureEditorX11(const std::vector<Gesture>& input, Picture& picture, std::string& error) override {
    IPlugView* view = mController->createView("editor");
    if (!view) {
      error = "no editor";
      return false;
    }
    // Releases the view at every return. It is declared before the frame and the window and is
    // therefore destroyed after them, by which time the frame has been cleared from the view.
    struct Release {
      IPlugView* View;
      ~Release() { View->release(); }
    } release{view};
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultOk) {
      error = "the view takes no X11 window";
      return false;
    }
    RunLoopFrame frame;
    view->setFrame(&frame);
    ViewRect rect;
    bool ok = view->getSize(&rect) == kResultOk;
    // The window calls back into the frame's run loop, which keeps the view's timers and files
    // served while the input is played. The frame is declared first so that it outlives this
    // callback.
    X11HostWindow window([&frame] { frame.Run(); });
    ok = ok && window.Open(rect.getWidth(), rect.getHeight(), error);
    if (ok && view->attached(window.Handle(), kPlatformTypeX11EmbedWindowID) != kResultOk) {
      error = "the view did not attach to the X11 window";
      ok = false;
    }
    // Kept apart from ok, because a check that fails later must still lead to removed().
    const bool attached = ok;
    if (ok && (view->getSize(&rect) != kResultOk || frame.Empty())) {
      error = frame.Empty() ? "the view registered nothing in the host's run loop" : "the view gave no size";
      ok = false;
    }
    if (ok) {
      window.Resize(rect.getWidth(), rect.getHeight());
      // Drops the edits recorded while the editor opened, so that the report covers only what the
      // input caused.
      mHandler.ClearCalls();
      ok = window.Capture(input, rect.getWidth(), rect.getHeight(), picture, error);
      std::vector<std::pair<long, int>> edits;
      for (const RecordingHandler::Call& call : mHandler.Calls()) {
        // Begin, perform and end become 0, 1 and 2, in the order they were recorded; other calls
        // get -1 and are left out. A click on a switch could thus read as 0, 1, 2 for one
        // parameter id.
        const int kind = call.Type == RecordingHandler::Call::Begin     ? 0
                         : call.Type == RecordingHandler::Call::Perform ? 1
                         : call.Type == RecordingHandler::Call::End     ? 2
                                                                        : -1;
        if (kind >= 0) edits.emplace_back(long(call.Id), kind);
      }
      std::cout << EditReport(edits) << "\n";
    }
    if (attached) view->removed();
    // Can only be judged after removed(), which is where a view takes its handlers back. An
    // earlier error is kept, as the test needs ok.
    if (ok && !frame.Empty()) {
      error = "the view left handlers in the host's run loop";
      ok = false;
    }
    view->setFrame(nullptr);
    return ok;
  }

  // Answers -1 without an editor, 0 when the view took the parent and 1 when it refused. removed()
  // follows only an accepted attach.
  int OfferForeignParent(void* parent) override {
    IPlugView* view = mController->createView("editor");
    if (!view) return -1;
    PlugFrame frame;
    view->setFrame(&frame);
    const bool taken = view->attached(parent, kPlatformTypeNSView) == kResultOk;
    if (taken) view->removed();
    view->setFrame(nullptr);
    view->release();
    return taken ? 0 : 1;
  }

  // Stops and starts processing while the component stays active; Resetup is the one that
  // deactivates it.
  void Restart() override {
    mProcessor->setProcessing(false);
    mProcessor->setProcessing(true);
  }

  bool Resetup(std::string& error) override {
    mProcessor->setProcessing(false);
    // VST 3 allows setupProcessing only while the component is inactive, so it is deactivated
    // first.
    mComponent->setActive(false);
    ProcessSetup setup{mSettings.Offline ? kOffline : kRealtime, kSample32, mSettings.Block, mSettings.Rate};
    // The answer is kept rather than returned at once: the component is made active and processing
    // again even after a refusal, which is the state Shutdown expects when mSetUp is set.
    const bool ok = mProcessor->setupProcessing(setup) == kResultOk;
    mComponent->setActive(true);
    mProcessor->setProcessing(true);
    if (!ok) error = "setupProcessing refused";
    return ok;
  }

  uint32_t ParameterId(int index) override {
    ParameterInfo info{};
    // Without a description the index itself serves as the id.
    return mController->getParameterInfo(index, info) == kResultOk ? info.id : uint32_t(index);
  }

  // setParamNormalized belongs to the main thread.
  bool SetsParametersFromAnyThread() override { return false; }

  // The controller takes the value at once; the processor gets it through mPending with the next
  // block that finds the list free. Waiting for the lock is fine on this side, whereas Process
  // only tries it and so never waits for the main thread.
  void SetParameter(int index, double value) override {
    const ParamID id = ParameterId(index);
    mController->setParamNormalized(id, value);
    std::lock_guard<std::mutex> lock(mPendingLock);
    // Stays within the reserved capacity, so push_back neither allocates nor moves the list. A
    // full list takes nothing more until Process has emptied it.
    if (mPending.size() < mPending.capacity()) mPending.push_back({id, 0, value});
  }

  bool ValueText(int index, double value, std::string& text) override {
    String128 buffer{};
    if (mController->getParamStringByValue(ParameterId(index), value, buffer) != kResultOk) return false;
    text = Narrow(buffer);
    return true;
  }

  bool ParseText(int index, const std::string& text, double& value) override {
    // The texts are the plug-in's own: plain UTF-8 of the first plane.
    String128 buffer{};
    size_t n = 0;
    // Stops at 127 units, so the last element of the zeroed buffer remains as the end of the
    // string.
    for (size_t i = 0; i < text.size() && n + 1 < 128;) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // The lead byte gives the length of the sequence. For the bytes E2 88 9E that is 3: the lead
      // leaves 0x02, the next byte makes it 0x88 and the last 0x221E, the infinity sign.
      const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
      char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : (c & 0x0F);
      // The test against the text's size keeps a sequence cut short at the end from reading past
      // it.
      for (int k = 1; k < length && i + size_t(k) < text.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
      buffer[n++] = TChar(code);
      i += size_t(length);
    }
    // Parsed into a local, so value is untouched when the plug-in cannot read the text.
    ParamValue parsed = 0.0;
    if (mController->getParamValueByString(ParameterId(index), buffer, parsed) != kResultOk) return false;
    value = parsed;
    return true;
  }

  // Undoes Setup in reverse: processing, activation, connection, then terminate and the
  // references. The null mComponent at the end marks the work as done, so a second call does
  // nothing.
  void Shutdown() override {
    if (!mComponent) return;
    if (mSetUp) {
      mProcessor->setProcessing(false);
      mComponent->setActive(false);
    }
    if (mSeparate) {
      if (mComponentPoint && mControllerPoint) {
        mComponentPoint->disconnect(mControllerPoint);
        mControllerPoint->disconnect(mComponentPoint);
      }
      // Released one by one, as one side may have offered a connection point and the other not.
      if (mComponentPoint) mComponentPoint->release();
      if (mControllerPoint) mControllerPoint->release();
      mController->setComponentHandler(nullptr);
      mController->terminate();
    }
    // For a single object this one call ends component and controller together, which is why the
    // controller's own terminate stands in the separate branch.
    mComponent->terminate();
    // Three releases even for a single object, because each interface was obtained with a
    // reference of its own.
    mController->release();
    mProcessor->release();
    mComponent->release();
    mComponent = nullptr;
  }

private:
  // The buses as the plug-in declares them: each audio bus is offered the
  // arrangement the plug-in gives it, and what it answers is read back (a
  // refusal leaves its own). Main buses and the first event input are
  // activated, as hosts do; buffers for every channel are made here.
  void ArrangeBuses() {
    // Indexed by direction, as mBuses is: kInput is 0 and kOutput 1.
    std::vector<SpeakerArrangement> arrangements[2];
    for (BusDirection direction : {kInput, kOutput}) {
      const int32 count = std::clamp(mComponent->getBusCount(kAudio, direction), 0, 64);
      for (int32 i = 0; i < count; ++i) {
        BusInfo info{};
        SpeakerArrangement arrangement = 0;
        // A bus that gives no arrangement, or an empty one, gets one built from its channel count:
        // 2 channels become 3 (left and right), 1 channel the centre speaker.
        if (mProcessor->getBusArrangement(direction, i, arrangement) != kResultOk || arrangement == 0)
          arrangement = mComponent->getBusInfo(kAudio, direction, i, info) == kResultOk
                            ? ArrangementOf(info.channelCount)
                            : 0;
        arrangements[direction].push_back(arrangement);
      }
    }
    // All buses of both directions go in one call, so a refusal concerns the whole offer; each bus
    // is then asked again below for what it kept.
    const bool taken = mProcessor->setBusArrangements(arrangements[kInput].data(), int32(arrangements[kInput].size()),
                                                      arrangements[kOutput].data(),
                                                      int32(arrangements[kOutput].size())) == kResultOk;
    size_t channels = 0;
    std::string note = "buses:";
    for (BusDirection direction : {kInput, kOutput}) {
      mBuses[direction].clear();
      for (size_t i = 0; i < arrangements[direction].size(); ++i) {
        SpeakerArrangement arrangement = arrangements[direction][i];
        if (!taken) mProcessor->getBusArrangement(direction, int32(i), arrangement);
        BusInfo info{};
        const bool described = mComponent->getBusInfo(kAudio, direction, int32(i), info) == kResultOk;
        int32 count = ArrangementChannels(arrangement);
        // An empty arrangement does not have to mean an empty bus: one of 64 channels has no
        // arrangement from ArrangementOf and takes its count from the description.
        if (count == 0 && described) count = std::clamp(info.channelCount, 0, 64);
        // A bus that cannot be described is treated as a main one. The others stay inactive but
        // still get buffers, because Process hands over each bus in the list.
        if (!described || info.busType == kMain) mComponent->activateBus(kAudio, direction, int32(i), true);
        AudioBusBuffers bus{};
        bus.numChannels = count;
        mBuses[direction].push_back(bus);
        channels += size_t(count);
        // Two inputs of 2 and 1 channels and one stereo output read "buses: in 2 in 1 out 2".
        note += std::string(" ") + (direction == kInput ? "in " : "out ") + std::to_string(count);
      }
      if (arrangements[direction].empty()) note += direction == kInput ? " no input" : " no output";
    }
    if (!taken) note += " (the offered arrangement refused; the plug-in's own kept)";
    if (mComponent->getBusCount(kEvent, kInput) > 0) mComponent->activateBus(kEvent, kInput, 0, true);
    mBusNote = note;
    // One slot a channel over all buses, made here so that Process only fills them in. There is a
    // scratch buffer for each channel too, though the first two of a main bus use the host's, so
    // the count is an upper bound.
    mChannelPointers.assign(channels, nullptr);
    mScratch.assign(channels, std::vector<float>(size_t(std::max(mSettings.Block, 1)), 0.0f));
  }

  // The road an editor takes: a real X11 window when the view takes
  // X11EmbedWindowID and a display opens (as Linux hosts attach it); else
  // the kit's host view when the view takes that (our own modules, kept
  // off-screen); else none, with the reason.
  enum class Road { None, X11, KitView };
  // Decides once and remembers the answer, since asking means creating a view. The reason stays
  // empty when a road is found, and mRoad stays None when there is none.
  Road EditorRoad(std::string& reason) {
    if (!mRoadKnown) {
      mRoadKnown = true;
      IPlugView* view = mController->createView("editor");
      if (!view) {
        mRoadReason = "no editor";
      } else {
        const bool x11 = view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultOk;
        const bool kit = view->isPlatformTypeSupported(kPlatformTypeNSView) == kResultOk;
        // Released as soon as it has answered; the road does not depend on this view.
        view->release();
        std::string display;
        // X11 comes first, so a view that takes both uses the kit's view only when no display
        // opens. In that case display holds why, and it becomes the reason if the kit's view is
        // not taken either.
        if (x11 && X11Available(display))
          mRoad = Road::X11;
        else if (kit)
          mRoad = Road::KitView;
        else if (x11)
          mRoadReason = display + ": a Linux VST 3 editor needs an X11 parent window";
        else
          mRoadReason = "the view takes neither an X11 window nor the host's view";
      }
    }
    reason = mRoadReason;
    return mRoad;
  }

  // As Linux hosts open it: the size first, a top-level window of it, the
  // frame with the host's run loop, the attach with the window's number;
  // then the host's loop runs the view's timers and files for a while
  // before the size is read again and the view removed.
  bool OpenInX11Window(IPlugView& view, int& width, int& height, std::string& error) {
    RunLoopFrame frame;
    view.setFrame(&frame);
    ViewRect rect;
    view.getSize(&rect);
    // The size is only a first one and may be 0 or absurd before the attach, so it is held to 16
    // .. 8192: a width of 0 makes a window 16 wide.
    X11ParentWindow parent(std::clamp(rect.getWidth(), 16, 8192), std::clamp(rect.getHeight(), 16, 8192));
    bool ok = parent.Id() != 0;
    if (!ok) error = "no X11 window could be made";
    if (ok && view.attached(reinterpret_cast<void*>(parent.Id()), kPlatformTypeX11EmbedWindowID) != kResultOk) {
      error = "the view did not attach to the X11 window";
      ok = false;
    }
    if (ok) {
      // Forced, so that each timer registered by the attach is called at least once, even one
      // whose period is longer than the idle time below.
      frame.Run(true);
      IdleFor(0.08, [&] {
        parent.Pump();
        frame.Run();
      });
      ok = view.getSize(&rect) == kResultOk;
      if (!ok) error = "the view gave no size";
      // Asked only while all is well, so a missing size keeps its own error. An empty string means
      // there is nothing to report.
      if (const std::string unmapped = ok ? parent.Unmapped([&] { frame.Run(); }) : std::string(); !unmapped.empty()) {
        error = unmapped;
        ok = false;
      }
      width = rect.getWidth();
      height = rect.getHeight();
      // Inside the branch of the successful attach, and so also reached when a later check has
      // failed.
      view.removed();
      parent.Pump();
    }
    // The frame ends with this function, so the view must not keep its address.
    view.setFrame(nullptr);
    return ok;
  }

  // The kit's headless road: the view attached without a parent.
  bool OpenInKitView(IPlugView& view, int& width, int& height, std::string& error) {
    PlugFrame frame;
    view.setFrame(&frame);
    const bool attached = view.attached(nullptr, kPlatformTypeNSView) == kResultOk;
    ViewRect rect;
    // The size is asked only of an attached view; otherwise the rectangle stays as constructed and
    // ok is false.
    const bool ok = attached && view.getSize(&rect) == kResultOk;
    width = rect.getWidth();
    height = rect.getHeight();
    if (attached) view.removed();
    view.setFrame(nullptr);
    if (!ok) error = "the editor did not attach";
    return ok;
  }

  // These three hold counted references. A null mComponent means the instance has been shut down.
  IComponent* mComponent;
  IAudioProcessor* mProcessor;
  IEditController* mController;
  // Decides whether the controller needs its own initialize, terminate and copy of the component's
  // state.
  bool mSeparate;
  // Its class's sub-categories name it an instrument.
  bool mInstrument;
  // Both stay null for a single object, which is not connected to itself.
  IConnectionPoint* mComponentPoint = nullptr;
  IConnectionPoint* mControllerPoint = nullptr;
  MessagingApplication mApplication{"vandrell-host"};
  RecordingHandler mHandler;
  ParameterChanges mChanges;
  ParameterChanges mOutChanges{256, 64};
  EventList mIn;
  EventList mOut;
  Settings mSettings;
  // Guards mPending alone.
  std::mutex mPendingLock;
  std::vector<Point> mPending;
  double mRate = 48000.0;
  // Samples processed since the instance was made; Restart and Resetup do not set it back.
  int64 mPosition = 0;
  bool mSetUp = false;
  // Per direction, the buses' buffers; the channel pointers they point
  // into and a scratch buffer per channel, made at set-up.
  std::vector<AudioBusBuffers> mBuses[2];
  std::vector<float*> mChannelPointers;
  std::vector<std::vector<float>> mScratch;
  std::string mBusNote;
  std::string mStateNote;
  bool mRoadKnown = false;
  Road mRoad = Road::None;
  std::string mRoadReason;
};

// Owns the factory and the module behind it. Load has to succeed before the other calls, which use
// mFactory without a test, and the instances must be gone before the format is, because its end
// calls ModuleExit.
class VST3Format final : public Format {
public:
  ~VST3Format() override {
    // The factory is the module's own object and is released before the module is told to exit.
    if (mFactory) mFactory->release();
    if (mLibrary) {
      using Exit = bool (*)();
      if (auto exitFunction = reinterpret_cast<Exit>(dlsym(mLibrary, "ModuleExit"))) exitFunction();
      // The module stays loaded until the process ends: the framework keeps
      // process-wide pools that live as long as the process.
    }
  }

  bool Load(const std::string& path, std::string& error) override {
    mLibrary = OpenModule(path, error);
    if (!mLibrary) return false;
    using Entry = bool (*)(void*);
    using GetFactory = IPluginFactory* (*)();
    // The names a Linux host looks for.
    auto entry = reinterpret_cast<Entry>(dlsym(mLibrary, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(mLibrary, "GetPluginFactory"));
    if (!entry || !getFactory) {
      error = "the module lacks the VST 3 entry points";
      // Set only where the entry points are missing, which tells a module of another format from
      // one that has them but fails to start.
      mAbsent = true;
      return false;
    }
    // The module is given its own handle from dlopen, and it has to be entered before the factory
    // is asked for.
    if (!entry(mLibrary)) {
      error = "ModuleEntry failed";
      return false;
    }
    mFactory = getFactory();
    if (!mFactory) {
      error = "the module gives no factory";
      return false;
    }
    return true;
  }

  void PrintInfo(std::ostream& out) override {
    PFactoryInfo info{};
    mFactory->getFactoryInfo(&info);
    out << "factory: vendor \"" << info.vendor << "\", url \"" << info.url << "\", e-mail \"" << info.email
        << "\", flags " << info.flags << "\n";
    for (int32 i = 0; i < mFactory->countClasses(); ++i) {
      const ClassInfo c = Describe(i);
      out << "class " << i << ": \"" << c.Name << "\", category \"" << c.Category << "\", sub-categories \""
          << c.SubCategories << "\", version \"" << c.Version << "\", kit \"" << c.Kit << "\", id";
      // The mask undoes the sign extension of a char: the byte 9A would otherwise print as
      // ffffff9a. The width is set for each byte because a stream forgets it after one output.
      for (char byte : c.Id) out << ' ' << std::hex << std::setw(2) << std::setfill('0') << (int(byte) & 0xFF);
      // Base and fill do persist, so they are put back for whoever writes to the stream next.
      out << std::dec << std::setfill(' ') << "\n";
    }
  }

  std::vector<std::string> AudioClasses() override {
    std::vector<std::string> names;
    // The position of a name in this list is the index SelectClass takes.
    for (const ClassInfo& c : Audio()) names.push_back(c.Name);
    return names;
  }

  // Counts audio effect classes only, not all classes of the factory. The range is not checked
  // until Create.
  void SelectClass(size_t index) override { mSelected = index; }

  std::unique_ptr<Instance> Create(std::string& error) override {
    // An audio effect class (a controller class may come first): the
    // first, or the one selected.
    const std::vector<ClassInfo> audio = Audio();
    if (audio.empty()) {
      error = "the factory lists no audio effect class";
      return nullptr;
    }
    // An index past the end picks the last class: 5 among two classes gives 1.
    const ClassInfo& c = audio[std::min(mSelected, audio.size() - 1)];
    IComponent* component = nullptr;
    if (mFactory->createInstance(c.Id, IComponent::iid.Bytes, reinterpret_cast<void**>(&component)) != kResultOk ||
        !component) {
      error = "the factory could not create the class";
      return nullptr;
    }
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    component->queryInterface(IAudioProcessor::iid.Bytes, reinterpret_cast<void**>(&processor));
    component->queryInterface(IEditController::iid.Bytes, reinterpret_cast<void**>(&controller));
    // No controller from the component itself means that it names a class for one, which the
    // factory then creates.
    const bool separate = !controller;
    TUID controllerClass{};
    if (separate && component->getControllerClassId(controllerClass) == kResultOk)
      mFactory->createInstance(controllerClass, IEditController::iid.Bytes, reinterpret_cast<void**>(&controller));
    // One exit for both failures, and every reference gained so far is given back there. Past this
    // point the instance owns all three.
    if (!processor || !controller) {
      if (processor) processor->release();
      if (controller) controller->release();
      component->release();
      error = processor ? "the class has no edit controller" : "the class is no audio processor";
      return nullptr;
    }
    return std::make_unique<VST3Instance>(component, processor, controller, separate,
                                          c.SubCategories.find("Instrument") != std::string::npos);
  }

private:
  struct ClassInfo {
    TUID Id{};
    std::string Category, Name, SubCategories, Version, Kit;
  };

  // A class's description through the newest interface the factory
  // serves that answers it: UTF-16 (IPluginFactory3), the second, the
  // first.
  ClassInfo Describe(int32 index) {
    // Stays empty when no interface answers for the class; Audio then leaves it out, as its
    // category does not match.
    ClassInfo c;
    // Fields the plug-in may fill to the last character, unended.
    auto text = [](const char* from, size_t size) { return std::string(from, strnlen(from, size)); };
    // Copies the field with a zero added, so that Narrow finds an end even when the name fills it.
    auto wideText = [](const TChar* from, size_t size) {
      std::vector<TChar> ended(from, from + size);
      ended.push_back(0);
      return Narrow(ended.data());
    };
    IPluginFactory3* factory3 = nullptr;
    IPluginFactory2* factory2 = nullptr;
    mFactory->queryInterface(IPluginFactory3::iid.Bytes, reinterpret_cast<void**>(&factory3));
    mFactory->queryInterface(IPluginFactory2::iid.Bytes, reinterpret_cast<void**>(&factory2));
    PClassInfoW wide{};
    PClassInfo2 second{};
    PClassInfo plain{};
    // Each step falls through to the next when the interface is missing or refuses this index.
    if (factory3 && factory3->getClassInfoUnicode(index, &wide) == kResultOk) {
      std::memcpy(c.Id, wide.cid, sizeof(TUID));
      c.Category = text(wide.category, sizeof wide.category);
      c.Name = wideText(wide.name, std::size(wide.name));
      c.SubCategories = text(wide.subCategories, sizeof wide.subCategories);
      c.Version = wideText(wide.version, std::size(wide.version));
      c.Kit = wideText(wide.sdkVersion, std::size(wide.sdkVersion));
    } else if (factory2 && factory2->getClassInfo2(index, &second) == kResultOk) {
      std::memcpy(c.Id, second.cid, sizeof(TUID));
      c.Category = text(second.category, sizeof second.category);
      c.Name = text(second.name, sizeof second.name);
      c.SubCategories = text(second.subCategories, sizeof second.subCategories);
      c.Version = text(second.version, sizeof second.version);
      c.Kit = text(second.sdkVersion, sizeof second.sdkVersion);
    } else if (mFactory->getClassInfo(index, &plain) == kResultOk) {
      // The first interface knows no sub-categories or versions, so those stay empty and a class
      // described only here is not taken for an instrument.
      std::memcpy(c.Id, plain.cid, sizeof(TUID));
      c.Category = text(plain.category, sizeof plain.category);
      c.Name = text(plain.name, sizeof plain.name);
    }
    if (factory3) factory3->release();
    if (factory2) factory2->release();
    return c;
  }

  std::vector<ClassInfo> Audio() {
    std::vector<ClassInfo> audio;
    for (int32 i = 0; i < mFactory->countClasses(); ++i)
      if (ClassInfo c = Describe(i); c.Category == "Audio Module Class") audio.push_back(std::move(c));
    return audio;
  }

  void* mLibrary = nullptr;
  IPluginFactory* mFactory = nullptr;
  size_t mSelected = 0;
};

}  // namespace

// Names are matched exactly and in lower case; an unknown one gives null, which the caller has to
// test for.
std::unique_ptr<Format> MakeFormat(const std::string& name) {
  if (name == "vst3") return std::make_unique<VST3Format>();
  if (name == "vst2") return MakeVST2Format();
  if (name == "aax") return MakeAAXFormat();
  if (name == "au") return MakeAUFormat();
  if (name == "lv2") return MakeLV2Format();
  return nullptr;
}

void* OpenModule(const std::string& path, std::string& error) {
  std::string file = path;
  // A bundle folder: its module for this platform.
  const std::string suffix = ".vst3";
  // The name must be longer than the suffix, so a bare ".vst3" has no stem and is loaded as it
  // stands.
  if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const size_t slash = file.find_last_of('/');
    // For "/p/Gain.vst3" the slash is at 2, so the stem starts at 3 and is 12 - 5 - 3 = 4 long:
    // "Gain", which leads to "/p/Gain.vst3/Contents/x86_64-linux/Gain.so". Without a slash npos +
    // 1 wraps to 0, so the same length formula holds.
    const std::string stem =
        file.substr(slash == std::string::npos ? 0 : slash + 1, file.size() - suffix.size() - (slash + 1));
    file += "/Contents/x86_64-linux/" + stem + ".so";
  }
  // RTLD_NOW makes an unresolved symbol fail here, with a reason, rather than at some later call.
  // RTLD_LOCAL keeps the module's symbols out of the lookups of others.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror may return null, from which a string cannot be assigned.
    const char* reason = dlerror();
    error = reason ? reason : "cannot load the module";
  }
  UseModuleSystem(library);
  return library;
}

}  // namespace vhost
