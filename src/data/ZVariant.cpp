#include "data/ZVariant.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZZLibStream.h"
#include "graphics/ZVector2D.h"

namespace {

constexpr int64 Chunk = 65536;
constexpr int CompressionQuality = 100;

// Nearest integer, halves to even, in 64 bits; what the processor's
// conversion gives for values it cannot represent (NaN, beyond 2^63).
int64 RoundToInt64(double value) {
  const double r = std::nearbyint(value);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return INT64_MIN;
  return int64(r);
}

// Differences within 1e-10 count as equal.
int CompareDifference(double d) {
  if (d > 1e-10) return 1;
  if (d < -1e-10) return -1;
  return 0;
}

std::unique_ptr<uint8[]> NewChunk() { return std::unique_ptr<uint8[]>(new uint8[Chunk]); }

}  // namespace

ZVariant::ZVariant(const ZVector2DT<int>& vector) : mText(vector.GetString()) {}

ZVariant::ZVariant(const ZVariant& other) { CopyFrom(other); }

ZVariant& ZVariant::operator=(const ZVariant& other) {
  if (this == &other) return *this;
  if (other.IsText()) {
    if (IsText()) {
      mText.Attach(other.mText);
    } else {
      LetGo();
      new (&mText) Text(other.mText);
    }
    return *this;
  }
  // The copy of a buffer is made before this value lets go of its own, so a
  // failed allocation leaves the value as it was.
  const Held& held = other.mHeld;
  ZBuffer* const copy = held.Which == KindBuffer && held.Buffer ? new ZBuffer(*held.Buffer) : nullptr;
  LetGo();
  PutHeld(Kind(held.Which), held.Compressed, held.Number, copy);
  return *this;
}

void ZVariant::CopyFrom(const ZVariant& other) {
  // Either member reads the leading words that tell them apart.
  static_assert(std::is_standard_layout_v<Text> && std::is_standard_layout_v<Held>);
  static_assert(offsetof(Text, Length) == offsetof(Held, Length) && sizeof(Text::Length) == sizeof(Held::Length));
  static_assert(offsetof(Text, StorageMode) == offsetof(Held, Mode) &&
                sizeof(Text::StorageMode) == sizeof(Held::Mode));
  static_assert(HeldMode != Text::Literal && HeldMode != Text::Inline && HeldMode != Text::Shared);
  static_assert(sizeof(Held) <= sizeof(Text), "what a value holds fits in the place of its text");
  if (other.IsText()) {
    new (&mText) Text(other.mText);
    return;
  }
  const Held& held = other.mHeld;
  PutHeld(Kind(held.Which), held.Compressed, held.Number,
          held.Which == KindBuffer && held.Buffer ? new ZBuffer(*held.Buffer) : nullptr);
}

void ZVariant::FreeBuffer() {
  delete mHeld.Buffer;
  mHeld.Buffer = nullptr;
  mHeld.Compressed = 0;
}

bool ZVariant::IsEmpty() const {
  if (IsText()) return mText.IsEmpty();
  if (mHeld.Which == KindBuffer) return !mHeld.Buffer || mHeld.Buffer->GetSize() == 0;
  return false;
}

int64 ZVariant::GetBufferBytes() const {
  return mHeld.Buffer ? int64(sizeof(ZBuffer)) + mHeld.Buffer->GetSize() : 0;
}

void ZVariant::AppendString(const ZStringT<60>& text) {
  if (IsText()) {
    mText << text;
    return;
  }
  // A buffer that became text is of no further use. The text is taken
  // first, so a failed allocation leaves the value as it was.
  Text taken(text);
  LetGo();
  new (&mText) Text(std::move(taken));
}

void ZVariant::AppendTaken(ZStringT<60>&& text) {
  // A block only the text holds, of the size a copy would be given: shared
  // instead of copied, the same storage either way.
  if (IsText() && mText.IsEmpty() && mText.GetMode() == Text::Literal && text.GetMode() == ZStringT<60>::Shared) {
    const int n = text.GetLength();
    const ZChar* units = text.GetUnits();
    if (n >= Text::Capacity && ZPrivate::ZStringHeap::GetReferenceCount(units) == 1 &&
        ZPrivate::ZStringHeap::GetCapacity(units) == ZPrivate::ZStringHeap::BlockSizeFor(n)) {
      mText = text;
      text = ZStringT<60>();
      return;
    }
  }
  AppendString(text);
}

void ZVariant::DecodeTextUTF8(const uint8* bytes, int64 count) {
  if (count > INT_MAX - 1) throw std::bad_alloc();
  if (count < Text::Capacity) {
    // Decoding gives at most one unit per byte: the text stays inline and
    // nothing can fail once the value is cleared.
    Clear();
    if (count > 0) {
      mText.PrepareToModifyAndResize(int(count));
      ZChar* units = mText.GetWritableUnits();
      // Short ASCII (numbers, flags, names) widens in place; anything else,
      // a zero byte included, decodes as usual.
      int64 i = 0;
      while (i < count && bytes[i] != 0 && bytes[i] < 0x80) {
        units[i] = bytes[i];
        ++i;
      }
      mText.SetModifiedLength(int(i == count ? count : ZPrivate::ZDecodeUTF8(bytes, count, units)));
    }
    return;
  }
  Text text;
  text.PrepareToModifyAndResize(int(count));
  text.SetModifiedLength(int(ZPrivate::ZDecodeUTF8(bytes, count, text.GetWritableUnits())));
  Clear();
  // A text that decoded shorter than the inline room goes inline.
  mText = text;
}

// --- Converting getters --------------------------------------------------------

template <class I>
I ZVariant::GetIntegerAs() const {
  // Two's-complement truncation of the stored integer.
  switch (GetKind()) {
    case KindInt64:
      return I(GetNumber<int64>());
    case KindInt32:
      return I(GetNumber<int32>());
    case KindInt16:
      return I(GetNumber<int16>());
    case KindInt8:
      return I(GetNumber<int8>());
    default:
      return 0;
  }
}

template <class I>
I ZVariant::ParseText() const {
  using U = std::make_unsigned_t<I>;
  auto parse = [](const auto* text, int length) {
    int i = 0;
    const bool negative = length > 0 && ZCharacter::Widen(text[0]) == u'-';
    if (negative) i = 1;
    U value = 0;
    for (; i < length; ++i) {
      const ZChar c = ZCharacter::Widen(text[i]);
      if (c < u'0' || c > u'9') break;
      value = U(value * 10u + U(c - u'0'));
    }
    if (negative) value = U(0u - value);
    return I(value);
  };
  return mText.GetLiteral() ? parse(mText.GetLiteral(), mText.GetLength())
                            : parse(mText.GetUnits(), mText.GetLength());
}

int8 ZVariant::GetInt8() const {
  switch (GetKind()) {
    case KindInt64:
    case KindInt32:
    case KindInt16:
      return GetIntegerAs<int64>() != 0 ? 1 : 0;
    case KindInt8:
      return GetNumber<int8>();
    case KindFloat:
    case KindDouble:
      return std::fabs(GetDouble()) >= 1e-10 ? 1 : 0;
    case KindString:
      return ParseText<int8>();
    default:
      return 0;
  }
}

template <class I>
I ZVariant::GetNarrowInteger() const {
  using U = std::make_unsigned_t<I>;
  switch (GetKind()) {
    case KindFloat:
    case KindDouble:
      return I(U(uint64(RoundToInt64(GetDouble()))));
    case KindString:
      return ParseText<I>();
    default:
      return I(U(GetIntegerAs<uint64>()));
  }
}

int16 ZVariant::GetInt16() const { return GetNarrowInteger<int16>(); }

int32 ZVariant::GetInt32() const { return GetNarrowInteger<int32>(); }

int64 ZVariant::GetInt64() const {
  switch (GetKind()) {
    case KindFloat:
    case KindDouble:
    {
      // The whole value, saturating at the ends of the range; NaN reads as 0.
      const double d = GetDouble();
      if (std::isnan(d)) return 0;
      if (d >= 9223372036854775808.0) return INT64_MAX;
      if (d <= -9223372036854775808.0) return INT64_MIN;
      return RoundToInt64(d);
    }
    case KindString:
      return ParseText<int64>();
    default:
      return GetIntegerAs<int64>();
  }
}

float ZVariant::GetFloat() const {
  if (GetKind() == KindFloat) return GetNumber<float>();
  return float(GetDouble());
}

double ZVariant::GetDouble() const {
  switch (GetKind()) {
    case KindInt64:
    case KindInt32:
    case KindInt16:
    case KindInt8:
      return double(GetIntegerAs<int64>());
    case KindFloat:
      return double(GetNumber<float>());
    case KindDouble:
      return GetNumber<double>();
    case KindString:
      return mText.GetDouble();
    default:
      return 0;
  }
}

ZStringT<60> ZVariant::GetString() const {
  ZStringT<60> text;
  switch (GetKind()) {
    case KindInt64:
    case KindInt32:
    case KindInt16:
    case KindInt8:
      text.InitializeInt(GetIntegerAs<int64>(), 10);
      break;
    case KindFloat:
      text.InitializeFloat(double(GetNumber<float>()), 6);
      break;
    case KindDouble:
      text.InitializeFloat(GetNumber<double>(), 12);
      break;
    case KindString:
      text = mText;
      break;
    case KindBuffer:
      if (mHeld.Buffer) {
        ZMemoryStream bytes;
        bytes.Attach(*mHeld.Buffer);
        text = bytes.GetBASE64String(true, true);
      }
      break;
    default:
      break;
  }
  return text;
}

// --- Buffers ----------------------------------------------------------------------

void ZVariant::SetBuffer(const void* data, long long size, char compress) {
  Clear();
  if (size <= 0) return;
  ZBuffer bytes;
  if (compress) {
    ZMemoryStream memory;
    ZZLibStream zlib;
    zlib.Reset(&memory, true, CompressionQuality);
    zlib.Write(data, size);
    zlib.Finalize();
    zlib.Close();
    bytes = memory.GetZBufferAndDetach();
  } else {
    bytes.Allocate(size);
    std::memcpy(bytes.GetData(), data, size_t(size));
  }
  ZBuffer* const held = new ZBuffer(std::move(bytes));
  LetGo();
  PutHeld(KindBuffer, uint8(compress ? 1 : 0), 0, held);
}

long long ZVariant::GetBuffer(ZStream& output, char decompress, char allowHex, long long maximum) const {
  if (GetKind() == KindBuffer && mHeld.Buffer) {
    ZBuffer& buffer = *mHeld.Buffer;
    if (!IsCompressed()) {
      const int64 count = std::max<int64>(0, std::min<int64>(buffer.GetSize(), maximum));
      if (count > 0) output.Write(buffer.GetData(), count);
      return count;
    }
    ZMemoryStream source;
    source.Attach(buffer);
    ZZLibStream zlib;
    zlib.Reset(&source, false, CompressionQuality);
    const auto chunk = NewChunk();
    long long total = 0;
    while (maximum > 0) {
      const int64 got = zlib.Read(chunk.get(), std::min<int64>(maximum, Chunk));
      total += got;
      if (got <= 0) break;
      output.Write(chunk.get(), got);
      maximum -= got;
      if (got < Chunk) break;
    }
    return total;
  }
  if (!IsText()) throw ZException("", "Not a buffer variant.");

  // A buffer held as text (text XML stores buffers so).
  ZMemoryStream decoded;
  decoded.WriteBinarizedBASE64String(ZStringT<60>(mText), allowHex != 0);
  decoded.Seek(0, ZStream::Begin);
  if (decompress) {
    ZMemoryStream inflated;
    bool inflatedWhole = true;
    try {
      ZZLibStream zlib;
      zlib.Reset(&decoded, false, CompressionQuality);
      const auto chunk = NewChunk();
      for (long long left = maximum; left > 0;) {
        const int64 want = std::min<int64>(left, Chunk);
        const int64 got = zlib.Read(chunk.get(), want);
        if (got <= 0) break;
        inflated.Write(chunk.get(), got);
        left -= got;
        if (got < want) break;
      }
    } catch (const ZException&) {
      // Not a zlib stream: the decoded bytes are the data.
      inflatedWhole = false;
    }
    if (inflatedWhole) {
      inflated.Seek(0, ZStream::Begin);
      return inflated.CopyTo(output, INT64_MAX);
    }
    decoded.Seek(0, ZStream::Begin);
  }
  return decoded.CopyTo(output, maximum);
}

// --- Ordering -------------------------------------------------------------------

int ZVariant::Compare(const ZVariant& other) const {
  const Kind kind = GetKind(), otherKind = other.GetKind();
  if (kind == otherKind) {
    switch (kind) {
      case KindInt64: {
        const int64 a = GetNumber<int64>(), b = other.GetNumber<int64>();
        return a < b ? -1 : (a > b ? 1 : 0);
      }
      case KindInt32:
      case KindInt16:
      case KindInt8:
        return int32(uint32(GetIntegerAs<int64>()) - uint32(other.GetIntegerAs<int64>()));
      case KindFloat: {
        const float d = GetNumber<float>() - other.GetNumber<float>();
        return CompareDifference(double(d));
      }
      case KindDouble:
        return CompareDifference(GetNumber<double>() - other.GetNumber<double>());
      case KindString:
        return mText.CompareCS<Text::Capacity>(other.mText);
      case KindBuffer: {
        const ZBuffer *a = mHeld.Buffer, *b = other.mHeld.Buffer;
        const int64 sa = a ? a->GetSize() : 0, sb = b ? b->GetSize() : 0;
        if (sa != sb) return sa < sb ? -1 : 1;
        return sa == 0 ? 0 : std::memcmp(a->GetData(), b->GetData(), size_t(sa));
      }
      default:
        return 0;
    }
  }
  if (kind == KindString || kind == KindBuffer || otherKind == KindString || otherKind == KindBuffer)
    return GetString().CompareCS(other.GetString());
  return CompareDifference(GetDouble() - other.GetDouble());
}
