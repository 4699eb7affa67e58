// Sample conversion, the ZAF and AIFF readers and loading by format.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZAudioFileErrors.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "data/ZStream.h"

void ZAudioFileThrowContents(const char* reason) {
  ZStringT<60> text("Invalid file contents. ");
  text << ZStringT<60>(reason);
  throw ZException(ZStringT<60>(), text, ZException::CodeReadWrite);
}

// Gives the bytes left after the current position, 0 past the end, or -1 when the stream cannot
// report its size or position. Callers skip their size checks on -1.
int64 ZAudioFileRemaining(ZStream& stream) {
  try {
    const int64 left = stream.GetSize() - stream.GetPosition();
    return left > 0 ? left : 0;
  } catch (const ZException&) {
    return -1;
  }
}

namespace {
// Puts the three bytes in the top of a 32-bit word and shifts right by 8 to sign-extend: bytes 00
// 00 80 give 0x80000000, then -8388608.
int32 ZConvertLE24(const uint8* p) { return int32(uint32(p[0]) << 8 | uint32(p[1]) << 16 | uint32(p[2]) << 24) >> 8; }
}  // namespace

void ZAudioBuffer::Convert(const void* source, int64 bytes, int bits, int channels, char isFloat, int skip,
                           int offset) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
    throw ZException(ZStringT<60>(), ZStringT<60>("Invalid source bitrate."));
  const int b = bits / 8;
  // A frame holds channels + skip samples of b bytes each. With 2 channels, skip 1 and 16 bits a
  // frame is 6 bytes, so 600 bytes make 100 frames; a trailing partial frame is ignored.
  const int64 frameBytes = int64(channels + skip) * b;
  const int frames = frameBytes > 0 && bytes > 0 ? int(bytes / frameBytes) : 0;
  // A positive offset writes into the channels already allocated; the caller keeps offset + frames
  // within them.
  if (offset <= 0) {
    offset = 0;
    Allocate(channels, frames);
  }
  if (frames == 0) return;
  const uint8* in = static_cast<const uint8*>(source);
  const int step = (channels + skip) * b;
  for (int c = 0; c < channels; ++c) {
    float* out = mSamples[c] + offset;
    const uint8* p = in + c * b;
    switch (bits) {
      case 8:
        // Unsigned bytes centred on 127: 127 gives 0, 254 about 1.0 and 0 about -1.0.
        for (int f = 0; f < frames; ++f, p += step) out[f] = float(int(*p) - 127) * 0.007874016f;
        break;
      case 16:
        for (int f = 0; f < frames; ++f, p += step) out[f] = float(int16(ZAudioFileLE16(p))) * 3.0518509e-05f;
        break;
      case 24:
        // The scale is 2^-23, so -8388608 maps to -1.0.
        for (int f = 0; f < frames; ++f, p += step) out[f] = float(ZConvertLE24(p)) * 1.1920930e-07f;
        break;
      case 32:
        if (isFloat)
          for (int f = 0; f < frames; ++f, p += step) std::memcpy(out + f, p, 4);
        else
          for (int f = 0; f < frames; ++f, p += step)
            out[f] = float(double(int32(ZAudioFileLE32(p))) * (1.0 / 2147483647.0));
        break;
      default:
        for (int f = 0; f < frames; ++f, p += step) {
          if (isFloat) {
            double d;
            std::memcpy(&d, p, 8);
            const float x = float(d);
            // Doubles are narrowed to float and held to -100 .. +100.
            out[f] = x > 100.0f ? 100.0f : (x < -100.0f ? -100.0f : x);
          } else {
            int64 s;
            std::memcpy(&s, p, 8);
            out[f] = float(double(s) * 0x1p-63);
          }
        }
    }
  }
}

// --- ZAF ------------------------------------------------------------------------

void ZAudioBuffer::LoadZAF(ZStream& stream) {
  Clear();
  uint8 header[60];
  if (stream.Read(header, 60) != 60) ZAudioFileThrowContents("No ZAF header found.");
  // The header holds the magic at 0; rate, channel count and length as little-endian 32-bit values
  // at 36, 40 and 44; and a float scale at 48.
  const int32 rate = int32(ZAudioFileLE32(header + 36));
  const int32 channels = int32(ZAudioFileLE32(header + 40));
  const int32 length = int32(ZAudioFileLE32(header + 44));
  if (std::memcmp(header, "ZAF1", 4) != 0 || rate <= 0 || channels <= 0 || length <= 0)
    ZAudioFileThrowContents("Invalid ZAF header.");
  float scale;
  std::memcpy(&scale, header + 48, 4);
  const int64 left = ZAudioFileRemaining(stream);
  // With 2 channels and 800 bytes left only 100 frames fit, so a length of 101 is refused before
  // Allocate.
  if (left >= 0 && left / 4 / channels < length) ZAudioFileThrowContents("Could not load samples.");
  mSampleRate = double(rate);
  mBits = 32;
  Allocate(channels, length);
  const double factor = double(scale) * (1.0 / 2147483647.0);
  constexpr int block = 4096;
  uint8 bytes[block * 4];
  // Samples are stored channel after channel, not interleaved, and are read up to 4096 at a time
  // through a stack block.
  for (int c = 0; c < channels; ++c) {
    float* out = mSamples[c];
    for (int done = 0; done < length;) {
      const int n = length - done < block ? length - done : block;
      const int64 got = stream.Read(bytes, int64(n) * 4);
      const int whole = int(got / 4);
      // Each stored 32-bit integer is multiplied by the header's scale over 2147483647; the whole
      // samples read are converted before a short read throws.
      for (int i = 0; i < whole; ++i) out[done + i] = float(double(int32(ZAudioFileLE32(bytes + 4 * i))) * factor);
      if (whole < n) ZAudioFileThrowContents("Could not load samples.");
      done += n;
    }
  }
}

void ZAudioBuffer::LoadZAF(const ZStringT<60>& path) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  LoadZAF(stream);
}

// --- AIFF -----------------------------------------------------------------------

namespace {
void ZAIFFRead(ZStream& stream, void* data, int64 count) {
  if (stream.Read(data, count) != count) ZStream::ThrowOperatorError();
}

[[noreturn]] void ZAIFFNotStandard() { ZAudioFileThrowContents("The stream is not an AIFF standard file."); }

// 80-bit extended rate, rounded to a whole positive 32-bit number of Hz.
double ZAIFFRate(const uint8* b) {
  const int e = (b[0] & 0x7F) << 8 | b[1];
  const uint32 h = ZAudioFileBE32(b + 2), l = ZAudioFileBE32(b + 6);
  // Exponent 0x7FFF is refused, as are rates below 0.5 or not under 2147483647.
  if (e == 0x7FFF) ZAIFFNotStandard();
  double v = 0.0;
  // The exponent has a bias of 16383 and the 64-bit mantissa has an explicit leading bit, so h is
  // weighted by 2^(e-16383-31) and l by 2^(e-16383-63). For 44100 Hz, e is 0x400E and h is
  // 0xAC440000, so h · 2^-16 gives 44100.
  if (e || h || l) v = std::ldexp(double(h), e - 16414) + std::ldexp(double(l), e - 16446);
  if (b[0] & 0x80) v = -v;
  if (!(v >= 0.5 && v < 2147483647.0)) ZAIFFNotStandard();
  return double(int32(std::lround(v)));
}
}  // namespace

void ZAudioBuffer::LoadAIFF(ZStream& stream) {
  Clear();
  uint8 head[12];
  ZAIFFRead(stream, head, 4);
  if (std::memcmp(head, "FORM", 4) != 0) ZAIFFNotStandard();
  ZAIFFRead(stream, head + 4, 8);
  const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
  if (!aifc && std::memcmp(head + 8, "AIFF", 4) != 0) ZAIFFNotStandard();
  bool haveFormat = false, littleEndian = false, isFloat = false;
  int channels = 0, bits = 0;
  int64 size;
  // Walks the chunks until SSND. COMM must come before it, or haveFormat stays false and the load
  // fails.
  for (;;) {
    uint8 chunk[8];
    ZAIFFRead(stream, chunk, 8);
    size = int32(ZAudioFileBE32(chunk + 4));
    if (size < 0) ZAIFFNotStandard();
    if (std::memcmp(chunk, "SSND", 4) == 0) break;
    if (std::memcmp(chunk, "COMM", 4) == 0) {
      if (size < 18) ZAIFFNotStandard();
      uint8 comm[22];
      // COMM holds channels at 0, bits at 6 and the rate at 8. The frame count at 2 is not used;
      // the SSND size decides the length.
      ZAIFFRead(stream, comm, 18);
      channels = int16(ZAudioFileBE16(comm));
      bits = int16(ZAudioFileBE16(comm + 6));
      mChannelCount = channels;
      mBits = bits;
      mSampleRate = ZAIFFRate(comm + 8);
      int64 used = 18;
      littleEndian = isFloat = false;
      // An AIFC COMM of at least 22 bytes carries a compression type. sowt means little-endian
      // integers, fl32/fl64 mean floats, and NONE and twos mean big-endian integers; any other
      // type fails.
      if (aifc && size >= 22) {
        ZAIFFRead(stream, comm + 18, 4);
        used = 22;
        const uint8* t = comm + 18;
        if (std::memcmp(t, "sowt", 4) == 0)
          littleEndian = true;
        else if (std::memcmp(t, "fl32", 4) == 0 || std::memcmp(t, "FL32", 4) == 0 ||
                 std::memcmp(t, "fl64", 4) == 0 || std::memcmp(t, "FL64", 4) == 0)
          isFloat = true;
        else if (std::memcmp(t, "NONE", 4) != 0 && std::memcmp(t, "twos", 4) != 0)
          ZAudioFileThrowContents("Could not load AIFF samples.");
      }
      haveFormat = true;
      // Chunks are padded to even sizes, so a 17-byte chunk occupies 18; the COMM bytes already
      // read are subtracted.
      stream.Seek(((size + 1) & ~int64(1)) - used, ZStream::Current);
    } else {
      stream.Seek((size + 1) & ~int64(1), ZStream::Current);
    }
  }
  if (!haveFormat || channels < 1) ZAudioFileThrowContents("Could not load AIFF samples.");
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
    throw ZException(ZStringT<60>(), ZStringT<60>("Invalid source bitrate."));
  if (isFloat && bits != 32 && bits != 64) ZAudioFileThrowContents("Could not load AIFF samples.");
  uint8 ssnd[8];
  ZAIFFRead(stream, ssnd, 8);
  const int64 offset = ZAudioFileBE32(ssnd);
  // The SSND size counts 8 leading bytes (offset and block size), and offset more bytes are
  // skipped before the samples.
  const int64 count = size - offset - 8;
  if (count <= 0) {
    Allocate(channels, 0);
    return;
  }
  // The chunk size sizes the allocation: it must be in the stream.
  const int64 left = ZAudioFileRemaining(stream);
  if (left >= 0 && left < offset + count) ZAudioFileThrowContents("Could not load AIFF samples.");
  stream.Seek(offset, ZStream::Current);
  std::vector<uint8> data(static_cast<size_t>(count));
  if (stream.Read(data.data(), count) != count) ZAudioFileThrowContents("Could not load AIFF samples.");
  const int b = bits / 8;
  const int64 usable = count / b * b;
  // Big-endian samples have their bytes reversed in place into the little-endian order Convert
  // reads; a trailing partial sample is left alone.
  if (!littleEndian && b > 1)
    for (int64 i = 0; i < usable; i += b)
      for (int k = 0; k < b / 2; ++k) std::swap(data[size_t(i + k)], data[size_t(i + b - 1 - k)]);
  if (bits == 8) {
    // AIFF's 8-bit samples are signed.
    const int frames = int(count / channels);
    Allocate(channels, frames);
    for (int c = 0; c < channels; ++c)
      for (int f = 0; f < frames; ++f)
        mSamples[c][f] = float(int8(data[size_t(int64(f) * channels + c)])) * 0.007874016f;
    return;
  }
  Convert(data.data(), count, bits, channels, char(isFloat), 0, 0);
}

void ZAudioBuffer::LoadAIFF(const ZStringT<60>& path) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  LoadAIFF(stream);
}

// --- By format ------------------------------------------------------------------

namespace {
// The text after the file name's last ".", lower-cased ASCII.
std::u16string ZAudioFileExtension(const ZStringT<60>& path) {
  // Only the file name is searched, so a dot in a folder name is ignored. Song.WAV gives wav,
  // a.tar.FLAC gives flac, and a name without a dot gives an empty string.
  const ZStringT<60> name = ZPathFormat<0>::ExtractFileName(path);
  int dot = -1;
  for (int i = name.GetLength() - 1; i >= 0; --i)
    if (name[i] == u'.') {
      dot = i;
      break;
    }
  std::u16string ext;
  if (dot < 0) return ext;
  for (int i = dot + 1; i < name.GetLength(); ++i) {
    const ZChar ch = name[i];
    ext.push_back(ch >= u'A' && ch <= u'Z' ? ZChar(ch + 32) : ch);
  }
  return ext;
}
}  // namespace

void ZAudioBuffer::Load(const ZStringT<60>& path) {
  const std::u16string ext = ZAudioFileExtension(path);
  // Known extensions go to one reader, whose exception propagates. Other extensions try the system
  // decoder, then MP3 by extension, then each reader in turn, and failures along that path are
  // swallowed.
  if (ext == u"wav") {
    LoadWAV(path);
    return;
  }
  // This matches any extension starting with aif, such as aiff or aifc.
  if (ext.compare(0, 3, u"aif") == 0 && ext.size() >= 3) {
    LoadAIFF(path);
    return;
  }
  if (ext == u"zaf") {
    LoadZAF(path);
    return;
  }
  if (ext == u"flac") {
    LoadFLAC(path, 2147483647);
    return;
  }
  try {
    LoadOSX(ZPathFormat<0>::GetCorrectPath(path));
    return;
  } catch (const ZException&) {
  }
  if (ext == u"mp3") {
    LoadMP3(path);
    return;
  }
  bool loaded = false;
  // WAV, AIFF, ZAF and FLAC are tried in this order, and the first one that finishes wins.
  for (int reader = 0; reader < 4 && !loaded; ++reader) {
    try {
      switch (reader) {
        case 0: LoadWAV(path); break;
        case 1: LoadAIFF(path); break;
        case 2: LoadZAF(path); break;
        default: LoadFLAC(path, 2147483647);
      }
      loaded = true;
    } catch (const ZException&) {
    }
  }
  if (!loaded && (ext == u"mpg" || ext == u"mpeg")) {
    try {
      LoadMP3(path);
      loaded = true;
    } catch (const ZException&) {
    }
  }
  if (!loaded) throw ZException(ZStringT<60>(), ZStringFormatter("Unknown audio format {0}.").arg(path));
  // Only loads through the fallback paths reach this check; the direct reader calls above return
  // without it.
  if (mLength < 1) throw ZException(ZStringT<60>(), ZStringT<60>("Empty audio file."));
}
