// Interoperability of the compression and hash streams with other
// implementations: committed fixtures made by Python's zlib, bz2 and hashlib
// (tools/gen_stream_fixtures.py), and a live exchange driven by
// tests/scripts/streams_interop_check.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "data/ZHashStream.h"
#include "data/ZZLibStream.h"
#include "support/ZStreamTest.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  EXPECT_TRUE(out.good()) << path;
}

template <class S>
std::string Unpack(const std::string& compressed) {
  ZMemoryStream source;
  Fill(source, compressed);
  S stream;
  stream.Reset(&source, false, 100);
  ZMemoryStream out;
  stream.CopyTo(out, INT64_MAX);
  EXPECT_TRUE(stream.Eof());
  return Contents(out);
}

template <class S>
std::string Pack(const std::string& bytes, int quality, std::mt19937& random) {
  ZMemoryStream target;
  S stream;
  stream.Reset(&target, true, quality);
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - at, random() % 20000 + 1);
    stream.Write(bytes.data() + at, int64(n));
    at += n;
  }
  stream.Finalize();
  return Contents(target);
}

// The MD5 of bytes written in pieces of random sizes, as lower-case text.
std::string Digest(const std::string& bytes, std::mt19937& random) {
  ZMD5Stream md5;
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - at, random() % 300 + 1);
    md5.Write(bytes.data() + at, int64(n));
    at += n;
  }
  md5.Finalize();
  ZMemoryStream digest;
  md5.WriteHash(digest);
  std::string hex = Narrow(digest.GetHexaString(true));
  for (char& c : hex) c = char(std::tolower(c));
  return hex;
}

TEST(ZStreamsInterop, ReadsStreamsOfAnotherImplementation) {
  const fs::path fixtures = fs::path(VANDRELL_TESTS_DIR) / "data" / "fixtures";
  const std::string source = ReadFile(fixtures / "streams_source.bin");
  ASSERT_EQ(source.size(), 6000u);
  for (int level = 0; level <= 9; ++level)
    EXPECT_TRUE(Unpack<ZZLibStream>(ReadFile(fixtures / ("streams_source.bin.z" + std::to_string(level)))) == source)
        << "zlib level " << level;
  for (int level = 1; level <= 9; ++level)
    EXPECT_TRUE(Unpack<ZBZIPStream>(ReadFile(fixtures / ("streams_source.bin.bz" + std::to_string(level)))) ==
                source)
        << "bzip2 level " << level;
  std::mt19937 random(1);
  EXPECT_EQ(Digest(source, random), ReadFile(fixtures / "streams_source.bin.md5"));
}

// Runs only under streams_interop_check.py, which names a folder holding a
// manifest of tasks: each line is one of
//   inflate <compressed> <expected>     bunzip <compressed> <expected>
//   deflate <data> <quality> <out>      bzip <data> <quality> <out>
//   digest <data> <out>
// Files are named relative to the folder; the check then verifies the outputs.
TEST(ZStreamsInterop, Live) {
  const char* folder = std::getenv("VANDRELL_STREAMS_INTEROP_DIR");
  if (!folder) GTEST_SKIP() << "driven by tests/scripts/streams_interop_check.py";
  const fs::path dir(folder);
  std::ifstream manifest(dir / "manifest.txt");
  ASSERT_TRUE(manifest.good());
  std::mt19937 random(12345);
  std::string task;
  int tasks = 0;
  while (manifest >> task) {
    ++tasks;
    std::string a, b;
    manifest >> a;
    if (task == "inflate" || task == "bunzip") {
      manifest >> b;
      const std::string compressed = ReadFile(dir / a);
      const std::string expected = ReadFile(dir / b);
      const ZCaught caught = CatchZ([&] {
        const std::string plain = task == "inflate" ? Unpack<ZZLibStream>(compressed) : Unpack<ZBZIPStream>(compressed);
        EXPECT_TRUE(plain == expected) << task << " " << a;
      });
      EXPECT_EQ(caught.Code, -1) << task << " " << a << ": " << caught;
    } else if (task == "deflate" || task == "bzip") {
      int quality;
      manifest >> quality >> b;
      const std::string data = ReadFile(dir / a);
      WriteFile(dir / b, task == "deflate" ? Pack<ZZLibStream>(data, quality, random)
                                           : Pack<ZBZIPStream>(data, quality, random));
    } else if (task == "digest") {
      manifest >> b;
      WriteFile(dir / b, Digest(ReadFile(dir / a), random));
    } else {
      ADD_FAILURE() << "unknown task " << task;
      return;
    }
  }
  EXPECT_GT(tasks, 0);
}

}  // namespace
