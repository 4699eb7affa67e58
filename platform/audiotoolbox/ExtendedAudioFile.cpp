/*
 * Opens a sound file through libsndfile and serves it behind the Extended Audio File calls. Open
 * stores the libsndfile stream and its SF_INFO in a new handle, and the property getter reports
 * rate, channel count and frame length from that info. Reads convert libsndfile's interleaved
 * floats into one caller buffer per channel. A client format must be set and accepted before any
 * read, and dispose closes the stream and frees the handle.
 */
#include "audiotoolbox/ExtendedAudioFile.h"

#include <sndfile.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

// Per-file state behind ExtAudioFileRef: the open stream, the info read at open, whether an
// accepted client format was set (reads refuse until then), and a scratch buffer reused across
// reads for one block of interleaved frames.
struct OpaqueExtAudioFile {
  SNDFILE* File = nullptr;
  SF_INFO Info{};
  bool ClientSet = false;
  std::vector<float> Interleaved;
};

OSStatus ExtAudioFileOpenURL(CFURLRef url, ExtAudioFileRef* file) {
  if (!url || !file) return kExtAudioFileError_InvalidOperationOrder;
  *file = nullptr;
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  uint8_t path[PATH_MAX];
  // The path is written into a fixed PATH_MAX buffer, so a path that does not fit fails here.
  if (!CFURLGetFileSystemRepresentation(url, true, path, sizeof path)) return kExtAudioFileError_InvalidOperationOrder;
  SNDFILE* f = sf_open(reinterpret_cast<const char*>(path), SFM_READ, &info);
  // With a null handle, sf_error reports the error of the failed open, so the status is
  // libsndfile's own number.
  if (!f) return OSStatus(sf_error(nullptr));
  // MPEG goes to our own decoder; a file without channels is no audio.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || info.channels < 1 || info.samplerate < 1) {
    sf_close(f);
    return kAudioFileUnsupportedFileTypeError;
  }
  *file = new OpaqueExtAudioFile{f, info, false, {}};
  return 0;
}

OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32* size, void* data) {
  if (!file || !size || !data) return kExtAudioFileError_InvalidOperationOrder;
  // Only an exact size match is answered, and any other size falls to InvalidProperty. Bytes, bits
  // and flags stay zero because only rate, format id, frames per packet and channels are filled.
  if (property == kExtAudioFileProperty_FileDataFormat && *size == sizeof(AudioStreamBasicDescription)) {
    AudioStreamBasicDescription d{};
    d.mSampleRate = file->Info.samplerate;
    d.mFormatID = kAudioFormatLinearPCM;
    d.mFramesPerPacket = 1;
    d.mChannelsPerFrame = UInt32(file->Info.channels);
    std::memcpy(data, &d, sizeof d);
    return 0;
  }
  if (property == kExtAudioFileProperty_FileLengthFrames && *size == sizeof(SInt64)) {
    const SInt64 frames = file->Info.frames;
    std::memcpy(data, &frames, sizeof frames);
    return 0;
  }
  return kExtAudioFileError_InvalidProperty;
}

OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32 size,
                                 const void* data) {
  if (!file || !data) return kExtAudioFileError_InvalidOperationOrder;
  if (property != kExtAudioFileProperty_ClientDataFormat || size != sizeof(AudioStreamBasicDescription))
    return kExtAudioFileError_InvalidProperty;
  AudioStreamBasicDescription d;
  std::memcpy(&d, data, sizeof d);
  // Only the planar float form is converted to.
  if (d.mFormatID != kAudioFormatLinearPCM ||
      d.mFormatFlags != (kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved) || d.mBitsPerChannel != 32 ||
      d.mChannelsPerFrame != UInt32(file->Info.channels) || d.mSampleRate != double(file->Info.samplerate))
    return kExtAudioFileError_InvalidDataFormat;
  file->ClientSet = true;
  return 0;
}

OSStatus ExtAudioFileRead(ExtAudioFileRef file, UInt32* frames, AudioBufferList* buffers) {
  if (!file || !frames || !buffers || !file->ClientSet) return kExtAudioFileError_InvalidOperationOrder;
  const int channels = file->Info.channels;
  if (buffers->mNumberBuffers != UInt32(channels)) return kExtAudioFileError_InvalidDataFormat;
  UInt32 wanted = *frames;
  for (int c = 0; c < channels; ++c) {
    // Each channel buffer caps the count at its byte size over 4, the size of a float. For
    // example, 8192 frames requested with 16000-byte buffers gives 4000 frames.
    const UInt32 room = buffers->mBuffers[c].mDataByteSize / 4;
    if (room < wanted) wanted = room;
  }
  constexpr UInt32 block = 4096;
  file->Interleaved.resize(size_t(block) * size_t(channels));
  UInt32 done = 0;
  while (done < wanted) {
    // Reads in blocks of at most 4096 frames so the scratch buffer stays bounded. For example,
    // 10000 frames are read as 4096, 4096 and 1808.
    const UInt32 n = wanted - done < block ? wanted - done : block;
    const sf_count_t got = sf_readf_float(file->File, file->Interleaved.data(), n);
    if (got < 0) return OSStatus(sf_error(file->File));
    for (int c = 0; c < channels; ++c) {
      float* out = static_cast<float*>(buffers->mBuffers[c].mData) + done;
      // Deinterleave: frame i of channel c sits at i*channels+c, and it is written after the
      // frames already delivered to that channel.
      for (sf_count_t i = 0; i < got; ++i) out[i] = file->Interleaved[size_t(i * channels + c)];
    }
    done += UInt32(got);
    // A short read means the end of the file, so the loop stops and reports what was delivered.
    if (UInt32(got) < n) break;
  }
  *frames = done;
  return 0;
}

OSStatus ExtAudioFileDispose(ExtAudioFileRef file) {
  if (!file) return kExtAudioFileError_InvalidOperationOrder;
  sf_close(file->File);
  delete file;
  return 0;
}
