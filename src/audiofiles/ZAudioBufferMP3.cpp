// MPEG audio through libmad, and the system audio decoder.
#include <mad.h>

#include <cstring>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "audiotoolbox/ExtendedAudioFile.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"

namespace {
// Decoded audio is capped like documents are: 2^28 samples in all.
constexpr int64 ZMP3MaxSamples = int64(1) << 28;

// State shared by one decode: the input bytes still to hand over, the rate and channel count of
// the last decoded frame, two growing channel arrays, and whether decoding stopped for size or
// memory.
struct mp3buffer {
  const unsigned char* Data = nullptr;
  int32 Left = 0;
  int32 SampleRate = 0;
  int32 Channels = 0;
  std::vector<float> Samples[2];
  bool TooLarge = false;
};

// Hands libmad the whole buffer on the first call and sets Left to 0, so the next call stops
// decoding; an empty input stops at once.
mad_flow mp3input(void* data, mad_stream* stream) {
  mp3buffer& b = *static_cast<mp3buffer*>(data);
  if (b.Left == 0) return MAD_FLOW_STOP;
  mad_stream_buffer(stream, b.Data, unsigned(b.Left));
  b.Left = 0;
  return MAD_FLOW_CONTINUE;
}

float ZMP3Sample(mad_fixed_t s) {
  // libmad's fixed-point samples carry 28 fraction bits, so scaling by 0x1p-28 maps 1 << 28 to
  // 1.0; values outside -1 .. +1 are clipped.
  const float x = float(double(s) * 0x1p-28);
  return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}

mad_flow mp3output(void* data, const mad_header*, mad_pcm* pcm) {
  mp3buffer& b = *static_cast<mp3buffer*>(data);
  // Rate and channel count are overwritten on each frame, so the loader uses those of the last
  // frame.
  b.SampleRate = int32(pcm->samplerate);
  b.Channels = int32(pcm->channels);
  const int n = pcm->length;
  if (n <= 0) return MAD_FLOW_CONTINUE;
  // Both channels are stored, hence the factor 2: each channel may hold at most 2^27 frames.
  if ((int64(b.Samples[0].size()) + n) * 2 > ZMP3MaxSamples) {
    b.TooLarge = true;
    return MAD_FLOW_STOP;
  }
  try {
    // A mono frame feeds both channels, so a stream that turns stereo keeps
    // them of one length.
    for (int c = 0; c < 2; ++c) {
      const mad_fixed_t* in = pcm->samples[pcm->channels > 1 ? c : 0];
      std::vector<float>& out = b.Samples[c];
      for (int i = 0; i < n; ++i) out.push_back(ZMP3Sample(in[i]));
    }
  } catch (const std::bad_alloc&) {
    b.TooLarge = true;
    return MAD_FLOW_STOP;
  }
  return MAD_FLOW_CONTINUE;
}

mad_flow mp3error(void*, mad_stream*, mad_frame*) { return MAD_FLOW_CONTINUE; }
}  // namespace

void ZAudioBuffer::LoadMP3(ZStream& stream) {
  Clear();
  ZMemoryStream bytes;
  stream.CopyTo(bytes, INT64_MAX);
  const ZStringT<60> failed("Could not load MP3 file.");
  if (bytes.GetSize() > 0x7FFFFFFF - MAD_BUFFER_GUARD) throw ZException(ZStringT<60>(), failed);
  const int32 size = int32(bytes.GetSize());
  // libmad needs zero bytes after the last frame to decode it.
  const uint8 guard[MAD_BUFFER_GUARD] = {};
  bytes.Seek(0, ZStream::End);
  bytes.Write(guard, MAD_BUFFER_GUARD);
  mp3buffer b;
  b.Data = bytes.GetData();
  b.Left = size + MAD_BUFFER_GUARD;
  // An empty stream feeds libmad nothing, so no frame is decoded and the channel check below
  // fails.
  if (size == 0) b.Left = 0;
  mad_decoder decoder;
  mad_decoder_init(&decoder, &b, mp3input, nullptr, nullptr, mp3output, mp3error, nullptr);
  mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
  mad_decoder_finish(&decoder);
  // When the last frame has one channel the buffer is mono, and the second array, filled on every
  // frame, goes unused.
  const int channels = b.Channels > 1 ? 2 : 1;
  if (b.Channels < 1 || b.SampleRate < 1 || b.TooLarge) throw ZException(ZStringT<60>(), failed);
  const int length = int(b.Samples[0].size());
  const double rate = double(b.SampleRate);
  // The buffer gets its samples only after decoding succeeded; Allocate keeps the rate just set.
  Clear();
  mSampleRate = rate;
  Allocate(channels, length);
  for (int c = 0; c < channels; ++c)
    if (length > 0) std::memcpy(mSamples[c], b.Samples[c].data(), sizeof(float) * size_t(length));
}

void ZAudioBuffer::LoadMP3(const ZStringT<60>& path) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  LoadMP3(stream);
}

namespace {
// Throws with {0} in pattern replaced by the path and {1} by the status code.
[[noreturn]] void ZSystemDecoderThrow(const char* pattern, const ZStringT<60>& path, OSStatus status) {
  throw ZException(ZStringT<60>(), ZStringFormatter(ZStringT<60>(pattern)).arg(path).arg(int(status)));
}

// Releases the Core Foundation objects on every way out.
struct ZCFOwner {
  const void* Object;
  ~ZCFOwner() {
    // The creation calls may give null; only non-null objects are released.
    if (Object) CFRelease(Object);
  }
};
}  // namespace

void ZAudioBuffer::LoadOSX(const ZStringT<60>& path) {
  const ZBuffer utf8 = path.GetUTF8(1);
  ZCFOwner text{CFStringCreateWithCString(kCFAllocatorDefault, reinterpret_cast<const char*>(utf8.GetData()),
                                          kCFStringEncodingUTF8)};
  ZCFOwner url{CFURLCreateWithFileSystemPath(kCFAllocatorDefault, static_cast<CFStringRef>(text.Object),
                                             kCFURLPOSIXPathStyle, false)};
  ExtAudioFileRef file = nullptr;
  // Every failure after the file is open disposes it before throwing.
  OSStatus status = ExtAudioFileOpenURL(static_cast<CFURLRef>(url.Object), &file);
  if (status) ZSystemDecoderThrow("Error loading audio file {0} (error {1}).", path, status);
  AudioStreamBasicDescription format;
  UInt32 size = sizeof format;
  status = ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &size, &format);
  SInt64 frames = 0;
  // The length is asked for only when the format was read.
  if (!status) {
    size = sizeof frames;
    status = ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &frames);
  }
  const int channels = int(format.mChannelsPerFrame);
  // Decoded audio is capped like the other decoders' (2^28 samples).
  if (!status && (frames < 0 || frames * channels > ZMP3MaxSamples)) status = kExtAudioFileError_InvalidDataFormat;
  if (status) {
    ExtAudioFileDispose(file);
    ZSystemDecoderThrow("Error loading audio file info {0} (error {1}).", path, status);
  }
  // Asks for 32-bit float samples, one buffer per channel, at the file's own rate, so
  // ExtAudioFileRead writes straight into the planar channels.
  AudioStreamBasicDescription client{};
  client.mSampleRate = format.mSampleRate;
  client.mFormatID = kAudioFormatLinearPCM;
  client.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
  client.mBytesPerPacket = 4;
  client.mFramesPerPacket = 1;
  client.mBytesPerFrame = 4;
  client.mChannelsPerFrame = UInt32(channels);
  client.mBitsPerChannel = 32;
  status = ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client);
  if (status) {
    ExtAudioFileDispose(file);
    ZSystemDecoderThrow("Error initializing audio file decoder {0} (error {1}).", path, status);
  }
  const int length = int(frames);
  try {
    // Create with zero set clears the samples; if it throws, the file is disposed before the
    // exception goes on.
    Create(channels, format.mSampleRate, length, 1);
  } catch (...) {
    ExtAudioFileDispose(file);
    throw;
  }
  // One buffer per channel; frames not delivered stay 0.
  std::vector<unsigned char> listBytes(sizeof(AudioBufferList) + sizeof(AudioBuffer) * size_t(channels));
  AudioBufferList* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
  list->mNumberBuffers = UInt32(channels);
  for (int c = 0; c < channels; ++c) {
    list->mBuffers[c].mNumberChannels = 1;
    list->mBuffers[c].mDataByteSize = UInt32(length) * 4;
    list->mBuffers[c].mData = mSamples[c];
  }
  // On input this is the number of frames wanted; ExtAudioFileRead sets it to the number of frames
  // delivered.
  UInt32 read = UInt32(length);
  status = ExtAudioFileRead(file, &read, list);
  ExtAudioFileDispose(file);
  if (status) ZSystemDecoderThrow("Error loading audio data {0} (error {1}).", path, status);
}
