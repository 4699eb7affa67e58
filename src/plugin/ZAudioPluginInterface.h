#pragma once
// ZAudioPluginInterface: the facade through which a host adapter (Audio
// Unit, VST 2, VST 3, AAX) drives its plug-in. Each adapter derives from it,
// owns exactly one plug-in through it and fills the pure operations with
// host calls.
//
// Calling order of every adapter: construct; SetPlugin with the interface
// name; SetSampleRate, SetChannels, Setup(false), InterfaceInitialized;
// per block fill Transport and call ProcessAudio; SaveSettings and
// LoadSettings for the host's project; destroy (which destroys the plug-in).
//
// Threads: set-up, the host-information setters, settings and the timer run
// on the host's main thread; ProcessAudio runs on the audio thread and
// neither allocates (except when a block is longer, or the channel layout
// wider, than any before or announced) nor waits for a lock. Gestures may come from
// either thread: touches wait for the facade's own lock, which only guards
// the list of open gestures; value reports only try it.
#include <algorithm>
#include <atomic>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZRelaxed.h"
#include "core/ZString.h"
#include "graphics/ZColor.h"
#include "graphics/ZVector2D.h"
#include "gui/ZTimer.h"
#include "plugin/ZAudioPluginBase.h"

class ZAudioPlugin;
class ZBuffer;
class ZStream;
struct ZSystemEventParams;

class ZAudioPluginInterface : public ZEventTarget, public ZTimer {
public:
  // One open automation gesture: the host parameter and the time of its
  // last touch (absolute milliseconds).
  struct ParameterAutomation {
    int32 Parameter;
    int64 Time;
  };

  // The timer's interval; a gesture untouched for longer than the time-out
  // is closed towards the host.
  static constexpr int TimerInterval = 100;
  static constexpr int64 GestureTimeout = 1000;
  // An input channel with a sample beyond this (or not finite) anywhere in
  // the block is taken as damaged and silenced for the block.
  static constexpr float InvalidInputLevel = 100000.0f;

  // Starts the 100 ms timer.
  ZAudioPluginInterface();
  ZAudioPluginInterface(const ZAudioPluginInterface&) = delete;
  ZAudioPluginInterface& operator=(const ZAudioPluginInterface&) = delete;
  // Destroys the plug-in (DestroyPlugin, then deletion) and releases its
  // module reference; nothing of that without a SetPlugin.
  ~ZAudioPluginInterface() override;

  // --- Operations adapters override -------------------------------------------

  // Every 100 ms on the main thread: closes gestures untouched for more than
  // a second, reports latency changes and runs delayed latency reports of
  // the plug-in tree.
  void OnTimer() override;
  // A mouse event on the control of a host parameter: left button down
  // opens (or refreshes) its gesture, left button up closes it.
  virtual void TouchAutomation(int parameter, ZSystemEventParams& event);
  // The adapter opens a gesture, sends a normalised value, closes the
  // gesture at its host.
  virtual void StartAutomation(int parameter) = 0;
  virtual void PerformAutomation(int parameter, double value) = 0;
  virtual void ChangeParameterValue(int parameter, double value) { PerformAutomation(parameter, value); }
  virtual void FinishAutomation(int parameter) = 0;
  virtual void SendBypassAutomation(bool bypass) { (void)bypass; }
  // The adapter emits an outgoing MIDI message (four bytes) at a sample
  // offset of the current block. Audio thread.
  virtual void GenerateMIDIEvent(int offset, char* bytes) = 0;
  // Records the latency the host is told; adapters call this first, then
  // tell their host. Main thread.
  virtual void ReportLatency(int samples) { mRecordedLatency.store(samples, std::memory_order_relaxed); }
  // The plug-in's parameter names changed: the adapter makes its host read
  // them again.
  virtual void UpdateParameterNames() {}
  virtual void NotifyPresetChanged() {}
  // A host state load (LoadSettings) ended: the adapter tells its host
  // once that values (and with namesChanged, names) changed. Automation
  // and name reports are held back while the state loads, so this is the
  // load's only report besides a changed latency (ReportLatency, made
  // before this). The default calls UpdateParameterNames when names
  // changed, else NotifyPresetChanged. Main thread.
  virtual void NotifyStateLoaded(bool namesChanged) {
    if (namesChanged)
      UpdateParameterNames();
    else
      NotifyPresetChanged();
  }
  // False: the adapter cannot resize its editor.
  virtual bool ChangeEditorSize(ZVector2DT<int> size) {
    (void)size;
    return false;
  }

  // --- Set-up (main thread) ---------------------------------------------------

  // Takes the plug-in over (deleted with the facade) and adds a reference
  // to its module; links facade and plug-in both ways, keeps the interface
  // name ("AU", "VST", "VST3", "AAX") and runs the plug-in's
  // InitializePlugin (a ZException from it is shown in a message box). Then
  // both channel counts and the plug-in's current count become the
  // plug-in's maximum channel count. Once per facade; may allocate.
  void SetPlugin(ZAudioPlugin& plugin, const ZStringT<60>& name);
  ZAudioPlugin* GetPlugin() const { return mPlugin; }
  const ZStringT<60>& GetInterfaceName() const { return mInterfaceName; }

  // Stores the host rate in the plug-in when it differs by 1e-10 or more
  // (a rate that is not finite and above 0 is refused); true when stored.
  // Waits for the plug-in's processing and state locks while it stores.
  bool SetSampleRate(double rate);
  // Stores the channel counts per bus the host announced (negative counts
  // as 0); true when either changed. The plug-in uses them at the next
  // Setup.
  bool SetChannels(int inputs, int outputs);
  int GetInputChannels() const { return mInputChannels.load(std::memory_order_relaxed); }
  int GetOutputChannels() const { return mOutputChannels.load(std::memory_order_relaxed); }
  // The longest block the host will process, as its set-up call announces
  // it: the processing room for the widest layout and the plug-in's road
  // scratch (SetHostMaxBlockSize) are made for it now, so the audio thread
  // does not allocate for such blocks. Below 1 is ignored;
  // above MaxAnnouncedBlock counts as MaxAnnouncedBlock. Longer blocks, and
  // any longer than the usual length when none was announced, are
  // processed in pieces of the room's length (ProcessAudio). Main thread,
  // while the host does not process (every format's set-up rule). May
  // allocate; throws nothing.
  static constexpr int MaxAnnouncedBlock = 65536;
  void SetMaximumBlockSize(int samples);
  // Sets the plug-in's offline-rendering flag; true when it changed. Waits
  // for the plug-in's locks while it stores.
  bool SetOffline(bool offline);
  // SetOffline, and Setup(false) when the flag changed.
  void SetOfflineAndInitialize(bool offline);
  // Applies the channel counts (the larger of both, adjusted by the
  // plug-in) and sets the plug-in up, then reports its full latency and
  // asks the timer to check it. With onlyIfChanged nothing happens while
  // the plug-in's channel count stays.
  void Setup(bool onlyIfChanged);
  // The end of the adapter's own initialisation; nothing here.
  void InterfaceInitialized() {}

  // Host information kept in the plug-in; each true when it changed. A
  // track name that differs only in letter case or diacritics is kept.
  bool SetHostInfo_TrackName(const ZStringT<60>& name);
  bool SetHostInfo_TrackColor(ZColor color);
  bool SetHostInfo_PostFader(bool postFader);

  // --- Automation gestures (either thread; they wait for the facade's lock) --

  // Opens the parameter's gesture (StartAutomation) or, when it is open,
  // refreshes its touch time.
  void AddAutomationParameter(int parameter);
  // Closes the parameter's gesture (FinishAutomation) when it is open.
  void RemoveAutomationParameter(int parameter);
  int GetOpenGestureCount();
  // Reports one value of a host-visible parameter to the host: its gesture
  // opened or renewed (only when the facade's lock is free at once), then
  // PerformAutomation, with the plug-in's sending suppressed meanwhile, so
  // the host's echo is ignored; other indices are ignored. Either thread;
  // waits for nothing.
  void SendAutomation(int index, double value);
  // --- Automation reports (ZAudioPluginBaseAutomation.cpp)
  // Closes every open gesture (FinishAutomation in list order) and empties
  // the list.
  void FinishAllAutomation();

  // --- Latency ------------------------------------------------------------------

  int GetRecordedLatency() const { return mRecordedLatency.load(std::memory_order_relaxed); }
  // The latency check of the next timer tick: 0 none, 1 report the latency
  // if it changed, 2 report it in any case. Any thread.
  void SetLatencyCheckRequest(uint8 request) { mLatencyCheckRequest.store(request, std::memory_order_relaxed); }
  uint8 GetLatencyCheckRequest() const { return mLatencyCheckRequest.load(std::memory_order_relaxed); }

  // --- Processing (audio thread) ------------------------------------------

  // One host block: inputs and outputs are channel-pointer arrays, bus after
  // bus, the plug-in's bus stride per bus. Denormals are flushed to zero,
  // missing channels are replaced by silent (inputs) or discarded (outputs)
  // buffers in pointer arrays of the facade's own, input channels with a
  // damaged sample anywhere in the block are silenced for it (the host's
  // memory is left as it is), the song position is moved back
  // by the recorded latency, and the plug-in's Full_Process runs. A block
  // longer than the room set-up made (SetMaximumBlockSize) is processed as
  // consecutive pieces of the room's length, the transport advanced to
  // each piece's start, as if the host had sent them one by one: the audio
  // thread allocates nothing for it. Nothing happens when the first output
  // pointer is null. Never throws.
  void ProcessAudio(float** inputs, float** outputs, int samples);
  // Copies one direction's host pointers (hostChannels per bus) into the
  // facade's array for that direction and repairs it there: a missing
  // channel reads the channel before it, or the scratch buffer when the
  // bus's first channel is missing; channels the host does not supply read
  // the scratch buffer (inputs: silence; outputs: discarded); a mono input
  // feeds both channels of a stereo plug-in. Every slot of the array's
  // buses is left non-null. Returns the facade's array.
  // The usual block (one stereo bus with both channels supplied, the room
  // there) is taken inline, as the general repair would leave it.
  float** FixAudioBuffers(float** channels, int hostChannels, int busCount, bool isInput, int samples) {
    return FixAudioBuffers(channels, hostChannels, busCount, isInput, samples,
                           StrideFor(mPluginChannels.load(std::memory_order_relaxed)));
  }
  // The same with the block's stride (StrideFor of the plug-in's channel
  // count) read once by the caller.
  float** FixAudioBuffers(float** channels, int hostChannels, int busCount, bool isInput, int samples, int stride) {
    if (busCount == 1 && hostChannels >= 2 && stride == 2 && channels && channels[0] && channels[1] &&
        std::max(samples, 1) <= mRoomSamples && mRoomSlots >= 2) {
      float** own = mChannels[isInput ? 0 : 1].GetData();
      own[0] = channels[0];
      own[1] = channels[1];
      return own;
    }
    return RepairAudioBuffers(channels, hostChannels, busCount, isInput, samples);
  }

  // The host transport of the coming block; the adapter fills it before
  // each ProcessAudio (audio thread).
  ZMIDIState Transport;
  // The host application's name, filled by the adapter.
  ZStringT<60> HostName;
  // Above 0 while a change of the editor's size must not be reported to the
  // host (the adapters raise it while they attach or resize the editor).
  // Main thread.
  int32 ResizeNesting = 0;

  // --- Host settings document (main thread) ---------------------------------

  // The plug-in's ID without whitespace and without anything but A-Z, a-z
  // and 0-9, followed by "settings".
  ZStringT<60> GetSettingsXMLName() const;
  // Writes the plug-in's state as compressed ZBX into out. A ZException
  // outside the store chain is shown ("Error saving plugin settings for
  // {0}.\n\n{1}"); out keeps what was written before it. Any thread but
  // the audio thread; waits only for the main lock (another save, a load or
  // a set-up), never for a block, and changes nothing a block reads.
  void SaveSettings(ZStream& out);
  // Applies a stored state in any document form. False, with "Error loading
  // plugin settings for {0}.\n\n{1}" shown and the plug-in's state kept as
  // it was, when the bytes hold no document, when the document ends with
  // elements still open (it was cut short), or when the store chain failed
  // part-way (a value that cannot be read: what it had applied is put back);
  // true once the store chain ran through (with values read as stored but
  // short, their warnings shown in one message box).
  // A document the plug-in prepares as a value load (PrepareValueLoad) is
  // handed to the audio thread instead of going through the store chain:
  // blocks never meet this call's locks. While it runs, IsLoadingState()
  // is true; when the document applied, a changed latency is reported at
  // once (ReportLatency), then NotifyStateLoaded.
  bool LoadSettings(ZBuffer& data);
  // Why the last LoadSettings refused its state ({1} of its message), or
  // empty after one that applied.
  const ZStringT<60>& GetStateLoadError() const { return mStateLoadError; }
  // What the last LoadSettings that applied read as stored but shows the
  // user ("Plugin settings for {0} loaded with warnings.\n\n{1}"), one line
  // each: values stored short. Empty when nothing.
  const ZStringT<60>& GetStateLoadWarnings() const { return mStateLoadWarnings; }
  // True while LoadSettings applies a state: the plug-in then sends the
  // host no automation and no name report. Any thread.
  bool IsLoadingState() const { return mStateLoads.load(std::memory_order_acquire) > 0; }
  // The plug-in's names changed while a state loaded (told once at its end).
  void MarkNamesChangedWhileLoading() { mNamesChangedWhileLoading = true; }

  // --- Parameter classes --------------------------------------------------------

  // Whether host parameter index follows the audio (a meter) or is switched
  // by the product itself (a switch a macro control drives): hosts show it
  // read-only and do not offer it for automation. Main thread; waits for
  // the macro controls' locks; callers hold or tried the state lock.
  bool IsParameterReadOnlyForHost(int index);

private:
  // Position of the parameter's gesture in the list, or -1. Under mLock.
  int FindAutomationParameter(int parameter) const;
  // AddAutomationParameter; without wait nothing happens while another
  // thread holds the lock.
  void OpenGesture(int parameter, bool wait);
  // Closes gestures whose last touch lies more than the time-out away.
  void CloseStaleGestures();
  // The latency check of the timer.
  void CheckLatency();
  // LoadSettings' document applied through the store chain.
  bool ApplySettings(ZBuffer& data);
  // Delayed latency reports the audio thread marked due, for the plug-in
  // and every plug-in it hosts.
  void RunDueLatencyReports();
  // Grows the scratch buffers to samples floats (new input floats zeroed)
  // and the pointer arrays to slots pointers. Allocates only when they
  // grow. Audio thread (or set-up before processing starts).
  void EnsureProcessingRoom(int samples, int slots);
  // ProcessAudio of a block longer than the room: ProcessAudio over
  // consecutive pieces of the room's length.
  [[gnu::noinline]] void ProcessPieces(float** inputs, float** outputs, int samples);
  // FixAudioBuffers of any layout.
  float** RepairAudioBuffers(float** channels, int hostChannels, int busCount, bool isInput, int samples);
  // The bus stride for the plug-in's current channel count.
  static int StrideFor(int channels) { return channels < 3 ? 2 : channels; }

  ZStringT<60> mStateLoadError;
  ZStringT<60> mStateLoadWarnings;
  ZStaticList<ParameterAutomation, 16> mAutomationList;
  ZLock mLock;
  // Element 0: silent input (never written); element 1: discard output.
  ZStaticList<float, 0> mScratch[2];
  // The repaired input and output pointer arrays (audio thread).
  ZStaticList<float*, 0> mChannels[2];
  // What both scratch buffers and both pointer arrays hold at least (the
  // smaller counts), kept by EnsureProcessingRoom.
  int32 mRoomSamples = 0;
  int32 mRoomSlots = 0;
  std::atomic<int32> mInputChannels{1};
  std::atomic<int32> mOutputChannels{1};
  // The audio thread's copies of the plug-in's host rate and current
  // channel count, which only this facade sets.
  std::atomic<double> mSampleRate{0.0};
  std::atomic<int32> mPluginChannels{2};
  std::atomic<int32> mRecordedLatency{0};
  int32 mComparedLatency = 0;
  std::atomic<uint8> mLatencyCheckRequest{0};
  std::atomic<int32> mStateLoads{0};
  // Cleared and read by a load (main thread, or a host's loading thread),
  // set by the user-interface tick's name check meanwhile.
  ZRelaxed<bool> mNamesChangedWhileLoading{false};
  ZStringT<60> mInterfaceName;
  ZAudioPlugin* mPlugin = nullptr;
  // The host's pointers moved to the start of a piece of a block longer
  // than the room (audio thread; sized with the room).
  ZStaticList<float*, 0> mPieces[2];
  // A short in-place stereo block's input, copied and checked in one pass
  // (audio thread; sized once by EnsureProcessingRoom).
  ZStaticList<float, 0> mInputCopy;
};
