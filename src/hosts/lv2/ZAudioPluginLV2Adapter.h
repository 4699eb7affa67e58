#pragma once
// ZAudioPluginLV2Adapter: the LV2 face of one plug-in instance (the
// plug-in's LV2_Handle). It owns its plug-in through the facade it derives
// from; ports are laid out by ZLV2Layout and ZLV2MakeControls.
//
// Threads (the LV2 threading classes): the constructor, Activate and the
// destructor are instantiation functions (main thread, may allocate);
// ConnectPort and Run are audio functions: Run allocates nothing, waits for
// no lock (it only tries the state lock, for bypass) and lets no exception
// out. Save may run beside Run (the LV2 state rule); Restore is an
// instantiation function and never runs beside Run. PerformAutomation may
// come from any thread; TakeOutgoing and the editor calls come from the
// UI's thread, which in-process hosts make the main thread.
//
// Control ports give no sample offset: a changed value applies at the first
// sample of the block that holds it, as a host parameter point at offset 0
// does in the other formats. A value applies only when it differs from the
// one the port held before, so a host's unchanged ports never override what
// the editor or a state set; a state restore takes the ports' values as
// they stand. A value that is not a number is ignored, one out of range is
// clamped. time:Position events apply from the block they arrive in (their
// frame offsets are not split on); between them the position advances by
// the speed.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/lv2/ZLV2Ports.h"
#include "plugin/ZAudioPluginInterface.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

class ZAudioPlugin;

class ZAudioPluginLV2Adapter : public ZAudioPluginInterface {
public:
  // The sample rates instantiate takes (Hz), as the VST 3 set-up does.
  static constexpr double MinSampleRate = 1.0;
  static constexpr double MaxSampleRate = 10e6;
  // A state longer than this is refused (the document limit).
  static constexpr uint32_t StateLimit = 256u << 20;

  // Takes the plug-in over (SetPlugin with "LV2"), reads the host's
  // urid:map and options (bufsz:maxBlockLength, bufsz:nominalBlockLength),
  // both optional, sets the rate and the channels up. Without urid:map the
  // time:Position events and the state interface are not available.
  // Throws nothing; Valid() is false for a rate out of range.
  ZAudioPluginLV2Adapter(ZAudioPlugin& plugin, int channels, double rate, const LV2_Feature* const* features);
  ~ZAudioPluginLV2Adapter() override;
  bool Valid() const { return mRateValid; }

  // --- LV2 plug-in functions
  void ConnectPort(uint32_t port, void* data);
  void Activate();
  void Run(uint32_t samples);
  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                        const LV2_Feature* const* features);
  // Bytes of the wrong type, too long or holding no document are refused
  // and change nothing.
  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags,
                           const LV2_Feature* const* features);

  // --- The port table
  const ZLV2Layout& GetLayout() const { return mLayout; }
  const std::vector<ZLV2Control>& GetControls() const { return mControls; }
  // The port of host parameter index, or -1.
  int PortOfParameter(int index) const;

  // --- Facade overrides
  // The plug-in reports every change, the host's own too: a value the
  // host's port holds already (nothing of the plug-in's pending for it) is
  // not sent back, nor the gesture opened for it, unless a value of the
  // plug-in's own follows within that gesture. Start and Perform of one
  // report come from one thread.
  void StartAutomation(int parameter) override;
  void PerformAutomation(int parameter, double value) override;
  void FinishAutomation(int parameter) override;
  void GenerateMIDIEvent(int, char*) override {}
  // A state load: every control's value goes to the host (through an open
  // editor), so its ports follow the state.
  void NotifyStateLoaded(bool namesChanged) override;
  bool ChangeEditorSize(ZVector2DT<int> size) override;

  // --- For the editor (UI thread)
  // Calls out(port, value) for each control whose value the plug-in
  // changed since the last call, and marks that value as the host's echo
  // to come (not applied again when the port brings it back); around them
  // touch(port, true) for the gestures opened since (before the values)
  // and touch(port, false) for those closed (after).
  template <class Out, class Touch>
  void TakeOutgoing(Out&& out, Touch&& touch) {
    const size_t n = mControls.size();
    for (size_t i = 0; i < n; ++i)
      if (mGestureBegun[i].exchange(false, std::memory_order_acq_rel)) touch(Port(i), true);
    for (size_t i = 0; i < n; ++i) {
      if (!mOutgoingDirty[i].exchange(false, std::memory_order_acq_rel)) continue;
      const float value = mOutgoing[i].load(std::memory_order_relaxed);
      mEcho[i].store(value, std::memory_order_relaxed);
      mHostHolds[i].store(value, std::memory_order_relaxed);
      out(Port(i), value);
    }
    for (size_t i = 0; i < n; ++i)
      if (mGestureEnded[i].exchange(false, std::memory_order_acq_rel)) touch(Port(i), false);
  }
  template <class Out>
  void TakeOutgoing(Out&& out) {
    TakeOutgoing(out, [](uint32_t, bool) {});
  }
  // The editor's resize request handler (the UI's ui:resize), or none.
  struct ResizeTarget {
    virtual bool Resize(int width, int height) = 0;
    virtual ~ResizeTarget() = default;
  };
  void SetResizeTarget(ResizeTarget* target) { mResizeTarget = target; }

  // The transport the last block saw (for tests).
  const ZMIDIState& GetTransport() const { return Transport; }

private:
  uint32_t Port(size_t control) const { return uint32_t(mLayout.FirstMacro() + int(control)); }
  // The control of host parameter index, or -1.
  int ControlOfParameter(int index) const;

  struct URIDs {
    LV2_URID AtomBlank = 0, AtomObject = 0, AtomFloat = 0, AtomDouble = 0, AtomInt = 0, AtomLong = 0,
             AtomChunk = 0, AtomSequence = 0;
    LV2_URID TimePosition = 0, TimeBar = 0, TimeBarBeat = 0, TimeBeatUnit = 0, TimeBeatsPerBar = 0,
             TimeBeatsPerMinute = 0, TimeFrame = 0, TimeSpeed = 0;
    LV2_URID State = 0;
  };
  // The host's position, kept between blocks (audio thread).
  struct Position {
    bool Known = false;
    double Bar = 0.0, BarBeat = 0.0, BeatsPerBar = 4.0, BeatUnit = 4.0, BeatsPerMinute = 0.0, Speed = 0.0;
    int64_t Frame = 0;
  };

  void ReadControlPorts();
  void ReadPositionEvents();
  void FillTransport();
  void AdvancePosition(uint32_t samples);

  ZLV2Layout mLayout;
  std::vector<ZLV2Control> mControls;
  LV2_URID_Map* mMap = nullptr;
  bool mRateValid = false;
  URIDs mURIDs;
  double mRate = 44100.0;
  // Ports (audio thread).
  float* mAudio[4] = {};
  const LV2_Atom_Sequence* mControl = nullptr;
  float* mLatencyPort = nullptr;
  float* mEnabledPort = nullptr;
  std::vector<float*> mMacroPorts;
  // What each control port held when last read (audio thread), the values
  // the plug-in changed for the host (any thread) and the echo the host
  // will bring back (UI thread stores, audio thread reads).
  std::unique_ptr<float[]> mLastSeen;
  float mLastEnabled = 1.0f;
  bool mSeenAny = false;
  std::unique_ptr<std::atomic<float>[]> mOutgoing;
  std::unique_ptr<std::atomic<bool>[]> mOutgoingDirty;
  std::unique_ptr<std::atomic<float>[]> mEcho;
  // The value each control's port holds or is about to (the audio thread
  // stores what a block reads, the UI thread what it sends); not a number
  // before the first block.
  std::unique_ptr<std::atomic<float>[]> mHostHolds;
  // Gestures the plug-in opened and closed since the UI last looked, and
  // those opened for the host's own value (not told).
  std::unique_ptr<std::atomic<bool>[]> mGestureBegun;
  std::unique_ptr<std::atomic<bool>[]> mGestureEnded;
  std::unique_ptr<std::atomic<bool>[]> mGestureWithheld;
  // Set by a restore: the next block takes the ports' values as seen.
  std::atomic<bool> mAdoptPorts{false};
  Position mPosition;
  ResizeTarget* mResizeTarget = nullptr;
};
