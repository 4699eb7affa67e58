#pragma once
// Stand-in for the Extended Audio File calls of the system audio decoder,
// over libsndfile: a file opens when libsndfile reads it (MPEG is refused,
// our own decoder takes it), the client format must be 32-bit float,
// non-interleaved linear PCM at the file's rate and channel count, and
// reads deliver planar floats. Statuses are libsndfile's error numbers
// (kExtAudioFileError_* for the calls' own checks). One thread per file;
// nothing throws.
#include <cstdint>

#include "corefoundation/CFString.h"

using OSStatus = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using AudioFormatID = uint32_t;
using AudioFormatFlags = uint32_t;
using ExtAudioFilePropertyID = uint32_t;

struct AudioStreamBasicDescription {
  double mSampleRate;
  AudioFormatID mFormatID;
  AudioFormatFlags mFormatFlags;
  UInt32 mBytesPerPacket;
  UInt32 mFramesPerPacket;
  UInt32 mBytesPerFrame;
  UInt32 mChannelsPerFrame;
  UInt32 mBitsPerChannel;
  UInt32 mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

struct AudioBuffer {
  UInt32 mNumberChannels;
  UInt32 mDataByteSize;
  void* mData;
};
struct AudioBufferList {
  UInt32 mNumberBuffers;
  AudioBuffer mBuffers[1];  // mNumberBuffers of them
};

struct OpaqueExtAudioFile;
using ExtAudioFileRef = OpaqueExtAudioFile*;

inline constexpr AudioFormatID kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
inline constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1;
inline constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 32;
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileDataFormat = 0x66666D74;    // 'ffmt'
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_ClientDataFormat = 0x63666D74;  // 'cfmt'
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileLengthFrames = 0x2366726D;  // '#frm'
inline constexpr OSStatus kExtAudioFileError_InvalidProperty = -66561;
inline constexpr OSStatus kExtAudioFileError_InvalidDataFormat = -66566;
inline constexpr OSStatus kExtAudioFileError_InvalidOperationOrder = -66565;
inline constexpr OSStatus kAudioFileUnsupportedFileTypeError = 0x7479703F;  // 'typ?'

OSStatus ExtAudioFileOpenURL(CFURLRef url, ExtAudioFileRef* file);
// File data format (40 bytes: rate, 'lpcm', the file's channels) and the
// length in frames (8 bytes); size must match.
OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32* size, void* data);
// Client data format only.
OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID property, UInt32 size,
                                 const void* data);
// Reads up to *frames frames into one buffer per channel; *frames becomes
// the number delivered (0 at the end).
OSStatus ExtAudioFileRead(ExtAudioFileRef file, UInt32* frames, AudioBufferList* buffers);
OSStatus ExtAudioFileDispose(ExtAudioFileRef file);
