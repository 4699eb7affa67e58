#pragma once
// Helpers for stream tests: exceptions as (message, code), stream contents
// as std::string, and small test streams (a forward-only source with the
// default line reader and seek, a sink that records or refuses writes).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZStream.h"

// The 8-bit form of a text (units above 255 keep their low byte).
template <int N>
std::string Narrow(const ZStringT<N>& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += char(text[i]);
  return out;
}

struct ZCaught {
  std::string Message;
  int Code = -1;
  bool operator==(const ZCaught&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ZCaught& c) {
  return os << '"' << c.Message << "\" (" << c.Code << ')';
}

// The ZException that f raises; Code -1 when it raises none.
inline ZCaught CatchZ(const std::function<void()>& f) {
  try {
    f();
  } catch (const ZException& e) {
    return {Narrow(e.GetMessage()), e.GetCode()};
  }
  return {"(no exception)", -1};
}

// Everything the memory stream holds, whatever its position.
inline std::string Contents(const ZMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// A memory stream holding bytes, positioned at the start.
inline void Fill(ZMemoryStream& stream, const std::string& bytes) {
  stream.Write(bytes.data(), int64(bytes.size()));
  stream.Seek(0, ZStream::Begin);
}

// Deterministic bytes: a text-like run (compressible) and pseudo-random
// bytes (not compressible), interleaved in blocks.
inline std::string TestBytes(size_t size, unsigned seed = 1) {
  std::string out;
  out.reserve(size);
  unsigned x = seed * 2654435761u + 1;
  static const char words[] = "the quick brown fox jumps over the lazy dog ";
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    const bool random = (x >> 16) & 1;
    const size_t run = std::min<size_t>(size - out.size(), 100 + (x >> 20) % 900);
    for (size_t i = 0; i < run; ++i) {
      x = x * 1103515245u + 12345u;
      out += random ? char(x >> 23) : words[(out.size() + i) % (sizeof words - 1)];
    }
  }
  return out;
}

// A forward-only source that keeps the default line reader and seek of
// ZStream; delivers at most MaxRead bytes per Read.
class ZTestSource : public ZStream {
public:
  explicit ZTestSource(std::string bytes, int64 maxRead = INT64_MAX) : Bytes(std::move(bytes)), MaxRead(maxRead) {}
  int64 Read(void* data, int64 count) override {
    const int64 n = std::min({count, MaxRead, int64(Bytes.size()) - Position});
    if (n <= 0) return 0;
    std::copy_n(Bytes.data() + Position, n, static_cast<char*>(data));
    Position += n;
    ++Reads;
    return n;
  }
  int64 GetPosition() const override { return Position; }
  int64 GetSize() const override { return int64(Bytes.size()); }

  std::string Bytes;
  int64 MaxRead;
  int64 Position = 0;
  int Reads = 0;
};

// A sink that records each Write; with Refuse set, Write raises the error
// a full disk gives.
class ZTestSink : public ZStream {
public:
  void Write(const void* data, int64 count) override {
    if (Refuse)
      throw ZException("", "Error writing to file \"x\". Probably the disk is full.", ZException::CodeReadWrite);
    Writes.emplace_back(static_cast<const char*>(data), size_t(count));
  }
  std::string All() const {
    std::string all;
    for (const auto& w : Writes) all += w;
    return all;
  }
  std::vector<std::string> Writes;
  bool Refuse = false;
};
