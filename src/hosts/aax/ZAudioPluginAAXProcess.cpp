// The AAX adapter's processing: the process procedure over a batch, one
// block with transport, MIDI both ways and the side chain; latency; and
// the settings chunk "Qvrn" beside the kit's own.
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "plugin/ZAudioPlugin.h"

namespace {
// The adapter whose Process runs on this thread: its GenerateMIDIEvent
// calls fill the block's own list.
thread_local ZAudioPluginAAXAdapter* tZAAXProcessingAdapter = nullptr;

struct ZAAXProcessingScope {
  explicit ZAAXProcessingScope(ZAudioPluginAAXAdapter* adapter) { tZAAXProcessingAdapter = adapter; }
  ~ZAAXProcessingScope() { tZAAXProcessingAdapter = nullptr; }
};

// The largest input table a block builds on the stack.
constexpr int ZAAXMaxSlots = 128;
// Side-chain channels the host supplies behind the main inputs.
constexpr int ZAAXSideChainChannels = 1;

// A tick count in quarter notes.
double ZAAXQuarters(int64_t ticks) { return double(ticks) * ZAudioPluginAAXAdapter::TickFactor; }
}  // namespace

extern "C" ZAAX_EXPORT void ZAAXProcessCallback(void* const inInstancesBegin[], const void* inInstancesEnd) {
  ZGuard("ZAudioPluginAAXAdapter::ZAAXProcessCallback", [&] {
    for (void* const* i = inInstancesBegin; i && static_cast<const void*>(i) < inInstancesEnd; ++i) {
      const ZAAXContext* context = static_cast<const ZAAXContext*>(*i);
      if (!context || !context->Private) continue;
      ZAudioPluginAAXAdapter* adapter = nullptr;
      std::memcpy(&adapter, context->Private, sizeof(adapter));
      // A context whose private data holds no adapter is skipped.
      if (!adapter) continue;
      adapter->Process(*context);
    }
  });
}

void ZAudioPluginAAXAdapter::Process(const ZAAXContext& context) {
  ZAAXProcessingScope scope(this);
  // An exception ends this block where it was raised, and the rest of the
  // batch with it: it reaches the callback's one guard around the whole
  // batch, which swallows a framework exception and reports any other.
  ZAudioPlugin& plugin = *GetPlugin();
  const int n = context.Length ? *context.Length : 0;
  GetPlaybackInfo();
  if (plugin.HasOption(ZAudioPlugin::OptionMIDIInput) && context.MIDIIn) {
    if (AAX_CMidiStream* stream = context.MIDIIn->GetNodeBuffer()) {
      for (uint32_t p = 0; p < stream->mBufferSize && stream->mBuffer; ++p) {
        AAX_CMidiPacket& packet = stream->mBuffer[p];
        plugin.ScheduleMIDIEvent(int(packet.mTimestamp), reinterpret_cast<char*>(packet.mData));
      }
    }
  }
  int stride = plugin.GetBusStride() < 1 ? 1 : plugin.GetBusStride();
  if (stride * 2 > ZAAXMaxSlots) stride = ZAAXMaxSlots / 2;
  float* inputs[ZAAXMaxSlots];
  BuildInputTable(context, plugin.GetInputBusCount(), stride, mInputChannels, inputs);
  // The host's output array holds the main stem's channels, then a stereo
  // pair per auxiliary stem: each bus takes its own, never more.
  float* outputs[ZAAXMaxSlots];
  std::memset(outputs, 0, sizeof(outputs));
  if (context.Outputs) {
    const int outputBuses = plugin.GetOutputBusCount();
    const int main = mOutputChannels < stride ? mOutputChannels : stride;
    for (int k = 0; k < main; ++k) outputs[k] = context.Outputs[k];
    for (int b = 1; b < outputBuses && (b + 1) * stride <= ZAAXMaxSlots; ++b)
      for (int k = 0; k < 2 && k < stride; ++k) outputs[b * stride + k] = context.Outputs[mOutputChannels + 2 * (b - 1) + k];
  }
  if (n > 0 && outputs[0]) ProcessAudio(inputs, outputs, n);
  if (plugin.HasOption(ZAudioPlugin::OptionMIDIOutput)) PostOutgoing(context.MIDIOut);
  else mBlockCount = 0;
}

void ZAudioPluginAAXAdapter::BuildInputTable(const ZAAXContext& context, int inputBuses, int stride, int channels,
                                             float** table) {
  const int buses = inputBuses < 2 ? inputBuses : 2;
  for (int i = 0; i < 2 * stride; ++i) table[i] = nullptr;
  const int c = channels < stride ? channels : stride;
  if (buses < 1 || !context.Inputs || c < 1) return;
  for (int k = 0; k < c; ++k) table[k] = context.Inputs[k];
  if (buses < 2 || !context.SideChain) return;
  const int first = *context.SideChain;
  // Only the pointers the host supplies behind the main inputs.
  const int end = channels + ZAAXSideChainChannels;
  for (int k = 0; k < c && first >= 0 && first + k < end; ++k) table[stride + k] = context.Inputs[first + k];
}

void ZAudioPluginAAXAdapter::PostOutgoing(AAX_IMIDINode* node) {
  // Other threads' events first; a busy queue goes with the next block.
  if (mMIDIOutLock.Enter(false, 1, false)) {
    for (int32_t i = 0; i < mOutgoingCount; ++i)
      if (node) node->PostMIDIPacket(&mOutgoing[i]);
    mOutgoingCount = 0;
    mMIDIOutLock.Exit(1);
  }
  for (int32_t i = 0; i < mBlockCount; ++i)
    if (node) node->PostMIDIPacket(&mBlock[i]);
  mBlockCount = 0;
}

void ZAudioPluginAAXAdapter::GetPlaybackInfo() {
  ZMIDIState& t = ZAudioPluginInterface::Transport;
  ZHostResetTransport(t);
  ZGuard("ZAudioPluginAAXAdapter::GetPlaybackInfo", [&] {
    AAX_ITransport* transport = AAX_CEffectParameters::Transport();
    if (!transport) return;
    int64_t location = -1;
    if (transport->GetCurrentNativeSampleLocation(&location) == AAX_SUCCESS) t.SamplePosition = location;
    double tempo = -1.0;
    // A host number that is not finite counts as not given.
    if (transport->GetCurrentTempo(&tempo) == AAX_SUCCESS && std::isfinite(tempo)) t.Tempo = tempo;
    int64_t ticks = 0;
    transport->GetCurrentTickPosition(&ticks);
    t.SongPosition = ZAAXQuarters(ticks);
    int32_t numerator = 4, denominator = 4;
    transport->GetCurrentMeter(&numerator, &denominator);
    if (numerator < 1 || denominator < 1) numerator = denominator = 4;
    t.Numerator = numerator;
    t.Denominator = denominator;
    // Truncated toward zero, remainder with the sign of the position.
    const double p = std::trunc(t.SongPosition);
    const int64_t whole = p >= 9.2e18 ? INT64_MAX : p <= -9.2e18 ? INT64_MIN : int64_t(p);
    t.BarStart = double(whole - whole % numerator);
    bool looping = false;
    int64_t start = 0, end = 0;
    transport->GetCurrentLoopPosition(&looping, &start, &end);
    if (looping) {
      t.CycleStart = ZAAXQuarters(start);
      t.CycleEnd = ZAAXQuarters(end);
    }
    bool playing = false;
    transport->IsTransportPlaying(&playing);
    if (playing) t.Flags |= ZMIDIState::Playing;
  });
}

void ZAudioPluginAAXAdapter::GenerateMIDIEvent(int offset, char* bytes) {
  // While the plug-in sends no MIDI nothing would post the events.
  if (!bytes || !GetPlugin()->HasOption(ZAudioPlugin::OptionMIDIOutput)) return;
  AAX_CMidiPacket packet;
  std::memset(&packet, 0, sizeof(packet));
  packet.mTimestamp = uint32_t(offset);
  packet.mLength = 4;
  std::memcpy(packet.mData, bytes, 4);
  if (tZAAXProcessingAdapter == this) {
    if (mBlockCount < MIDIQueueCapacity) mBlock[mBlockCount++] = packet;
    return;
  }
  ZGuard("ZAudioPluginAAXAdapter::GenerateMIDIEvent", [&] {
    ZLockerT<1> lock(mMIDIOutLock, true, 1);
    if (mOutgoingCount < MIDIQueueCapacity) mOutgoing[mOutgoingCount++] = packet;
  });
}

void ZAudioPluginAAXAdapter::ReportLatency(int samples) {
  ZAudioPluginInterface::ReportLatency(samples);
  if (!mInitialized) return;
  ZGuard("ZAudioPluginAAXAdapter::ReportLatency", [&] {
    if (AAX_IController* controller = Controller()) controller->SetSignalLatency(samples);
  });
}

// --- Chunks -------------------------------------------------------------------------------

AAX_Result ZAudioPluginAAXAdapter::GetNumberOfChunks(int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = mKitChunkCount + 1;
  return AAX_SUCCESS;
}

AAX_Result ZAudioPluginAAXAdapter::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const {
  if (index == mKitChunkCount) {
    if (!id) return AAX_ERROR_NULL_OBJECT;
    *id = ZAAXChunkID;
    return AAX_SUCCESS;
  }
  return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
}

bool ZAudioPluginAAXAdapter::FillChunkCache() const {
  // The host calls the size and the data request in sequence on its main
  // thread: the cache needs no lock of its own.
  auto* self = const_cast<ZAudioPluginAAXAdapter*>(this);
  self->SaveSettings(mChunkCache);
  return true;
}

AAX_Result ZAudioPluginAAXAdapter::GetChunkSize(AAX_CTypeID id, uint32_t* size) const {
  if (id != ZAAXChunkID) return AAX_CEffectParameters::GetChunkSize(id, size);
  if (!size) return AAX_ERROR_NULL_OBJECT;
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  ZGuard("ZAudioPluginAAXAdapter::GetChunkSize", [&] {
    mChunkCache.Clear();
    FillChunkCache();
    *size = uint32_t(mChunkCache.GetSize());
    result = AAX_SUCCESS;
  });
  return result;
}

AAX_Result ZAudioPluginAAXAdapter::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
  if (id != ZAAXChunkID) return AAX_CEffectParameters::GetChunk(id, chunk);
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  ZGuard("ZAudioPluginAAXAdapter::GetChunk", [&] {
    if (mChunkCache.GetSize() == 0) FillChunkCache();
    const int64_t bytes = mChunkCache.GetSize();
    // Never more than the host made room for.
    if (chunk->fSize < 0 || bytes > int64_t(chunk->fSize)) {
      mChunkCache.Clear();
      result = AAX_ERROR_INCORRECT_CHUNK_SIZE;
      return;
    }
    if (bytes > 0) std::memcpy(AAX_ChunkData(chunk), mChunkCache.GetData(), size_t(bytes));
    chunk->fSize = int32_t(bytes);
    mChunkCache.Clear();
    result = AAX_SUCCESS;
  });
  return result;
}

AAX_Result ZAudioPluginAAXAdapter::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
  if (id != ZAAXChunkID) return AAX_CEffectParameters::SetChunk(id, chunk);
  if (!chunk || chunk->fSize < 0) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  ZBuffer buffer;
  buffer.Attach(const_cast<char*>(AAX_ChunkData(chunk)), chunk->fSize);
  return LoadSettings(buffer) ? AAX_SUCCESS : AAX_ERROR_INCORRECT_CHUNK_SIZE;
}
