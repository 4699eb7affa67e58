#pragma once
// ZStreamTextWriter: text into a stream through a codec and a 1024-byte
// buffer; the text XML writer (ZXmlItem::SaveXML) writes through it.
//
// The waiting bytes reach the stream when the buffer fills, on Flush, and
// when the writer ends (also by an exception; a failure there is swallowed,
// so call Flush to see it). One thread at a time, with the stream. Errors of
// the stream pass through; encoding never fails.
#include "core/ZEncoding.h"
#include "core/ZString.h"
#include "data/ZStream.h"

class ZStreamTextWriter {
public:
  static constexpr int64 BufferSize = 1024;

  ZStreamTextWriter(ZStream& stream, ZEncoding::Codec* codec)
      : Stream(&stream), Writer(&stream, BufferSize), Codec(codec) {}
  ZStreamTextWriter(const ZStreamTextWriter&) = delete;
  ZStreamTextWriter& operator=(const ZStreamTextWriter&) = delete;

  void WriteText(const ZStringT<60>& text) { Codec->WriteText(Writer, text); }
  // The text and a line feed (code 10).
  void WriteLine(const ZStringT<60>& text) { Codec->WriteLine(Writer, text); }
  // Writes the waiting bytes to the stream.
  void Flush() { Writer.Flush(); }

  ZStream& GetStream() const { return *Stream; }
  ZEncoding::Codec* GetCodec() const { return Codec; }

private:
  ZStream* Stream;
  ZStreamWriter Writer;
  ZEncoding::Codec* Codec;
};
