// The audio toolbox stand-in: opening by file URL, the two file properties,
// the client format it accepts and planar reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audiotoolbox/ExtendedAudioFile.h"

namespace ExtendedAudioFileTests {
namespace {

// A stereo 16-bit WAV of frames frames: left i, right -i.
std::string WriteWAV(const char* name, int frames) {
  std::vector<unsigned char> b;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back((unsigned char)(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF");
  le(36 + uint32_t(frames) * 4, 4);
  tag("WAVE");
  tag("fmt ");
  le(16, 4);
  le(1, 2);
  le(2, 2);
  le(22050, 4);
  le(22050 * 4, 4);
  le(4, 2);
  le(16, 2);
  tag("data");
  le(uint32_t(frames) * 4, 4);
  for (int i = 0; i < frames; ++i) {
    le(uint32_t(i * 100), 2);
    le(uint32_t(-i * 100), 2);
  }
  const std::string path = testing::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return path;
}

CFURLRef URL(const std::string& path) {
  CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, false);
  CFRelease(text);
  return url;
}

TEST(ExtendedAudioFile, OpensReadsAndDisposes) {
  const std::string path = WriteWAV("eaf.wav", 300);
  CFURLRef url = URL(path);
  char back[512];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<uint8_t*>(back), sizeof back));
  EXPECT_EQ(std::string(back), path);
  ExtAudioFileRef file = nullptr;
  ASSERT_EQ(ExtAudioFileOpenURL(url, &file), 0);
  CFRelease(url);

  AudioStreamBasicDescription format;
  UInt32 size = sizeof format;
  ASSERT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &size, &format), 0);
  EXPECT_EQ(format.mSampleRate, 22050.0);
  EXPECT_EQ(format.mChannelsPerFrame, 2u);
  SInt64 frames = 0;
  size = sizeof frames;
  ASSERT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &frames), 0);
  EXPECT_EQ(frames, 300);

  // Reading before the client format is set, or with another one, fails.
  float left[400] = {}, right[400] = {};
  unsigned char listBytes[sizeof(AudioBufferList) + sizeof(AudioBuffer)];
  AudioBufferList* list = reinterpret_cast<AudioBufferList*>(listBytes);
  list->mNumberBuffers = 2;
  list->mBuffers[0] = {1, sizeof left, left};
  list->mBuffers[1] = {1, sizeof right, right};
  UInt32 count = 400;
  EXPECT_NE(ExtAudioFileRead(file, &count, list), 0);
  AudioStreamBasicDescription client{22050, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat, 8, 1, 8, 2, 32, 0};
  EXPECT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client),
            kExtAudioFileError_InvalidDataFormat);
  client.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
  ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), 0);
  count = 400;
  ASSERT_EQ(ExtAudioFileRead(file, &count, list), 0);
  EXPECT_EQ(count, 300u);
  EXPECT_FLOAT_EQ(left[299], 29900.0f / 32768);
  EXPECT_FLOAT_EQ(right[299], -29900.0f / 32768);
  EXPECT_EQ(ExtAudioFileDispose(file), 0);
  std::remove(path.c_str());
}

TEST(ExtendedAudioFile, RefusesWhatItCannotDecode) {
  const std::string path = testing::TempDir() + "eaf.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("not audio at all, just words", f);
  std::fclose(f);
  for (const std::string& p : {path, testing::TempDir() + "missing.wav"}) {
    CFURLRef url = URL(p);
    ExtAudioFileRef file = nullptr;
    EXPECT_NE(ExtAudioFileOpenURL(url, &file), 0) << p;
    EXPECT_EQ(file, nullptr);
    CFRelease(url);
  }
  std::remove(path.c_str());
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "x", 0), nullptr);
}

}  // namespace
}  // namespace ExtendedAudioFileTests
