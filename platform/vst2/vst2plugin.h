#pragma once
// The plug-in half of our VST 2 kit stand-in: the effect base classes that
// embed the plug-in record and turn the host's opcodes into virtual calls,
// the thin methods that call the host back, and the editor base.
//
// The kit catches nothing: an effect's overrides guard themselves. The
// record's entries (dispatcher, process, parameters) find their object
// through the record's object field.
#include "vst2/vst2interfaces.h"

namespace Vst2 {

class AEffEditor;

// Copies at most size - 1 bytes of text and always terminates (size >= 1).
void vst_strncpy(char* destination, const char* source, VstInt32 size);

class AudioEffect {
public:
  // The record starts with one input, two outputs, the given counts, rate
  // 44100 and block size 1024.
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;
  // Deletes the editor.
  virtual ~AudioEffect();

  // The host's opcodes; unknown ones answer 0.
  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void setProgram(VstInt32 program) { curProgram = program; }
  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgramName(char* name) { (void)name; }
  virtual void getProgramName(char* name) { *name = 0; }
  virtual void getParameterLabel(VstInt32 index, char* label) { (void)index, *label = 0; }
  virtual void getParameterDisplay(VstInt32 index, char* text) { (void)index, *text = 0; }
  virtual void getParameterName(VstInt32 index, char* text) { (void)index, *text = 0; }
  virtual VstInt32 getChunk(void** data, bool isPreset = false) { return (void)data, (void)isPreset, 0; }
  virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) {
    return (void)data, (void)byteSize, (void)isPreset, 0;
  }
  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(VstInt32 size) { blockSize = size; }
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setParameter(VstInt32 index, float value) { (void)index, (void)value; }
  virtual float getParameter(VstInt32 index) { return (void)index, 0.0f; }
  // The old accumulating process: nothing.
  virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    (void)inputs, (void)outputs, (void)sampleFrames;
  }
  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    (void)inputs, (void)outputs, (void)sampleFrames;
  }
  virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
    (void)inputs, (void)outputs, (void)sampleFrames;
  }

  // setParameter, then the host's automate opcode.
  virtual void setParameterAutomated(VstInt32 index, float value);
  // The host's version answer, or 1 when it answers 0 or there is no host.
  virtual VstInt32 getMasterVersion();

  AEffect* getAeffect() { return &cEffect; }
  AEffEditor* getEditor() const { return editor; }
  void setEditor(AEffEditor* newEditor);
  float getSampleRate() const { return sampleRate; }
  VstInt32 getBlockSize() const { return blockSize; }
  audioMasterCallback getAudioMaster() const { return audioMaster; }

  void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
  void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
  void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
  void canProcessReplacing(bool state = true);
  void canDoubleReplacing(bool state = true);
  void programsAreChunks(bool state = true);
  void hasEditor(bool state = true);

protected:
  // The host callback with this record; 0 without a host.
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  void setFlag(VstInt32 flag, bool state);

  audioMasterCallback audioMaster;
  AEffEditor* editor = nullptr;
  float sampleRate = 44100.0f;
  VstInt32 blockSize = 1024;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 curProgram = 0;
  AEffect cEffect;
};

class AudioEffectX : public AudioEffect {
public:
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

  virtual VstInt32 processEvents(VstEvents* events) { return (void)events, 0; }
  virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
    return (void)category, (void)index, (void)text, false;
  }
  virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) {
    return (void)index, (void)properties, false;
  }
  virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    return (void)index, (void)properties, false;
  }
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    return (void)input, (void)output, false;
  }
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);
  virtual bool setBypass(bool onOff) { return (void)onOff, false; }
  virtual VstInt32 getAutomationState() { return 0; }
  virtual bool getEffectName(char* name) { return (void)name, false; }
  virtual bool getVendorString(char* text) { return (void)text, false; }
  virtual bool getProductString(char* text) { return (void)text, false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstInt32 canDo(char* text) { return (void)text, 0; }
  virtual VstInt32 getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) {
    return (void)channel, (void)keyName, 0;
  }
  virtual VstInt32 getPlugCategory();
  virtual VstInt32 getGetTailSize() { return 0; }
  // effCanBeAutomated: 1 unless the plug-in says otherwise.
  virtual bool canParameterBeAutomated(VstInt32 index) { return (void)index, true; }
  // effGetParameterProperties: false (0) unless the plug-in fills them.
  virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) {
    return (void)index, (void)properties, false;
  }
  virtual VstInt32 getVstVersion() { return 2400; }
  virtual VstInt32 startProcess() { return 0; }
  virtual VstInt32 stopProcess() { return 0; }
  // effIdle: the host's idle call outside the editor (main thread).
  virtual VstInt32 fxIdle() { return 0; }

  // Host calls.
  // The host's time information for the mask, or null.
  VstTimeInfo* getTimeInfo(VstInt32 filter);
  VstInt32 getCurrentProcessLevel();
  bool ioChanged();
  // Asks the host for effIdle calls; true when it said yes.
  bool needIdle();
  bool sizeWindow(VstInt32 width, VstInt32 height);
  bool beginEdit(VstInt32 index);
  bool endEdit(VstInt32 index);
  bool updateDisplay();
  bool getHostProductString(char* text);
  bool sendVstEventsToHost(VstEvents* events);
  // Asks the host for MIDI events (the deprecated "want MIDI" call).
  void __wantEventsDeprecated(bool state = true);
  void isSynth(bool state = true);
  void noTail(bool state = true);
};

class AEffEditor {
public:
  explicit AEffEditor(AudioEffect* owner = nullptr) : effect(owner) {}
  virtual ~AEffEditor() = default;

  virtual AudioEffect* getEffect() { return effect; }
  virtual bool getRect(ERect** rect) { return (void)rect, false; }
  virtual bool open(void* ptr) {
    systemWindow = ptr;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual bool isOpen() { return systemWindow != nullptr; }
  virtual void idle() {}
  virtual bool onKeyDown(VstKeyCode& keyCode) { return (void)keyCode, false; }
  virtual bool onKeyUp(VstKeyCode& keyCode) { return (void)keyCode, false; }
  virtual bool onWheel(float distance) { return (void)distance, false; }
  virtual bool setKnobMode(VstInt32 mode) { return (void)mode, false; }
  virtual void update() {}
  virtual void postUpdate() {}
  void* getSystemWindow() const { return systemWindow; }

protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
};

}  // namespace Vst2
