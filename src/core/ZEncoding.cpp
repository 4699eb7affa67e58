// Text codecs: ASCII, UTF-8, UTF-16 and the single-byte code pages.
#include "core/ZEncoding.h"

#include <atomic>
#include <cstring>
#include <new>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "data/ZStream.h"

namespace {

struct ConstantTable {
  const char* Names[ZEncoding::MaxNames];
  uint16 Table[128];
};

constexpr ConstantTable ConstantTables[ZEncoding::TableCount] = {
#include "core/ZEncodingTables.inc"
};

using NameMap =
    ZHashMapBaseT<ZHashMapItemT<ZStaticListItemC<ZStringT<60>>, ZPointerListItem<ZEncoding::TableCodec>, 0>>;

// Empties a map: buckets destroyed and freed, mask and count 0.
template <class Map>
void ResetMap(Map& map) {
  map.~Map();
  new (&map) Map();
}

}  // namespace

// The fixed codecs, the table records with their codecs and the lazily built
// maps. Made on first use, so static initialisers of other units may already
// ask for codecs, and never destroyed, so their destructors may too.
struct ZPrivate::ZEncodingRegistry {
  ZEncoding::ASCIICodec ASCII;
  ZEncoding::UTF8Codec UTF8;
  ZEncoding::UTF16Codec UTF16;
  ZEncoding::EncodingTable Tables[ZEncoding::TableCount];
  ZEncoding::TableCodec Codecs[ZEncoding::TableCount];
  std::atomic<bool> ReverseBuilt[ZEncoding::TableCount];
  NameMap Names;
  std::atomic<bool> NamesBuilt{false};
  // Guards the first build of the name map and of each reverse map.
  ZLock BuildLock;

  ZEncodingRegistry() {
    for (int i = 0; i < ZEncoding::TableCount; ++i) {
      std::memcpy(Tables[i].Names, ConstantTables[i].Names, sizeof(Tables[i].Names));
      std::memcpy(Tables[i].Table, ConstantTables[i].Table, sizeof(Tables[i].Table));
      ReverseBuilt[i].store(false, std::memory_order_relaxed);
      Codecs[i].Table = &Tables[i];
    }
  }

  // In static storage rather than on the heap: a module its host unloads
  // leaves no block behind (Clear frees what the maps hold).
  static ZEncodingRegistry& Get() {
    alignas(ZEncodingRegistry) static unsigned char storage[sizeof(ZEncodingRegistry)];
    static ZEncodingRegistry* registry = new (storage) ZEncodingRegistry();
    return *registry;
  }

  void BuildNames() {
    if (NamesBuilt.load(std::memory_order_acquire)) return;
    ZLockerT<1> lock(BuildLock, true, 1);
    if (NamesBuilt.load(std::memory_order_relaxed)) return;
    for (int i = 0; i < ZEncoding::TableCount; ++i)
      for (const char* name : Tables[i].Names)
        if (name) Names.Add(ZStringT<60>(name), &Codecs[i]);
    NamesBuilt.store(true, std::memory_order_release);
  }

  // The reverse map of a table, filled on first use.
  const ZEncoding::ReverseMap& GetReverse(ZEncoding::EncodingTable& table) {
    std::atomic<bool>& built = ReverseBuilt[&table - Tables];
    if (!built.load(std::memory_order_acquire)) {
      ZLockerT<1> lock(BuildLock, true, 1);
      if (!built.load(std::memory_order_relaxed)) {
        for (int k = 0; k < 128; ++k) table.Reverse.Add(ZChar(table.Table[k]), char(0x80 + k));
        built.store(true, std::memory_order_release);
      }
    }
    return table.Reverse;
  }
};

using Registry = ZPrivate::ZEncodingRegistry;

namespace {

bool IsOneOf(const ZStringT<60>& name, const ZStringT<60>& a, const ZStringT<60>& b) {
  return name.Compare(a) == 0 || name.Compare(b) == 0;
}

// Calls f(unit) for each character of the text; literal bytes are widened
// with sign extension as everywhere in the framework.
template <class F>
void ForEachUnit(const ZStringT<60>& text, F&& f) {
  const int n = text.GetLength();
  if (const char* literal = text.GetLiteral()) {
    for (int i = 0; i < n; ++i) f(ZCharacter::Widen(literal[i]));
  } else {
    const ZChar* units = text.GetUnits();
    for (int i = 0; i < n; ++i) f(units[i]);
  }
}

// A string of n units written through fill(units), which returns how many
// it wrote (at most n).
template <class Fill>
ZStringT<60> MakeString(int64 n, Fill&& fill) {
  if (n >= INT_MAX) throw std::bad_alloc();
  ZStringT<60> text;
  text.PrepareToModifyAndResize(int(n));
  text.SetModifiedLength(int(fill(text.GetWritableUnits())));
  return text;
}

// Gathers the characters of one line in a small local buffer and appends
// them to the line when it is full and when the line ends, so a line costs
// a few string growths.
class LineGatherer {
public:
  explicit LineGatherer(ZStringT<60>& line) : Line(line) {}

  void Put(ZChar c) {
    if (Count == Capacity) Flush();
    Units[Count++] = c;
  }
  void Flush() {
    if (Count == 0) return;
    const int old = Line.GetLength();
    if (Count > INT_MAX - 1 - old) throw std::bad_alloc();
    Line.PrepareToModifyAndResize(old + Count);
    std::memcpy(Line.GetWritableUnits() + old, Units, size_t(Count) * sizeof(ZChar));
    Line.SetModifiedLength(old + Count);
    Count = 0;
  }
  // A run of bytes below 0x80, each one character, appended in one go.
  void PutASCII(const uint8* bytes, int64 n) {
    Flush();
    const int old = Line.GetLength();
    if (n > INT_MAX - 1 - old) throw std::bad_alloc();
    Line.PrepareToModifyAndResize(old + int(n));
    ZChar* out = Line.GetWritableUnits() + old;
    for (int64 i = 0; i < n; ++i) out[i] = bytes[i];
    Line.SetModifiedLength(old + int(n));
  }

private:
  static constexpr int Capacity = 64;
  ZStringT<60>& Line;
  ZChar Units[Capacity];
  int Count = 0;
};

// The common line loop: step(reader, gatherer) takes bytes and returns true
// when the line has ended. A ZException while taking bytes (the end of the
// data or a stream error) ends the line with what was gathered.
template <class Step>
bool ReadLineWith(ZStreamReader& reader, ZStringT<60>& line, Step&& step) {
  // A block the line holds alone is kept for the next line.
  line.PrepareToModifyAndResize(0);
  line.SetModifiedLength(0);
  LineGatherer gatherer(line);
  // The end of the data is seen before a step, so a document ends
  // without a thrown exception.
  bool ended = false;
  try {
    for (;;) {
      if (!reader.HasByte()) {
        ended = true;
        break;
      }
      if (step(reader, gatherer)) break;
    }
  } catch (const ZException&) {
    ended = true;
  }
  gatherer.Flush();
  return !ended || !line.IsEmpty();
}

// One decoded character of a single-byte line: true when it ends the line.
bool PutLineCharacter(LineGatherer& gatherer, ZChar c) {
  if (c == 0 || c == 10) return true;
  if (c != 13) gatherer.Put(c);
  return false;
}

// A decoded code point into the line, as the UTF-8 decoding emits it: pairs
// for U+10000 on, the byte-order mark dropped.
void PutCodePoint(LineGatherer& gatherer, uint32 value) {
  if (value >= 0x10000) {
    gatherer.Put(ZChar(0xD800 + ((value - 0x10000) >> 10)));
    gatherer.Put(ZChar(0xDC00 + (value & 0x3FF)));
  } else if (value != 0xFEFF) {
    gatherer.Put(ZChar(value));
  }
}

// A buffer of exactly written bytes (plus a zero byte when asked), filled
// by fill(out) into room for capacity bytes.
template <class Fill>
ZBuffer MakeBuffer(int64 capacity, char terminate, Fill&& fill) {
  ZBuffer buffer;
  buffer.Allocate(capacity + 1);
  const int64 written = fill(buffer.GetData());
  if (terminate) buffer.GetData()[written] = 0;
  buffer.Allocate(written + (terminate ? 1 : 0));
  return buffer;
}

}  // namespace

// --- Codec ---------------------------------------------------------------

void ZEncoding::Codec::ReadHeader(ZStream&) const {}

void ZEncoding::Codec::WriteHeader(ZStream&) const {}

void ZEncoding::Codec::WriteLine(ZStreamWriter& writer, const ZStringT<60>& text) const {
  ZStringT<60> line(text);
  line << ZStringT<60>("\n");
  WriteText(writer, line);
}

// --- ASCII ---------------------------------------------------------------

ZStringT<60> ZEncoding::ASCIICodec::GetName() const { return "ascii"; }

ZStringT<60> ZEncoding::ASCIICodec::Decode(const ZBuffer& bytes) const {
  const uint8* data = bytes.GetData();
  const int64 size = bytes.GetSize();
  return MakeString(size, [&](ZChar* out) {
    int64 n = 0;
    while (n < size && data[n] != 0) {
      out[n] = ZCharacter::Widen(char(data[n]));
      ++n;
    }
    return n;
  });
}

ZBuffer ZEncoding::ASCIICodec::Encode(const ZStringT<60>& text, char terminate) const {
  return text.CreateASCII(terminate);
}

bool ZEncoding::ASCIICodec::ReadLine(ZStreamReader& reader, ZStringT<60>& line) const {
  return ReadLineWith(reader, line, [](ZStreamReader& r, LineGatherer& g) {
    return PutLineCharacter(g, ZCharacter::Widen(char(r.ReadByte())));
  });
}

void ZEncoding::ASCIICodec::WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const {
  ForEachUnit(text, [&](ZChar c) { writer.PutByte(uint8(c)); });
}

// --- UTF-8 ---------------------------------------------------------------

ZStringT<60> ZEncoding::UTF8Codec::GetName() const { return "utf8"; }

ZStringT<60> ZEncoding::UTF8Codec::Decode(const ZBuffer& bytes) const {
  ZStringT<60> text;
  text.SetUTF8(bytes);
  return text;
}

ZBuffer ZEncoding::UTF8Codec::Encode(const ZStringT<60>& text, char terminate) const {
  return text.GetUTF8(terminate);
}

bool ZEncoding::UTF8Codec::ReadLine(ZStreamReader& reader, ZStringT<60>& line) const {
  int expected = 0;  // continuation bytes still to come
  uint32 value = 0;
  return ReadLineWith(reader, line, [&](ZStreamReader& r, LineGatherer& g) {
    if (expected == 0) {
      // Plain characters (below 0x80, neither 0 nor a line end nor CR) are
      // taken as a run straight from the reader's buffer.
      const uint8* run;
      const int64 available = r.GetBuffered(run);
      int64 n = 0;
      while (n < available && run[n] < 0x80 && run[n] != 0 && run[n] != 10 && run[n] != 13) ++n;
      if (n > 0) {
        g.PutASCII(run, n);
        r.Skip(n);
        return false;
      }
    }
    const uint8 b = r.ReadByte();
    if (expected == 0) {
      if (b < 0x80) return PutLineCharacter(g, b);
      if (b >= 0xC0 && b <= 0xDF) {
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
      return false;
    }
    if (b >= 0x80 && b <= 0xBF) {
      value = (value << 6) | (b & 0x3F);
      if (--expected > 0) return false;
      if (value == 0 || value == 10) return true;
      if (value != 13) PutCodePoint(g, value);
      return false;
    }
    // A broken sequence: one marker character, and the breaking byte goes
    // with it, as in whole-buffer decoding.
    g.Put(0x0001);
    expected = 0;
    return false;
  });
}

void ZEncoding::UTF8Codec::WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const {
  const ZBuffer bytes = text.GetUTF8(0);
  writer.WriteBlock(bytes.GetData(), bytes.GetSize());
}

// --- UTF-16 --------------------------------------------------------------

ZStringT<60> ZEncoding::UTF16Codec::GetName() const { return "utf16"; }

ZStringT<60> ZEncoding::UTF16Codec::Decode(const ZBuffer& bytes) const {
  const uint8* data = bytes.GetData();
  const int64 units = bytes.GetSize() / 2;
  return MakeString(units, [&](ZChar* out) {
    int64 n = 0;
    for (; n < units; ++n) {
      const ZChar c = ZChar(data[2 * n] | (data[2 * n + 1] << 8));
      if (c == 0) break;
      out[n] = c;
    }
    return n;
  });
}

ZBuffer ZEncoding::UTF16Codec::Encode(const ZStringT<60>& text, char terminate) const {
  const int64 units = int64(text.GetLength()) + (terminate ? 1 : 0);
  ZBuffer buffer;
  buffer.Allocate(units * 2);
  uint8* out = buffer.GetData();
  ForEachUnit(text, [&](ZChar c) {
    *out++ = uint8(c);
    *out++ = uint8(c >> 8);
  });
  if (terminate) out[0] = out[1] = 0;
  return buffer;
}

void ZEncoding::UTF16Codec::ReadHeader(ZStream& stream) const {
  uint8 mark[2];
  for (uint8& b : mark)
    if (stream.Read(&b, 1) < 1) ZStream::ThrowOperatorError();
  if (mark[0] != 0xFF || mark[1] != 0xFE) throw ZException("", "Invalid UTF8 header.", ZException::CodeGeneral);
}

void ZEncoding::UTF16Codec::WriteHeader(ZStream& stream) const {
  static const uint8 mark[2] = {0xFF, 0xFE};
  stream.Write(mark, 2);
}

bool ZEncoding::UTF16Codec::ReadLine(ZStreamReader& reader, ZStringT<60>& line) const {
  return ReadLineWith(reader, line, [](ZStreamReader& r, LineGatherer& g) {
    const uint8 low = r.ReadByte();
    const uint8 high = r.ReadByte();
    return PutLineCharacter(g, ZChar(low | (high << 8)));
  });
}

void ZEncoding::UTF16Codec::WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const {
  ForEachUnit(text, [&](ZChar c) {
    writer.PutByte(uint8(c));
    writer.PutByte(uint8(c >> 8));
  });
}

// --- Code pages ----------------------------------------------------------

ZStringT<60> ZEncoding::TableCodec::GetName() const { return ZStringT<60>(Table->Names[0]); }

ZStringT<60> ZEncoding::TableCodec::Decode(const ZBuffer& bytes) const {
  const uint8* data = bytes.GetData();
  const int64 size = bytes.GetSize();
  const uint16* table = Table->Table;
  return MakeString(size, [&](ZChar* out) {
    for (int64 i = 0; i < size; ++i) out[i] = data[i] < 0x80 ? ZChar(data[i]) : ZChar(table[data[i] - 0x80]);
    return size;
  });
}

const ZEncoding::ReverseMap& ZEncoding::TableCodec::GetReverse() const {
  return Registry::Get().GetReverse(*Table);
}

ZBuffer ZEncoding::TableCodec::Encode(const ZStringT<60>& text, char terminate) const {
  const ReverseMap& reverse = GetReverse();
  return MakeBuffer(text.GetLength(), terminate, [&](uint8* out) {
    int64 n = 0;
    ForEachUnit(text, [&](ZChar c) {
      if (c < 0x80) {
        out[n++] = uint8(c);
      } else if (const char* byte = reverse.Get(c)) {
        out[n++] = uint8(*byte);
      }
    });
    return n;
  });
}

bool ZEncoding::TableCodec::ReadLine(ZStreamReader& reader, ZStringT<60>& line) const {
  const uint16* table = Table->Table;
  return ReadLineWith(reader, line, [table](ZStreamReader& r, LineGatherer& g) {
    const uint8 b = r.ReadByte();
    return PutLineCharacter(g, b < 0x80 ? ZChar(b) : ZChar(table[b - 0x80]));
  });
}

void ZEncoding::TableCodec::WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const {
  const ReverseMap& reverse = GetReverse();
  ForEachUnit(text, [&](ZChar c) {
    if (c < 0x80) {
      writer.PutByte(uint8(c));
    } else if (const char* byte = reverse.Get(c)) {
      writer.PutByte(uint8(*byte));
    }
  });
}

// --- Registry --------------------------------------------------------------

ZEncoding::Codec* ZEncoding::GetCodec(const ZStringT<60>& name) {
  Registry& registry = Registry::Get();
  if (name.IsEmpty()) return &registry.ASCII;
  if (IsOneOf(name, "utf8", "utf-8")) return &registry.UTF8;
  if (IsOneOf(name, "utf16", "utf-16")) return &registry.UTF16;
  registry.BuildNames();
  if (TableCodec* codec = registry.Names.Get(name)) return codec;
  throw ZException("", ZStringFormatter("No codec found for encoding {0}.").arg(name), ZException::CodeGeneral);
}

ZEncoding::ASCIICodec& ZEncoding::GetASCIICodec() { return Registry::Get().ASCII; }

ZEncoding::UTF8Codec& ZEncoding::GetUTF8Codec() { return Registry::Get().UTF8; }

ZEncoding::UTF16Codec& ZEncoding::GetUTF16Codec() { return Registry::Get().UTF16; }

ZEncoding::EncodingTable& ZEncoding::GetEncodingTable(int index) { return Registry::Get().Tables[index]; }

ZEncoding::TableCodec& ZEncoding::GetTableCodec(int index) { return Registry::Get().Codecs[index]; }

void ZEncoding::Clear() {
  Registry& registry = Registry::Get();
  ZLockerT<1> lock(registry.BuildLock, true, 1);
  ResetMap(registry.Names);
  registry.NamesBuilt.store(false, std::memory_order_release);
  for (int i = 0; i < TableCount; ++i) {
    ResetMap(registry.Tables[i].Reverse);
    registry.ReverseBuilt[i].store(false, std::memory_order_release);
  }
}
