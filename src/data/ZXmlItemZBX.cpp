// The binary ZBX document form (plain, zlib-compressed and the "$" base-64
// line), the binary form of variants, and the automatic document loader.
//
// Reading never trusts the document: every command byte, tag, size, count
// and name is checked against the bytes actually present before anything is
// read or allocated, and the tree is built without recursion.
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "data/ZStream.h"
#include "data/ZVariant.h"
#include "data/ZWordParser.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"
#include "data/ZZLibStream.h"

namespace {

constexpr uint8 Magic[4] = {0, 'Z', 'B', 'X'};
constexpr int64 ChunkSize = 65536;
// How deep items of a damaged or hostile document may nest.
constexpr int MaxDepth = 256;
constexpr const char* NotZBX = "Not an ZBX file.";
// Bytes of an attribute that the unchecked roads may read: a name of up to
// 15 bytes and its terminator read as 16, the tag and 16 bytes of a value,
// and the next command.
constexpr long long RoomyAttribute = 16 + 1 + 16 + 1;
// The same for an item: its command, a name of up to 15 bytes and its
// terminator, then an attribute's command and a roomy attribute.
constexpr long long RoomyItem = 1 + 16 + 1 + RoomyAttribute;

// Where a load left the unchecked road: at a command the checked road
// reads, at an attribute it reads (near the document's end, a new name, a
// full memory block), at the value of the last attribute made (one the
// checked road reads), or with the budget spent.
enum class ZRunEnd { Command, Attribute, Value, Budget };

// Where a load stands: the position, the item being read (null before the
// root's name) and its depth below the root.
struct ZLoadPlace {
  long long At;
  ZXmlItem* Current;
  int Depth;
};

[[noreturn]] void Throw(const char* message) { throw ZException("", message); }

// The length of the 0-terminated string at position, with the buffer's own
// messages for a document cut off at or inside a name or a text.
long long TerminatedLength(const ZBuffer& document, long long position) { return document.GetStringLength(position); }

// Where the first 0 byte of a little-endian word stands (its bit, 8k + 7
// for byte k), or 0 when it has none.
inline uint64 ZeroByteBit(uint64 word) {
  const uint64 zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  return zeros & (0 - zeros);
}

// The same for the short texts most values are: two words read at once
// where the document has them.
long long ShortTerminatedLength(const ZBuffer& document, long long position) {
  if (position >= 0 && document.GetSize() - position >= 16) {
    uint64 low, high;
    std::memcpy(&low, document.GetData() + position, 8);
    if (const uint64 bit = ZeroByteBit(low)) return __builtin_ctzll(bit) >> 3;
    std::memcpy(&high, document.GetData() + position + 8, 8);
    if (const uint64 bit = ZeroByteBit(high)) return 8 + (__builtin_ctzll(bit) >> 3);
  }
  return TerminatedLength(document, position);
}

// Calls f with the text's 8-bit literal bytes or its 16-bit units.
template <int N, class F>
void WithUnits(const ZStringT<N>& text, F&& f) {
  if (const char* literal = text.GetLiteral())
    f(literal);
  else
    f(text.GetUnits());
}

// Whether every character is below 128, the characters that 's' texts and
// names store one byte each on every reader.
template <int N>
bool IsPlainASCII(const ZStringT<N>& text) {
  bool plain = true;
  WithUnits(text, [&](const auto* units) {
    for (int i = 0; i < text.GetLength() && plain; ++i) plain = ZChar(units[i]) < 128;
  });
  return plain;
}

// Writes the characters of a text within U+00FF as bytes.
template <int N>
void PutASCII(ZStreamWriter& writer, const ZStringT<N>& text) {
  WithUnits(text, [&](const auto* units) {
    uint8 chunk[256];
    int filled = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
      chunk[filled++] = uint8(units[i]);
      if (filled == int(sizeof chunk)) {
        writer.Put(chunk, filled);
        filled = 0;
      }
    }
    if (filled) writer.Put(chunk, filled);
  });
}

// An attribute name: one byte per character (Latin-1) and a 0 terminator.
template <int N>
void PutAttributeName(ZStreamWriter& writer, const ZStringT<N>& name) {
  bool narrow = true;
  WithUnits(name, [&](const auto* units) {
    for (int i = 0; i < name.GetLength() && narrow; ++i) narrow = ZChar(units[i]) <= 0xFF;
  });
  if (!narrow) Throw("Attribute name has a character that a ZBX document cannot hold.");
  PutASCII(writer, name);
  writer.PutByte(0);
}

// An item name: its UTF-8 bytes and a 0 terminator (ASCII names byte for
// byte).
template <int N>
void PutName(ZStreamWriter& writer, const ZStringT<N>& name) {
  if (IsPlainASCII(name)) {
    PutASCII(writer, name);
  } else {
    const ZBuffer bytes = name.GetUTF8(0);
    writer.WriteBlock(bytes.GetData(), bytes.GetSize());
  }
  writer.PutByte(0);
}

// The 0-terminated name at position, decoded as UTF-8 (item names) or
// Latin-1 (attribute names), written over name; returns the position past
// the terminator. A damaged name throws before name is touched.
template <int N>
long long ReadNameInto(ZStringT<N>& name, const ZBuffer& document, long long position, bool utf8) {
  const long long length = TerminatedLength(document, position);
  const uint8* bytes = document.GetData() + position;
  if (length > INT_MAX - 1) Throw("Name is too long.");
  if (!name.IsEmpty()) name = ZStringT<N>();
  if (length == 0) return position + 1;
  name.PrepareToModifyAndResize(int(length));
  ZChar* units = name.GetWritableUnits();
  bool plain = true;
  for (long long i = 0; i < length && plain && utf8; ++i) plain = bytes[i] < 128;
  if (plain) {
    for (long long i = 0; i < length; ++i) units[i] = bytes[i];
    name.SetModifiedLength(int(length));
  } else {
    name.SetModifiedLength(int(ZPrivate::ZDecodeUTF8(bytes, length, units)));
  }
  return position + length + 1;
}

// The text of a cached name of either kind.
inline const ZStringT<12>& ZNameText(const ZStringT<12>& name) { return name; }
inline const ZStringT<12>& ZNameText(const ZStringAndHashT<12>& name) { return name.GetString(); }

// Names repeat throughout a document: the names met last are kept by their
// bytes, and a repeated name shares its text (attribute names with their
// hash). Item names are UTF-8, attribute names Latin-1. ObjectBytes: the
// size of the object a name is read for, which the load's budget charges
// with it.
template <class Name, bool UTF8, int64 ObjectBytes, class More>
class ZNameCache {
public:
  // The 0-terminated name at position; position moves past the terminator.
  // bytes and size are the document's, held by the loader where no store
  // into the tree can change them.
  const Name& Read(const ZBuffer& document, const uint8* bytes, long long size, long long& position) {
    // A name of up to 15 bytes is read as two words, its terminator found
    // in them, and the words (cut at the terminator) pick and match a slot.
    // Others, and names near the end of the document, take the checked
    // road (which throws for an unterminated one).
    if (position >= 0 && size - position >= 16) {
      if (const Name* known = TryRead(bytes, position)) return *known;
      uint64 low, high;
      long long length;
      if (!Cut(bytes + position, low, high, length)) {
        Set(Long, document, position);
        return Long;
      }
      Slot& slot = SlotOf(low, high);
      Last->Follower = &slot;
      Last = &slot;
      // A name that fails to read leaves the slot matching nothing.
      slot.Forget();
      Set(slot.Value, document, position);
      slot.Low = low;
      slot.High = high;
      slot.Length = length;
      // The name's bytes and its terminator.
      const auto through = [](long long bytes) {
        return bytes >= 8 ? ~uint64(0) : bytes <= 0 ? uint64(0) : (uint64(1) << (8 * bytes)) - 1;
      };
      slot.MaskLow = through(length + 1);
      slot.MaskHigh = through(length + 1 - 8);
      slot.Charge = ObjectBytes + 2 * int64(ZNameText(slot.Value).GetLength());
      return slot.Value;
    }
    Set(Long, document, position);
    return Long;
  }

  // The name at position, which 16 bytes of the document follow, when it
  // is one met before (as Read finds it, and with the same effect);
  // otherwise null, with nothing changed.
  [[gnu::always_inline]] const Name* TryRead(const uint8* bytes, long long& position) noexcept {
    return TryRead(bytes, position, Last);
  }

  struct Slot;
  // The same with the slot of the name read last held by the caller, who
  // takes it from GetLast and gives it back with SetLast before any other
  // call.
  [[gnu::always_inline]] const Name* TryRead(const uint8* bytes, long long& position, Slot*& last) noexcept {
    // Names come in the same order item after item: the slot that followed
    // the last name's slot before is tried first, its name and terminator
    // matched under its masks, without looking for the end.
    Slot* const predicted = last->Follower;
    if (Holds(*predicted, bytes + position)) [[likely]] {
      last = predicted;
      position += predicted->Length + 1;
      return &predicted->Value;
    }
    return TryReadAnother(bytes, position, last);
  }
  Slot* GetLast() const { return Last; }
  void SetLast(Slot* slot) { Last = slot; }

  // The same with the slot tried first given by the caller, who keeps it
  // apart from the chain of followers (so that it is known without waiting
  // for the name before): it becomes the slot found when that is another.
  [[gnu::always_inline]] const Name* TryReadAs(const uint8* bytes, long long& position, Slot*& expected,
                                               Slot*& last) noexcept {
    Slot* const predicted = expected;
    if (Holds(*predicted, bytes + position)) [[likely]] {
      last = predicted;
      position += predicted->Length + 1;
      return &predicted->Value;
    }
    const Name* const found = TryReadAnother(bytes, position, last);
    if (found) expected = last;
    return found;
  }

  // Any slot (one of the cache's own, matching whatever it holds).
  Slot* GetAnySlot() { return Slots; }
  template <class F>
  void ForEachSlot(F&& f) {
    for (Slot& slot : Slots) f(slot);
  }

private:
  // Whether the sixteen bytes at bytes start with the slot's name and its
  // terminator, matched under its masks.
  [[gnu::always_inline]] static bool Holds(const Slot& slot, const uint8* bytes) noexcept {
#if defined(__SSE2__)
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i masked = _mm_and_si128(words, _mm_load_si128(reinterpret_cast<const __m128i*>(&slot.MaskLow)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(masked, _mm_load_si128(reinterpret_cast<const __m128i*>(&slot.Low)))) ==
           0xFFFF;
#else
    uint64 low, high;
    std::memcpy(&low, bytes, 8);
    std::memcpy(&high, bytes + 8, 8);
    return (low & slot.MaskLow) == slot.Low && (high & slot.MaskHigh) == slot.High;
#endif
  }

  // TryRead's search when the name is not the one predicted.
  const Name* TryReadAnother(const uint8* bytes, long long& position, Slot*& last) noexcept {
    uint64 low, high;
    long long length;
    if (!Cut(bytes + position, low, high, length)) return nullptr;
    Slot& slot = SlotOf(low, high);
    if (slot.Low != low || slot.High != high || slot.Length != length) return nullptr;
    last->Follower = &slot;
    last = &slot;
    position += length + 1;
    return &slot.Value;
  }

  // Taken by value, so that the loader's position never leaves its
  // registers.
  [[gnu::noinline]] static long long SetAt(Name& name, const ZBuffer& document, long long position) {
    if constexpr (UTF8) {
      return ReadNameInto(name, document, position, true);
    } else {
      ZStringT<24> text;
      position = ReadNameInto(text, document, position, false);
      name.SetString(text);
      return position;
    }
  }
  static void Set(Name& name, const ZBuffer& document, long long& position) {
    position = SetAt(name, document, position);
  }

  // The two words at bytes cut at the terminator and the name's length;
  // false when they hold no terminator.
  [[gnu::always_inline]] static bool Cut(const uint8* bytes, uint64& low, uint64& high, long long& length) {
    std::memcpy(&low, bytes, 8);
    std::memcpy(&high, bytes + 8, 8);
    if (const uint64 bit = ZeroByteBit(low)) {
      low &= (bit >> 7) - 1;
      high = 0;
      length = __builtin_ctzll(bit) >> 3;
    } else if (const uint64 bitHigh = ZeroByteBit(high)) {
      high &= (bitHigh >> 7) - 1;
      length = 8 + (__builtin_ctzll(bitHigh) >> 3);
    } else {
      return false;
    }
    return true;
  }

  static constexpr int SlotBits = 6;
  Slot& SlotOf(uint64 low, uint64 high) {
    const uint64 mixed = (low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    return Slots[mixed >> (64 - SlotBits)];
  }

public:
  // The pattern words and the masks each lie in sixteen aligned bytes.
  struct alignas(16) Slot {
    // Matches nothing: no masked word is 1.
    void Forget() {
      Length = -1;
      Low = 1;
      MaskLow = 0;
    }
    uint64 Low = 1;
    uint64 High = 0;
    uint64 MaskLow = 0;
    uint64 MaskHigh = 0;
    long long Length = -1;
    // Where the name read after this one was found last time.
    Slot* Follower = this;
    // What the budget charges for an object of this name and the name.
    int64 Charge = 0;
    Name Value;
    // What the loader keeps with the name.
    More Kept;
  };

private:
  Slot Slots[1 << SlotBits];
  // The slot of the name read last (any slot at first: all match nothing).
  Slot* Last = Slots;
  Name Long;
};
// Kept with an attribute name: the length of the text its value had last
// time.
struct ZAttributeKept {
  long long TextLength = 0;
};
using ZAttributeNames = ZNameCache<ZStringAndHashT<12>, false, int64(sizeof(ZAttribute)), ZAttributeKept>;
// Kept with an item name: the slots of the names its first attributes had
// last time, in order. Items of one name repeat their attributes, so each
// attribute's name is expected from its place in the item, which is known
// before the names in front of it are read.
struct ZItemKept {
  static constexpr int Count = 8;
  ZAttributeNames::Slot* Attributes[Count];
};
using ZItemNames = ZNameCache<ZStringT<12>, true, int64(sizeof(ZXmlItem)), ZItemKept>;

// Both caches of a load. A thread keeps its last ones for its next load:
// documents of one kind repeat their names from load to load, so these
// come predicted from the start.
struct ZLoadNames {
  ZLoadNames() {
    Items.ForEachSlot([this](ZItemNames::Slot& slot) {
      for (ZAttributeNames::Slot*& expected : slot.Kept.Attributes) expected = Attributes.GetAnySlot();
    });
  }
  ZAttributeNames Attributes;
  ZItemNames Items;
};
constinit thread_local ZLoadNames* KeptNames = nullptr;
constinit thread_local bool KeptNamesEnded = false;
struct ZKeptNamesEnd {
  bool Armed = false;
  ~ZKeptNamesEnd() {
    KeptNamesEnded = true;
    delete KeptNames;
    KeptNames = nullptr;
  }
};
thread_local ZKeptNamesEnd KeptNamesEnd;

// The caches for one load: the thread's kept ones, or new ones when they
// are taken (a load inside another) or not made yet; given back to be
// kept, unless the thread is ending. Any state a load leaves them in,
// even one cut short by an exception, is one the next load may start from.
// Throws std::bad_alloc.
class ZLoadNamesLease {
public:
  ZLoadNamesLease() : Names(KeptNames) {
    if (Names)
      KeptNames = nullptr;
    else
      Names = new ZLoadNames;
  }
  ~ZLoadNamesLease() {
    if (KeptNames || KeptNamesEnded) {
      delete Names;
      return;
    }
    KeptNamesEnd.Armed = true;
    KeptNames = Names;
  }
  ZLoadNamesLease(const ZLoadNamesLease&) = delete;
  ZLoadNamesLease& operator=(const ZLoadNamesLease&) = delete;
  ZLoadNames* operator->() const { return Names; }

private:
  ZLoadNames* Names;
};

template <class T>
T ReadNumber(const ZBuffer& document, long long position) {
  document.EnsureAvailable(position, sizeof(T));
  T value;
  std::memcpy(&value, document.GetData() + position, sizeof(T));
  return value;
}

// Reads the rest of the stream into body (until a read delivers nothing)
// and returns the count; more than limit bytes throw.
int64 ReadRest(ZStream& stream, ZMemoryStream& body, int64 limit) {
  // Appending lets the body grow by doubling.
  const std::unique_ptr<uint8[]> chunk(new uint8[ChunkSize]);
  int64 size = 0;
  for (;;) {
    if (size > limit) Throw("The document is too large.");
    const int64 n = stream.Read(chunk.get(), ChunkSize);
    if (n <= 0) break;
    body.Write(chunk.get(), n);
    size += n;
  }
  return size;
}

// Reads up to count bytes, as many as the stream has.
int64 ReadFully(ZStream& stream, void* data, int64 count) {
  int64 done = 0;
  while (done < count) {
    const int64 n = stream.Read(static_cast<uint8*>(data) + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64 PositionOrZero(ZStream& stream) {
  try {
    return stream.GetPosition();
  } catch (const ZException&) {
    return 0;
  }
}

// Whether two bytes open a zlib stream: deflate method, valid check value.
bool IsZLibHeader(const uint8* bytes) {
  return (bytes[0] & 0x0F) == 8 && (bytes[0] >> 4) <= 7 && ((bytes[0] << 8) | bytes[1]) % 31 == 0;
}

// Passes reads through until more than a limit of bytes has come: a small
// compressed text could otherwise inflate without bound.
class ZCappedStream : public ZStream {
public:
  ZCappedStream(ZStream& source, int64 limit) : Source(&source), Limit(limit) {}
  int64 Read(void* data, int64 count) override {
    const int64 n = Source->Read(data, count);
    if (n > 0) {
      Total += n;
      if (Total > Limit) Throw("The document is too large.");
    }
    return n;
  }
  int64 GetPosition() const override { return Source->GetPosition(); }
  void Seek(int64 offset, SeekOrigin origin) override { Source->Seek(offset, origin); }
  bool Eof() const override { return Source->Eof(); }

private:
  ZStream* Source;
  int64 Limit;
  int64 Total = 0;
};

// All of source into text, false if source fails or holds more than limit
// bytes (text is then left partly filled). The text never holds more than
// limit bytes, so it does not double past the bound.
bool InflateWhole(ZStream& source, ZMemoryStream& text, int64 limit) {
  const std::unique_ptr<uint8[]> chunk(new uint8[ChunkSize]);
  try {
    for (;;) {
      const int64 n = source.Read(chunk.get(), ChunkSize);
      if (n <= 0) return true;
      if (n > limit - text.GetSize()) return false;
      text.Write(chunk.get(), n);
    }
  } catch (const ZException&) {
    return false;
  }
}

// Up to count bytes from position, then back to position.
int64 Peek(ZStream& stream, int64 position, uint8* bytes, int64 count) {
  stream.Seek(position, ZStream::Begin);
  const int64 n = ReadFully(stream, bytes, count);
  stream.Seek(position, ZStream::Begin);
  return n;
}

// load(source, inflated) through a zlib stream over stream; after a
// ZException, of the stream itself from the position it had on entry. When
// both fail, the error of the compressed attempt is thrown for data that
// opens like a zlib stream (a damaged compressed document), else the
// plain attempt's.
template <class Load>
void LoadCompressedOrPlain(ZStream& stream, Load&& load) {
  const int64 position = PositionOrZero(stream);
  std::unique_ptr<ZException> compressedError;
  try {
    ZZLibStream inflater;
    inflater.Reset(&stream, false, 100);
    load(inflater, true);
    inflater.Close();
    return;
  } catch (const ZException& e) {
    compressedError = std::make_unique<ZException>(e);
  }
  stream.Seek(position, ZStream::Begin);
  try {
    load(stream, false);
  } catch (const ZException&) {
    uint8 head[2];
    if (Peek(stream, position, head, 2) == 2 && IsZLibHeader(head)) throw ZException(*compressedError);
    throw;
  }
}

// Whether the bytes open like a text XML document: '<' after an optional
// byte-order mark and whitespace (or nothing but those).
bool LooksLikeXML(const uint8* bytes, int64 count) {
  int64 i = count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  while (i < count && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return i == count || bytes[i] == '<';
}

}  // namespace

// --- Values ------------------------------------------------------------------

#if defined(__SSE2__)
namespace {
// A short text (length below the inline room's 12 units) from sixteen bytes
// of the document widened at once: the unpacked block fills the inline room
// exactly, the terminator then goes after length.
[[gnu::always_inline]] inline void WidenShortText(ZStringT<12>& text, __m128i block, int length) {
  static_assert(ZStringT<12>::Capacity == 12, "the widened block fills the inline room exactly");
  const __m128i zero = _mm_setzero_si128();
  text.PrepareToModifyAndResize(length);
  ZChar* units = text.GetWritableUnits();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(block, zero));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(block, zero));
  text.SetModifiedLength(length);
}
}  // namespace
#endif

// Numbers and texts of up to 11 characters with 16 bytes after the tag in
// the document (so no read can pass its end) go without any bounds check,
// into a value that holds nothing of its own; -1 sends the rest, the
// document's last bytes and a value that owns something to the checked road.
// A fresh value has nothing to look at or let go first, and every field is
// written. held becomes the bytes the value holds (GetHeldBytes), known here
// without reading back what was just written.
template <bool Fresh, bool Roomy>
[[gnu::always_inline]] inline long long ZVariant::LoadHeld(const uint8* bytes, long long position, long long size,
                                                           int64& held, long long* textLength) {
  if constexpr (Roomy) {
    // The roomy callers read forwards from a position they checked.
    if (position < 0) __builtin_unreachable();
  } else if (position < 0 || size - position < 17) {
    return -1;
  }
  if (!Fresh && (IsText() ? mText.GetMode() == Text::Shared : mHeld.Which == KindBuffer)) return -1;
  const uint8* p = bytes + position + 1;
  // A number's kind and width are constants of its branch: the position
  // after it is known as soon as the branch is predicted, where a width
  // looked up by the tag held every later read back until the tag arrived.
  // What is let go here owns nothing (shared texts and buffers went above),
  // and a number's buffer slot is never read: only its kind and number go
  // in (a million attributes of a large document).
  const auto number = [&]<class T>(T, Kind kind) {
    T value;
    std::memcpy(&value, p, sizeof value);
    if (!Fresh && IsText()) mText.~Text();
#if defined(__SSE2__)
    // Length, mode, kind and compressed flag (and the room before the
    // number) in one store.
    static_assert(offsetof(Held, Number) == 16, "the number follows sixteen bytes of header");
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&mHeld), _mm_set_epi64x(int64(kind), int64(uint64(HeldMode) << 32)));
#else
    mHeld.Length = 0;
    mHeld.Mode = HeldMode;
    mHeld.Which = kind;
    mHeld.Compressed = 0;
#endif
    mHeld.Number = uint64(value);
    held = 0;
    return position + 1 + static_cast<long long>(sizeof value);
  };
  const uint8 tag = bytes[position];
  // Texts first: the names, units and labels of a state are short texts,
  // and the numbers' own tests then follow one.
#if defined(__SSE2__)
  if (tag == 's') {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    const int length = __builtin_ctz(zeros | 0x10000u);
    if (length >= Text::Capacity) return -1;
    if constexpr (Fresh) {
      // Written inline straight away, as a new text widened in place would
      // be; the empty text stays the empty literal.
      if (length == 0) {
        new (&mText) Text();
      } else {
        static_assert(Text::Capacity == 12, "the widened block fills the inline room exactly");
        const __m128i zero = _mm_setzero_si128();
        mText.Length = length;
        mText.StorageMode = Text::Inline;
        ZChar* units = mText.Storage.Units;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(block, zero));
        // The terminator is the block's 0 at length, widened with the rest.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(block, zero));
      }
    } else {
      if (!IsText())
        new (&mText) Text();
      else if (!mText.IsEmpty() || mText.GetMode() != Text::Literal)
        mText = Text();
      if (length > 0) WidenShortText(mText, block, length);
    }
    held = 2 * int64(length);
#if defined(__x86_64__)
    if (textLength) {
      // The position after the text comes from the length expected, so
      // that the reads after it need not wait for the terminator's search;
      // the two are compared in assembly, where the compiler cannot take
      // the one found for the one expected again.
      const long long expected = *textLength;
      // Only lengths found here are kept.
      if (expected < 0 || expected >= Text::Capacity) __builtin_unreachable();
      asm goto("cmp %0, %1\n\tjne %l[other]" : : "r"(static_cast<long long>(length)), "r"(expected) : "cc" : other);
      return position + 2 + expected;
    other:
      *textLength = length;
    }
#endif
    return position + 2 + length;
  }
#endif
  switch (tag) {
    case '1':
      return number(uint8(), KindInt8);
    case '2':
      return number(uint16(), KindInt16);
    case '4':
      return number(uint32(), KindInt32);
    case '8':
      return number(uint64(), KindInt64);
    case 'f':
      return number(uint32(), KindFloat);
    case 'd':
      return number(uint64(), KindDouble);
    default:
      break;
  }
  return -1;
}

void ZVariant::Save(ZStreamWriter& writer) const {
  switch (GetKind()) {
    case KindInt64:
    case KindInt32:
    case KindInt16:
    case KindInt8: {
      // The narrowest width that holds the value, whatever the kind.
      const int64 v = GetInt64();
      if (v >= INT8_MIN && v <= INT8_MAX) {
        writer.PutByte('1');
        writer.PutValue(int8(v));
      } else if (v >= INT16_MIN && v <= INT16_MAX) {
        writer.PutByte('2');
        writer.PutValue(int16(v));
      } else if (v >= INT32_MIN && v <= INT32_MAX) {
        writer.PutByte('4');
        writer.PutValue(int32(v));
      } else {
        writer.PutByte('8');
        writer.PutValue(v);
      }
      return;
    }
    case KindFloat:
      writer.PutByte('f');
      writer.PutValue(GetNumber<float>());
      return;
    case KindDouble:
      writer.PutByte('d');
      writer.PutValue(GetNumber<double>());
      return;
    case KindString: {
      // Non-ASCII text goes as UTF-8, so every character reads back as it was.
      if (IsPlainASCII(mText)) {
        writer.PutByte('s');
        PutASCII(writer, mText);
        writer.PutByte(0);
        return;
      }
      const ZBuffer bytes = mText.GetUTF8(0);
      if (bytes.GetSize() > INT32_MAX) Throw("Text is too long for a ZBX document.");
      writer.PutByte('u');
      writer.PutValue(int32(bytes.GetSize()));
      writer.WriteBlock(bytes.GetData(), bytes.GetSize());
      return;
    }
    case KindBuffer: {
      const ZBuffer* const buffer = mHeld.Buffer;
      const int64 size = buffer ? buffer->GetSize() : 0;
      if (size > INT32_MAX) {
        writer.PutByte(IsCompressed() ? 'Z' : 'B');
        writer.PutValue(size);
      } else {
        writer.PutByte(IsCompressed() ? 'z' : 'b');
        writer.PutValue(int32(size));
      }
      if (size > 0) writer.WriteBlock(buffer->GetData(), size);
      return;
    }
    default:
      writer.PutByte('!');
      return;
  }
}

long long ZVariant::Load(ZBuffer& document, long long position) {
  int64 held = 0;
  const long long fast = LoadHeld<false>(document.GetData(), position, document.GetSize(), held);
  return fast >= 0 ? fast : LoadChecked(document, position);
}

long long ZVariant::LoadChecked(ZBuffer& document, long long position) {
  document.EnsureAvailable(position, 1);
  const uint8 tag = document.GetData()[position];
  const long long payload = position + 1;
  switch (tag) {
    case '1':
      return LoadNumber(ReadNumber<int8>(document, payload), KindInt8, payload);
    case '2':
      return LoadNumber(ReadNumber<int16>(document, payload), KindInt16, payload);
    case '4':
      return LoadNumber(ReadNumber<int32>(document, payload), KindInt32, payload);
    case '8':
      return LoadNumber(ReadNumber<int64>(document, payload), KindInt64, payload);
    case 'f':
      return LoadNumber(ReadNumber<float>(document, payload), KindFloat, payload);
    case 'd':
      return LoadNumber(ReadNumber<double>(document, payload), KindDouble, payload);
    case 's': {
      // One byte per character, 80 to FF hex as U+0080 to U+00FF.
      const long long length = ShortTerminatedLength(document, payload);
      if (length > INT_MAX - 1) throw std::bad_alloc();
      const uint8* bytes = document.GetData() + payload;
      if (length < Text::Capacity) {
        // Short texts are written in place: nothing can fail any more.
        Clear();
        if (length > 0) {
#if defined(__SSE2__)
          // Sixteen bytes widened at once where the document has them.
          if (document.GetSize() - payload >= 16) {
            WidenShortText(mText, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), int(length));
            return payload + length + 1;
          }
#endif
          mText.PrepareToModifyAndResize(int(length));
          ZChar* units = mText.GetWritableUnits();
          for (long long i = 0; i < length; ++i) units[i] = bytes[i];
          mText.SetModifiedLength(int(length));
        }
        return payload + length + 1;
      }
      Text text;
      if (length > 0) {
        text.PrepareToModifyAndResize(int(length));
        ZChar* units = text.GetWritableUnits();
        for (long long i = 0; i < length; ++i) units[i] = bytes[i];
        text.SetModifiedLength(int(length));
      }
      Clear();
      mText = text;
      return payload + length + 1;
    }
    case 'u': {
      const int32 count = ReadNumber<int32>(document, payload);
      document.EnsureAvailable(payload + 4, count);
      Text text;
      if (count > 0) {
        ZBuffer bytes;
        bytes.Attach(document.GetData() + payload + 4, count);
        text.SetUTF8(bytes);
      }
      Clear();
      mText = text;
      return payload + 4 + count;
    }
    case 'b':
    case 'z':
    case 'B':
    case 'Z': {
      const bool wide = tag == 'B' || tag == 'Z';
      const int64 size = wide ? ReadNumber<int64>(document, payload) : ReadNumber<int32>(document, payload);
      const long long start = payload + (wide ? 8 : 4);
      document.EnsureAvailable(start, size);
      auto* buffer = new ZBuffer();
      try {
        buffer->Allocate(size);
      } catch (...) {
        delete buffer;
        throw;
      }
      if (size > 0) std::memcpy(buffer->GetData(), document.GetData() + start, size_t(size));
      LetGo();
      PutHeld(KindBuffer, uint8(tag == 'z' || tag == 'Z' ? 1 : 0), 0, buffer);
      return start + size;
    }
    default:
      Throw("Unknown variant type.");
  }
}

// --- Writing -----------------------------------------------------------------

void ZXmlItem::SaveZBX_(ZStreamWriter& writer, int depth) const {
  ZPrivate::ZWalkXmlTree(
      *this,
      [&](const ZXmlItem& item, int) {
        ZPrivate::ZCheckXmlNames(item);
        writer.PutByte('X');
        PutName(writer, item.Name);
        for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext()) {
          writer.PutByte('A');
          PutAttributeName(writer, a->Name.GetString());
          a->Value.Save(writer);
        }
        if (!item.Value.IsEmpty()) {
          writer.PutByte('V');
          item.Value.Save(writer);
        }
      },
      [&](const ZXmlItem&, int level) { writer.PutByte(depth + level >= 1 ? '/' : '~'); });
}

void ZXmlItem::SaveZBX(ZStream& stream, char compress) const {
  if (DisableZBX) {
    SaveXML(stream, compress, 0);
    return;
  }
  if (compress) {
    ZZLibStream deflater;
    deflater.Reset(&stream, true, 100);
    SaveZBX(deflater, 0);
    deflater.Finalize();
    deflater.Close();
    return;
  }
  ZStreamWriter writer(&stream, ZStreamWriter::DefaultCapacity);
  writer.Put(Magic, sizeof Magic);
  SaveZBX_(writer, 0);
  writer.Flush();
}

void ZXmlItem::SaveZBX(const ZStringT<60>& path, char compress) const {
  if (DisableZBX) {
    SaveXML(path, compress);
    return;
  }
  // The file is replaced only once the whole document exists.
  ZMemoryStream document;
  SaveZBX(document, compress);
  ZPrivate::ZReplaceFile(path, document);
}

void ZPrivate::ZReplaceFile(const ZStringT<60>& path, ZMemoryStream& document) {
  ZReplacingFileStream file(path);
  document.Seek(0, ZStream::Begin);
  document.CopyTo(file, INT64_MAX);
  file.Commit();
}

ZStringT<60> ZXmlItem::SaveBASE64() const {
  ZMemoryStream document;
  SaveZBX(document, 1);
  return document.GetBASE64String(true, true);
}

// --- Reading -----------------------------------------------------------------

int64 ZPrivate::ZLoadInput::SizeLeft(const ZStream& stream) {
  try {
    return stream.GetSize() - stream.GetPosition();
  } catch (const ZException&) {
    return -1;
  }
}

void ZXmlItem::LoadZBX_(ZBuffer& document, long long position) {
  ZXmlLoadNotes::NoteOpenElementsAtEnd(0);
  const ZPrivate::ZLoadInput input(int64(document.GetSize()) - int64(position));
  const ZPrivate::ZXmlPoolBatch batch;
  ZLoadPlace place{position, nullptr, 0};
  ZPrivate::ZLoadBudget budget;
  const ZLoadNamesLease lease;
  ZAttributeNames* const names = &lease->Attributes;
  ZItemNames* const itemNames = &lease->Items;
  const uint8* const bytes = document.GetData();
  const long long size = document.GetSize();
  // The common commands on the unchecked road: new items whose names were
  // met before, runs of attributes with such names and short values, and
  // item ends, with a carver of its own, until a command needs the checked
  // road below (Command: place.At at it), a run of attributes does
  // (Attribute, Value: place.At in the run, run holding its first ones) or
  // the budget is spent. Every object is linked at once, into the tree or
  // run. A function of its own that cannot throw, so that its few values
  // stay in registers.
  struct ZFastRoad {
    // A run of attributes from at (past its first 'A'): up to the next
    // command that is no attribute (Command, at at it) they go to item's,
    // else they go to stopped, at where Run's stop takes it. Its few values
    // are its own, so that they can stay in registers.
    [[gnu::always_inline]] static ZRunEnd Attributes(long long& at, ZXmlItem& item, AttributeList& stopped,
                                                     ZAttributeNames& names, ZAttributeNames::Slot*& last,
                                                     ZAttributeNames::Slot** expected,
                                                     ZAttributeNames::Slot** const expectedEnd,
                                                     ZPrivate::ZLoadCarver& carving, ZPrivate::ZLoadBudget& budget,
                                                     const uint8* bytes, long long size,
                                                     long long lastRoomy) noexcept {
      ZPrivate::ZLoadCarverRun<ZAttribute> carved(carving);
      ZPrivate::ZLoadBudget left = budget;
#if ZXML_LOADED_BY_NEW
      AttributeList::Sequence chain;
#else
      AttributeList::AdjacentSequence chain(carved.GetNextPlace());
#endif
      long long position = at;
      ZRunEnd end;
      for (;;) {
        // The names expected from their places in the item, as far as they
        // are kept, then the followers' chain.
        const ZStringAndHashT<12>* const name = expected != expectedEnd
                                                    ? names.TryReadAs(bytes, position, *expected++, last)
                                                    : names.TryRead(bytes, position, last);
        ZAttribute* const attribute = name ? carved.TryNew(*name, ZPrivate::ZValueToLoad(), ZPrivate::ZWordCopy()) : nullptr;
        if (!attribute) {
          // Read again on the checked road, name and all.
          if (name) position = at;
          end = ZRunEnd::Attribute;
          break;
        }
        chain.Add(attribute);
        int64 held = 0;
        const long long next =
            attribute->Value.template LoadHeld<true, true>(bytes, position, size, held, &last->Kept.TextLength);
        if (next < 0) {
          // Left unfilled: the checked road reads it into the empty text.
          new (&attribute->Value) ZVariant();
          end = ZRunEnd::Value;
          break;
        }
        position = next;
        // The budget's charge for the attribute, with the name's part
        // taken from the cache rather than read back from the tree.
        if (!left.TrySpend(last->Charge + held)) {
          end = ZRunEnd::Budget;
          break;
        }
        if (bytes[position] != 'A') {
          end = ZRunEnd::Command;
          break;
        }
        at = ++position;
        if (position > lastRoomy) {
          end = ZRunEnd::Attribute;
          break;
        }
      }
      const int64 count = carved.GetCount();
      carved.Finish();
      budget = left;
      (end == ZRunEnd::Command ? item.GetAttributes() : stopped).Append(chain, int(count));
      at = position;
      return end;
    }
    [[gnu::noinline]] static ZRunEnd Run(ZLoadPlace& place, AttributeList& run, ZAttributeNames& names,
                                         ZItemNames& itemNames, ZPrivate::ZLoadBudget& budget, const ZXmlItem* root,
                                         const uint8* bytes, long long size) noexcept {
      // Everything is held in locals and handed back when the road ends.
      ZPrivate::ZLoadCarver carving;
      ZPrivate::ZLoadBudget left = budget;
      AttributeList attributes;
      long long at = place.At;
      ZXmlItem* current = place.Current;
      int depth = place.Depth;
      ZItemNames::Slot* itemLast = itemNames.GetLast();
      // The slot of the attribute name read last stays here from item to
      // item, and the end of the room for a whole attribute is worked out
      // once.
      ZAttributeNames::Slot* attributeLast = names.GetLast();
      const long long lastRoomy = size - RoomyAttribute;
      const long long lastRoomyItem = size - RoomyItem;
      // The names expected for the attributes of an item read here; none
      // for the attributes that follow its children or come first.
      ZAttributeNames::Slot** const none = nullptr;
      ZAttributeNames::Slot** expected = none;
      const auto stop = [&](long long where, ZRunEnd end) {
        itemNames.SetLast(itemLast);
        names.SetLast(attributeLast);
        place.At = where;
        place.Current = current;
        place.Depth = depth;
        budget = left;
        run.TakeAll(attributes);
        return end;
      };
      for (;;) {
        // The longest commands this road reads (an item with its name and
        // the first attribute: their commands, name, value and the next
        // command) lie before the end: one check for all their reads.
        if (at < 0 || at > lastRoomyItem) return stop(at, ZRunEnd::Command);
        uint8 command = bytes[at];
        if (command == 'X' && current && depth < MaxDepth) {
          long long next = at + 1;
          const ZStringT<12>* const name = itemNames.TryRead(bytes, next, itemLast);
          if (!name) return stop(at, ZRunEnd::Command);
          ZXmlItem* const item = carving.TryNew<ZXmlItem>(*name, ZUnlinkedElement());
          if (!item) return stop(at, ZRunEnd::Command);
          current->AddChild(item);
          current = item;
          ++depth;
          at = next;
          if (!left.TrySpend(itemLast->Charge)) return stop(at, ZRunEnd::Budget);
          // Most items have attributes, right after the name: read on,
          // expecting the names this item's name had last time.
          if (bytes[at] != 'A') continue;
          command = 'A';
          expected = itemLast->Kept.Attributes;
        }
        if (command == 'A' && current) {
          ++at;
          const ZRunEnd end = Attributes(at, *current, attributes, names, attributeLast, expected,
                                         expected == none ? none : expected + ZItemKept::Count, carving, left, bytes,
                                         size, lastRoomy);
          expected = none;
          if (end != ZRunEnd::Command) return stop(at, end);
          // Most items end right after their attributes (the command byte
          // lies within the room the run checked).
          if (bytes[at] == '/' && current != root) {
            current = current->GetParent();
            --depth;
            ++at;
          }
        } else if (command == '/' && current && current != root) {
          current = current->GetParent();
          --depth;
          ++at;
        } else {
          return stop(at, ZRunEnd::Command);
        }
      }
    }
  };
  // Everything else, one command or the rest of one run at a time, every
  // read checked.
  ZPrivate::ZLoadCarver carver;
  // One command other than an attribute; true at the document's end.
  const auto oneCommand = [&](uint8 command) {
    ZXmlItem*& current = place.Current;
    switch (command) {
      case 'X': {
        if (!current) {
          position = ReadNameInto(Name, document, position, true);
          current = this;
        } else {
          if (place.Depth >= MaxDepth) Throw("Document is nested too deeply.");
          ZXmlItem* const item = carver.New<ZXmlItem>(itemNames->Read(document, bytes, size, position));
          current->AddChild(item);
          current = item;
          ++place.Depth;
        }
        budget.SpendItem(*current);
        return false;
      }
      case 'V':
        if (!current) Throw("Incorrect ZBX command identifier.");
        position = current->Value.Load(document, position);
        budget.Spend(current->Value.GetHeldBytes());
        return false;
      case '/':
        // The item being loaded may sit inside a larger tree: never above it.
        if (!current || current == this) Throw("Incorrect ZBX ending.");
        current = current->GetParent();
        --place.Depth;
        return false;
      case '~':
        if (current != this) Throw("Unexpected ZBX end.");
        return true;
      default:
        Throw("Incorrect ZBX command identifier.");
    }
  };
  for (;;) {
    AttributeList run;
    carver.Flush();
    ZRunEnd end = ZFastRoad::Run(place, run, *names, *itemNames, budget, this, bytes, size);
    carver.Reload();
    position = place.At;
    ZXmlItem*& current = place.Current;
    if (end == ZRunEnd::Command) {
      if (position < 0 || position >= size) document.EnsureAvailable(position, 1);
      const uint8 command = bytes[position++];
      if (command == 'A') {
        if (!current) Throw("Incorrect ZBX command identifier.");
        end = ZRunEnd::Attribute;
      } else if (oneCommand(command)) {
        return;
      }
    }
    if (end != ZRunEnd::Command) {
      // Within a run of attributes: the rest of it. An item's attributes
      // are chained apart and handed to the item together, or destroyed
      // with the run when it fails (the carving written back first).
      try {
        if (end == ZRunEnd::Budget) Throw("The document is too large.");
        bool more = true;
        if (end == ZRunEnd::Value) {
          ZAttribute& attribute = *run.GetLast();
          position = attribute.Value.LoadChecked(document, position);
          budget.SpendAttribute(attribute);
          more = position >= 0 && position < size && bytes[position] == 'A';
          if (more) ++position;
        }
        while (more) {
          ZAttribute* const attribute = carver.New<ZAttribute>(names->Read(document, bytes, size, position));
          run.AddLast(attribute);
          int64 held = 0;
          const long long next = attribute->Value.LoadHeld<true>(bytes, position, size, held);
          if (next >= 0) {
            position = next;
            budget.SpendAttribute(*attribute, held);
          } else {
            position = attribute->Value.LoadChecked(document, position);
            budget.SpendAttribute(*attribute);
          }
          more = position >= 0 && position < size && bytes[position] == 'A';
          if (more) ++position;
        }
      } catch (...) {
        carver.Flush();
        throw;
      }
      current->GetAttributes().TakeAll(run);
    }
    place.At = position;
  }
}

namespace {

void LoadZBXFrom(ZXmlItem& item, ZStream& stream, int64 limit) {
  item.Clear();
  uint8 magic[4];
  if (ReadFully(stream, magic, 4) != 4 || std::memcmp(magic, Magic, 4) != 0) Throw(NotZBX);
  ZBuffer document;
  if (typeid(stream) == typeid(ZMemoryStream)) {
    // Memory is read where it is, and left at its end as a copy would.
    auto& memory = static_cast<ZMemoryStream&>(stream);
    const int64 at = memory.GetPosition(), size = std::max<int64>(0, memory.GetSize() - at);
    if (size > limit) Throw("The document is too large.");
    memory.Seek(0, ZStream::End);
    document.Attach(memory.GetData() + at, size);
    item.LoadZBX_(document, 0);
    return;
  }
  ZMemoryStream body;
  const int64 size = ReadRest(stream, body, limit);
  document.Attach(body.GetData(), size);
  item.LoadZBX_(document, 0);
}

// The "$" form: base-64 of a document on the line after the "$" at
// position.
void LoadBASE64Line(ZXmlItem& item, ZStream& stream, int64 position) {
  stream.Seek(position + 1, ZStream::Begin);
  const ZStringT<60> line = stream.ReadLine();
  ZMemoryStream decoded;
  decoded.WriteBinarizedBASE64String(line, false);
  decoded.Seek(0, ZStream::Begin);
  item.Load(decoded);
}

// Loads the form the first bytes show (a ZBX document, compressed data
// holding a ZBX document or text, or text); false for any other bytes.
// Valid documents of every form load here without a thrown exception.
bool LoadByHead(ZXmlItem& item, ZStream& stream, int64 position) {
  uint8 head[4];
  const int64 count = Peek(stream, position, head, 4);
  if (count == 4 && std::memcmp(head, Magic, 4) == 0) {
    item.LoadZBX(stream);
    return true;
  }
  if (count >= 2 && IsZLibHeader(head)) {
    uint8 inner[4];
    int64 got;
    {
      ZZLibStream inflater;
      inflater.Reset(&stream, false, 100);
      got = ReadFully(inflater, inner, 4);
    }
    stream.Seek(position, ZStream::Begin);
    if (got == 4 && std::memcmp(inner, Magic, 4) == 0)
      item.LoadZBXCompressed(stream);
    else
      item.LoadXMLCompressed(stream);
    return true;
  }
  if (count > 0 && head[0] == '$') {
    LoadBASE64Line(item, stream, position);
    return true;
  }
  if (count > 0 && LooksLikeXML(head, count)) {
    item.LoadXML(stream);
    return true;
  }
  return false;
}

}  // namespace

void ZXmlItem::LoadZBX(ZStream& stream) {
  const ZPrivate::ZLoadInput input(stream);
  LoadZBXFrom(*this, stream, INT64_MAX);
}

void ZXmlItem::LoadZBXCompressed(ZStream& stream) {
  const ZPrivate::ZLoadInput input(stream);
  LoadCompressedOrPlain(stream, [this](ZStream& source, bool inflated) {
    LoadZBXFrom(*this, source, inflated ? ZPrivate::ZLoadBudget::GetInflatedLimit() : INT64_MAX);
  });
}

void ZXmlItem::LoadXMLCompressed(ZStream& stream) {
  const ZPrivate::ZLoadInput input(stream);
  const int64 position = PositionOrZero(stream);
  LoadCompressedOrPlain(stream, [this, &stream, position](ZStream& source, bool inflated) {
    if (!inflated) {
      LoadXML(source);
      return;
    }
    // Inflated whole, the text is read in place. Data that does not inflate
    // cleanly within the bounds is read again through the line reader, which
    // meets its faults (or the end of the document) where it always did.
    if (ZPrivate::IsInPlaceXmlReading()) {
      {
        ZMemoryStream text;
        const int64 limit = std::min(ZPrivate::ZLoadBudget::GetInflatedLimit(), ZStreamTextReader::MaxLineBytes);
        if (InflateWhole(source, text, limit)) {
          text.Seek(0, ZStream::Begin);
          LoadXML(text);
          return;
        }
      }
      stream.Seek(position, ZStream::Begin);
      ZZLibStream again;
      again.Reset(&stream, false, 100);
      ZCappedStream capped(again, ZPrivate::ZLoadBudget::GetInflatedLimit());
      LoadXML(capped);
      again.Close();
      return;
    }
    ZCappedStream capped(source, ZPrivate::ZLoadBudget::GetInflatedLimit());
    LoadXML(capped);
  });
}

void ZXmlItem::Load(ZStream& stream) {
  const ZPrivate::ZLoadInput input(stream);
  const int64 position = PositionOrZero(stream);
  // The form of the first bytes alone first. When it fails, every form is
  // tried in turn from the start, which decides the error; a document too
  // large for its form is too large for all of them, and its partial tree
  // is dropped at once.
  try {
    if (LoadByHead(*this, stream, position)) return;
  } catch (const ZException& e) {
    if (e.GetMessage().Compare(ZStringT<60>("The document is too large.")) == 0) {
      Clear();
      throw;
    }
  }
  stream.Seek(position, ZStream::Begin);
  std::unique_ptr<ZException> zbxError, xmlError;
  try {
    LoadZBXCompressed(stream);
    return;
  } catch (const ZException& e) {
    zbxError = std::make_unique<ZException>(e);
  }
  stream.Seek(position, ZStream::Begin);
  try {
    LoadXMLCompressed(stream);
    return;
  } catch (const ZException& e) {
    xmlError = std::make_unique<ZException>(e);
  }
  // Every form failed. The bytes are never taken as an empty document (that
  // would be saved over the user's file): the error of the form they open
  // like is thrown.
  uint8 head[64];
  const int64 count = Peek(stream, position, head, sizeof head);
  if (count == 0) ZStream::ThrowOperatorError();
  if (head[0] == '$') {
    LoadBASE64Line(*this, stream, position);
    return;
  }
  if (count >= 4 && std::memcmp(head, Magic, 4) == 0) throw ZException(*zbxError);
  if (count >= 2 && IsZLibHeader(head))
    throw ZException(zbxError->GetMessage().Compare(NotZBX) == 0 ? *xmlError : *zbxError);
  if (LooksLikeXML(head, count)) throw ZException(*xmlError);
  throw ZException("", "Invalid file contents.", ZException::CodeReadWrite);
}

void ZXmlItem::Load(const ZStringT<60>& path) {
  ZFileStream file(path, ZFileStream::ModeRead);
  Load(file);
  file.Close();
}
