#pragma once
// ZAudioPluginVST3Adapter: the whole VST 3 face of one plug-in instance, at
// once the host's component (audio processor) and its edit controller, so a
// host needs neither a controller class nor a connection between the two.
// It owns its plug-in through the facade it derives from.
//
// Threads: everything but process runs on the host's main thread (the host
// does not call set-up methods while process runs). process runs on the
// audio thread: it allocates nothing, waits for no lock (it only tries its
// own two) and lets no exception out. GenerateMIDIEvent may come from any
// thread: inside process it fills a list of the block's own; other threads
// wait for the outgoing lock, which process only tries.
//
// Parameter identifiers: 0 .. N-1 the plug-in's host parameters,
// 10000 + controller + 130 x channel the MIDI controllers (controller 128
// channel pressure, 129 pitch bend; only channel 0 for a plug-in with audio
// inputs), 32766 program change, 32767 bypass.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZRelaxed.h"
#include "plugin/ZAudioPluginInterface.h"
#include "vst3/vst3plugin.h"

#include "plugin/ZAudioPlugin.h"

class ZAudioPluginVST3Adapter : public Steinberg::Vst::EditControllerEx1,
                                public Steinberg::Vst::IComponent,
                                public Steinberg::Vst::IAudioProcessor,
                                public Steinberg::Vst::IMidiMapping,
                                public Steinberg::Vst::ChannelContext::IInfoListener,
                                public ZAudioPluginInterface {
public:
  class ZEditor;
  using tresult = Steinberg::tresult;
  using int32 = Steinberg::int32;
  using uint32 = Steinberg::uint32;
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  enum : ParamID { MIDIControllerID = 10000, ProgramChangeID = 32766, BypassID = 32767 };
  static constexpr int32 MIDIControllerCount = 130;
  // The sample rates setupProcessing takes (Hz); others are refused.
  static constexpr double MinSampleRate = 1.0;
  static constexpr double MaxSampleRate = 10e6;
  // Outgoing events kept per list (the block's own, other threads', the
  // last hand-over); more in one block are dropped.
  static constexpr int32 MIDIOutCapacity = 1024;
  // A state longer than this is refused (the document limit).
  static constexpr Steinberg::int64 StateLimit = 256ll << 20;

  // Takes the plug-in over (SetPlugin with "VST3"). Main thread; allocates.
  explicit ZAudioPluginVST3Adapter(ZAudioPlugin& plugin);

  // --- FUnknown, identity
  tresult queryInterface(const Steinberg::TUID iid, void** object) override;
  uint32 addRef() override { return EditControllerEx1::addRef(); }
  uint32 release() override { return EditControllerEx1::release(); }
  const char* isA() const override { return "ZAudioPluginVST3Adapter"; }
  bool isTypeOf(const char* name, bool askBaseClass = true) const override;

  // --- IPluginBase
  tresult initialize(Steinberg::FUnknown* context) override;
  // The kit's terminate; the plain handler copy is cleared too.
  tresult terminate() override;

  // --- IComponent
  tresult getControllerClassId(Steinberg::TUID) override { return Steinberg::kNotImplemented; }
  tresult setIoMode(Steinberg::Vst::IoMode) override { return Steinberg::kNotImplemented; }
  int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  tresult getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                     Steinberg::Vst::BusInfo& bus) override;
  tresult getRoutingInfo(Steinberg::Vst::RoutingInfo&, Steinberg::Vst::RoutingInfo&) override {
    return Steinberg::kNotImplemented;
  }
  tresult activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                      Steinberg::TBool state) override;
  tresult setActive(Steinberg::TBool state) override;
  // The state is the settings document; a stream longer than StateLimit or
  // bytes that hold no document answer kInternalError and change nothing.
  // A load sends the host no edits: it tells it of a new latency, then once
  // that values changed (NotifyStateLoaded).
  tresult setState(Steinberg::IBStream* state) override;
  tresult getState(Steinberg::IBStream* state) override;

  // --- IAudioProcessor
  tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                             Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
  tresult getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                            Steinberg::Vst::SpeakerArrangement& arrangement) override;
  tresult canProcessSampleSize(int32 size) override {
    return size == Steinberg::Vst::kSample32 ? Steinberg::kResultOk : Steinberg::kResultFalse;
  }
  // The latency now; the host has then seen it (no restart is sent for it).
  uint32 getLatencySamples() override;
  tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  // Main thread or the host's processing thread (the format allows both);
  // switching on sets up, waiting for the plug-in's locks.
  tresult setProcessing(Steinberg::TBool state) override;
  // Audio thread; always kResultOk.
  tresult process(Steinberg::Vst::ProcessData& data) override;
  uint32 getTailSamples() override;

  // --- IEditController (ZAudioPluginVST3Parameters.cpp)
  tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  tresult setParamNormalized(ParamID id, ParamValue value) override;
  ParamValue getParamNormalized(ParamID id) override;
  tresult getParamStringByValue(ParamID id, ParamValue value, Steinberg::Vst::String128 string) override;
  tresult getParamValueByString(ParamID id, Steinberg::TChar* string, ParamValue& value) override;
  // "editor" only (ZAudioPluginVST3Editor.cpp).
  Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

  // --- IUnitInfo
  int32 getUnitCount() override { return 1; }
  tresult getUnitInfo(int32 index, Steinberg::Vst::UnitInfo& info) override;
  int32 getProgramListCount() override { return 1; }
  tresult getProgramListInfo(int32 index, Steinberg::Vst::ProgramListInfo& info) override;
  tresult getProgramName(Steinberg::Vst::ProgramListID list, int32 program, Steinberg::Vst::String128 name) override;
  tresult hasProgramPitchNames(Steinberg::Vst::ProgramListID list, int32 program) override;
  tresult getProgramPitchName(Steinberg::Vst::ProgramListID list, int32 program, Steinberg::int16 pitch,
                              Steinberg::Vst::String128 name) override;

  // --- IMidiMapping
  tresult getMidiControllerAssignment(int32 bus, Steinberg::int16 channel, Steinberg::Vst::CtrlNumber controller,
                                      ParamID& id) override;

  // --- IInfoListener
  tresult setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

  // --- Facade overrides
  void TouchAutomation(int parameter, ZSystemEventParams& event) override;
  void StartAutomation(int parameter) override;
  void PerformAutomation(int parameter, double value) override;
  void FinishAutomation(int parameter) override;
  void SendBypassAutomation(bool bypass) override;
  void GenerateMIDIEvent(int offset, char* bytes) override;
  void ReportLatency(int samples) override;
  void UpdateParameterNames() override;
  // restartComponent(kParamValuesChanged), with the titles when names changed.
  void NotifyStateLoaded(bool namesChanged) override;
  bool ChangeEditorSize(ZVector2DT<int> size) override;

  // --- Internal operations
  // Rebuilds the audio buses from the plug-in's bus counts.
  void CreateChannels();
  void removeAudioBusses();
  void addEventInput(const char* name, int32 channels, Steinberg::Vst::BusType type, int32 flags);
  void addEventOutput(const char* name, int32 channels, Steinberg::Vst::BusType type, int32 flags);
  // Registers the host parameters, bypass and the MIDI controllers.
  void InitializeEditController();
  // One host parameter point; applied during saves and loads too. Audio
  // thread; catches all.
  void ProcessParameterChangeNoGUI(ParamID id, int32 offset, ParamValue value);

  // --- State for the view and tests
  ZEditor* GetEditor() const { return mEditor; }
  Steinberg::IPlugFrame* GetPlugFrame() const { return mPlugFrame; }
  bool IsActive() const { return mActive; }
  bool IsProcessing() const { return mProcessing; }
  int GetHostSetValueCount() const { return mHostSetValues.GetCount(); }
  int GetPendingMIDIOutCount() const { return mBlockOutCount + mPendingOutCount; }
  // Tests lower the state limit so that refusing a stream stays quick.
  void SetStateLimitForTesting(Steinberg::int64 bytes) { mStateLimit = bytes; }

protected:
  // The view is detached (it then answers kResultFalse), the plug-in goes
  // with the facade.
  ~ZAudioPluginVST3Adapter() override;

private:
  friend class ZEditor;

  struct setParamNormalizedInstance {
    ParamID Id;
    ParamValue Value;
  };

  bool HasAudioInputs();
  // Main thread: restartComponent(kLatencyChanged) when the latency differs
  // from the one the host last read or was told of.
  void TellLatencyChange();
  // Whether the plug-in is bypassed at this moment (its published value).
  bool IsBypassedNow();
  // The host parameter count (published by the registry; no lock).
  int GetHostParameterCount();
  // Parameter changes, events and transport of one block (audio thread).
  void ProcessParameterChanges(Steinberg::Vst::ProcessData& data);
  void ProcessTransport(Steinberg::Vst::ProcessContext* context);
  void ProcessEvents(Steinberg::Vst::IEventList* events);
  void ProcessBlockAudio(Steinberg::Vst::ProcessData& data);
  // Hands the outgoing events to the host list (audio thread).
  void HandOverMIDI(Steinberg::Vst::IEventList& list);
  // The host's bypass that met a busy state lock, set once the lock is
  // free (audio thread; only tries).
  void ApplyKeptBypass();

  Steinberg::Vst::SpeakerArrangement mInputArrangement = 0;
  Steinberg::Vst::SpeakerArrangement mOutputArrangement = 0;
  bool mInResize = false;
  Steinberg::IPlugFrame* mPlugFrame = nullptr;
  Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
  // Outgoing MIDI: other threads' queue (under mMIDIOutLock), the list of
  // the block being processed (audio thread only) and the events handed to
  // the host last (their data bytes live until the next hand-over).
  ZLock mMIDIOutLock;
  std::unique_ptr<Steinberg::Vst::Event[]> mPendingOut;
  int32 mPendingOutCount = 0;
  std::unique_ptr<Steinberg::Vst::Event[]> mBlockOut;
  int32 mBlockOutCount = 0;
  std::unique_ptr<Steinberg::Vst::Event[]> mHandedOut;
  ZStaticList<setParamNormalizedInstance, 16> mHostSetValues;
  // The newest host bypass not yet set (0 or 1), -1 when none waits.
  std::atomic<int> mKeptBypass{-1};
  ZLock mValueListLock;
  // Set by the processing-state calls: setProcessing may come on the
  // host's processing thread, tests read both on theirs.
  ZRelaxed<bool> mProcessing{false};
  ZRelaxed<bool> mActive{false};
  bool mViewMayResize = true;
  Steinberg::int64 mStateLimit = StateLimit;
  // The latency the host last read or was told of (-1: none yet).
  std::atomic<int32> mToldLatency{-1};
  ZEditor* mEditor = nullptr;
  // The registered host parameters (N at initialize).
  int32 mRegisteredParameters = 0;
  Steinberg::Vst::BusList mAudioInputs{Steinberg::Vst::kAudio, Steinberg::Vst::kInput};
  Steinberg::Vst::BusList mAudioOutputs{Steinberg::Vst::kAudio, Steinberg::Vst::kOutput};
  Steinberg::Vst::BusList mEventInputs{Steinberg::Vst::kEvent, Steinberg::Vst::kInput};
  Steinberg::Vst::BusList mEventOutputs{Steinberg::Vst::kEvent, Steinberg::Vst::kOutput};
};

// The editor view. Holds the adapter until the adapter detaches it; a
// detached view answers kResultFalse. Main thread.
// In a Linux host (an X11 parent) the editor's events, timers and painting
// run from the host's run loop, found through the frame (IRunLoop): a timer
// at the user-interface tick and the display connection's file.
class ZAudioPluginVST3Adapter::ZEditor : public Steinberg::CPluginView,
                                         public Steinberg::Vst::IParameterFinder,
                                         public Steinberg::IPlugViewContentScaleSupport {
public:
  using tresult = Steinberg::tresult;
  explicit ZEditor(ZAudioPluginVST3Adapter& adapter);

  tresult queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 addRef() override { return CPluginView::addRef(); }
  Steinberg::uint32 release() override { return CPluginView::release(); }
  const char* isA() const override { return "ZEditor"; }
  bool isTypeOf(const char* name, bool askBaseClass = true) const override;

  tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
  tresult attached(void* parent, Steinberg::FIDString type) override;
  tresult removed() override;
  tresult getSize(Steinberg::ViewRect* size) override;
  tresult onSize(Steinberg::ViewRect* size) override;
  tresult setFrame(Steinberg::IPlugFrame* frame) override;
  tresult canResize() override { return Steinberg::kResultFalse; }
  tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;
  // Into the open editor's control tree: kResultTrue when a control took it.
  tresult onWheel(float distance) override;
  tresult onKeyDown(char16_t key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  tresult onKeyUp(char16_t key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  tresult findParameter(Steinberg::int32 x, Steinberg::int32 y, Steinberg::Vst::ParamID& id) override;
  // The host's scale of the view's display (X11 hosts); 0 or less: the
  // display's own.
  tresult setContentScaleFactor(ScaleFactor factor) override;

  void Detach();
  ZAudioPluginVST3Adapter* GetAdapter() const { return mAdapter; }
  // What the host's run loop drives (timer and file handlers).
  void RunLoopTick();

protected:
  ~ZEditor() override;

private:
  class LoopHandler;
  tresult deliverKey(bool down, char16_t key, Steinberg::int16 keyCode, Steinberg::int16 modifiers);
  void StartRunLoop();
  void StopRunLoop();
  ZAudioPluginVST3Adapter* mAdapter;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  LoopHandler* mLoopHandler = nullptr;
  int mWatchedFile = -1;
  bool mX11Attached = false;
};

// The host's menu item target for one parameter's context menu.
class ZPluginContextMenuTarget : public Steinberg::FObject, public Steinberg::Vst::IContextMenuTarget {
public:
  ZPluginContextMenuTarget(ZAudioPluginVST3Adapter& adapter, int32_t index) : mAdapter(&adapter), mIndex(index) {}
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 addRef() override { return FObject::addRef(); }
  Steinberg::uint32 release() override { return FObject::release(); }
  const char* isA() const override { return "ZPluginContextMenuTarget"; }
  bool isTypeOf(const char* name, bool askBaseClass = true) const override;
  // Resets the parameter or shows its help (the plug-in's menu choice).
  Steinberg::tresult executeMenuItem(Steinberg::int32 tag) override;

protected:
  ~ZPluginContextMenuTarget() override = default;

private:
  ZAudioPluginVST3Adapter* mAdapter;
  int32_t mIndex;
};

// A host menu item of one of the plug-in's: a negative identifier makes a
// separator; texts stop at 127 characters.
void ZVST3FillMenuItem(const ZAudioPlugin::ZPluginMenuItem& source, Steinberg::Vst::IContextMenuItem& item);

// The number of host view units for window pixels (and back) at a DPI
// factor, rounded to nearest, ties to even.
int ZVST3ViewUnits(int pixels, double factor);
int ZVST3WindowPixels(int units, double factor);
