// Conversions of strings to and from bytes: 8-bit ASCII, UTF-8, UTF-16.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <new>

#include "core/ZString.h"
#include "data/ZBuffer.h"

namespace ZPrivate {

namespace {

constexpr uint64 HighBits = 0x8080808080808080ull;
constexpr uint64 LowBits = 0x0101010101010101ull;

ZChar* EmitCodePoint(ZChar* out, uint32 value) {
  if (value >= 0x10000) {
    *out++ = ZChar(0xD800 + ((value - 0x10000) >> 10));
    *out++ = ZChar(0xDC00 + (value & 0x3FF));
  } else if (value != 0xFEFF) {  // a byte-order mark anywhere is dropped
    *out++ = ZChar(value);
  }
  return out;
}

}  // namespace

int64 ZDecodeUTF8(const uint8* bytes, int64 count, ZChar* out) {
  ZChar* const start = out;
  int expected = 0;  // continuation bytes still to come
  uint32 value = 0;
  int64 i = 0;
  while (i < count) {
    if (expected == 0) {
      // Runs of plain ASCII without a zero byte: sixteen at a time, each
      // half widened with zeros, then eight at a time.
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128();
      while (count - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, zero)))) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
        out += 16;
        i += 16;
      }
#endif
      while (count - i >= 8) {
        uint64 word;
        std::memcpy(&word, bytes + i, 8);
        if ((word & HighBits) != 0 || ((word - LowBits) & ~word & HighBits) != 0) break;
        for (int k = 0; k < 8; ++k) out[k] = bytes[i + k];
        out += 8;
        i += 8;
      }
      if (i >= count) break;
      const uint8 b = bytes[i++];
      if (b < 0x80) {
        if (b == 0) break;
        *out++ = b;
      } else if (b >= 0xC0 && b <= 0xDF) {
        expected = 1;
        value = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        expected = 2;
        value = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF7) {
        expected = 3;
        value = b & 0x07;
      }
      // Stray continuation bytes and F8..FF are skipped.
      continue;
    }
    const uint8 b = bytes[i++];
    if (b >= 0x80 && b <= 0xBF) {
      value = (value << 6) | (b & 0x3F);
      if (--expected == 0) out = EmitCodePoint(out, value);
    } else {
      // A broken sequence: one marker character, and the breaking byte
      // goes with it (a zero byte too).
      *out++ = 0x0001;
      expected = 0;
    }
  }
  return out - start;
}

int64 ZEncodeUTF8(const ZChar* units, int64 count, uint8* out) {
  uint8* const start = out;
  uint32 high = 0;  // pending high surrogate
  int64 i = 0;
  while (i < count) {
    if (high == 0) {
      // Runs of ASCII, four units at a time.
      while (count - i >= 4) {
        uint64 word;
        std::memcpy(&word, units + i, 8);
        if ((word & 0xFF80FF80FF80FF80ull) != 0) break;
        for (int k = 0; k < 4; ++k) out[k] = uint8(units[i + k]);
        out += 4;
        i += 4;
      }
      if (i >= count) break;
    }
    const uint32 c = units[i++];
    uint32 code;
    if (c >= 0xD800 && c <= 0xDBFF) {
      high = c;  // a high surrogate before it was lone: dropped
      continue;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
      if (high == 0) continue;  // lone low surrogate
      code = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
      high = 0;
    } else {
      if (high != 0) {
        // The pending high surrogate is dropped with this character.
        high = 0;
        continue;
      }
      code = c;
    }
    if (code < 0x80) {
      *out++ = uint8(code);
    } else if (code < 0x800) {
      *out++ = uint8(0xC0 | (code >> 6));
      *out++ = uint8(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out++ = uint8(0xE0 | (code >> 12));
      *out++ = uint8(0x80 | ((code >> 6) & 0x3F));
      *out++ = uint8(0x80 | (code & 0x3F));
    } else if (code >= 0x10FE01 && code <= 0x10FEFF) {
      *out++ = uint8(code & 0xFF);  // a raw byte carried through 16-bit text
    } else {
      *out++ = uint8(0xF0 | (code >> 18));
      *out++ = uint8(0x80 | ((code >> 12) & 0x3F));
      *out++ = uint8(0x80 | ((code >> 6) & 0x3F));
      *out++ = uint8(0x80 | (code & 0x3F));
    }
  }
  return out - start;
}

}  // namespace ZPrivate

template <int N>
ZBuffer ZStringT<N>::CreateASCII(char terminate) const {
  const int64 size = int64(Length) + (terminate ? 1 : 0);
  ZBuffer buffer;
  buffer.Allocate(size);
  uint8* out = buffer.GetData();
  if (StorageMode == Literal) {
    if (Length > 0) std::memcpy(out, Storage.Text, size_t(Length));
  } else {
    const ZChar* units = Units();
    for (int i = 0; i < Length; ++i) out[i] = uint8(ZCharacter::GetWithoutDiacritics(units[i]) & 0xFF);
  }
  if (terminate) out[Length] = 0;
  return buffer;
}

template <int N>
ZBuffer ZStringT<N>::GetASCII(char terminate) const {
  return CreateASCII(terminate);
}

template <int N>
ZBuffer ZStringT<N>::GetUTF8(char terminate) const {
  ZBuffer buffer;
  if (StorageMode == Literal) {
    buffer.Allocate(int64(Length) + (terminate ? 1 : 0));
    if (Length > 0) std::memcpy(buffer.GetData(), Storage.Text, size_t(Length));
    if (terminate) buffer.GetData()[Length] = 0;
    return buffer;
  }
  buffer.Allocate(3 * int64(Length) + 1);
  const int64 written = ZPrivate::ZEncodeUTF8(Units(), Length, buffer.GetData());
  if (terminate) buffer.GetData()[written] = 0;
  buffer.Allocate(written + (terminate ? 1 : 0));
  return buffer;
}

template <int N>
void ZStringT<N>::SetUTF8(const ZBuffer& bytes) {
  const int64 count = bytes.GetSize() > 0 ? bytes.GetSize() : 0;
  // Every byte gives at most one unit; strings hold at most INT_MAX - 1.
  if (count >= INT_MAX) throw std::bad_alloc();
  // Decoded into a new string: the buffer may be this string's own units.
  ZStringT result;
  ZChar* units = result.InitializeUnits(int(count));
  result.SetModifiedLength(int(ZPrivate::ZDecodeUTF8(bytes.GetData(), count, units)));
  *this = static_cast<ZStringT&&>(result);
}

template <int N>
ZBuffer ZStringT<N>::GetUTF16(char terminate) const {
  const int64 units = int64(Length) + (terminate ? 1 : 0);
  ZBuffer buffer;
  if (StorageMode == Literal) {
    buffer.Allocate(units * 2);
    ZChar* out = reinterpret_cast<ZChar*>(buffer.GetData());
    ZPrivate::ZCopyUnits(out, Storage.Text, Length);
    if (terminate) out[Length] = 0;
  } else {
    buffer.Attach(const_cast<ZChar*>(Units()), units * 2);
  }
  return buffer;
}

#define Z_STRING_BYTES(N)                                    \
  template ZBuffer ZStringT<N>::CreateASCII(char) const;     \
  template ZBuffer ZStringT<N>::GetASCII(char) const;        \
  template ZBuffer ZStringT<N>::GetUTF8(char) const;         \
  template void ZStringT<N>::SetUTF8(const ZBuffer&);        \
  template ZBuffer ZStringT<N>::GetUTF16(char) const;

Z_STRING_BYTES(4)
Z_STRING_BYTES(12)
Z_STRING_BYTES(24)
Z_STRING_BYTES(60)
