// The Audio Unit format of the offline host: opens the module's unit by the
// audio-component route (its factory) or, with the factory absent, by its
// component entry; renders 48 kHz non-interleaved stereo from a render
// callback with transport callbacks; MIDI, notes and parameters go in
// between renders; state travels as the class-info dictionary.
#include <dlfcn.h>
#include <limits.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "ZHostEditorPicture.h"
#include "ZHostFormat.h"
#include "appkit/NSView.h"
#include "audiotoolbox/AudioToolbox.h"
#include "corefoundation/CFPropertyList.h"

namespace vhost {
namespace {

// Opens a unit and drives it through property calls, parameter and note calls, and one render call
// per block. AUFormat finds the module's entry points and makes the unit, which an AUInstance then
// owns and disposes of. Setup must succeed before Process, because it registers the callbacks and
// sizes the buffer list. During a render the unit calls back into Feed, the transport functions
// and MIDIOut, which find the instance through the pointer registered with them. They share
// mInputs, mPosition and mOutgoing with Process, so these have to be right before the render
// starts.
class AUInstance final : public Instance {
public:
  using ViewEntry = NSView* (*)(AudioUnit);
  AUInstance(AudioComponentInstance unit, ViewEntry createView) : mUnit(unit), mCreateView(createView) {}
  ~AUInstance() override { Shutdown(); }

  bool Setup(const Settings& settings, std::string& error) override {
    mRate = settings.Rate;
    mBlock = settings.Block;
    // Stays 0 when the unit has no input bus or does not answer; then no format is set for inputs
    // and no render callback is installed.
    UInt32 inputs = 0, size = sizeof inputs;
    AudioUnitGetProperty(mUnit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &inputs, &size);
    const AudioStreamBasicDescription format = ZCanonicalFormat(settings.Rate, 2);
    for (UInt32 i = 0; i < inputs; ++i)
      AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, i, &format, sizeof format);
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, sizeof format);
    const UInt32 frames = UInt32(settings.Block);
    // The formats and the largest block are set before AudioUnitInitialize, since a unit sizes its
    // buffers by them there and may refuse to change them later.
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                         sizeof frames);
    if (inputs > 0) {
      // Only bus 0 is fed; further input buses get the format but no signal from the host.
      AURenderCallbackStruct feed{&Feed, this};
      AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &feed, sizeof feed);
    }
    HostCallbackInfo callbacks{this, &BeatAndTempo, &TimeLocation, &TransportState};
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                         sizeof callbacks);
    const UInt32 offline = settings.Offline ? 1 : 0;
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline, sizeof offline);
    AUMIDIOutputCallbackStruct midi{&MIDIOut, this};
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, &midi, sizeof midi);
    // The result of Setup rests on this status alone.
    const OSStatus status = AudioUnitInitialize(mUnit);
    if (status != noErr) {
      error = "AudioUnitInitialize gave " + std::to_string(status);
      return false;
    }
    // An AudioBufferList ends in an array of variable length, declared with one entry, so room for
    // two buffers has to come from raw bytes. Made once here, the memory is reused by each
    // Process.
    mList.assign(ZAudioBufferListSize(2), 0);
    return true;
  }

  int Latency() override {
    Float64 seconds = 0;
    UInt32 size = sizeof seconds;
    AudioUnitGetProperty(mUnit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size);
    // The unit answers in seconds. The added 0.5 rounds to the nearest sample: 0.01 s at 48000 Hz
    // is 480, even if the product comes out a little below.
    return int(seconds * mRate + 0.5);
  }

  void Process(float* const* inputs, float* const* outputs, int samples, const std::vector<Point>& points,
               const std::vector<Note>& notes) override {
    // The offset goes along with the value, so a point can take effect inside the block. Points
    // and notes are handed over before the render that they belong to.
    for (const Point& p : points)
      AudioUnitSetParameter(mUnit, p.Id, kAudioUnitScope_Global, 0, float(p.Value), UInt32(p.Offset));
    for (const Note& n : notes) {
      if (n.Velocity > 0) {
        // The 2 counts the arguments that follow, pitch and velocity.
        MusicDeviceNoteParams params{2, float(n.Pitch), float(n.Velocity), {}};
        NoteInstanceID id = 0;
        MusicDeviceStartNote(mUnit, 0, 0, &id, UInt32(n.Offset), &params);
      } else {
        MusicDeviceStopNote(mUnit, 0, NoteInstanceID(n.Pitch), UInt32(n.Offset));
      }
    }
    // Has to be set before AudioUnitRender, as Feed reads from it while the render runs.
    mInputs = inputs;
    auto* list = reinterpret_cast<AudioBufferList*>(mList.data());
    list->mNumberBuffers = 2;
    // One channel per buffer, its size in bytes: 512 samples of 4-byte floats are 2048. The
    // buffers are the caller's outputs, so the unit can render straight into them.
    for (UInt32 c = 0; c < 2; ++c) list->mBuffers[c] = {1, UInt32(samples) * 4, outputs[c]};
    AudioTimeStamp time{};
    time.mSampleTime = double(mPosition);
    // Tells the unit that the sample time is the one field of the time stamp it may read.
    time.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    // Cleared before the render, because MIDIOut adds to it during the call.
    mOutgoing = 0;
    AudioUnitRender(mUnit, &flags, &time, 0, UInt32(samples), list);
    // Advanced after the render, so that the transport callbacks report the start of the block
    // being rendered. Restart and Resetup do not set it back.
    mPosition += samples;
  }

  int OutgoingEvents() override { return mOutgoing; }

  int ParameterCount() override {
    UInt32 size = 0;
    Boolean writable = false;
    AudioUnitGetPropertyInfo(mUnit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, &writable);
    // The property's size is in bytes and an ID takes 4, so 40 bytes are 10 parameters. The list
    // itself is not read: the methods below use the index as the parameter's ID.
    return int(size / sizeof(AudioUnitParameterID));
  }
  std::string ParameterTitle(int index) override {
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, AudioUnitElement(index),
                             &info, &size) != noErr)
      return std::string();
    // The text is copied into the string before the release, which may end the memory it lies in.
    std::string title = ZCFStringBytes(info.cfNameString);
    CFRelease(info.cfNameString);
    CFRelease(info.unitName);
    return title;
  }
  bool ParameterReadOnly(int index) override {
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, AudioUnitElement(index),
                             &info, &size) != noErr)
      return false;
    // The query hands the strings over to the caller, so they are released although only the flags
    // are wanted.
    if (info.cfNameString) CFRelease(info.cfNameString);
    if (info.unitName) CFRelease(info.unitName);
    // A parameter without the writable flag is read-only; one whose query failed was already
    // answered above as settable.
    return !(info.flags & kAudioUnitParameterFlag_IsWritable);
  }
  double ParameterValue(int index) override {
    AudioUnitParameterValue value = 0;
    AudioUnitGetParameter(mUnit, AudioUnitParameterID(index), kAudioUnitScope_Global, 0, &value);
    return value;
  }

  // The dictionary's "data" bytes; a load wraps them in a dictionary again.
  bool SaveState(std::vector<uint8_t>& state) override {
    CFTypeRef plist = nullptr;
    UInt32 size = sizeof plist;
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist, &size) != noErr)
      return false;
    CFStringRef key = CFStringCreateWithCString(nullptr, "data", kCFStringEncodingUTF8);
    // The dictionary keeps its hold on this value, so it is not released here, and its bytes must
    // be copied before plist goes.
    auto data = static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist), key));
    // Guards the byte calls below: an entry that is missing or of another type makes the save fail
    // and leaves state as it was.
    const bool ok = data && CFGetTypeID(data) == CFDataGetTypeID();
    if (ok) state.assign(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
    CFRelease(key);
    CFRelease(plist);
    return ok;
  }
  bool LoadState(const std::vector<uint8_t>& state) override {
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = CFStringCreateWithCString(nullptr, "data", kCFStringEncodingUTF8);
    CFDataRef data = CFDataCreate(nullptr, state.data(), CFIndex(state.size()));
    // With the CFType callbacks the dictionary retains key and value, so the references made here
    // can be let go at once.
    CFDictionarySetValue(dict, key, data);
    CFRelease(data);
    CFRelease(key);
    // The property's value is the reference itself, hence the address and size of a pointer rather
    // than of the dictionary.
    CFTypeRef plist = dict;
    const OSStatus status =
        AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist, sizeof plist);
    CFRelease(dict);
    return status == noErr;
  }

  // Property 31 names the view factory and the module's bundle. The class
  // registry is the module's own here, so the view comes from the module's
  // direct entry, which gives the factory's view. The view is let go (the
  // editor is hidden and its window destroyed) and made again: both must
  // have one size, in points.
  bool OpenEditor(int& width, int& height, std::string& error) override {
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr) {
      error = "no view description";
      return false;
    }
    // Both checks are made before the releases below, as they read from the class name and the
    // bundle's URL.
    const bool named = std::strcmp(ZCFStringBytes(info.mCocoaAUViewClass[0]), "VandrellCocoaView") == 0;
    const bool inBundle = InBundle(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
    width = height = 0;
    if (!named || !inBundle) {
      // With both wrong, the class is the one reported.
      error = named ? "the view description names another bundle" : "the view description names another class";
      return false;
    }
    if (!mCreateView) {
      error = "the module lacks ZAUDispatchCreateCocoaGUI";
      return false;
    }
    // Round 0 records the size and round 1 compares with it: 800 x 600 followed by 800 x 620
    // fails, and the message gives both.
    for (int round = 0; round < 2; ++round) {
      NSView* view = mCreateView(mUnit);
      if (!view) {
        error = round == 0 ? "the unit gave no view" : "the unit gave no view after the first was let go";
        return false;
      }
      // Read before the release, after which the view may no longer exist.
      const NSRect frame = view->frame();
      // Without the module's autorelease pool the handed-over reference is
      // the host's, and the only one: letting it go ends the view.
      const bool owned = view->retainCount() == 1;
      view->release();
      if (!owned) {
        error = "the view is kept by someone besides the host";
        return false;
      }
      const int w = int(frame.size.width), h = int(frame.size.height);
      if (round == 1 && (w != width || h != height)) {
        error = "the view made again measures " + std::to_string(w) + " x " + std::to_string(h) + " instead of " +
                std::to_string(width) + " x " + std::to_string(height);
        return false;
      }
      width = w;
      height = h;
    }
    return true;
  }

  bool CaptureEditor(const std::vector<Gesture>& input, Picture& picture, std::string& error) override {
    if (!mCreateView) {
      error = "the module lacks ZAUDispatchCreateCocoaGUI";
      return false;
    }
    NSView* view = mCreateView(mUnit);
    if (!view) {
      error = "the unit gave no view";
      return false;
    }
    // A host puts the view into one of its own.
    NSView* parent = NewHostView(view->frame().size.width, view->frame().size.height);
    parent->addSubview(view);
    // The parent retained the view when it was added, so the host's own reference can go; from
    // here the parent keeps the view alive.
    view->release();
    // The factory's view draws itself or holds the window's view.
    NSView* editor = view->subviews().empty() ? view : view->subviews().front();
    const bool ok = CaptureView(*editor, input, picture, error);
    // Ends the parent's hold on the view, so neither view nor editor may be used after this line.
    view->removeFromSuperview();
    ReleaseHostView(parent);
    return ok;
  }

  // Clears the unit's running state, such as tails, while it stays initialized and keeps its
  // parameters.
  void Restart() override { AudioUnitReset(mUnit, kAudioUnitScope_Global, 0); }

  bool Resetup(std::string& error) override {
    // The properties from Setup are not set again: the unit keeps them while uninitialized and
    // takes them up in the new initialization.
    AudioUnitUninitialize(mUnit);
    const OSStatus status = AudioUnitInitialize(mUnit);
    if (status != noErr) error = "AudioUnitInitialize gave " + std::to_string(status);
    return status == noErr;
  }

  void SetParameter(int index, double value) override {
    // Offset 0 puts the value at the start of the next block.
    AudioUnitSetParameter(mUnit, AudioUnitParameterID(index), kAudioUnitScope_Global, 0, float(value), 0);
  }

  void Shutdown() override {
    // Makes a second call harmless, since the destructor calls this again after a host's own
    // Shutdown.
    if (!mUnit) return;
    AudioUnitUninitialize(mUnit);
    AudioComponentInstanceDispose(mUnit);
    mUnit = nullptr;
  }

private:
  // Called by the unit from inside AudioUnitRender to fetch the block's input. It copies at most
  // two channels, and frames must not exceed the samples given to Process, whose buffers it reads
  // from their start.
  static OSStatus Feed(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                       AudioBufferList* data) {
    auto* me = static_cast<AUInstance*>(self);
    for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b)
      std::memcpy(data->mBuffers[b].mData, me->mInputs[b], frames * 4);
    return noErr;
  }
  static OSStatus BeatAndTempo(void* self, Float64* beat, Float64* tempo) {
    auto* me = static_cast<AUInstance*>(self);
    // 120 beats a minute are 2 a second: position 24000 at 48000 Hz is half a second, so beat 1.0.
    // As in the other callbacks, the unit may pass null for a value it does not want.
    if (beat) *beat = double(me->mPosition) / me->mRate * 2.0;
    if (tempo) *tempo = 120.0;
    return noErr;
  }
  // Reports a steady 4/4 whose downbeat stays at beat 0, whatever the position.
  static OSStatus TimeLocation(void*, UInt32* delta, Float32* numerator, UInt32* denominator, Float64* downBeat) {
    if (delta) *delta = 0;
    if (numerator) *numerator = 4.0f;
    if (denominator) *denominator = 4;
    if (downBeat) *downBeat = 0.0;
    return noErr;
  }
  static OSStatus TransportState(void* self, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                                 Float64* cycleStart, Float64* cycleEnd) {
    auto* me = static_cast<AUInstance*>(self);
    if (playing) *playing = 1;
    // The transport counts as changed in the first block alone, where playing begins.
    if (changed) *changed = me->mPosition == 0;
    if (sample) *sample = double(me->mPosition);
    if (cycling) *cycling = 0;
    if (cycleStart) *cycleStart = 0.0;
    if (cycleEnd) *cycleEnd = 0.0;
    return noErr;
  }
  static OSStatus MIDIOut(void* self, const AudioTimeStamp*, UInt32, const MIDIPacketList* list) {
    // Adds instead of setting, so that several calls within one render are summed.
    static_cast<AUInstance*>(self)->mOutgoing += int(list->numPackets);
    return noErr;
  }

  // Whether the module that holds the view entry lies in the bundle folder
  // of the description.
  bool InBundle(CFURLRef location) const {
    uint8_t folder[4096];
    Dl_info where{};
    // dladdr names the file that holds the view entry's code, which is the module to be compared
    // with the folder.
    if (!CFURLGetFileSystemRepresentation(location, true, folder, sizeof folder) || !mCreateView ||
        !dladdr(reinterpret_cast<void*>(mCreateView), &where) || !where.dli_fname)
      return false;
    char bundle[PATH_MAX], module[PATH_MAX];
    // Both paths are resolved first, so that links or relative parts cannot make one place look
    // like two. A path that does not exist fails here.
    if (!realpath(reinterpret_cast<const char*>(folder), bundle) || !realpath(where.dli_fname, module)) return false;
    const size_t length = std::strlen(bundle);
    // The slash rules out a longer name with the same start: a folder /a/X.component does not
    // match a module in /a/X.component2. The character is read only once the whole prefix matched,
    // so it lies within the module's path.
    return std::strncmp(module, bundle, length) == 0 && module[length] == '/';
  }

  AudioComponentInstance mUnit;
  ViewEntry mCreateView;
  // Belongs to the caller of Process and is meaningful only while that call runs.
  const float* const* mInputs = nullptr;
  std::vector<unsigned char> mList;
  double mRate = 48000.0;
  int mBlock = 512;
  int64_t mPosition = 0;
  int mOutgoing = 0;
};

// Load has to succeed before Create or PrintInfo. Whether mComponent is set decides the route by
// which units are opened.
class AUFormat final : public Format {
public:
  bool Load(const std::string& path, std::string& error) override {
    void* library = OpenModule(path, error);
    if (!library) return false;
    auto factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(library, "ZAudioPluginAUAdapterFactory"));
    mEntry = reinterpret_cast<ComponentRoutine>(dlsym(library, "ZAudioPluginAUAdapterEntry"));
    mCreateView = reinterpret_cast<AUInstance::ViewEntry>(dlsym(library, "ZAUDispatchCreateCocoaGUI"));
    // One of the two entries is enough. A missing view entry does not fail the load; it shows up
    // later, when an editor is asked for.
    if (!factory && !mEntry) {
      error = "the module lacks ZAudioPluginAUAdapterFactory and ZAudioPluginAUAdapterEntry";
      mAbsent = true;
      return false;
    }
    if (factory) {
      static const AudioComponentDescription desc{kAudioUnitType_MusicEffect, ZAUCode("Vndr"), ZAUCode("Pwck"), 0, 0};
      // Registered within this process so that Create can open the unit by its component; without
      // a factory mComponent stays null and the entry serves.
      mComponent = AudioComponentRegister(&desc, nullptr, 0x10000, factory);
    }
    return true;
  }

  void PrintInfo(std::ostream& out) override {
    std::string error;
    // Opens a unit just to count its parameters; it is not set up, and it is disposed of on
    // return.
    auto instance = Create(error);
    if (!instance) {
      out << "no unit: " << error << "\n";
      return;
    }
    out << "unit: route " << (mComponent ? "audio component" : "component entry") << ", "
        << instance->ParameterCount() << " parameters\n";
  }

  std::unique_ptr<Instance> Create(std::string& error) override {
    AudioComponentInstance unit = nullptr;
    const OSStatus status = mComponent ? AudioComponentInstanceNew(mComponent, &unit) : OpenComponentEntry(mEntry, &unit);
    // A unit that is null counts as a failure even with a status of noErr.
    if (status != noErr || !unit) {
      error = "the open gave " + std::to_string(status);
      return nullptr;
    }
    return std::make_unique<AUInstance>(unit, mCreateView);
  }

  // The other route, for checks that open by both.
  void UseEntry() { mComponent = nullptr; }

private:
  AudioComponent mComponent = nullptr;
  ComponentRoutine mEntry = nullptr;
  AUInstance::ViewEntry mCreateView = nullptr;
};

}  // namespace

std::unique_ptr<Format> MakeAUFormat() { return std::make_unique<AUFormat>(); }

}  // namespace vhost
