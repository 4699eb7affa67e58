#include "data/ZStream.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Appends n bytes, each widened to one character with sign extension.
void AppendBytes(ZStringT<60>& text, const char* bytes, int64 n) {
  if (n <= 0) return;
  const int old = text.GetLength();
  if (n > int64(INT_MAX - 1 - old)) throw std::bad_alloc();
  text.PrepareToModifyAndResize(old + int(n));
  ZChar* units = text.GetWritableUnits() + old;
  for (int64 i = 0; i < n; ++i) units[i] = ZCharacter::Widen(bytes[i]);
  text.SetModifiedLength(old + int(n));
}

#if defined(__SSE2__)
// Whole groups of 16 digits of our alphabet from units[i], decoded without
// a table into 12 bytes each at out (which has two bytes of room past the
// last group: each half's six bytes go out as eight). Stops before the
// first 16 that hold anything else; returns the units consumed.
int64 DecodeBase64Blocks(const ZChar* units, int64 length, uint8* out) {
  const __m128i ones = _mm_set1_epi8(-1);
  int64 i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    // Units above 255 saturate to 0 or 255, neither a digit.
    const __m128i c = _mm_packus_epi16(lo, hi);
    const auto within = [&](char first, char last) {
      return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(char(first - 1))),
                           _mm_cmpgt_epi8(_mm_set1_epi8(char(last + 1)), c));
    };
    const __m128i upper = within('A', 'Z'), lower = within('a', 'z'), digit = within('0', '9');
    const __m128i plus = _mm_cmpeq_epi8(c, _mm_set1_epi8('+')), minus = _mm_cmpeq_epi8(c, _mm_set1_epi8('-'));
    const __m128i valid = _mm_or_si128(_mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, plus)), minus);
    if (_mm_movemask_epi8(_mm_xor_si128(valid, ones)) != 0) break;
    __m128i shift = _mm_and_si128(upper, _mm_set1_epi8(char(0 - 'A')));
    shift = _mm_or_si128(shift, _mm_and_si128(lower, _mm_set1_epi8(char(26 - 'a'))));
    shift = _mm_or_si128(shift, _mm_and_si128(digit, _mm_set1_epi8(char(52 - '0'))));
    shift = _mm_or_si128(shift, _mm_and_si128(plus, _mm_set1_epi8(char(62 - '+'))));
    shift = _mm_or_si128(shift, _mm_and_si128(minus, _mm_set1_epi8(char(63 - '-'))));
    const __m128i v = _mm_add_epi8(c, shift);
    // Pairs of digits into 12 bits, pairs of pairs into 24.
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), 6), _mm_srli_epi16(v, 8));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    // Each group's three bytes in order, then the four groups packed to 12
    // bytes: two runs of six, each written with eight.
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i ordered =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(groups, 16), low),
                                  _mm_and_si128(groups, _mm_set1_epi32(0xFF00))),
                     _mm_slli_epi32(_mm_and_si128(groups, low), 16));
    const __m128i runs = _mm_or_si128(_mm_and_si128(ordered, _mm_set_epi32(0, -1, 0, -1)),
                                      _mm_srli_epi64(_mm_and_si128(ordered, _mm_set_epi32(-1, 0, -1, 0)), 8));
    uint8* o = out + i / 4 * 3;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), runs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6), _mm_srli_si128(runs, 8));
  }
  return i;
}
#endif

// Base-64 of count bytes into out (bytes or 16-bit units); returns the
// characters written.
template <class Out>
int EncodeBase64(const uint8* data, int count, Out* out) {
  constexpr const char* Characters = ZBase64::Characters;
  Out* const start = out;
  int i = 0;
  // Every three bytes form 24 bits, split into four 6-bit indices, high bits first.
  for (; i + 3 <= count; i += 3) {
    const uint32 group = uint32(data[i]) << 16 | uint32(data[i + 1]) << 8 | data[i + 2];
    out[0] = Characters[group >> 18];
    out[1] = Characters[(group >> 12) & 63];
    out[2] = Characters[(group >> 6) & 63];
    out[3] = Characters[group & 63];
    out += 4;
  }
  // One leftover byte gives two characters and "==", and two give three characters and "=". For
  // example, 5 bytes give 4 + 4 = 8 characters.
  if (count - i == 1) {
    const uint32 group = uint32(data[i]) << 16;
    out[0] = Characters[group >> 18];
    out[1] = Characters[(group >> 12) & 63];
    out[2] = Out('=');
    out[3] = Out('=');
    out += 4;
  } else if (count - i == 2) {
    const uint32 group = uint32(data[i]) << 16 | uint32(data[i + 1]) << 8;
    out[0] = Characters[group >> 18];
    out[1] = Characters[(group >> 12) & 63];
    out[2] = Characters[(group >> 6) & 63];
    out[3] = Out('=');
    out += 4;
  }
  return int(out - start);
}

[[noreturn]] void Raise(const ZStringT<60>& message, int code) { throw ZException("", message, code); }

constexpr int64 FillerPiece = 1024;

}  // namespace

// --- Defaults ------------------------------------------------------------------

ZStream::~ZStream() = default;

void ZStream::ThrowNotImplemented(const char* message) { Raise(ZStringT<60>(message), ZException::CodeNotSupported); }

void ZStream::ThrowInvalidSeekOrigin() { Raise("Invalid seek origin.", ZException::CodeInvalidArgument); }

// With size 10 and position 4, Current with 20 clamps to 6 and gives 10, and Current with -9
// clamps to -4 and gives 0. End with -3 gives 7. The size must not be negative, so that the clamp
// bounds stay ordered.
int64 ZStream::ClampedSeekTarget(int64 offset, SeekOrigin origin, int64 position, int64 size) {
  int64 base;
  switch (origin) {
    case Begin:
      base = 0;
      break;
    case Current:
      base = position;
      break;
    case End:
      base = size;
      break;
    default:
      ThrowInvalidSeekOrigin();
  }
  // Clamped before adding, so that no offset overflows.
  return std::clamp(offset, -base, size - base) + base;
}

void ZStream::ThrowOperatorError() { Raise("Could not read the required data from stream.", ZException::CodeReadWrite); }

// These defaults raise CodeNotSupported, so a subclass overrides only the services it offers.
ZStream* ZStream::GetStream() { ThrowNotImplemented("Service \"return substream\" is not implemented."); }

void ZStream::Write(const void*, int64) { ThrowNotImplemented("Service \"write to stream\" is not implemented."); }

int64 ZStream::Read(void*, int64) { ThrowNotImplemented("Service \"read from stream\" is not implemented."); }

int64 ZStream::GetPosition() const {
  ThrowNotImplemented("Service \"get stream position\" is not implemented.");
}

void ZStream::Flush() { ThrowNotImplemented("Service \"flush stream\" is not implemented."); }

bool ZStream::Eof() const { ThrowNotImplemented("Service \"end of stream test\" is not implemented."); }

void ZStream::Truncate() { ThrowNotImplemented("Service \"truncate stream\" is not implemented."); }

int64 ZStream::GetSize() const { ThrowNotImplemented("Service \"stream size detection\" is not implemented."); }

bool ZStream::IsOpen() const { return true; }

void ZStream::WriteSpace(int64 count) {
  // Zero bytes are written in pieces of 1024: a count of 2500 writes 1024, 1024 and 452.
  static const uint8 filler[FillerPiece] = {};
  while (count > 0) {
    const int64 n = std::min(count, FillerPiece);
    Write(filler, n);
    count -= n;
  }
}

// Stores at most capacity - 1 bytes and then a 0. Returns LineNone when the stream ended before
// any byte or terminator. Returns LineEnded when a line feed or 0 byte was met, or when bytes were
// stored before the end. Returns LineContinues when the buffer filled first, so the caller must
// call again for the rest of the line.
int ZStream::ReadLineToBuffer(char* buffer, int64 capacity) {
  if (capacity < 2) {
    if (capacity == 1) buffer[0] = 0;
    return LineContinues;
  }
  int result = LineNone;
  char* out = buffer;
  for (int64 room = capacity; room > 1;) {
    char byte;
    if (Read(&byte, 1) < 1) {
      *out = 0;
      return result;
    }
    // Carriage returns are dropped wherever they appear, so CR LF and LF end lines alike.
    if (byte == 13) continue;
    if (byte == 10 || byte == 0) {
      *out = 0;
      return LineEnded;
    }
    *out++ = byte;
    --room;
    result = LineEnded;
  }
  *out = 0;
  return LineContinues;
}

void ZStream::WriteText(const ZStringT<60>& text) {
  // A literal string's bytes are written as they stand; any other string is converted to UTF-8
  // first.
  if (const char* literal = text.GetLiteral()) {
    Write(literal, text.GetLength());
    return;
  }
  const ZBuffer bytes = text.GetUTF8(0);
  Write(bytes.GetData(), bytes.GetSize());
}

void ZStream::WriteLine(const ZStringT<60>& text) {
  WriteText(text);
  static const uint8 crlf[2] = {13, 10};
  Write(crlf, 2);
}

// Only forward movement is possible, done by reading and discarding the distance. Begin and End
// rely on GetPosition and GetSize.
void ZStream::Seek(int64 offset, SeekOrigin origin) {
  int64 distance;
  switch (origin) {
    case Begin:
      distance = offset - GetPosition();
      break;
    case Current:
      distance = offset;
      break;
    case End:
      distance = offset + GetSize() - GetPosition();
      break;
    default:
      ThrowInvalidSeekOrigin();
  }
  if (distance < 0) ThrowNotImplemented("Service \"backward seek in a stream\" is not implemented.");
  uint8 scratch[FillerPiece];
  while (distance > 0) {
    const int64 n = std::min(distance, FillerPiece);
    const int64 got = Read(scratch, n);
    // A short read stops the loop, so a seek past the end stops quietly at the end.
    distance -= n;
    if (got < n) break;
  }
}

// --- Text helpers ----------------------------------------------------------------

bool ZStream::ReadLine(ZStringT<60>& line) {
  line = ZStringT<60>();
  char piece[256];
  int result;
  do {
    result = ReadLineToBuffer(piece, sizeof piece);
    // strnlen counts the bytes stored before the 0 that ReadLineToBuffer wrote.
    AppendBytes(line, piece, int64(strnlen(piece, sizeof piece)));
  } while (result == LineContinues);
  // An empty line still counts when a terminator ended it. Only a stream already at its end gives
  // false.
  return !line.IsEmpty() || result != LineNone;
}

ZStringT<60> ZStream::ReadLine() {
  ZStringT<60> line;
  if (!ReadLine(line)) Raise("Could not load a line from stream.", ZException::CodeReadWrite);
  return line;
}

ZStringT<60> ZStream::ReadAllLines(int maxLines) {
  ZStringT<60> text;
  try {
    // Stops after maxLines lines or at the first ZException, including the one ReadLine raises at
    // the end.
    for (int i = 0; i < maxLines; ++i) {
      const ZStringT<60> line = ReadLine();
      // Each line is preceded by a line feed, so lines "a" and "b" give "\na\nb".
      text << ZStringT<60>("\n") << line;
    }
  } catch (const ZException&) {
    // The end of the stream ends the text.
  }
  return text;
}

ZStringT<60> ZStream::GetString(bool fromStart) {
  if (fromStart) Seek(0, Begin);
  ZStringT<60> text;
  char piece[256];
  for (;;) {
    const int64 got = Read(piece, sizeof piece);
    if (got < 1) break;
    // Zero bytes become line feeds before the bytes are widened.
    std::replace(piece, piece + got, char(0), char(10));
    AppendBytes(text, piece, got);
  }
  text.CutOffInsideT(ZStringT<60>::CutOffClassificators::BadCharacter());
  return text;
}

ZStringT<60> ZStream::GetHexaString(bool fromStart) {
  if (fromStart) Seek(0, Begin);
  ZStringT<60> text;
  uint8 piece[128];
  char digits[2 * sizeof piece];
  for (;;) {
    const int64 got = Read(piece, sizeof piece);
    if (got < 1) break;
    for (int64 i = 0; i < got; ++i) {
      // High nibble first, two digits per byte, so n bytes give 2n characters.
      digits[2 * i] = ZCharacter::HexaCharacters[piece[i] >> 4];
      digits[2 * i + 1] = ZCharacter::HexaCharacters[piece[i] & 15];
    }
    AppendBytes(text, digits, 2 * got);
  }
  return text;
}

ZStringT<60> ZStream::GetBASE64String(bool fromStart, bool withDollar) {
  if (fromStart) Seek(0, Begin);
  ZStringT<60> text;
  if (withDollar) text = "$";
  // Each read is encoded on its own (a short read ends in padding), so
  // only memory, which gives all that is asked until its end, is read in
  // larger pieces: the text is the same.
  uint8 piece[192 * 16];
  // typeid compares the exact type, so classes derived from ZMemoryStream read in 192-byte pieces.
  // Both sizes are multiples of three, so only a short read produces padding.
  const int64 pieceSize = typeid(*this) == typeid(ZMemoryStream) ? int64(sizeof piece) : 192;
  for (;;) {
    const int64 got = Read(piece, pieceSize);
    if (got <= 0) break;
    const int old = text.GetLength();
    // Four characters per started group of three bytes: 4 bytes give 8 characters.
    const int64 add = (got + 2) / 3 * 4;
    if (add > int64(INT_MAX - 1 - old)) throw std::bad_alloc();
    text.PrepareToModifyAndResize(old + int(add));
    EncodeBase64(piece, int(got), text.GetWritableUnits() + old);
    text.SetModifiedLength(old + int(add));
  }
  return text;
}

int ZStream::WriteBinarizedBASE64String(ZStringT<60> text, bool dollarForm) {
  const int length = text.GetLength();
  if (length == 0) return 0;
  if (dollarForm && text[0] != u'$') {
    for (int i = 0; i + 1 < length; i += 2) {
      const uint8 byte =
          uint8(ZCharacter::ConvertHexaToNumber(text[i]) * 16 + ZCharacter::ConvertHexaToNumber(text[i + 1]));
      Write(&byte, 1);
    }
    return length / 2;
  }
  const int first = dollarForm ? 1 : 0;
  const int64 n = length - first;
  std::unique_ptr<uint8[]> bytes(new uint8[size_t((n + 3) / 4 * 3) + 2]);
  int64 count = 0;
  uint32 group = 0;
  int pending = 0;
  // Whole groups of four digits go four at a time; anything else (line
  // feeds, the end mark, invalid characters) takes the step below.
  const ZChar* units = text.GetUnits();
  const uint8* decode = ZBase64::CharactersDecode.data();
  for (int i = first; i < length; ++i) {
    if (pending == 0 && units) {
#if defined(__SSE2__)
      const int64 done = DecodeBase64Blocks(units + i, length - i, bytes.get() + count);
      i += int(done);
      count += done / 4 * 3;
#endif
      for (; i + 4 <= length; i += 4) {
        const ZChar c0 = units[i], c1 = units[i + 1], c2 = units[i + 2], c3 = units[i + 3];
        if ((c0 | c1 | c2 | c3) > 255) break;
        const uint32 v0 = decode[c0], v1 = decode[c1], v2 = decode[c2], v3 = decode[c3];
        if ((v0 | v1 | v2 | v3) >= 64) break;
        const uint32 whole = v0 << 18 | v1 << 12 | v2 << 6 | v3;
        bytes[count] = uint8(whole >> 16);
        bytes[count + 1] = uint8(whole >> 8);
        bytes[count + 2] = uint8(whole);
        count += 3;
      }
      if (i >= length) break;
    }
    const ZChar c = text[i];
    const uint8 value = c > 255 ? ZBase64::Invalid : ZBase64::CharactersDecode[c];
    if (value == ZBase64::Skip) continue;
    if (value == ZBase64::Invalid) {
      pending = 0;  // a partial group is dropped
      break;
    }
    if (value == ZBase64::EndMark) break;
    group = (group << 6) | value;
    if (++pending == 4) {
      bytes[count++] = uint8(group >> 16);
      bytes[count++] = uint8(group >> 8);
      bytes[count++] = uint8(group);
      group = 0;
      pending = 0;
    }
  }
  if (pending == 2) {
    bytes[count++] = uint8(group >> 4);
  } else if (pending == 3) {
    bytes[count++] = uint8(group >> 10);
    bytes[count++] = uint8(group >> 2);
  }
  if (count > 0) Write(bytes.get(), count);
  return int(count);
}

int64 ZStream::CopyTo(ZStream& target, int64 maxBytes) {
  constexpr int64 Piece = 65536;
  uint8 piece[Piece];
  int64 total = 0;
  // Copies in 64 KiB pieces. It stops at maxBytes, at the source's end or after any read shorter
  // than a full piece, and returns the total copied.
  for (int64 left = maxBytes; left > 0;) {
    const int64 got = Read(piece, std::min(left, Piece));
    if (got <= 0) break;
    target.Write(piece, got);
    total += got;
    left -= got;
    if (got != Piece) break;
  }
  return total;
}

// --- ZBase64 -----------------------------------------------------------------------

namespace {

constexpr std::array<uint8, 256> MakeDecodeTable() {
  std::array<uint8, 256> table{};
  for (auto& value : table) value = ZBase64::Invalid;
  // Every byte starts as Invalid. The 64 alphabet characters map to their values, line feed maps
  // to Skip and "=" maps to EndMark.
  for (int v = 0; v < 64; ++v) table[uint8(ZBase64::Characters[v])] = uint8(v);
  table[10] = ZBase64::Skip;
  table[uint8('=')] = ZBase64::EndMark;
  return table;
}

}  // namespace

const std::array<uint8, 256> ZBase64::CharactersDecode = MakeDecodeTable();

int ZBase64::Encode(const uint8* data, int count, char* out) { return EncodeBase64(data, count, out); }

// --- ZStreamReader -------------------------------------------------------------------

namespace {

uint8* AllocateBuffer(int64 capacity) {
  auto* buffer = static_cast<uint8*>(std::malloc(size_t(capacity)));
  if (!buffer) throw std::bad_alloc();
  return buffer;
}

}  // namespace

ZStreamReader::ZStreamReader(ZStream* stream, int64 capacity)
    : Stream(stream), Buffer(nullptr), Capacity(std::clamp<int64>(capacity, 1, INT_MAX)), Borrowed(false) {
  Buffer = AllocateBuffer(Capacity);
}

// A borrowed buffer must hold capacity bytes and outlive the reader, which never frees it.
ZStreamReader::ZStreamReader(ZStream* stream, void* buffer, int64 capacity)
    : Stream(stream),
      Buffer(static_cast<uint8*>(buffer)),
      Capacity(std::clamp<int64>(capacity, 1, INT_MAX)),
      Borrowed(true) {}

ZStreamReader::~ZStreamReader() {
  if (!Borrowed) std::free(Buffer);
}

void ZStreamReader::ThrowNoMoreData() { Raise("No more data in source stream.", ZException::CodeReadWrite); }

void ZStreamReader::Refill() {
  if (!TryRefill()) ThrowNoMoreData();
}

bool ZStreamReader::TryRefill() {
  // A reader without a stream behaves as an empty one. Filled is capped at Capacity even if the
  // stream reports more.
  const int64 got = Stream ? Stream->Read(Buffer, Capacity) : 0;
  if (got < 1) return false;
  Filled = int32(std::min(got, Capacity));
  Offset = 0;
  return true;
}

// --- ZStreamWriter --------------------------------------------------------------------

ZStreamWriter::ZStreamWriter(ZStream* stream, int64 capacity)
    : Stream(stream), Buffer(nullptr), Capacity(std::clamp<int64>(capacity, 2, INT_MAX)), Borrowed(false) {
  Buffer = AllocateBuffer(Capacity);
}

ZStreamWriter::ZStreamWriter(ZStream* stream, void* buffer, int64 capacity)
    : Stream(stream),
      Buffer(static_cast<uint8*>(buffer)),
      Capacity(std::clamp<int64>(capacity, 2, INT_MAX)),
      Borrowed(true) {}

ZStreamWriter::~ZStreamWriter() {
  // Only the pending bytes of a writer that has a stream are flushed, and errors are swallowed.
  if (Stream && Used > 0) {
    try {
      Flush();
    } catch (...) {
      // A destructor must not throw; callers that care flush first.
    }
  }
  if (!Borrowed) std::free(Buffer);
}

void ZStreamWriter::Flush() {
  if (Used == 0) return;
  if (!Stream) Raise("Buffering stream has not been initialized.", ZException::CodeNotInitialized);
  const int64 n = Used;
  // Used is cleared before the write, so if the write throws, the buffered bytes are discarded
  // rather than written again by a later Flush or by the destructor.
  Used = 0;
  Stream->Write(Buffer, n);
}

void ZStreamWriter::CopyIn(const void* data, int64 n) {
  if (n <= 0) return;
  // The caller must ensure that n fits in the room left, because CopyIn does not check.
  std::memcpy(Buffer + Used, data, size_t(n));
  Used += int32(n);
}

void ZStreamWriter::WriteThrough(const void* data, int64 n) {
  if (!Stream) Raise("Buffering stream has not been initialized.", ZException::CodeNotInitialized);
  Stream->Write(data, n);
}

void ZStreamWriter::WriteBlock(const void* data, int64 len) {
  if (len <= 0) return;
  // The strict comparison keeps the buffer from ever filling completely. With capacity 8 and 5
  // bytes used, 2 more bytes are buffered, while 3 bytes flush the 5 and then go straight to the
  // stream, keeping their order.
  if (Used + len < Capacity) {
    CopyIn(data, len);
    return;
  }
  Flush();
  WriteThrough(data, len);
}
