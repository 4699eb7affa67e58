// The AAX format of the offline host, over the kit's host half: the
// module's registration, procedure 0 and Initialize, the instance's context
// prepared by ResetFieldData, batches through the process procedure, the
// settings chunk, and procedure 1 in a native container.
#include "appkit/NSView.h"
#include <dlfcn.h>

#include <ostream>

#include "ZHostEditorPicture.h"
#include "ZHostFormat.h"
#include "ZHostWatch.h"
#include "aax/aaxhost.h"

namespace vhost {
namespace {

// Loads a module, takes the first effect it registers and runs that effect's stereo component
// block by block. AAXFormat::Load must succeed before Create, which hands a new effect to an
// AAXInstance; Setup must in turn succeed before Process, Restart or Resetup, since these use the
// context it makes. The controller is shared with the effect: rate, stems and transport go in,
// reported latencies come out. Parameters and state go straight to the effect, while audio and
// MIDI pass through the context. State is saved and loaded under the one chunk ID below.
constexpr AAX_CTypeID ZHostChunkID = AAX_FourCC("Qvrn");

// Turns an index into the text ID that the effect's parameter calls take; an index the effect
// rejects gives an empty one. Process does not come through here: it writes a point's numeric Id
// as decimal text, 5 as "5".
std::string ParameterIDOf(AAX_IEffectParameters& effect, int index) {
  AAX_CString id;
  if (effect.GetParameterIDFromIndex(index, &id) != AAX_SUCCESS) return std::string();
  return id.Get();
}

// Owns the effect it is given and the context made in Setup. Shutdown ends both, and the
// destructor calls it for a host that did not.
class AAXInstance final : public Instance {
public:
  AAXInstance(const AAXHost::EffectDescriptor& descriptor, const AAXHost::Component& component,
              AAX_IEffectParameters* effect)
      : mDescriptor(descriptor), mComponent(component), mEffect(effect) {
    // Process refills this list and clear() keeps its capacity, so blocks of up to 1024 notes do
    // not allocate here.
    mNotes.reserve(1024);
  }
  ~AAXInstance() override { Shutdown(); }

  bool Setup(const Settings& settings, std::string& error) override {
    // The controller is filled before Initialize, because the effect gets a pointer to it there
    // and may ask for the rate and stems during the call.
    mController.SampleRate = float(settings.Rate);
    mController.InputStem = AAX_eStemFormat_Stereo;
    mController.OutputStem = AAX_eStemFormat_Stereo;
    mController.HostTransport.Tempo = 120.0;
    mController.HostTransport.Playing = true;
    mDelegate.Echo = mEffect;
    if (mEffect->Initialize(&mController, &mDelegate) != AAX_SUCCESS) {
      error = "Initialize failed";
      return false;
    }
    mInstance = std::make_unique<AAXHost::Instance>(mComponent, 2, settings.Block);
    // The effect prepares the context's fields, so it has to be initialized by now.
    mInstance->Prepare(*mEffect);
    if (settings.Offline) mEffect->NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);
    mRate = settings.Rate;
    return true;
  }

  // The newest latency the effect reported through the controller, or 0 while it has reported
  // none.
  int Latency() override { return mController.Latencies.empty() ? 0 : mController.Latencies.back(); }

  // Set before the batch, as an AAX host's automation thread sets them.
  bool PointsHavePositions() override { return false; }
  void Process(float* const* inputs, float* const* outputs, int samples, const std::vector<Point>& points,
               const std::vector<Note>& notes) override {
    {
      // An AAX host sets parameters from its automation thread, before
      // the batch: not the processing thread's work.
      UncountedScope automationThread;
      for (const Point& p : points)
        mEffect->SetParameterNormalizedValue(std::to_string(p.Id).c_str(), p.Value);
    }
    // A block without notes still gets here when the one before had some: it hands over an empty
    // list, so that old notes are not left as incoming. With notes in block 1 only, blocks 1 and 2
    // set the list and block 3 skips it.
    if (!notes.empty() || mHadNotes) {
      mNotes.clear();
      for (const Note& n : notes) {
        AAX_CMidiPacket packet{};
        packet.mTimestamp = uint32_t(n.Offset);
        packet.mLength = 3;
        // Pitch 60 at velocity 100 becomes the bytes 90 3C 64 in hex; velocity 0 becomes a
        // note-off, 80 3C 00. The masks below keep both data bytes within MIDI's 7 bits.
        packet.mData[0] = n.Velocity > 0 ? 0x90 : 0x80;
        packet.mData[1] = uint8_t(n.Pitch & 0x7F);
        packet.mData[2] = uint8_t(n.Velocity & 0x7F);
        mNotes.push_back(packet);
      }
      mInstance->MIDIIn.SetIncoming(mNotes);
      mHadNotes = !notes.empty();
    }
    // The context gets the caller's own buffers, not copies: both arrays need two channels, valid
    // until the batch is done.
    for (int c = 0; c < 2; ++c) {
      mInstance->InPointers[size_t(c)] = inputs[c];
      mInstance->OutPointers[size_t(c)] = outputs[c];
    }
    mInstance->SetLength(samples);
    mController.HostTransport.SampleLocation = mPosition;
    // 120 beats a minute are 2 a second, at 960000 ticks a beat. At 48000 Hz, position 24000 is
    // half a second, so one beat and 960000 ticks.
    mController.HostTransport.Ticks = int64_t(double(mPosition) / mRate * 2.0 * 960000.0);
    // The count runs on from block to block, so this block's events are the difference across the
    // batch.
    const size_t before = mInstance->MIDIOut.PostedCount();
    AAXHost::Instance* one = mInstance.get();
    AAXHost::ProcessBatch(mComponent.Process, &one, 1);
    mOutgoing = int(mInstance->MIDIOut.PostedCount() - before);
    // Moved on after the batch, so that the transport above names the block's first sample.
    // Restart and Resetup leave the position as it is.
    mPosition += samples;
  }

  int OutgoingEvents() override { return mOutgoing; }
  int ParameterCount() override {
    int32_t count = 0;
    mEffect->GetNumberOfParameters(&count);
    return count;
  }
  bool ParameterReadOnly(int index) override {
    // Starts as automatable, and the answer counts only when the call succeeds: a failed query
    // makes the parameter settable.
    AAX_CBoolean automatable = true;
    return mEffect->GetParameterIsAutomatable(ParameterIDOf(*mEffect, index).c_str(), &automatable) == AAX_SUCCESS &&
           !automatable;
  }
  std::string ParameterTitle(int index) override {
    AAX_CString name;
    mEffect->GetParameterName(ParameterIDOf(*mEffect, index).c_str(), &name);
    return name.Get();
  }
  double ParameterValue(int index) override {
    double value = 0.0;
    mEffect->GetParameterNormalizedValue(ParameterIDOf(*mEffect, index).c_str(), &value);
    return value;
  }

  bool SaveState(std::vector<uint8_t>& state) override {
    uint32_t size = 0;
    // The size comes first because header and data share one piece of memory: a state of 100 bytes
    // needs the header's size plus 100.
    if (mEffect->GetChunkSize(ZHostChunkID, &size) != AAX_SUCCESS) return false;
    std::vector<char> memory(sizeof(AAX_SPlugInChunk) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    chunk->fSize = int32_t(size);
    chunk->fChunkID = ZHostChunkID;
    if (mEffect->GetChunk(ZHostChunkID, chunk) != AAX_SUCCESS) return false;
    // Keeps the data alone, with the length that stands in fSize after the call; LoadState builds
    // the header anew.
    state.assign(AAX_ChunkData(chunk), AAX_ChunkData(chunk) + chunk->fSize);
    return true;
  }
  bool LoadState(const std::vector<uint8_t>& state) override {
    std::vector<char> memory(sizeof(AAX_SPlugInChunk) + state.size());
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    chunk->fSize = int32_t(state.size());
    chunk->fChunkID = ZHostChunkID;
    std::copy(state.begin(), state.end(), AAX_ChunkData(chunk));
    return mEffect->SetChunk(ZHostChunkID, chunk) == AAX_SUCCESS;
  }

  bool OpenEditor(int& width, int& height, std::string& error) override {
    return WithView(error, [&](AAX_IEffectGUI& view, NSView&) {
      AAX_Point size{};
      const bool sized = view.GetViewSize(&size) == AAX_SUCCESS;
      // A size the view did not fill in stays 0 x 0, and the caller gets it even on failure.
      width = int(size.horz);
      height = int(size.vert);
      if (!sized) error = "the view gave no size";
      return sized;
    });
  }

  bool CaptureEditor(const std::vector<Gesture>& input, Picture& picture, std::string& error) override {
    return WithView(error, [&](AAX_IEffectGUI&, NSView& parent) {
      // The picture is taken of the view the plug-in put in, not of the host's parent around it.
      NSView* editor = EditorViewIn(parent);
      if (!editor) error = "the view put nothing into the host's";
      return editor && CaptureView(*editor, input, picture, error);
    });
  }

  // The instance's fields are prepared anew, as after a transport stop.
  void Restart() override { mInstance->Prepare(*mEffect); }

  // An AAX host re-creates the instance's context when the latency
  // changed; the effect keeps its state.
  bool Resetup(std::string&) override {
    mInstance->Prepare(*mEffect);
    return true;
  }

  // The effect reports a changed latency from the plug-in's timer, which
  // ticks in the main loop.
  bool ReportsLatencyOnSetup() override { return false; }

  void SetParameter(int index, double value) override {
    mEffect->SetParameterNormalizedValue(ParameterIDOf(*mEffect, index).c_str(), value);
  }

  bool ValueText(int index, double value, std::string& text) override {
    AAX_CString string;
    if (mEffect->GetParameterStringFromValue(ParameterIDOf(*mEffect, index).c_str(), value, &string, 32) !=
        AAX_SUCCESS)
      return false;
    text = string.Get();
    return true;
  }

  void Shutdown() override {
    if (!mEffect) return;
    // The context goes before the effect that prepared it. The pointer set to null below makes a
    // second call return at once.
    mInstance.reset();
    mEffect->Uninitialize();
    delete mEffect;
    mEffect = nullptr;
  }

private:
  // A view of the effect's GUI living in a view of the host's own, as a
  // host hands it one, for the length of body.
  template <class F>
  bool WithView(std::string& error, F&& body) {
    std::unique_ptr<AAX_IEffectGUI> view(mDescriptor.CreateGUI());
    if (!view) {
      error = "procedure 1 made no view";
      return false;
    }
    NSView* parent = NewHostView(800, 600);
    AAXHost::ViewContainer container;
    container.Type = AAX_eViewContainer_Type_NSView;
    container.Pointer = parent;
    view->Initialize(mEffect, &mController);
    view->SetViewContainer(&container);
    // The steps after this undo those before it in reverse, and the parent goes last because the
    // view lives in it. body must return normally for them to run.
    const bool ok = body(*view, *parent);
    view->SetViewContainer(nullptr);
    view->Uninitialize();
    ReleaseHostView(parent);
    return ok;
  }

  // References, not copies: what they refer to must live as long as the instance.
  const AAXHost::EffectDescriptor& mDescriptor;
  const AAXHost::Component& mComponent;
  AAX_IEffectParameters* mEffect;
  AAXHost::Controller mController;
  AAXHost::AutomationDelegate mDelegate;
  std::unique_ptr<AAXHost::Instance> mInstance;
  std::vector<AAX_CMidiPacket> mNotes;
  bool mHadNotes = false;
  double mRate = 48000.0;
  int64_t mPosition = 0;
  int mOutgoing = 0;
};

class AAXFormat final : public Format {
public:
  bool Load(const std::string& path, std::string& error) override {
    mLibrary = OpenModule(path, error);
    if (!mLibrary) return false;
    using Register = AAX_Result (*)(AAX_ICollection*);
    auto registration = reinterpret_cast<Register>(dlsym(mLibrary, "AAXRegisterPlugIn"));
    if (!registration) {
      error = "the module lacks AAXRegisterPlugIn";
      // Set for the missing entry point alone; the failures below leave it false, as they mean a
      // module of this format that cannot be used.
      mAbsent = true;
      return false;
    }
    if (registration(&mCollection) != AAX_SUCCESS || mCollection.Effects.empty()) {
      error = "the registration described no effect";
      return false;
    }
    mDescriptor = mCollection.Effects[0].Descriptor;
    // The loop does not stop at a match, so of several stereo components the last one is used.
    for (const AAXHost::Component* c : mDescriptor->Components)
      if (c->Properties && c->Properties->Get(AAX_eProperty_InputStemFormat) == int32_t(AAX_eStemFormat_Stereo) &&
          c->Properties->Get(AAX_eProperty_OutputStemFormat) == int32_t(AAX_eStemFormat_Stereo))
        mStereo = c;
    if (!mStereo || !mStereo->Process) {
      error = "the effect has no stereo component";
      return false;
    }
    return true;
  }

  void PrintInfo(std::ostream& out) override {
    out << "effect: \"" << mCollection.Effects[0].ID << "\" by \"" << mCollection.Manufacturer << "\", package version 0x"
        << std::hex << mCollection.PackageVersion << std::dec << ", " << mDescriptor->Components.size()
        << " components\n";
    for (const AAXHost::Component* c : mDescriptor->Components) {
      out << "component: stems 0x" << std::hex << c->Properties->Get(AAX_eProperty_InputStemFormat) << " -> 0x"
          << c->Properties->Get(AAX_eProperty_OutputStemFormat) << ", native id 0x"
          << c->Properties->Get(AAX_eProperty_PlugInID_Native) << std::dec << "\n";
    }
  }

  std::unique_ptr<Instance> Create(std::string& error) override {
    AAX_IEffectParameters* effect = mDescriptor->CreateEffectParameters();
    if (!effect) {
      error = "procedure 0 made no effect";
      return nullptr;
    }
    // The instance takes over the effect and deletes it in Shutdown; it still needs Setup before
    // it can process.
    return std::make_unique<AAXInstance>(*mDescriptor, *mStereo, effect);
  }

private:
  void* mLibrary = nullptr;
  AAXHost::Collection mCollection;
  const AAXHost::EffectDescriptor* mDescriptor = nullptr;
  const AAXHost::Component* mStereo = nullptr;
};

}  // namespace

std::unique_ptr<Format> MakeAAXFormat() { return std::make_unique<AAXFormat>(); }

}  // namespace vhost
