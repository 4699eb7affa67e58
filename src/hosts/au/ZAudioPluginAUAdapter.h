#pragma once
// ZAudioPluginAUAdapter: the Audio Unit face of one plug-in instance, at
// once the kit's music-device object and the plug-in facade. It owns its
// plug-in through the facade.
//
// Threads: construction, Initialize, Cleanup, properties, state and the view
// run on the host's main thread. Render runs on the audio thread: it
// allocates nothing (the MIDI queues and the outgoing packet list are
// reserved at construction, element buffers at Initialize), waits for no
// lock (it only tries its two queue locks; a busy queue waits for the next
// cycle) and lets no exception out. MIDIEvent, StartNote, StopNote and
// GenerateMIDIEvent may come from any thread; events beyond a queue's room
// are dropped. GetParameter and SetParameter may also come from the audio
// thread and only try the plug-in's state lock.
//
// Without a plug-in (its creation failed) every call answers as after a
// caught exception: Initialize -10878, Render 0 with silence, queries 0 or
// -10879.
#include <atomic>
#include <memory>
#include <vector>

#include "audiounit/AUBase.h"
#include "corefoundation/CFPropertyList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "plugin/ZAudioPluginInterface.h"

class ZAudioPlugin;
class ZMemoryStream;
struct ZPluginCreateParams;

class ZAudioPluginAUAdapter : public MusicDeviceBase, public ZAudioPluginInterface {
public:
  // One queued MIDI event: offset in the block, then four bytes.
  struct Note {
    int32_t Offset;
    uint8_t Bytes[4];
  };
  using ViewInfoFunction = void (*)(AudioUnitCocoaViewInfo* info);

  static constexpr int MIDIQueueCapacity = 1024;
  static constexpr AudioUnitPropertyID AdapterProperty = 64000;
  // The largest "data" entry a state dictionary may carry.
  static constexpr int64_t MaxDocumentBytes = int64_t(256) << 20;

  ZAudioPluginAUAdapter(const ZPluginCreateParams& params, bool instrument, OSType subtype, ViewInfoFunction viewInfo,
                        AudioComponentInstance instance);
  ~ZAudioPluginAUAdapter() override;

  // --- Kit operations (see the kit for the calling rules)
  OSStatus Version() override { return 0x10000; }
  OSStatus Initialize() override;
  void Cleanup() override;
  OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                           Boolean& writable) override;
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
  OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                       UInt32 size) override;
  OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue& value) override;
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, UInt32 offset) override;
  bool CanScheduleParameters() const override { return false; }
  OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames) override;
  OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* list, UInt32& count) override;
  OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
  OSStatus SaveState(CFTypeRef* out) override;
  OSStatus RestoreState(CFTypeRef plist) override;
  Float64 GetLatency() override;
  Float64 GetTailTime() override;
  bool SupportsTail() override { return true; }
  bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) override { return !IsInitialized(); }
  UInt32 SupportedNumChannels(const AUChannelInfo** out) override;
  OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) override;
  OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group, NoteInstanceID* id, UInt32 offset,
                     const MusicDeviceNoteParams& params) override;
  OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID id, UInt32 offset) override;

  // --- Facade operations
  void StartAutomation(int parameter) override;
  void PerformAutomation(int parameter, double value) override;
  void FinishAutomation(int parameter) override;
  void SendBypassAutomation(bool) override {}
  // Any thread; queued for the end of the cycle while the host gave a MIDI
  // output callback, else dropped.
  void GenerateMIDIEvent(int offset, char* bytes) override;
  void ReportLatency(int samples) override;

  // Hands the queued incoming events to the plug-in (audio thread).
  void ProcessNotes();

  // --- State for tests
  OSType GetComponentType() const { return componentType; }
  OSType GetComponentSubType() const { return componentSubType; }
  const ZStringT<60>& GetPresetName() const { return presetName; }
  bool IsInPlace() const { return inPlace; }
  int GetIncomingCount() const { return incomingCount; }

  // The conversions the adapter uses everywhere.
  static ZStringT<60> CFStringRefToZString(CFStringRef string);
  // A new platform string of the text (empty, never null).
  static CFStringRef NewCFString(const ZStringT<60>& text);
  static void PutNumberInDict(CFMutableDictionaryRef dict, const char* key, const void* value, CFNumberType type);
  static void PutStrInDict(CFMutableDictionaryRef dict, const char* key, const ZStringT<60>& value);
  static void PutDataInDict(CFMutableDictionaryRef dict, const char* key, const ZMemoryStream& stream);
  // Absent, or of another type: false and the empty text.
  static bool GetStrFromDict(CFDictionaryRef dict, const char* key, ZStringT<60>& out);
  // Absent, of another type or above the document limit: false.
  static bool GetDataFromDict(CFDictionaryRef dict, const char* key, ZMemoryStream& out);

private:
  void Construct(const ZPluginCreateParams& params);
  static void ContextNameDispatcher(void* user, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element);
  void FillTransport();
  void SendMIDIOutput(const AudioTimeStamp& time);
  void NotifyParameter(UInt32 type, int parameter);
  void Queue(const Note& note);
  void SilenceOutputs(UInt32 frames);

  OSType componentType;
  OSType componentSubType;
  ViewInfoFunction viewInfo;
  bool inPlace = false;
  std::vector<AUIOElement*> outputBuses;
  std::vector<AUInputElement*> inputBuses;
  std::vector<AUIOElement*> pulledInputs;
  std::vector<AUChannelInfo> channelConfigs;
  ZStringT<60> presetName;

  ZLock incomingLock;
  std::unique_ptr<Note[]> incoming;
  int incomingCount = 0;
  std::unique_ptr<Note[]> taken;
  ZLock outgoingLock;
  std::unique_ptr<Note[]> outgoing;
  int outgoingCount = 0;
  std::unique_ptr<Note[]> sending;
  std::vector<unsigned char> packetRoom;
  AUMIDIOutputCallbackStruct midiOutput{nullptr, nullptr};
  // Whether midiOutput holds a callback: read before the lock, so that a
  // plug-in's MIDI costs nothing while no host listens.
  std::atomic<bool> hasMIDIOutput{false};
};
