#include "audiofiles/ZAudioBuffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FLAC/stream_decoder.h"
#include "FLAC/stream_encoder.h"
#include "core/ZException.h"
#include "audiofiles/ZFLACSignature.h"
#include "audiofiles/ZWAVReader.h"
#include "data/ZFileStream.h"
#include "data/ZStream.h"

namespace {
[[noreturn]] void ZAudioThrow(const char* message) { throw ZException(ZStringT<60>(), ZStringT<60>(message)); }

// message immediately followed by libFLAC's name of a status.
[[noreturn]] void ZAudioThrow(const char* message, const char* status) {
  ZStringT<60> text(message);
  text << ZStringT<60>(status);
  throw ZException(ZStringT<60>(), text);
}

// Truncation toward zero that stays defined for values beyond 32 bits and
// NaN (which the encoder then refuses or wraps as the format says).
int32 ZAudioTruncate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return int32(-2147483647 - 1);
  return int32(v);
}

// Decoded channels, all of one length.
struct ZFLACChannels {
  std::vector<std::vector<float>> Blocks;
  int64 Length = 0;

  // Starts over with count empty channels, each with room for frames
  // samples. May throw std::bad_alloc.
  void Reset(int count, int64 frames) {
    Blocks.clear();
    Blocks.resize(size_t(count));
    for (auto& b : Blocks)
      if (frames > 0) b.reserve(size_t(frames));
    Length = 0;
  }
};

// Samples as the full-range integer over 2^31 - 1 (the product rounded
// once, to float), four at a time where the processor has SSE2.
void ZFLACToFloat(float* out, const FLAC__int32* in, int n, int shift) {
  int i = 0;
#if defined(__SSE2__)
  const __m128d scale = _mm_set1_pd(1.0 / 2147483647.0);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_sll_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), bits);
    const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), scale));
    const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)), scale));
    _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
  }
#endif
  for (; i < n; ++i) out[i] = float(double(int32(uint32(in[i]) << shift)) * (1.0 / 2147483647.0));
}

// What the decoder callbacks share.
struct ZFLACState {
  ZStream* Source = nullptr;
  // Samples as the full-range integer over 2^31 - 1, ready for the buffer.
  ZFLACChannels Channels;
  int64 StreamBytes = 0;
  int32 SampleRate = 0;
  int32 ChannelCount = 0;
  int32 BitsPerSample = 0;
  int32 Shift = 0;  // brings a sample of any depth to the full 32-bit range
  int32 SampleLimit = 0;
  bool StoppedAtLimit = false;
  bool TooLarge = false;
  // The audio's signature, checked when STREAMINFO carries one (all zero
  // means none).
  ZFLACSignature* Signature = nullptr;
  bool Signed = false;
  uint8 ExpectedSignature[ZMD5Stream::HashSize] = {};
};

// libFLAC is C: no exception may cross it, so the stream's are turned into
// the callbacks' error codes.
FLAC__StreamDecoderReadStatus ZFLAC_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                         void* data) {
  ZFLACState& s = *static_cast<ZFLACState*>(data);
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  try {
    const int64 n = s.Source->Read(buffer, int64(*bytes));
    *bytes = size_t(n > 0 ? n : 0);
  } catch (const ZException&) {
    *bytes = 0;
    return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  }
  return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus ZFLAC_seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
  try {
    static_cast<ZFLACState*>(data)->Source->Seek(int64(offset), ZStream::Begin);
  } catch (const ZException&) {
    return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus ZFLAC_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
  try {
    *offset = FLAC__uint64(static_cast<ZFLACState*>(data)->Source->GetPosition());
  } catch (const ZException&) {
    return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus ZFLAC_length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
  try {
    *length = FLAC__uint64(static_cast<ZFLACState*>(data)->Source->GetSize());
  } catch (const ZException&) {
    return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool ZFLAC_eof(const FLAC__StreamDecoder*, void* data) {
  try {
    return static_cast<ZFLACState*>(data)->Source->Eof();
  } catch (const ZException&) {
    return true;
  }
}

FLAC__StreamDecoderWriteStatus ZFLAC_writeoutput(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* data) {
  ZFLACState& s = *static_cast<ZFLACState*>(data);
  const int channels = int(frame->header.channels);
  // A frame that disagrees with the stream information is damage.
  if (channels != int(s.Channels.Blocks.size()) || channels < 1) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  const int n = int(frame->header.blocksize);
  const int64 at = s.Channels.Length;
  // Decoded audio is capped like documents are: 2^28 samples in all.
  const int64 most = (int64(1) << 28) / channels;
  if (at + n > most) {
    s.TooLarge = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  try {
    for (int c = 0; c < channels; ++c) {
      std::vector<float>& out = s.Channels.Blocks[size_t(c)];
      out.resize(size_t(at + n));
      ZFLACToFloat(out.data() + at, buffer[c], n, s.Shift);
    }
    s.Channels.Length = at + n;
    if (s.Signed) s.Signature->Add(buffer, channels, n, int(frame->header.bits_per_sample));
  } catch (const std::bad_alloc&) {
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  if (s.Channels.Length >= int64(s.SampleLimit)) {
    s.StoppedAtLimit = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ZFLAC_meta(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  ZFLACState& s = *static_cast<ZFLACState*>(data);
  const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
  if (info.sample_rate) s.SampleRate = int32(info.sample_rate);
  if (info.channels) s.ChannelCount = int32(info.channels);
  if (info.bits_per_sample) s.BitsPerSample = int32(info.bits_per_sample);
  // Room for the announced length, within the decode cap and what a stream
  // of this size can plausibly hold.
  int64 expect = int64(info.total_samples > uint64_t(1) << 40 ? uint64_t(1) << 40 : info.total_samples);
  if (s.ChannelCount > 0 && expect > (int64(1) << 28) / s.ChannelCount) expect = (int64(1) << 28) / s.ChannelCount;
  if (expect > s.StreamBytes * 16) expect = s.StreamBytes * 16;
  try {
    s.Channels.Reset(s.ChannelCount, expect);
  } catch (const std::bad_alloc&) {
    s.Channels.Blocks.clear();  // every frame then fails
  }
  s.Shift = s.BitsPerSample >= 1 && s.BitsPerSample <= 32 ? 32 - s.BitsPerSample : 0;
  bool signedStream = false;
  for (FLAC__byte b : info.md5sum) signedStream = signedStream || b != 0;
  if (signedStream && !s.Signed) {
    std::memcpy(s.ExpectedSignature, info.md5sum, sizeof s.ExpectedSignature);
    s.Signed = true;
    s.Signature->Start();
  }
}

void ZFLAC_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

FLAC__StreamEncoderWriteStatus ZFLAC_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                           uint32_t, uint32_t, void* data) {
  if (bytes == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  try {
    static_cast<ZStream*>(data)->Write(buffer, int64(bytes));
  } catch (const ZException&) {
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus ZFLAC_writeseek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
  try {
    static_cast<ZStream*>(data)->Seek(int64(offset), ZStream::Begin);
  } catch (const ZException&) {
    return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
  }
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus ZFLAC_writetell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
  try {
    *offset = FLAC__uint64(static_cast<ZStream*>(data)->GetPosition());
  } catch (const ZException&) {
    return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
  }
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

void ZFLAC_writemetadata(const FLAC__StreamEncoder*, const FLAC__StreamMetadata*, void*) {}

// Deletes the coder on every way out.
struct ZFLACDecoderOwner {
  FLAC__StreamDecoder* Decoder;
  ~ZFLACDecoderOwner() { FLAC__stream_decoder_delete(Decoder); }
};
struct ZFLACEncoderOwner {
  FLAC__StreamEncoder* Encoder;
  ~ZFLACEncoderOwner() {
    if (Encoder) FLAC__stream_encoder_delete(Encoder);
  }
};
}  // namespace

// --- Buffer -----------------------------------------------------------------------

ZAudioBuffer::~ZAudioBuffer() { Clear(); }

void ZAudioBuffer::Clear() {
  if (!mAttached)
    for (int i = 0; i < mBlocks.GetCount(); ++i) std::free(mBlocks[i]);
  mBlocks.Clear(0, 0);
  mSamples.Clear(0, 0);
  mLength = 0;
  mAttached = false;
  mCustomChunks.reset();
}

void ZAudioBuffer::Allocate(int channels, int length) {
  if (channels == mChannelCount && length == mLength && !mAttached && mBlocks.GetCount() == channels) return;
  Clear();
  if (channels < 0 || length < 0) ZAudioThrow("Out of memory.");
  mLength = length;
  mChannelCount = channels;
  mBlocks.AddMultiple(channels, nullptr);
  mSamples.AddMultiple(channels, nullptr);
  for (int i = 0; i < channels; ++i) AllocateChannel(i, length);
}

void ZAudioBuffer::AllocateChannel(int index, int length) {
  float* block = static_cast<float*>(std::malloc((size_t(length) + 4) * sizeof(float)));
  if (!block) ZAudioThrow("Out of memory.");
  block[0] = 0;
  block[size_t(length) + 1] = block[size_t(length) + 2] = block[size_t(length) + 3] = 0;
  mBlocks[index] = block;
  mSamples[index] = block + 1;
}

void ZAudioBuffer::Create(int channels, double rate, int length, char zero) {
  if (channels != mChannelCount || length != mLength || std::fabs(rate - mSampleRate) >= 1e-10 || mAttached ||
      mBlocks.GetCount() != channels) {
    Clear();
    mSampleRate = rate;
    Allocate(channels, length);
  }
  if (zero)
    for (int c = 0; c < mChannelCount; ++c) std::memset(mSamples[c], 0, sizeof(float) * size_t(mLength));
}

void ZAudioBuffer::Attach(float** arrays, int count, int length, int offset) {
  Clear();
  mLength = length;
  mAttached = true;
  mChannelCount = count;
  for (int i = 0; i < count; ++i) {
    mBlocks.Add(arrays[i]);
    mSamples.Add(arrays[i] + offset);
  }
}

void ZAudioBuffer::Attach(ZAudioBuffer& other, int maxLength, int offset) {
  Clear();
  mChannelCount = other.mChannelCount;
  mSampleRate = other.mSampleRate;
  mLength = other.mLength < maxLength ? other.mLength : maxLength;
  FileName = other.FileName;
  mAttached = true;
  for (int i = 0; i < other.mSamples.GetCount(); ++i) {
    mBlocks.Add(other.mBlocks[i] + offset);
    mSamples.Add(other.mSamples[i] + offset);
  }
}

void ZAudioBuffer::Detach() {
  mBlocks.Clear(0, 0);
  mSamples.Clear(0, 0);
  mLength = 0;
  mAttached = false;
}

void ZAudioBuffer::TakeOver(ZAudioBuffer& temporary) {
  Clear();
  mChannelCount = temporary.mChannelCount;
  mSampleRate = temporary.mSampleRate;
  mLength = temporary.mLength;
  for (int i = 0; i < temporary.mBlocks.GetCount(); ++i) {
    mBlocks.Add(temporary.mBlocks[i]);
    mSamples.Add(temporary.mSamples[i]);
  }
  temporary.Detach();
}

// --- FLAC -------------------------------------------------------------------------

void ZAudioBuffer::LoadFLAC(ZStream& stream, int sampleLimit) {
  mFLACStoppedAtLimit = false;
  ZFLACDecoderOwner owner{FLAC__stream_decoder_new()};
  if (!owner.Decoder) ZAudioThrow("Error allocating FLAC decoder.");
  // The signature is checked here, hashed beside the decoding, rather than by
  // libFLAC on the decoding thread.
  FLAC__stream_decoder_set_md5_checking(owner.Decoder, false);
  ZFLACSignature signature;
  ZFLACState state;
  state.Signature = &signature;
  state.Source = &stream;
  state.SampleLimit = sampleLimit;
  try {
    state.StreamBytes = stream.GetSize() - stream.GetPosition();
  } catch (const ZException&) {
    state.StreamBytes = int64(1) << 24;
  }
  if (FLAC__stream_decoder_init_stream(owner.Decoder, ZFLAC_read, ZFLAC_seek, ZFLAC_tell, ZFLAC_length, ZFLAC_eof,
                                       ZFLAC_writeoutput, ZFLAC_meta, ZFLAC_error,
                                       &state) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    ZAudioThrow("Error initializing FLAC decoder.");
  bool ok = FLAC__stream_decoder_process_until_end_of_stream(owner.Decoder);
  if (!FLAC__stream_decoder_finish(owner.Decoder)) ok = false;
  if (ok && state.Signed && !signature.Finish(state.ExpectedSignature)) ok = false;
  mFLACStoppedAtLimit = state.StoppedAtLimit;
  if (!ok || state.StoppedAtLimit || state.TooLarge || state.BitsPerSample < 8 || state.BitsPerSample > 64 ||
      state.SampleRate < 11000 || state.SampleRate > 9999999 || state.ChannelCount < 1 || state.ChannelCount > 8 ||
      int(state.Channels.Blocks.size()) != state.ChannelCount)
    ZAudioThrow("Could not load FLAC file.");
  const int length = int(state.Channels.Length);
  const double rate = double(state.SampleRate);
  if (state.ChannelCount != mChannelCount || length != mLength || std::fabs(rate - mSampleRate) >= 1e-10 ||
      mAttached || mBlocks.GetCount() != state.ChannelCount) {
    Clear();
    mSampleRate = rate;
    Allocate(state.ChannelCount, length);
  }
  mBits = state.BitsPerSample;
  for (int c = 0; c < state.ChannelCount; ++c)
    if (length > 0) std::memcpy(mSamples[c], state.Channels.Blocks[size_t(c)].data(), sizeof(float) * size_t(length));
}

void ZAudioBuffer::SaveFLAC(ZStream& stream) {
  ZFLACEncoderOwner owner{FLAC__stream_encoder_new()};
  if (!owner.Encoder) ZAudioThrow("Error allocating FLAC encoder.");
  const bool wide = mBits >= 24;
  const int channels = mChannelCount;
  if (!FLAC__stream_encoder_set_verify(owner.Encoder, true) ||
      !FLAC__stream_encoder_set_compression_level(owner.Encoder, 8) ||
      !FLAC__stream_encoder_set_channels(owner.Encoder, uint32_t(channels)) ||
      !FLAC__stream_encoder_set_bits_per_sample(owner.Encoder, wide ? 24 : 16) ||
      !FLAC__stream_encoder_set_sample_rate(owner.Encoder, uint32_t(std::lround(mSampleRate))) ||
      !FLAC__stream_encoder_set_total_samples_estimate(owner.Encoder, FLAC__uint64(mLength)))
    ZAudioThrow("Error initializing FLAC encoder.");
  const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
      owner.Encoder, ZFLAC_write, ZFLAC_writeseek, ZFLAC_writetell, ZFLAC_writemetadata, &stream);
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    ZAudioThrow("Error initializing FLAC encoder.", FLAC__StreamEncoderInitStatusString[status]);
  const int block = channels > 0 ? 4096 / channels : 0;
  std::vector<FLAC__int32> interleaved(size_t(block > 0 ? block * channels : 0));
  for (int start = 0; block > 0 && start < mLength; start += block) {
    const int n = mLength - start < block ? mLength - start : block;
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) {
        float x = mSamples[c][start + i];
        // Out-of-range samples would wrap or leave the sample width.
        x = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : (x == x ? x : 0.0f));
        FLAC__int32 v;
        if (wide)
          v = ZAudioTruncate(double(x) * 8388605.0);
        else
          v = FLAC__int32(int16(uint16(uint32(ZAudioTruncate(double(x * 32765.0f))))));
        interleaved[size_t(i * channels + c)] = v;
      }
    }
    if (!FLAC__stream_encoder_process_interleaved(owner.Encoder, interleaved.data(), uint32_t(n))) {
      const FLAC__StreamEncoderState e = FLAC__stream_encoder_get_state(owner.Encoder);
      ZAudioThrow("Error encoding FLAC stream.", FLAC__StreamEncoderStateString[e]);
    }
  }
  if (!FLAC__stream_encoder_finish(owner.Encoder)) {
    const FLAC__StreamEncoderState e = FLAC__stream_encoder_get_state(owner.Encoder);
    ZAudioThrow("Error finishing FLAC stream.", FLAC__StreamEncoderStateString[e]);
  }
}

void ZAudioBuffer::LoadFLAC(const ZStringT<60>& path, int sampleLimit) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  LoadFLAC(stream, sampleLimit);
}
