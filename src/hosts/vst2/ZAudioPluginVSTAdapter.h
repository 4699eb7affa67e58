#pragma once
// Vst2::ZAudioPluginVSTAdapter: the VST 2 face of one plug-in instance, at
// once the kit's effect object (its record is what the host holds) and the
// plug-in facade. It owns its plug-in through the facade and its editor
// through the kit base.
//
// Threads: construction, parameters' texts, chunks, pins and the editor run
// on the host's main thread. processReplacing runs on the audio thread: it
// allocates nothing, waits for no lock (it only tries its two queue locks;
// a busy queue waits for the next block) and lets no exception out.
// processEvents and GenerateMIDIEvent may come from any thread; inside
// processReplacing GenerateMIDIEvent fills a list of the block's own. The
// queues are reserved at construction; events beyond their room are
// dropped.
#include <memory>

#include "core/ZLock.h"
#include "data/ZMemoryStream.h"
#include "graphics/ZVector2D.h"
#include "plugin/ZAudioPluginInterface.h"
#include "vst2/vst2plugin.h"

class ZAudioPlugin;

namespace Vst2 {

class ZAudioPluginVSTAdapter : public AudioEffectX, public ZAudioPluginInterface {
public:
  class ZEditor;

  // Events each queue (incoming, outgoing, the block's own) holds.
  static constexpr int MIDIQueueCapacity = 1024;
  // The time information asked for at every block.
  static constexpr VstInt32 TimeInfoMask = 0x3EC7;

  // Takes the plug-in over (SetPlugin with "VST"), asks the host for its
  // version and product, fixes the channel layout and makes the editor.
  // A ZException on the way is shown and ends construction early. Main
  // thread; allocates; calls the host.
  ZAudioPluginVSTAdapter(audioMasterCallback audioMaster, ZAudioPlugin& plugin, VstInt32 uniqueID);
  ~ZAudioPluginVSTAdapter() override;

  // --- Kit operations
  // Asks the host for idle calls (needIdle): the module's own main loop,
  // its timers among them, runs from effIdle and effEditIdle.
  void open() override;
  // Runs the module's main loop (ZHostRunIdle); 1. Main thread.
  VstInt32 fxIdle() override;
  void resume() override;
  void setSampleRate(float rate) override;
  // The host's longest block: the processing room is made for it.
  void setBlockSize(VstInt32 size) override;
  // Audio thread.
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void setProgram(VstInt32 program) override { (void)program; }
  void setProgramName(char* name) override { (void)name; }
  void getProgramName(char* name) override;
  void getParameterLabel(VstInt32 index, char* label) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  // The name in at most 24 characters.
  void getParameterName(VstInt32 index, char* text) override;
  // 0 for meters and the switches the product drives.
  bool canParameterBeAutomated(VstInt32 index) override;
  // The full name (63 characters), a 7-character short name and the
  // switch flag.
  bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;
  // The settings document; its bytes live until the next getChunk.
  VstInt32 getChunk(void** data, bool isPreset = false) override;
  // 1 when the bytes held a settings document, else 0 (nothing changed).
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;
  bool getProgramNameIndexed(VstInt32, VstInt32, char*) override { return false; }
  bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
  bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
  bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
  bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
  bool setBypass(bool) override { return false; }
  VstInt32 getAutomationState() override;
  // Any thread; queues the MIDI events (type 1) for the next block.
  VstInt32 processEvents(VstEvents* events) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  VstInt32 getVendorVersion() override { return 0x10000; }
  VstInt32 canDo(char* text) override;
  VstInt32 getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override;

  // --- Facade operations
  void StartAutomation(int parameter) override;
  void PerformAutomation(int parameter, double value) override;
  void ChangeParameterValue(int parameter, double value) override;
  void FinishAutomation(int parameter) override;
  // Any thread; see the class comment.
  void GenerateMIDIEvent(int offset, char* bytes) override;
  void ReportLatency(int samples) override;
  void UpdateParameterNames() override;
  void NotifyPresetChanged() override;
  bool ChangeEditorSize(ZVector2DT<int> size) override;

  // Hands the queued incoming events to the plug-in (audio thread).
  void ProcessNotes();
  // Sends the outgoing events as one block to the host (audio thread).
  void SendNotes();

  // --- State for tests
  ZEditor* GetVSTEditor() const { return vstEditor; }
  int GetHostInputChannels() const { return hostInputChannels; }
  int GetHostOutputChannels() const { return hostOutputChannels; }
  bool IsFullArrangement() const { return fullArrangement; }
  bool IsOfflineDetection() const { return offlineDetection; }
  int GetChannelsPerBus() const { return channelsPerBus; }
  int GetIncomingCount() const { return incomingCount; }
  int GetOutgoingCount() const { return outgoingCount + blockCount; }

private:
  bool IsOffline();
  void FillTransport(const VstTimeInfo* info, bool offline);
  bool PinProperties(VstInt32 index, VstPinProperties* properties, bool input);
  void AutomateHost(int parameter, double value);

  ZEditor* vstEditor = nullptr;
  ZMemoryStream chunkStream;
  ZLock outgoingMIDILock;
  std::unique_ptr<VstMidiEvent[]> outgoingMIDI;
  int outgoingCount = 0;
  ZLock incomingMIDILock;
  std::unique_ptr<VstMidiEvent[]> incomingMIDI;
  int incomingCount = 0;
  int hostInputChannels = 0;
  int hostOutputChannels = 0;
  bool fullArrangement = true;
  bool offlineDetection = true;
  ZStringList inputPinNames;
  ZStringList outputPinNames;
  // The channels per bus the layout was fixed with.
  int channelsPerBus = 2;
  // Audio thread only: the events the plug-in emits inside a block, the
  // incoming events taken for a block, and the block sent to the host.
  std::unique_ptr<VstMidiEvent[]> blockMIDI;
  int blockCount = 0;
  std::unique_ptr<VstMidiEvent[]> takenMIDI;
  std::unique_ptr<VstMidiEvent[]> sentMIDI;
  std::unique_ptr<unsigned char[]> sentBlock;
};

// The editor: the plug-in's window inside the host's. Main thread.
class ZAudioPluginVSTAdapter::ZEditor : public AEffEditor {
public:
  explicit ZEditor(ZAudioPluginVSTAdapter* owner) : AEffEditor(owner), owner(owner) {}
  ~ZEditor() override = default;

  // Points the host's pointer at this editor's rectangle, in points.
  bool getRect(ERect** rect) override;
  bool open(void* parent) override;
  void close() override;
  void idle() override;
  // A key the host forwards: into the open editor's control tree; true
  // when a control took it (else the host keeps it).
  bool onKeyDown(VstKeyCode& key) override;
  bool onKeyUp(VstKeyCode& key) override;
  void update() override {}
  void postUpdate() override {}

  const ERect& GetRect() const { return rectangle; }

private:
  bool deliverKey(const VstKeyCode& key, bool down);
  ZAudioPluginVSTAdapter* owner;
  ERect rectangle{0, 0, 0, 0};
};

}  // namespace Vst2
