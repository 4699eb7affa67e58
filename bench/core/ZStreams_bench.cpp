// Streams on a document-sized block (1 MB, half random bytes, half text):
// zlib compression and decompression through ZZLibStream against the same
// calls made directly on the library (the stream's cost is its 4096-byte
// areas and the memory stream it writes into); ZMD5Stream against OpenSSL's
// MD5 when the machine has the library (loaded at run time, so the build
// does not depend on it); base-64 encoding and decoding of the stream text
// forms. All in megabytes of uncompressed data per second.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/ZHashStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZZLibStream.h"

namespace {

// One megabyte exactly; Data() stops at this size, and the decompression benchmarks size their
// output buffers to it because that is the known uncompressed length.
constexpr size_t DataSize = 1 << 20;

// Built once, on the first call, through a function-local static, so every benchmark shares the
// same bytes. A linear congruential generator with a fixed seed makes the block identical on every
// run. The block alternates runs of pseudo-random bytes and runs of repeated markup text.
const std::string& Data() {
  static const std::string data = [] {
    std::string out;
    out.reserve(DataSize);
    unsigned x = 12345;
    static const char words[] = "<Item name=\"Gain\" value=\"0.7500\"/> the quick brown fox ";
    while (out.size() < DataSize) {
      // Each run draws one value: bit 16 decides whether the run is random or text, and the bits
      // from 20 up set its length of 200 to 2199 bytes.
      x = x * 1103515245u + 12345u;
      const bool random = (x >> 16) & 1;
      // The run is clipped to the space left. For example, with 150 bytes remaining the run is
      // min(150, ...) = 150, so the loop ends at exactly DataSize.
      const size_t run = std::min<size_t>(DataSize - out.size(), 200 + (x >> 20) % 2000);
      for (size_t i = 0; i < run; ++i) {
        x = x * 1103515245u + 12345u;
        // Random bytes take the low eight bits of x >> 23. Text bytes are indexed by absolute
        // output position modulo the literal's length without its terminating NUL, so the text
        // carries on seamlessly from one text run to the next. The generator advances on every
        // byte, even in text runs.
        out += random ? char(x >> 23) : words[(out.size() + i) % (sizeof words - 1)];
      }
    }
    return out;
  }();
  return data;
}

// One-shot zlib compression at the given level, used to prepare the input for the decompression
// benchmarks outside the timed loop.
std::string Compressed(int level) {
  const std::string& data = Data();
  // compressBound gives the worst-case output size, so one call always has room. The variable is
  // in/out: capacity going in, written length coming out, which the resize below then keeps.
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            uLong(data.size()), level);
  out.resize(size);
  return out;
}

// quality 100 gives level 9, quality 11 level 1.
void Levels(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(9); }

// Argument 9 maps to quality 100 and argument 1 to quality 11. The memory target is reused,
// rewound and emptied at the start of each pass, so every pass writes the same output from
// position 0.
void BM_ZZLibStream_Compress(benchmark::State& state) {
  const std::string& data = Data();
  const int quality = state.range(0) == 9 ? 100 : 11;
  ZMemoryStream target;
  for (auto _ : state) {
    target.Seek(0, ZStream::Begin);
    target.SetSize(0);
    ZZLibStream stream;
    stream.Reset(&target, true, quality);
    stream.Write(data.data(), int64(data.size()));
    // Finalize runs inside the timed loop, so the stream's final output is part of the measured
    // cost.
    stream.Finalize();
    benchmark::DoNotOptimize(target.GetData());
  }
  // Counts uncompressed input bytes, giving megabytes of uncompressed data per second.
  state.SetBytesProcessed(int64(state.iterations()) * int64(data.size()));
}
BENCHMARK(BM_ZZLibStream_Compress)->Apply(Levels)->Unit(benchmark::kMillisecond);

// A single deflate call with Z_FINISH into a compressBound-sized buffer takes the whole block in
// one step. The z_stream is set up and ended on every pass, matching the per-pass stream object
// above.
void BM_ZLibDirect_Compress(benchmark::State& state) {
  const std::string& data = Data();
  std::vector<Bytef> out(compressBound(uLong(data.size())));
  for (auto _ : state) {
    z_stream z{};
    deflateInit(&z, int(state.range(0)));
    // The const_cast is needed only because zlib declares next_in as a non-const pointer.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    deflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64(state.iterations()) * int64(data.size()));
}
BENCHMARK(BM_ZLibDirect_Compress)->Apply(Levels)->Unit(benchmark::kMillisecond);

void BM_ZZLibStream_Decompress(benchmark::State& state) {
  std::string compressed = Compressed(int(state.range(0)));
  std::vector<char> out(DataSize);
  for (auto _ : state) {
    ZMemoryStream source;
    source.Attach(compressed.data(), int64(compressed.size()));
    ZZLibStream stream;
    stream.Reset(&source, false, 100);
    // One Read asks for the whole original size, which the DataSize buffer holds in full.
    benchmark::DoNotOptimize(stream.Read(out.data(), int64(out.size())));
  }
  // Measured in decompressed bytes, not compressed ones, so the rates compare with the compression
  // benchmarks.
  state.SetBytesProcessed(int64(state.iterations()) * int64(DataSize));
}
BENCHMARK(BM_ZZLibStream_Decompress)->Apply(Levels);

void BM_ZLibDirect_Decompress(benchmark::State& state) {
  std::string compressed = Compressed(int(state.range(0)));
  std::vector<Bytef> out(DataSize);
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // With Z_FINISH and an output buffer of the exact original size, one call inflates the whole
    // stream.
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64(state.iterations()) * int64(DataSize));
}
BENCHMARK(BM_ZLibDirect_Decompress)->Apply(Levels);

void BM_ZMD5Stream(benchmark::State& state) {
  const std::string& data = Data();
  for (auto _ : state) {
    ZMD5Stream md5;
    md5.Write(data.data(), int64(data.size()));
    md5.Finalize();
    uint8 digest[ZMD5Stream::HashSize];
    md5.GetHash(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64(state.iterations()) * int64(data.size()));
}
BENCHMARK(BM_ZMD5Stream);

void BM_OpenSSL_MD5(benchmark::State& state) {
  using MD5Function = unsigned char* (*)(const unsigned char*, size_t, unsigned char*);
  // The library is loaded at run time. RTLD_NOW resolves its symbols immediately, and RTLD_LOCAL
  // keeps them out of the global namespace. If either the library or the symbol is missing, the
  // benchmark is skipped.
  void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
  auto md5 = library ? reinterpret_cast<MD5Function>(dlsym(library, "MD5")) : nullptr;
  if (!md5) {
    state.SkipWithError("OpenSSL's libcrypto is not installed");
    return;
  }
  const std::string& data = Data();
  // Both must agree before their speeds are compared.
  unsigned char theirs[16];
  uint8 ours[ZMD5Stream::HashSize];
  ZMD5Stream check;
  check.Write(data.data(), int64(data.size()));
  check.Finalize();
  check.GetHash(ours);
  md5(reinterpret_cast<const unsigned char*>(data.data()), data.size(), theirs);
  if (std::memcmp(ours, theirs, 16) != 0) {
    state.SkipWithError("digests differ");
    return;
  }
  for (auto _ : state) {
    // Only OpenSSL's one-shot digest call is timed; the cross-check above happens once, before the
    // loop.
    md5(reinterpret_cast<const unsigned char*>(data.data()), data.size(), theirs);
    benchmark::DoNotOptimize(theirs);
  }
  state.SetBytesProcessed(int64(state.iterations()) * int64(data.size()));
}
BENCHMARK(BM_OpenSSL_MD5);

void BM_Base64_Encode(benchmark::State& state) {
  const std::string& data = Data();
  ZMemoryStream source;
  source.Attach(const_cast<char*>(data.data()), int64(data.size()));
  for (auto _ : state) {
    ZStringT<60> text = source.GetBASE64String(true, true);
    benchmark::DoNotOptimize(text.GetUnits());
  }
  state.SetBytesProcessed(int64(state.iterations()) * int64(data.size()));
}
BENCHMARK(BM_Base64_Encode)->Unit(benchmark::kMillisecond);

void BM_Base64_Decode(benchmark::State& state) {
  const std::string& data = Data();
  ZMemoryStream source;
  source.Attach(const_cast<char*>(data.data()), int64(data.size()));
  // The text is encoded once before the loop, so only decoding is timed. The target is rewound
  // each pass, so each decode writes from the start.
  const ZStringT<60> text = source.GetBASE64String(true, true);
  ZMemoryStream target;
  for (auto _ : state) {
    target.Seek(0, ZStream::Begin);
    benchmark::DoNotOptimize(target.WriteBinarizedBASE64String(text, true));
  }
  // Counted as the size of the original binary data rather than the longer text, so encode and
  // decode report the same unit.
  state.SetBytesProcessed(int64(state.iterations()) * int64(data.size()));
}
BENCHMARK(BM_Base64_Decode)->Unit(benchmark::kMillisecond);

}  // namespace
