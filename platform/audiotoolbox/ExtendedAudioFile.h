#pragma once
// Stand-in for the Extended Audio File calls of the system audio decoder,
// over libsndfile: a file opens when libsndfile reads it (MPEG is refused,
// our own decoder takes it), the client format must be 32-bit float,
// non-interleaved linear PCM at the file's rate and channel count, and
// reads deliver planar floats. Statuses are libsndfile's error numbers
// (kExtAudioFileError_* for the calls' own checks). One thread per file;
// nothing throws.
#include <cstdint>

#include "audiotoolbox/AudioUnitTypes.h"

using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;
using ExtAudioFilePropertyID = UInt32;

struct OpaqueExtAudioFile;
using ExtAudioFileRef = OpaqueExtAudioFile*;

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
