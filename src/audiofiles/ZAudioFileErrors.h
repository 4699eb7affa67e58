#pragma once
// Shared helpers of the audio file readers.
#include "core/ZException.h"
#include "core/ZTypes.h"

class ZStream;

// "Invalid file contents. <reason>" with code 256.
[[noreturn]] void ZAudioFileThrowContents(const char* reason);
// Bytes the stream still holds after its position, or -1 when it cannot
// tell (such streams are read without the up-front size check).
int64 ZAudioFileRemaining(ZStream& stream);
// Little- and big-endian fields of headers.
inline uint32 ZAudioFileLE32(const uint8* p) {
  return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}
inline uint16 ZAudioFileLE16(const uint8* p) { return uint16(p[0] | p[1] << 8); }
inline uint32 ZAudioFileBE32(const uint8* p) {
  return uint32(p[3]) | uint32(p[2]) << 8 | uint32(p[1]) << 16 | uint32(p[0]) << 24;
}
inline uint16 ZAudioFileBE16(const uint8* p) { return uint16(p[1] | p[0] << 8); }
