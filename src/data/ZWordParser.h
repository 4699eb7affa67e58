#pragma once
// ZWordParser: reads text word by word under a table of character classes,
// from one fixed text or line by line from a stream through a text codec
// (ZStreamTextReader). The mark-up tokenizer (ZMLParser) is its only user.
//
// Every line end separates words: the character just past a line is its 0
// terminator, which the scans see as a separator (the owner's table must give
// code 0 the separator class) and as whitespace. Codes 256 and above are
// always word characters.
//
// End of input: an operation that finds the input used up sets the end flag
// and returns its empty result. Read, ReadSpecChar and
// ReadToCharacterNoException also end quietly when the input runs out during
// the call; ReadToCharacter and ReadToSequence then throw ZException
// "Invalid file contents. No ending delimiter found." (code 256). Exceptions
// of the codec and the stream pass through.
//
// One parser, its source and its results belong to one thread. The results
// may allocate (std::bad_alloc).
#include <memory>
#include <string>

#include "core/ZEncoding.h"
#include "core/ZException.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "data/ZStream.h"

// The line source of a word parser: a stream (borrowed) read through a
// 1024-byte buffer and decoded by a codec that the owner may replace between
// lines (the encoding named by an XML declaration).
class ZStreamTextReader {
public:
  static constexpr int64 BufferSize = 1024;
  // A longer line (in bytes of the stream) fails the reading: it bounds what
  // one line of a damaged or hostile document can allocate.
  static constexpr int64 MaxLineBytes = int64(256) << 20;

  ZStreamTextReader(ZStream& stream, ZEncoding::Codec* codec)
      : Stream(&stream), Guard(stream), Reader(&Guard, BufferSize), Codec(codec) {}
  ZStreamTextReader(const ZStreamTextReader&) = delete;
  ZStreamTextReader& operator=(const ZStreamTextReader&) = delete;

  // The next line without its line end; false at the end of the data. A
  // failing stream (a read error, damaged or truncated compressed data)
  // throws its ZException instead of passing for the end of the text, and a
  // line longer than MaxLineBytes throws "Invalid file contents. Line is too
  // long." (code 256).
  bool ReadLine(ZStringT<60>& line) {
    Guard.StartLine();
    const bool read = Codec->ReadLine(Reader, line);
    Guard.ThrowFailure();
    return read;
  }

  ZStream& GetStream() const { return *Stream; }
  ZEncoding::Codec* GetCodec() const { return Codec; }
  // Lines read from now on are decoded with codec.
  void SetCodec(ZEncoding::Codec* codec) { Codec = codec; }

private:
  // Passes reads through, keeping a failure of the stream for ReadLine: the
  // codecs take any exception while reading as the end of the data.
  class FailureKeeper : public ZStream {
  public:
    explicit FailureKeeper(ZStream& source) : Source(&source) {}
    int64 Read(void* data, int64 count) override {
      if (Failure) return 0;
      int64 n;
      try {
        n = Source->Read(data, count);
      } catch (const ZException& e) {
        Failure = std::make_unique<ZException>(e);
        return 0;
      }
      if (n > 0) LineBytes += n;
      if (LineBytes > MaxLineBytes) {
        Failure = std::make_unique<ZException>("", "Invalid file contents. Line is too long.", ZException::CodeReadWrite);
        return 0;
      }
      return n;
    }
    void StartLine() { LineBytes = 0; }
    void ThrowFailure() const {
      if (Failure) throw ZException(*Failure);
    }

  private:
    ZStream* Source;
    std::unique_ptr<ZException> Failure;
    int64 LineBytes = 0;
  };

  ZStream* Stream;
  FailureKeeper Guard;
  ZStreamReader Reader;
  ZEncoding::Codec* Codec;
};

class ZWordParser {
public:
  // Character classes of the table.
  enum : uint8 { ClassWord = 0, ClassSeparator = 1, ClassSpecial = 2 };

  // No text, no source, every code a word character; the owner fills the
  // table and attaches a text or a source before use.
  ZWordParser();
  ZWordParser(const ZWordParser&) = delete;
  ZWordParser& operator=(const ZWordParser&) = delete;

  // Fixed-text mode: the whole input is this one text.
  void SetText(const ZStringT<60>& text);
  // Stream mode: lines come from source (borrowed), starting with the next.
  void SetSource(ZStreamTextReader* source);
  ZStreamTextReader* GetSource() const { return Source; }

  // The class table, indexed by codes 0 to 255.
  uint8* GetClassTable() { return Classes; }
  uint8 GetClass(ZChar c) const { return c < 256 ? Classes[c] : uint8(ClassWord); }

  // Set when an operation ran out of input; the owner clears it.
  bool IsEnd() const { return End != 0; }
  void SetEnd(bool end) { End = end ? 1 : 0; }

  // The next word, or the next special character as a one-character string
  // (left unread). A separator that ends a word is consumed, a special
  // character is not. Empty at the end of input.
  ZStringT<60> Read();
  // The next special character, consumed after skipping separators; 0 (and
  // nothing consumed) when a word character comes first or the input ends.
  ZChar ReadSpecChar();
  // The text up to stop (consumed, not returned): each run of whitespace
  // (codes 0 to 32, line ends included) that a character or stop follows
  // becomes one space. Never throws for the end of input.
  ZStringT<60> ReadToCharacterNoException(ZChar stop);
  // The text up to stop (consumed, not returned): collapsed as above when
  // collapse is nonzero (a line end directly followed by stop adds no
  // space), otherwise verbatim with the lines joined without separator.
  ZStringT<60> ReadToCharacter(ZChar stop, char collapse);
  // The whitespace-separated words up to sequence (found ignoring A-Z case
  // inside a word), joined by single spaces; the position moves just past
  // the sequence. A sequence holding whitespace never matches.
  ZStringT<60> ReadToSequence(const ZStringT<60>& sequence);

  // Tokenizer steps between the operations above. Each first takes a line
  // when the current one is used up.
  // Skips separators of the table; false (end flag set) when the input ends.
  bool SkipSeparators();
  // Skips whitespace (codes 0 to 32); false (end flag set) when the input ends.
  bool SkipWhitespace();
  // The character at the position (0 at a line end); call after a Skip that
  // returned true.
  ZChar PeekChar() const { return Units[Position]; }
  // Consumes the character at the position.
  void SkipChar() { ++Position; }

private:
  // Takes the next line: false (end flag set) without a source or at the
  // end of its data.
  bool NextLine();
  // At the start of an operation: a new line when the current one is empty
  // or used up.
  bool EnsureLine() { return (Position < Length) || NextLine(); }
  // Inside a scan: a new line once the position has passed the terminator.
  bool EnsureInside() { return Position <= Length || NextLine(); }
  // Points Units and Length at the line's 16-bit text.
  void BindLine();
  // Collects the text up to stop into out, whitespace runs collapsed; a run
  // ending in a line end directly before stop adds a space only with
  // spaceAfterLineEnd. False when the input ends first.
  bool ScanCollapsed(ZChar stop, std::u16string& out, bool spaceAfterLineEnd);
  [[noreturn]] void ThrowNoDelimiter();

  ZStreamTextReader* Source = nullptr;
  uint8 Classes[256];
  ZStringT<60> Line;
  int32 Position = 0;
  char End = 0;
  // The line's units (with terminator) and length.
  const ZChar* Units;
  int32 Length = 0;
};
