#pragma once
// ZVariant: the typed value of the XML item model (every attribute value and
// item value). It holds one of eight kinds and converts on demand to the kind
// the reader asks for: a value written as an 8-bit integer reads back as a
// double, a text of digits reads as an integer.
//
// A new or cleared value is the empty text; there is no separate empty kind.
// Flags are stored as int8 0 or 1, doubles as doubles, integers as int32 and
// texts as texts. A buffer value may hold its bytes zlib-compressed.
//
// A variant is a plain value used by one thread at a time. Copies share their
// text (atomic reference counts) but never a buffer: buffer copies are deep,
// and the buffer headers come from the locked buffer pool. The converting
// getters never fail and never allocate, except GetString of float, double
// and buffer values. Buffer operations may throw ZException (see each) and
// std::bad_alloc.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ZString.h"
#include "core/ZTypes.h"

class ZBuffer;
class ZStream;
class ZStreamWriter;
template <class T>
struct ZVector2DT;

namespace ZPrivate {
// Asks for a value whose place is left unfilled: a document reader then
// writes every field of it (ZVariant::LoadHeld) or makes it the empty text.
struct ZValueToLoad {};
}  // namespace ZPrivate

class ZVariant {
public:
  enum Kind : uint32 {
    KindInt64 = 0,
    KindInt32 = 1,
    KindInt16 = 2,
    KindInt8 = 3,
    KindFloat = 4,
    KindDouble = 5,
    KindString = 6,
    KindBuffer = 7
  };

  // --- Construction ------------------------------------------------------

  // The empty text.
  ZVariant() noexcept : mText() {}
  // Nothing yet: the document readers fill it before anything else sees it.
  explicit ZVariant(ZPrivate::ZValueToLoad) noexcept {}
  ZVariant(long long value) { PutHeld(KindInt64, 0, NumberBits(int64(value)), nullptr); }
  ZVariant(long value) { PutHeld(KindInt64, 0, NumberBits(int64(value)), nullptr); }
  ZVariant(int value) { PutHeld(KindInt32, 0, NumberBits(int32(value)), nullptr); }
  ZVariant(short value) { PutHeld(KindInt16, 0, NumberBits(int16(value)), nullptr); }
  // char is the framework's truth value: int8.
  ZVariant(char value) { PutHeld(KindInt8, 0, NumberBits(int8(value)), nullptr); }
  ZVariant(signed char value) { PutHeld(KindInt8, 0, NumberBits(int8(value)), nullptr); }
  ZVariant(float value) { PutHeld(KindFloat, 0, NumberBits(value), nullptr); }
  ZVariant(double value) { PutHeld(KindDouble, 0, NumberBits(value), nullptr); }
  // Texts are shared (a literal stays borrowed; writable arrays and pointers
  // are copied).
  ZVariant(const ZStringT<60>& text) : mText(text) {}
  template <int M>
    requires(M != 60)
  ZVariant(const ZStringT<M>& text) : mText(text) {}
  template <size_t K>
  ZVariant(const char (&text)[K]) : mText(text) {}
  template <size_t K>
  ZVariant(char (&text)[K]) : mText(text) {}
  template <ZPrivate::ZCharPointer P>
  ZVariant(P text) : mText(text) {}
  // The text "x,y".
  ZVariant(const ZVector2DT<int>& vector);

  // Copies kind and number, shares the text; a buffer is copied into a new
  // pool buffer that owns its bytes.
  ZVariant(const ZVariant& other);
  ZVariant& operator=(const ZVariant& other);
  ~ZVariant() {
    if (IsText())
      mText.~Text();
    else if (mHeld.Which == KindBuffer)
      FreeBuffer();
  }

  // Ends the value as its destructor does, except that a text on the heap
  // keeps its reference: its units are returned for the caller to pass to
  // ZPrivate::ZStringHeap::Release, with the text's length in length, null
  // for anything else. The value is dead afterwards. Lets a walk that ends
  // many values free their blocks a few values later, once it has asked
  // for their memory.
  ZChar* EndKeepingTextBlock(int& length) noexcept {
    if (IsText() && mText.GetMode() == Text::Shared) {
      length = mText.GetLength();
      return mText.Storage.Heap;
    }
    this->~ZVariant();
    return nullptr;
  }

  // The empty text; a buffer is freed.
  void Clear() {
    // An empty text has nothing to let go, a number nothing but its place.
    if (!IsText()) {
      if (mHeld.Which == KindBuffer) FreeBuffer();
      new (&mText) Text();
    } else if (!mText.IsEmpty() || mText.GetMode() != Text::Literal) {
      mText = Text();
    }
  }

  // --- Queries ------------------------------------------------------------

  Kind GetKind() const { return IsText() ? KindString : Kind(mHeld.Which); }
  // The compressed flag of a buffer value.
  bool IsCompressed() const { return !IsText() && mHeld.Which == KindBuffer && mHeld.Compressed != 0; }
  // A buffer of size 0 or a text of length 0; numbers are never empty.
  bool IsEmpty() const;
  // What the value holds beside itself, in bytes: a text's units, a
  // buffer's bytes with its header; 0 for numbers.
  int64 GetHeldBytes() const {
    if (IsText()) return 2 * int64(mText.GetLength());
    return mHeld.Which == KindBuffer ? GetBufferBytes() : 0;
  }

  // Text values append; any other kind becomes the given text.
  void AppendString(const ZStringT<60>& text);
  // The same, but an empty text value takes over a heap block that only
  // text holds and that is of the size a copy would get, instead of
  // copying it. text is left empty or as it was.
  void AppendTaken(ZStringT<60>&& text);
  // Becomes the text of count UTF-8 bytes, decoded as ZStringT decodes them
  // (the document readers build values in place with it). On
  // std::bad_alloc the value is as before.
  void SetTextUTF8(const uint8* bytes, int64 count) {
    // A new value given a short ASCII text, what most values of a document
    // are, widens it in place; anything else takes the general road.
    if (count > 0 && count < Text::Capacity && IsText() && mText.IsEmpty() && mText.GetMode() == Text::Literal) {
      mText.PrepareToModifyAndResize(int(count));
      ZChar* units = mText.GetWritableUnits();
      uint8 odd = 0;
      for (int64 i = 0; i < count; ++i) {
        units[i] = bytes[i];
        odd |= uint8((bytes[i] & 0x80) | (bytes[i] == 0));
      }
      if (!odd) {
        mText.SetModifiedLength(int(count));
        return;
      }
      mText.SetModifiedLength(0);
    }
    DecodeTextUTF8(bytes, count);
  }

  // The same for bytes of which `readable` (at least count) may be read: a
  // short ASCII text is then checked and widened sixteen bytes at once.
  void SetTextUTF8(const uint8* bytes, int64 count, int64 readable) {
#if defined(__SSE2__)
    __m128i block;
    if (readable >= 16 && count > 0 && count < Text::Capacity && IsText() && mText.IsEmpty() &&
        mText.GetMode() == Text::Literal && ShortASCII(bytes, count, block)) {
      mText.PrepareToModifyAndResize(int(count));
      WidenInline(block, mText.GetWritableUnits());
      mText.SetModifiedLength(int(count));
      return;
    }
#else
    (void)readable;
#endif
    SetTextUTF8(bytes, count);
  }

  // The same for a value made with ZValueToLoad, nothing in it read first;
  // returns GetHeldBytes of the text made. On std::bad_alloc the value is
  // the empty text.
  int64 LoadTextUTF8(const uint8* bytes, int64 count, int64 readable) {
#if defined(__SSE2__)
    __m128i block;
    if (readable >= 16 && count > 0 && count < Text::Capacity && ShortASCII(bytes, count, block)) {
      // As SetTextUTF8 leaves a new value: inline, widened, terminated.
      mText.Length = int32(count);
      mText.StorageMode = Text::Inline;
      ZChar* units = mText.Storage.Units;
      WidenInline(block, units);
      units[count] = 0;
      return 2 * count;
    }
#endif
    new (&mText) Text();
    SetTextUTF8(bytes, count);
    return GetHeldBytes();
  }

  // --- Converting getters (never fail) --------------------------------------
  // Integers from floating point are rounded to nearest, halves to even, in
  // 64 bits, then cut to the getter's width (GetInt64: the whole value, saturating,
  // NaN as 0).
  // GetInt8 of a wider integer is a truth value (1 or 0), of a float or
  // double 1 exactly when the magnitude is at least 1e-10. Texts are parsed
  // as an optional '-' and decimal digits in the getter's width (wrapping);
  // float and double read texts with ZStringT::GetDouble. Buffers give 0.

  int8 GetInt8() const;
  int16 GetInt16() const;
  int32 GetInt32() const;
  int64 GetInt64() const;
  float GetFloat() const;
  double GetDouble() const;
  // Integers in decimal, floats with 6 decimals (fixed), doubles with 12
  // significant digits, a text itself (shared), a buffer as "$" and the
  // base-64 of its stored bytes.
  ZStringT<60> GetString() const;
  template <class T>
  void Get(T& value) const;
  // A string made from or assigned a variant holds its text form.
  operator ZStringT<60>() const { return GetString(); }

  // --- Buffers ----------------------------------------------------------------

  // Clears the value; for size > 0 it becomes a buffer holding a copy of the
  // bytes, deflated at level 9 into a complete zlib stream when compress is
  // set. Compression failures throw the zlib stream's ZException and leave
  // the value cleared.
  void SetBuffer(const void* data, long long size, char compress);

  // Writes at most maximum bytes of the value to output and returns their
  // count. A compressed buffer is inflated (a damaged one throws the zlib
  // stream's ZException); an uncompressed one is written as it is. A text is
  // decoded first: with allowHex a text starting with "$" is base-64 after
  // it and any other text hexadecimal pairs (an invalid digit throws);
  // without allowHex the whole text is base-64; with decompress the decoded
  // bytes are inflated when they form a zlib stream, otherwise written as
  // decoded. Number kinds throw "Not a buffer variant.".
  long long GetBuffer(ZStream& output, char decompress, char allowHex, long long maximum) const;

  // --- Ordering -------------------------------------------------------------------

  // Negative, 0 or positive. Same kinds: int64 by sign, narrower integers by
  // their 32-bit difference, float and double by a difference beyond 1e-10,
  // texts with the case-sensitive key (diacritics ignored), buffers by size
  // then bytes. A text or buffer against another kind: both text forms.
  // Numbers of different kinds: as doubles, equal within 1e-10.
  int Compare(const ZVariant& other) const;

  // --- Binary document form (defined with the ZBX documents) ---------------------

  // Writes the tag and payload of the value.
  void Save(ZStreamWriter& writer) const;
  // Sets the value from the tag at position and returns the position after
  // its payload.
  long long Load(ZBuffer& document, long long position);

private:
  // The ZBX reader takes the unchecked road of Load itself.
  friend class ZXmlItem;

  void DecodeTextUTF8(const uint8* bytes, int64 count);
  // The two roads of Load: the common values of a document without bounds
  // checks (-1 when the value is not one of them), and every value checked.
  // Roomy: the caller knows that at least 17 bytes follow position. Fresh:
  // the value holds nothing to let go (a new one, or one made with
  // ZValueToLoad, which -1 leaves unfilled). textLength, when given: the
  // length a text is expected to have, updated when it has another.
  template <bool Fresh, bool Roomy = false>
  long long LoadHeld(const uint8* bytes, long long position, long long size, int64& held,
                     long long* textLength = nullptr);
  long long LoadChecked(ZBuffer& document, long long position);
  int64 GetBufferBytes() const;
  // Texts of up to 11 units (numbers written as text, short names) are held
  // inline, longer ones shared on the heap: a smaller inline room keeps the
  // million attributes of a large document lean.
  using Text = ZStringT<12>;
#if defined(__SSE2__)
  // Whether the first count (1 .. 11) of sixteen readable bytes are ASCII
  // other than 0; block takes the sixteen.
  static bool ShortASCII(const uint8* bytes, int64 count, __m128i& block) {
    block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const unsigned odd = unsigned(_mm_movemask_epi8(block)) |
                         unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    return !(odd & ((1u << count) - 1));
  }
  // The block's first twelve bytes widened into the inline room.
  static void WidenInline(__m128i block, ZChar* units) {
    static_assert(Text::Capacity == 12, "the widened block fills the inline room exactly");
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(block, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(block, zero));
  }
#endif

  // What a value that is not a text holds, in the place of the text: its
  // second word is HeldMode, which no text's storage mode ever is (the two
  // leading words are the text's own, so either member may read them).
  static constexpr int32 HeldMode = 3;
  struct Held {
    int32 Length;
    int32 Mode;
    uint8 Which;
    // Of a buffer value: whether its bytes are zlib-compressed.
    uint8 Compressed;
    // The integer (little-endian, in the leading bytes), float or double.
    uint64 Number;
    // Owned; read only while the kind is KindBuffer (may be null there).
    ZBuffer* Buffer;
  };
  bool IsText() const { return mHeld.Mode != HeldMode; }
  template <class N>
  static uint64 NumberBits(N value) {
    static_assert(sizeof(N) <= sizeof(uint64));
    uint64 bits = 0;
    std::memcpy(&bits, &value, sizeof(N));
    return bits;
  }
  // Ends the text or frees the buffer: the place then holds nothing until
  // a text is made in it or PutHeld fills it. Nothing here throws.
  void LetGo() {
    if (IsText())
      mText.~Text();
    else if (mHeld.Which == KindBuffer)
      FreeBuffer();
  }
  // Fills the place let go (or never used) field by field: the loaders'
  // numbers go straight in, never through a copy on the stack.
  void PutHeld(Kind kind, uint8 compressed, uint64 number, ZBuffer* buffer) {
    mHeld.Length = 0;
    mHeld.Mode = HeldMode;
    mHeld.Which = uint8(kind);
    mHeld.Compressed = compressed;
    mHeld.Number = number;
    mHeld.Buffer = buffer;
  }
  template <class N>
  void SetNumber(Kind kind, N value) {
    LetGo();
    PutHeld(kind, 0, NumberBits(value), nullptr);
  }
  template <class N>
  N GetNumber() const;
  template <class I>
  I GetIntegerAs() const;
  template <class I>
  I ParseText() const;
  // GetInt16 and GetInt32: rounded, parsed or truncated to the width of I.
  template <class I>
  I GetNarrowInteger() const;
  void FreeBuffer();
  void CopyFrom(const ZVariant& other);
  // Becomes the number (of the given kind) read from the binary form at
  // payload; returns the position after it.
  template <class N>
  long long LoadNumber(N value, Kind kind, long long payload) {
    SetNumber(kind, value);
    return payload + (long long)sizeof(N);
  }

  // A text and a number or buffer never meet in one value, so they share
  // one place: the million values of a large document stay small.
  union {
    Text mText;
    Held mHeld;
  };
};

template <class N>
inline N ZVariant::GetNumber() const {
  N value;
  std::memcpy(&value, &mHeld.Number, sizeof(N));
  return value;
}

template <>
inline void ZVariant::Get(ZStringT<60>& value) const {
  value = GetString();
}
