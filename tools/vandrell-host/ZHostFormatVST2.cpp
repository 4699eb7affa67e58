// The VST 2 format of the offline host, over the kit's recording host: the
// module's VSTPluginMain and the record's opcodes.
#include "appkit/NSView.h"
#include <dlfcn.h>

#include <cstring>
#include <ostream>

#include "ZHostEditorPicture.h"
#include "ZHostFormat.h"
#include "vst2/vst2host.h"

using namespace Vst2;

namespace vhost {
namespace {

using MainEntry = AEffect* (*)(audioMasterCallback);

class VST2Instance final : public Instance {
public:
  explicit VST2Instance(MainEntry entry) : mEntry(entry) {
    mEvents.resize(1024);
    mBlock.resize(32 + 8 * mEvents.size());
  }
  ~VST2Instance() override { Shutdown(); }

  bool Create(std::string& error) {
    if (!mHost.Load(mEntry)) {
      error = "VSTPluginMain gave no record";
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
    mHost.ProcessLevel = settings.Offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    mHost.HasTime = true;
    mHost.Time = VstTimeInfo{};
    mHost.Time.sampleRate = settings.Rate;
    mHost.Time.tempo = 120.0;
    mHost.Time.timeSigNumerator = 4;
    mHost.Time.timeSigDenominator = 4;
    mHost.Time.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
    mHost.Dispatch(effOpen);
    mHost.Dispatch(effSetSampleRate, 0, 0, nullptr, float(settings.Rate));
    mHost.Dispatch(effSetBlockSize, 0, settings.Block);
    VstSpeakerArrangement in{}, out{};
    in.type = out.type = kSpeakerArrStereo;
    in.numChannels = e->numInputs > 0 ? 2 : 0;
    out.numChannels = 2;
    mHost.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    mHost.Dispatch(effMainsChanged, 0, 1);
    mHost.Dispatch(effStartProcess);
    mSettings = settings;
    mRate = settings.Rate;
    mSetUp = true;
    return true;
  }

  int Latency() override { return mHost.Effect()->initialDelay; }
  RecordingHost& Host() { return mHost; }

  void Process(float* const* inputs, float* const* outputs, int samples, const std::vector<Point>& points,
               const std::vector<Note>& notes) override {
    AEffect* e = mHost.Effect();
    // Parameter changes have no position in a block here.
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
      mHost.Dispatch(effProcessEvents, 0, 0, block);
    }
    mHost.Time.samplePos = double(mPosition);
    mHost.Time.ppqPos = double(mPosition) / mRate * 2.0;
    const size_t before = mHost.ReceivedEventCount();
    e->processReplacing(e, const_cast<float**>(inputs), const_cast<float**>(outputs), samples);
    mOutgoing = int(mHost.ReceivedEventCount() - before);
    mPosition += samples;
  }

  int OutgoingEvents() override { return mOutgoing; }
  int ParameterCount() override { return mHost.Effect()->numParams; }
  std::string ParameterTitle(int index) override {
    char name[kVstMaxParamStrLen + 1] = {};
    mHost.Dispatch(effGetParamName, index, 0, name);
    return name;
  }
  double ParameterValue(int index) override { return mHost.Effect()->getParameter(mHost.Effect(), index); }
  // VST 2 cannot mark a parameter read-only; one the host may not automate
  // counts as such.
  bool ParameterReadOnly(int index) override { return mHost.Dispatch(effCanBeAutomated, index) == 0; }

  bool SaveState(std::vector<uint8_t>& state) override {
    void* data = nullptr;
    const VstIntPtr size = mHost.Dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) return false;
    state.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    return true;
  }
  bool LoadState(const std::vector<uint8_t>& state) override {
    std::vector<uint8_t> copy(state);
    return mHost.Dispatch(effSetChunk, 0, VstIntPtr(copy.size()), copy.data()) == 1;
  }

  bool OpenEditor(int& width, int& height, std::string& error) override {
    if (!(mHost.Effect()->flags & effFlagsHasEditor)) {
      error = "no editor";
      return false;
    }
    // A host hands the editor a view of its own to live in.
    NSView* parent = NewHostView(800, 600);
    ERect* rect = nullptr;
    const bool opened = mHost.Dispatch(effEditOpen, 0, 0, parent) == 1;
    const bool sized = mHost.Dispatch(effEditGetRect, 0, 0, &rect) == 1 && rect;
    mHost.Dispatch(effEditIdle);
    if (sized) {
      width = rect->right - rect->left;
      height = rect->bottom - rect->top;
    }
    mHost.Dispatch(effEditClose);
    ReleaseHostView(parent);
    if (!opened || !sized) error = "the editor did not open";
    return opened && sized;
  }

  bool CaptureEditor(const std::vector<Gesture>& input, Picture& picture, std::string& error) override {
    if (!(mHost.Effect()->flags & effFlagsHasEditor)) {
      error = "no editor";
      return false;
    }
    NSView* parent = NewHostView(800, 600);
    bool ok = mHost.Dispatch(effEditOpen, 0, 0, parent) == 1;
    NSView* editor = ok ? EditorViewIn(*parent) : nullptr;
    if (!ok) error = "the editor did not open";
    else if (!editor) error = "the editor put no view into the host's";
    if (ok) mHost.Dispatch(effEditIdle);
    ok = ok && editor && CaptureView(*editor, input, picture, error);
    mHost.Dispatch(effEditClose);
    ReleaseHostView(parent);
    return ok;
  }

  int OfferForeignParent(void* parent) override {
    if (!(mHost.Effect()->flags & effFlagsHasEditor)) return -1;
    if (mHost.Dispatch(effEditOpen, 0, 0, parent) == 0) return 1;
    mHost.Dispatch(effEditClose);
    return 0;
  }

  void Restart() override {
    mHost.Dispatch(effStopProcess);
    mHost.Dispatch(effStartProcess);
  }

  bool Resetup(std::string&) override {
    mHost.Dispatch(effStopProcess);
    mHost.Dispatch(effMainsChanged, 0, 0);
    mHost.Dispatch(effSetSampleRate, 0, 0, nullptr, float(mSettings.Rate));
    mHost.Dispatch(effSetBlockSize, 0, mSettings.Block);
    mHost.Dispatch(effMainsChanged, 0, 1);
    mHost.Dispatch(effStartProcess);
    return true;
  }

  void SetParameter(int index, double value) override {
    mHost.Effect()->setParameter(mHost.Effect(), index, float(value));
  }

  void Shutdown() override {
    if (!mHost.Effect()) return;
    if (mSetUp) {
      mHost.Dispatch(effStopProcess);
      mHost.Dispatch(effMainsChanged, 0, 0);
    }
    mHost.Close();
  }

private:
  MainEntry mEntry;
  RecordingHost mHost;
  std::vector<VstMidiEvent> mEvents;
  std::vector<unsigned char> mBlock;
  Settings mSettings;
  double mRate = 48000.0;
  int64_t mPosition = 0;
  int mOutgoing = 0;
  bool mSetUp = false;
};

class VST2Format final : public Format {
public:
  bool Load(const std::string& path, std::string& error) override {
    mLibrary = OpenModule(path, error);
    if (!mLibrary) return false;
    mEntry = reinterpret_cast<MainEntry>(dlsym(mLibrary, "VSTPluginMain"));
    if (!mEntry) {
      error = "the module lacks VSTPluginMain";
      return false;
    }
    return true;
  }

  void PrintInfo(std::ostream& out) override {
    std::string error;
    VST2Instance probe(mEntry);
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
    auto instance = std::make_unique<VST2Instance>(mEntry);
    if (!instance->Create(error)) return nullptr;
    return instance;
  }

private:
  void* mLibrary = nullptr;
  MainEntry mEntry = nullptr;
};

}  // namespace

std::unique_ptr<Format> MakeVST2Format() { return std::make_unique<VST2Format>(); }

}  // namespace vhost
