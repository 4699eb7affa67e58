#pragma once
// ZEncoding: text codecs between the framework's 16-bit text and bytes at
// file and wire boundaries: UTF-8 (documents, paths, resource names),
// little-endian UTF-16 with a byte-order mark, plain 8-bit ASCII, and 28
// single-byte code pages looked up by name.
//
// Codecs hold no state: decoding and encoding may run on any thread. The
// name map and each table's reverse map are built on first use under a lock,
// so first uses on several threads are safe; Clear must not run while
// another thread uses a codec (module teardown only).
//
// Errors: GetCodec throws ZException "No codec found for encoding {0}."
// (code 0); UTF16Codec::ReadHeader throws "Invalid UTF8 header." (code 0) or
// the stream's read error. Malformed input never throws. Results may throw
// std::bad_alloc.
#include "core/ZHashMap.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

class ZBuffer;
class ZStream;
namespace ZPrivate {
struct ZEncodingRegistry;
}
class ZStreamReader;
class ZStreamWriter;

class ZEncoding {
public:
  // A text codec. Codecs are never deleted through this interface.
  class Codec {
  public:
    virtual ZStringT<60> GetName() const = 0;
    // Bytes to text.
    virtual ZStringT<60> Decode(const ZBuffer& bytes) const = 0;
    // Text to bytes in a new buffer that owns them; a non-zero terminate
    // appends one zero character (one zero unit for UTF-16).
    virtual ZBuffer Encode(const ZStringT<60>& text, char terminate) const = 0;
    // Reads and checks a byte-order mark; the base reads nothing.
    virtual void ReadHeader(ZStream& stream) const;
    // Writes a byte-order mark; the base writes nothing.
    virtual void WriteHeader(ZStream& stream) const;
    // Reads one line into line (cleared first): a line feed or a zero
    // character ends it, carriage returns are dropped. True when a line
    // ended, an empty one included; at the end of the data (or on a
    // ZException of the stream) the characters read so far are kept and
    // the result tells whether there are any. Other exceptions pass on.
    virtual bool ReadLine(ZStreamReader& reader, ZStringT<60>& line) const = 0;
    // The text's bytes into the writer, without terminator.
    virtual void WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const = 0;
    // WriteText of the text followed by a line feed (10) alone.
    virtual void WriteLine(ZStreamWriter& writer, const ZStringT<60>& text) const;

  protected:
    Codec() = default;
    ~Codec() = default;
  };

  // "ascii": one byte per character. Decoding sign-extends each byte (E9
  // hex becomes U+FFE9) and stops at a zero byte; Encode reduces letters
  // with diacritics to their base letter (CreateASCII), WriteText writes the
  // low 8 bits of each character unchanged.
  class ASCIICodec : public Codec {
  public:
    ZStringT<60> GetName() const override;
    ZStringT<60> Decode(const ZBuffer& bytes) const override;
    ZBuffer Encode(const ZStringT<60>& text, char terminate) const override;
    bool ReadLine(ZStreamReader& reader, ZStringT<60>& line) const override;
    void WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const override;
  };

  // "utf8": the framework's UTF-8 rules (ZDecodeUTF8, ZEncodeUTF8).
  class UTF8Codec : public Codec {
  public:
    ZStringT<60> GetName() const override;
    ZStringT<60> Decode(const ZBuffer& bytes) const override;
    ZBuffer Encode(const ZStringT<60>& text, char terminate) const override;
    // A multi-byte sequence worth 0 or 10 also ends the line, one worth 13
    // is dropped.
    bool ReadLine(ZStreamReader& reader, ZStringT<60>& line) const override;
    void WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const override;
  };

  // "utf16": 16-bit units in little-endian order behind the mark FF FE.
  class UTF16Codec : public Codec {
  public:
    ZStringT<60> GetName() const override;
    // Half the byte count of units (an odd last byte ignored), up to the
    // first zero unit.
    ZStringT<60> Decode(const ZBuffer& bytes) const override;
    ZBuffer Encode(const ZStringT<60>& text, char terminate) const override;
    // Two single bytes that must be FF FE; anything else throws "Invalid
    // UTF8 header." (code 0), too few bytes the stream's read error.
    void ReadHeader(ZStream& stream) const override;
    void WriteHeader(ZStream& stream) const override;
    bool ReadLine(ZStreamReader& reader, ZStringT<60>& line) const override;
    void WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const override;
  };

  // Character -> byte; every character of a table is present, those that
  // occur at several bytes (U+FFFD) more than once.
  using ReverseMap = ZHashMapBaseT<ZHashMapItemT<ZStaticListItem<ZChar>, ZStaticListItem<char>, 0>>;

  static constexpr int TableCount = 28;
  static constexpr int MaxNames = 7;

  // One code page: its names (used ones first, the rest null; the first is
  // the codec's name), the characters of bytes 0x80..0xFF (0x00..0x7F are
  // ASCII in every table, unassigned bytes are U+FFFD) and the reverse map,
  // empty until the table first encodes.
  struct EncodingTable {
    const char* Names[MaxNames];
    uint16 Table[128];
    ReverseMap Reverse;
  };

  // A code page codec over one table record.
  class TableCodec : public Codec {
  public:
    // The table's first name.
    ZStringT<60> GetName() const override;
    ZStringT<60> Decode(const ZBuffer& bytes) const override;
    // Characters the table cannot represent are left out.
    ZBuffer Encode(const ZStringT<60>& text, char terminate) const override;
    bool ReadLine(ZStreamReader& reader, ZStringT<60>& line) const override;
    void WriteText(ZStreamWriter& writer, const ZStringT<60>& text) const override;

    EncodingTable* GetTable() const { return Table; }

  private:
    friend struct ZPrivate::ZEncodingRegistry;
    // The reverse map, filled on first use.
    const ReverseMap& GetReverse() const;

    EncodingTable* Table = nullptr;
  };

  // The codec for a name (never null): the empty name gives the ASCII codec;
  // "utf8"/"utf-8" and "utf16"/"utf-16" the Unicode codecs; any other name
  // is looked up among the table names and aliases. Names compare ignoring
  // A-Z case and diacritics. "ascii" is not a registered name. Throws
  // "No codec found for encoding {0}." (code 0) for an unknown name.
  static Codec* GetCodec(const ZStringT<60>& name);

  // The fixed codecs, for code that needs one without a lookup.
  static ASCIICodec& GetASCIICodec();
  static UTF8Codec& GetUTF8Codec();
  static UTF16Codec& GetUTF16Codec();

  // The table records and their codecs in table order (index 0..27).
  static EncodingTable& GetEncodingTable(int index);
  static TableCodec& GetTableCodec(int index);

  // Empties the name map (built again by the next lookup) and every
  // reverse map (built again by the next encoding). Module teardown: no
  // codec may be in use on another thread.
  static void Clear();
};
