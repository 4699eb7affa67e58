#pragma once
// ZAudioPluginAAXAdapter: the AAX face of one plug-in instance, at once
// the kit's effect-parameters object (what the host holds) and the plug-in
// facade, which owns the plug-in. ZAAXGUI is its view.
//
// Threads: description, creation, parameters' texts, chunks, notifications
// and the view run on the host's main thread; parameter values may come
// from any host thread and only try the plug-in's state lock. Process runs
// on the audio thread: it allocates nothing, waits for no lock (it only
// tries the MIDI output lock; a busy queue goes with the next block) and
// lets no exception out of ZAAXProcessCallback. GenerateMIDIEvent may come
// from any thread; inside Process it fills a list of the block's own. The
// queues are reserved at construction; events beyond their room, and every
// event while the plug-in sends no MIDI, are dropped.
#include <cstdint>
#include <memory>

#include "aax/aaxplugin.h"
#include "core/ZLock.h"
#include "data/ZMemoryStream.h"
#include "graphics/ZVector2D.h"
#include "plugin/ZAudioPluginInterface.h"

class ZAudioPlugin;
class ZAAXGUI;

// What the description needs of the plug-in.
struct ZAAXPluginInformation {
  int32_t InputBusCount = 0;
  int32_t OutputBusCount = 0;
  int32_t MinimumChannels = 0;
  int32_t MaximumChannels = 0;
  uint8_t MIDIInput = 0;
  uint8_t MIDIOutput = 0;
};

// The algorithm context: the fields every component registers, by index.
struct ZAAXContext {
  enum : AAX_CFieldIndex {
    AudioInputs = 0,
    SideChainIndex = 1,
    AudioOutputs = 2,
    BufferLength = 3,
    MasterBypass = 4,
    MIDIInput = 5,
    MIDIOutput = 6,
    PrivateData = 7,
  };
  float* const* Inputs;
  int32_t* SideChain;
  float* const* Outputs;
  int32_t* Length;
  float* Bypass;
  AAX_IMIDINode* MIDIIn;
  AAX_IMIDINode* MIDIOut;
  void* Private;
};
static_assert(sizeof(ZAAXContext) == 8 * sizeof(void*), "eight pointer fields");

// The product's codes.
constexpr AAX_CTypeID ZAAXManufacturerID = AAX_FourCC("Pwck");
constexpr AAX_CTypeID ZAAXProductID = AAX_FourCC("Vndr");
constexpr AAX_CTypeID ZAAXChunkID = AAX_FourCC("Qvrn");
constexpr AAX_CPropertyValue ZAAXAudioSuiteID = 792274954;

// A stem format for a channel count, ordinary or ambisonic; none for
// counts without a layout.
uint32_t ZAAXStemFormat(int channels, bool ambisonic);

// The description of the effect: the registration calls it. Catches every
// exception (-20004).
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
void GetPlugInDescription(AAX_IEffectDescriptor& descriptor);
void DescribeAlgorithmComponent(AAX_IEffectDescriptor& descriptor, const ZAAXPluginInformation& information,
                                int inputs, int outputs, int code, bool ambisonic);

class ZAudioPluginAAXAdapter : public AAX_CEffectParameters, public ZAudioPluginInterface {
public:
  // Events each outgoing list holds.
  static constexpr int MIDIQueueCapacity = 1024;
  // The echo mark of the plug-in's own bypass report (no parameter's).
  static constexpr int BypassEcho = -2;
  static constexpr double TickFactor = 1.0416666666666667e-6;
  // The longest block the processing room is made for at EffectInit.
  static constexpr int AnnouncedBlock = 4096;

  // Takes the plug-in over (SetPlugin with "AAX") and sets it up at 44100 Hz.
  // Main thread; allocates.
  explicit ZAudioPluginAAXAdapter(ZAudioPlugin& plugin);
  ~ZAudioPluginAAXAdapter() override;

  // --- Kit operations
  AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;
  AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) const override;
  AAX_Result GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name, int32_t length) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, AAX_IString* text,
                                         int32_t maxLength) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double change) override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, int32_t source) override;
  // Field 7 with room for 8 bytes gets this adapter's address.
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
  // The settings document; at most the chunk's incoming size (else -20008).
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
  // -20008 for a negative size or bytes that hold no settings document.
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  AAX_Result EffectInit() override;
  // Channel counts from the host's stems, latency to the host.
  virtual void PreparePlugin();

  // --- Facade operations
  void TouchAutomation(int parameter, ZSystemEventParams& event) override;
  void StartAutomation(int parameter) override;
  void PerformAutomation(int parameter, double value) override;
  void FinishAutomation(int parameter) override;
  void SendBypassAutomation(bool bypass) override;
  void GenerateMIDIEvent(int offset, char* bytes) override;
  void ReportLatency(int samples) override;
  bool ChangeEditorSize(ZVector2DT<int> size) override;

  // The plug-in's input table (2 x stride slots): the main channels, then
  // the side chain from its index, never past the host's array (the main
  // channels and one side-chain channel).
  static void BuildInputTable(const ZAAXContext& context, int inputBuses, int stride, int channels,
                              float** table);
  // One block of this instance (audio thread).
  void Process(const ZAAXContext& context);
  void GetPlaybackInfo();

  ZAAXGUI* GetView() const { return mView; }
  void SetView(ZAAXGUI* view) { mView = view; }
  int GetInputChannelCount() const { return mInputChannels; }
  int GetOutputChannelCount() const { return mOutputChannels; }
  bool IsInitialized() const { return mInitialized; }
  int GetOutgoingCount() const { return mOutgoingCount + mBlockCount; }

  // A plug-in parameter's index for an identifier: plain decimal digits
  // only, else -1 (the bypass too).
  static int ParameterIndex(AAX_CParamID id);
  static bool IsBypassID(AAX_CParamID id);

private:
  // The chunk cache is filled by the size query and emptied by the data
  // request (both const for the host; main thread only).
  bool FillChunkCache() const;
  void PostOutgoing(AAX_IMIDINode* node);

  int32_t mKitChunkCount = 0;
  mutable ZMemoryStream mChunkCache;
  int32_t mInputChannels = 0;
  int32_t mOutputChannels = 0;
  bool mInitialized = false;
  ZLock mMIDIOutLock;
  std::unique_ptr<AAX_CMidiPacket[]> mOutgoing;
  int32_t mOutgoingCount = 0;
  // Audio thread only: the block's own events.
  std::unique_ptr<AAX_CMidiPacket[]> mBlock;
  int32_t mBlockCount = 0;
  ZAAXGUI* mView = nullptr;
};

// The view: the plug-in's editor in the host's container. Main thread.
class ZAAXGUI : public AAX_CEffectGUI {
public:
  ZAAXGUI() = default;
  ~ZAAXGUI() override;

  AAX_Result GetViewSize(AAX_Point* size) const override;
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result SetControlHighlightInfo(AAX_CParamID, AAX_CBoolean, int32_t) override { return AAX_SUCCESS; }
  ZAudioPluginAAXAdapter* GetAdapter() const { return mAdapter; }

protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

private:
  friend class ZAudioPluginAAXAdapter;
  ZAudioPluginAAXAdapter* mAdapter = nullptr;
};

// Host points of window pixels (nearest, ties to even), as floats.
AAX_Point ZAAXPoints(ZVector2DT<int> pixels, double factor);
