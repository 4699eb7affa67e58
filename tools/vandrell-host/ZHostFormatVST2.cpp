// The VST 2 format of the offline host, over the kit's recording host: the
// module's VSTPluginMain (or the older entry main) and the record's
// opcodes. The host's stereo signal goes to the first two of however many
// inputs the plug-in declares (the rest silent), and the first two of its
// outputs come back (a mono output on both).
#include "appkit/NSView.h"
#include <dlfcn.h>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>

#include "ZHostEditorPicture.h"
#include "ZHostFormat.h"
#include "ZHostWatch.h"
#include "ZHostX11.h"
#include "ZHostX11Parent.h"
#include "ZIsolation.h"
#include "vst2/vst2host.h"

using namespace Vst2;

namespace vhost {
namespace {

using MainEntry = AEffect* (*)(audioMasterCallback);

// Samples each channel buffer holds: the largest block the host's commands
// process.
constexpr int VST2BufferFrames = 8192;
// Plug-ins with more channels than this are refused.
constexpr int VST2MaxChannels = 256;

// The names of the opcodes a crash report may name.
const char* OpcodeName(VstInt32 opcode) {
  switch (opcode) {
    case effOpen: return "effOpen";
    case effClose: return "effClose";
    case effSetSampleRate: return "effSetSampleRate";
    case effSetBlockSize: return "effSetBlockSize";
    case effMainsChanged: return "effMainsChanged";
    case effEditGetRect: return "effEditGetRect";
    case effEditOpen: return "effEditOpen";
    case effEditClose: return "effEditClose";
    case effEditIdle: return "effEditIdle";
    case effIdle: return "effIdle";
    case effGetChunk: return "effGetChunk";
    case effSetChunk: return "effSetChunk";
    case effProcessEvents: return "effProcessEvents";
    case effSetSpeakerArrangement: return "effSetSpeakerArrangement";
    case effStartProcess: return "effStartProcess";
    case effStopProcess: return "effStopProcess";
    case effGetParamName: return "effGetParamName";
    default: return "a dispatcher call";
  }
}

// A speaker arrangement of any channel count (the record's speaker array is
// declared with room for eight and grows past its end).
class Arrangement {
public:
  explicit Arrangement(int channels)
      : mBytes(sizeof(VstSpeakerArrangement) +
               sizeof(VstSpeakerProperties) * size_t(std::max(channels - 8, 0))) {
    VstSpeakerArrangement& a = Get();
    a.type = channels == 0 ? kSpeakerArrEmpty
             : channels == 1 ? kSpeakerArrMono
             : channels == 2 ? kSpeakerArrStereo
                             : kSpeakerArrUserDefined;
    a.numChannels = channels;
  }
  VstSpeakerArrangement& Get() { return *reinterpret_cast<VstSpeakerArrangement*>(mBytes.data()); }

private:
  std::vector<std::max_align_t> mBytes;
};

class VST2Instance final : public Instance {
public:
  // kitView: the module also serves the platform kit's off-screen view
  // (one of ours), which it keeps its editor in while the host asks for that.
  VST2Instance(MainEntry entry, bool kitView) : mEntry(entry), mKitView(kitView) {
    // The records' lock is this host's: a wait there is not the module's.
    mHost.AroundRecords = HostRecordsWork;
    mEvents.resize(1024);
    mBlock.resize(32 + 8 * mEvents.size());
  }
  ~VST2Instance() override { Shutdown(); }

  bool Create(std::string& error) {
    if (!mHost.Load(mEntry)) {
      error = "the entry point gave no record";
      return false;
    }
    return true;
  }

  bool Setup(const Settings& settings, std::string& error) override {
    AEffect* e = mHost.Effect();
    if (e->magic != kEffectMagic || !(e->flags & effFlagsCanReplacing)) {
      error = "the record cannot process in place";
      return false;
    }
    if (e->numInputs < 0 || e->numOutputs < 0 || e->numInputs > VST2MaxChannels ||
        e->numOutputs > VST2MaxChannels) {
      error = "the record declares " + std::to_string(e->numInputs) + " inputs and " +
              std::to_string(e->numOutputs) + " outputs";
      return false;
    }
    if (settings.Block > VST2BufferFrames) {
      error = "blocks above " + std::to_string(VST2BufferFrames) + " samples";
      return false;
    }
    // A buffer for every channel the plug-in declares, made here so that
    // processing allocates nothing of the host's.
    mInputs.assign(size_t(e->numInputs), std::vector<float>(VST2BufferFrames, 0.0f));
    mOutputs.assign(size_t(e->numOutputs), std::vector<float>(VST2BufferFrames, 0.0f));
    mInputPointers.clear();
    mOutputPointers.clear();
    for (std::vector<float>& c : mInputs) mInputPointers.push_back(c.data());
    for (std::vector<float>& c : mOutputs) mOutputPointers.push_back(c.data());
    // Keeps the pointer arrays non-empty for plug-ins without inputs.
    mInputPointers.push_back(nullptr);
    mOutputPointers.push_back(nullptr);
    mHost.ProcessLevel = settings.Offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    mHost.HasTime = true;
    mHost.Time = VstTimeInfo{};
    mHost.Time.sampleRate = settings.Rate;
    mHost.Time.tempo = 120.0;
    mHost.Time.timeSigNumerator = 4;
    mHost.Time.timeSigDenominator = 4;
    mHost.Time.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, float(settings.Rate));
    Dispatch(effSetBlockSize, 0, settings.Block);
    // The arrangement the plug-in declares, every channel of it.
    Arrangement in(e->numInputs), out(e->numOutputs);
    Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in.Get()), &out.Get());
    Dispatch(effMainsChanged, 0, 1);
    Dispatch(effStartProcess);
    mSettings = settings;
    mRate = settings.Rate;
    mSetUp = true;
    return true;
  }

  int Latency() override { return mHost.Effect()->initialDelay; }

  // The record's dispatcher, the call noted first for the crash report.
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f) {
    NoteCall(OpcodeName(opcode));
    return mHost.Dispatch(opcode, index, value, ptr, opt);
  }
  RecordingHost& Host() { return mHost; }

  void Process(float* const* inputs, float* const* outputs, int samples, const std::vector<Point>& points,
               const std::vector<Note>& notes) override {
    AEffect* e = mHost.Effect();
    // Parameter changes have no position in a block here.
    if (!points.empty()) NoteCall("setParameter");
    for (const Point& p : points) e->setParameter(e, VstInt32(p.Id), float(p.Value));
    if (!notes.empty()) {
      auto* block = reinterpret_cast<VstEvents*>(mBlock.data());
      const size_t n = notes.size() < mEvents.size() ? notes.size() : mEvents.size();
      block->numEvents = VstInt32(n);
      block->reserved = 0;
      for (size_t i = 0; i < n; ++i) {
        VstMidiEvent& m = mEvents[i];
        m = VstMidiEvent{};
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        m.deltaFrames = notes[i].Offset;
        m.midiData[0] = char(notes[i].Velocity > 0 ? 0x90 : 0x80);
        m.midiData[1] = char(notes[i].Pitch & 0x7F);
        m.midiData[2] = char(notes[i].Velocity & 0x7F);
        VstEventSlots(block)[i] = reinterpret_cast<VstEvent*>(&m);
      }
      Dispatch(effProcessEvents, 0, 0, block);
    }
    mHost.Time.samplePos = double(mPosition);
    mHost.Time.ppqPos = double(mPosition) / mRate * 2.0;
    const size_t before = mHost.ReceivedEventCount();
    const size_t n = size_t(std::clamp(samples, 0, VST2BufferFrames));
    for (size_t c = 0; c < mInputs.size(); ++c) {
      float* to = mInputs[c].data();
      if (c < 2)
        std::copy_n(inputs[c], n, to);
      else
        std::fill_n(to, n, 0.0f);
    }
    NoteCall("processReplacing");
    e->processReplacing(e, mInputPointers.data(), mOutputPointers.data(), VstInt32(n));
    for (size_t c = 0; c < 2; ++c) {
      if (mOutputs.empty())
        std::fill_n(outputs[c], n, 0.0f);
      else
        std::copy_n(mOutputs[std::min(c, mOutputs.size() - 1)].data(), n, outputs[c]);
    }
    mOutgoing = int(mHost.ReceivedEventCount() - before);
    mPosition += samples;
  }

  // setParameter has no position in a block.
  bool PointsHavePositions() override { return false; }
  int OutgoingEvents() override { return mOutgoing; }
  int ParameterCount() override { return mHost.Effect()->numParams; }
  std::string ParameterTitle(int index) override {
    char name[kVstMaxParamStrLen + 1] = {};
    Dispatch(effGetParamName, index, 0, name);
    return name;
  }
  double ParameterValue(int index) override { return mHost.Effect()->getParameter(mHost.Effect(), index); }
  // VST 2 cannot mark a parameter read-only; one the host may not automate
  // counts as such.
  bool ParameterReadOnly(int index) override { return mHost.Dispatch(effCanBeAutomated, index) == 0; }

  bool HasChunk() override { return (mHost.Effect()->flags & effFlagsProgramChunks) != 0; }
  bool IsInstrument() override { return (mHost.Effect()->flags & effFlagsIsSynth) != 0; }

  // A plug-in without a chunk keeps its state in its parameter values, as
  // hosts then store it: "VHP1", the count and the values as floats.
  bool SaveState(std::vector<uint8_t>& state) override {
    if (!HasChunk()) {
      const int count = ParameterCount();
      state.assign({'V', 'H', 'P', '1'});
      auto put = [&](const void* p) {
        const auto* bytes = static_cast<const uint8_t*>(p);
        state.insert(state.end(), bytes, bytes + 4);
      };
      put(&count);
      for (int i = 0; i < count; ++i) {
        NoteCall("getParameter");
        const float v = mHost.Effect()->getParameter(mHost.Effect(), i);
        put(&v);
      }
      return true;
    }
    void* data = nullptr;
    const VstIntPtr size = Dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) return false;
    state.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    return true;
  }
  bool LoadState(const std::vector<uint8_t>& state) override {
    if (!HasChunk()) {
      int count = 0;
      if (state.size() < 8 || std::memcmp(state.data(), "VHP1", 4) != 0) return false;
      std::memcpy(&count, state.data() + 4, 4);
      if (count != ParameterCount() || state.size() != 8 + 4 * size_t(count)) return false;
      for (int i = 0; i < count; ++i) {
        float v = 0;
        std::memcpy(&v, state.data() + 8 + 4 * size_t(i), 4);
        SetParameter(i, v);
      }
      return true;
    }
    std::vector<uint8_t> before, after;
    const bool held = SaveState(before);
    std::vector<uint8_t> copy(state);
    const VstIntPtr answer = Dispatch(effSetChunk, 0, VstIntPtr(copy.size()), copy.data());
    // The answer of effSetChunk is not read by most hosts: whether the state
    // was taken is for the checks to see.
    if (answer == 1) return true;
    mStateNote = "effSetChunk answered " + std::to_string(answer) + " (not 1)";
    // Many plug-ins answer 0 whatever they did: a state refused is one that
    // left the plug-in's own state as it was, where another was given.
    return !(held && state != before && SaveState(after) && after == before);
  }
  std::string TakeStateNote() override { return std::exchange(mStateNote, std::string()); }

  // The idle call the plug-in asked for, as Linux hosts send it.
  void Idle(double seconds) override {
    IdleFor(seconds, [this] {
      if (mHost.WantsIdle) Dispatch(effIdle);
    });
  }

  // Our own modules keep their editor off-screen when the host asks for it
  // (the headless stand-in's view); any other needs an X11 parent.
  bool OffScreen() const {
    const char* offscreen = std::getenv("VANDRELL_OFFSCREEN_EDITOR");
    return mKitView && offscreen && std::strcmp(offscreen, "1") == 0;
  }

  std::string EditorUnavailable() override {
    if (!(mHost.Effect()->flags & effFlagsHasEditor)) return "no editor";
    if (OffScreen()) return std::string();
    std::string reason;
    if (!X11Available(reason)) return reason + ": a Linux VST 2 editor needs an X11 parent window";
    return std::string();
  }

  // In a top-level X11 window of the host's, as Linux hosts open it: the
  // window id as the parent, the size asked before and after, a few idle
  // calls with the X events handled; after a refused open no other editor
  // call is sent.
  bool OpenEditor(int& width, int& height, std::string& error) override {
    error = EditorUnavailable();
    if (!error.empty()) return false;
    if (OffScreen()) {
      // A host hands the editor a view of its own to live in.
      NSView* parent = NewHostView(800, 600);
      ERect* rect = nullptr;
      const bool opened = Dispatch(effEditOpen, 0, 0, parent) == 1;
      const bool sized = opened && Dispatch(effEditGetRect, 0, 0, &rect) == 1 && rect;
      if (opened) Dispatch(effEditIdle);
      if (sized) {
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
      }
      if (opened) Dispatch(effEditClose);
      ReleaseHostView(parent);
      if (!opened || !sized) error = "the editor did not open";
      return opened && sized;
    }
    ERect* rect = nullptr;
    Dispatch(effEditGetRect, 0, 0, &rect);
    X11ParentWindow parent(800, 600);
    if (!parent.Id()) {
      error = "no X11 window could be made";
      return false;
    }
    if (Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent.Id())) == 0) {
      error = "the editor refused an X11 parent window";
      return false;
    }
    rect = nullptr;
    const bool sized = Dispatch(effEditGetRect, 0, 0, &rect) != 0 && rect;
    width = sized ? rect->right - rect->left : 0;
    height = sized ? rect->bottom - rect->top : 0;
    for (int i = 0; i < 8; ++i) {
      parent.Pump();
      Dispatch(effEditIdle);
    }
    error = parent.Unmapped([this] { Dispatch(effEditIdle); });
    Dispatch(effEditClose);
    parent.Pump();
    return error.empty();
  }

  bool CaptureEditor(const std::vector<Gesture>& input, Picture& picture, std::string& error) override {
    if (!(mHost.Effect()->flags & effFlagsHasEditor)) {
      error = "no editor";
      return false;
    }
    NSView* parent = NewHostView(800, 600);
    bool ok = Dispatch(effEditOpen, 0, 0, parent) == 1;
    NSView* editor = ok ? EditorViewIn(*parent) : nullptr;
    if (!ok) error = "the editor did not open";
    else if (!editor) error = "the editor put no view into the host's";
    if (ok) Dispatch(effEditIdle);
    ok = ok && editor && CaptureView(*editor, input, picture, error);
    Dispatch(effEditClose);
    ReleaseHostView(parent);
    return ok;
  }

  bool CaptureEditorX11(const std::vector<Gesture>& input, Picture& picture, std::string& error) override {
    if (!(mHost.Effect()->flags & effFlagsHasEditor)) {
      error = "no editor";
      return false;
    }
    // As Ardour and Carla do: the size first, a window of it, the open with
    // the window's number, the size again, the window resized to it.
    ERect* rect = nullptr;
    if (mHost.Dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect) {
      error = "the editor gave no rectangle";
      return false;
    }
    X11HostWindow window([this] { mHost.Dispatch(effEditIdle); });
    if (!window.Open(rect->right - rect->left, rect->bottom - rect->top, error)) return false;
    if (mHost.Dispatch(effEditOpen, 0, 0, window.Handle()) != 1) {
      error = "the editor did not open in the X11 window";
      return false;
    }
    rect = nullptr;
    bool ok = mHost.Dispatch(effEditGetRect, 0, 0, &rect) == 1 && rect;
    if (!ok) error = "the editor gave no rectangle once open";
    if (ok) {
      const int width = rect->right - rect->left, height = rect->bottom - rect->top;
      window.Resize(width, height);
      mHost.ClearRecords();
      ok = window.Capture(input, width, height, picture, error);
      std::vector<std::pair<long, int>> edits;
      for (const HostCall& call : mHost.Calls()) {
        const int kind = call.Opcode == audioMasterBeginEdit ? 0
                         : call.Opcode == audioMasterAutomate ? 1
                         : call.Opcode == audioMasterEndEdit  ? 2
                                                              : -1;
        if (kind >= 0) edits.emplace_back(call.Index, kind);
      }
      std::cout << EditReport(edits) << "\n";
    }
    mHost.Dispatch(effEditClose);
    return ok;
  }

  // On Linux a VST 2 editor's parent is an X11 window: no parent of
  // another window system is handed.
  // VST 2 marks no parameter read-only.
  bool MarksReadOnly() override { return false; }

  int OfferForeignParent(void*) override { return -1; }
  std::string ForeignParentNote() override {
    return "a Linux VST 2 editor's parent is an X11 window, which the editor checks open";
  }

  void Restart() override {
    Dispatch(effStopProcess);
    Dispatch(effStartProcess);
  }

  bool Resetup(std::string&) override {
    Dispatch(effStopProcess);
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effSetSampleRate, 0, 0, nullptr, float(mSettings.Rate));
    Dispatch(effSetBlockSize, 0, mSettings.Block);
    Dispatch(effMainsChanged, 0, 1);
    Dispatch(effStartProcess);
    return true;
  }

  void SetParameter(int index, double value) override {
    NoteCall("setParameter");
    mHost.Effect()->setParameter(mHost.Effect(), index, float(value));
  }

  void Shutdown() override {
    if (!mHost.Effect()) return;
    if (mSetUp) {
      Dispatch(effStopProcess);
      Dispatch(effMainsChanged, 0, 0);
    }
    mHost.Close();
  }

private:
  MainEntry mEntry;
  bool mKitView = false;
  RecordingHost mHost;
  std::vector<std::vector<float>> mInputs, mOutputs;
  std::vector<float*> mInputPointers, mOutputPointers;
  std::vector<VstMidiEvent> mEvents;
  std::vector<unsigned char> mBlock;
  Settings mSettings;
  std::string mStateNote;
  double mRate = 48000.0;
  // Counts the samples processed since setup; it drives samplePos and ppqPos.
  int64_t mPosition = 0;
  int mOutgoing = 0;
  bool mSetUp = false;
};

class VST2Format final : public Format {
public:
  bool Load(const std::string& path, std::string& error) override {
    mLibrary = OpenModule(path, error);
    if (!mLibrary) return false;
    // The older entry "main" is what many Linux plug-ins still export.
    mEntry = reinterpret_cast<MainEntry>(dlsym(mLibrary, "VSTPluginMain"));
    if (!mEntry) mEntry = reinterpret_cast<MainEntry>(dlsym(mLibrary, "main"));
    if (!mEntry) {
      error = "the module has neither VSTPluginMain nor main";
      mAbsent = true;
      return false;
    }
    mKitView = dlsym(mLibrary, "ZAUDispatchCreateCocoaGUI") != nullptr;
    return true;
  }

  void PrintInfo(std::ostream& out) override {
    std::string error;
    VST2Instance probe(mEntry, mKitView);
    if (!probe.Create(error)) {
      out << "no record: " << error << "\n";
      return;
    }
    RecordingHost& host = probe.Host();
    AEffect* e = host.Effect();
    char name[kVstMaxEffectNameLen + 1] = {}, vendor[kVstMaxVendorStrLen + 1] = {};
    host.Dispatch(effGetEffectName, 0, 0, name);
    host.Dispatch(effGetVendorString, 0, 0, vendor);
    out << "record: \"" << name << "\" by \"" << vendor << "\", unique id 0x" << std::hex << e->uniqueID
        << ", flags 0x" << e->flags << std::dec << ", " << e->numInputs << " inputs, " << e->numOutputs
        << " outputs, " << e->numParams << " parameters, version " << host.Dispatch(effGetVendorVersion) << "\n";
  }

  std::unique_ptr<Instance> Create(std::string& error) override {
    auto instance = std::make_unique<VST2Instance>(mEntry, mKitView);
    if (!instance->Create(error)) return nullptr;
    return instance;
  }

private:
  void* mLibrary = nullptr;
  MainEntry mEntry = nullptr;
  bool mKitView = false;
};

}  // namespace

std::unique_ptr<Format> MakeVST2Format() { return std::make_unique<VST2Format>(); }

}  // namespace vhost
