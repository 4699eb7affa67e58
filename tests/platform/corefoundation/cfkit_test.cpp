// The Core Foundation stand-in's strings, numbers, data, dictionaries,
// URLs and bundles, and their reference counts; the absolute clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "corefoundation/CFBundle.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFString.h"

namespace cfkitTests {
namespace {

CFStringRef Str(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

TEST(CFKit, StringsKeepUtf8AndCountUtf16Units) {
  // "a", e with acute, a character outside the Basic Multilingual Plane.
  CFStringRef s = Str("a\xC3\xA9\xF0\x9F\x8E\xB5");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CFStringGetLength(s), 4);
  char out[16];
  ASSERT_TRUE(CFStringGetCString(s, out, sizeof out, kCFStringEncodingUTF8));
  EXPECT_STREQ(out, "a\xC3\xA9\xF0\x9F\x8E\xB5");
  EXPECT_FALSE(CFStringGetCString(s, out, 7, kCFStringEncodingUTF8));
  EXPECT_EQ(CFGetTypeID(s), CFStringGetTypeID());
  CFRelease(s);
  // Damaged UTF-8 and surrogates make no string.
  EXPECT_EQ(Str("\xC3"), nullptr);
  EXPECT_EQ(Str("\xED\xA0\x80"), nullptr);
  EXPECT_EQ(Str("\xC0\x80"), nullptr);
  CFStringRef empty = Str("");
  EXPECT_EQ(CFStringGetLength(empty), 0);
  CFRelease(empty);
}

TEST(CFKit, NumbersConvertOnlyWhenExact) {
  const int32_t i = 65536;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &i);
  int64_t wide = 0;
  double d = 0;
  ASSERT_TRUE(CFNumberGetValue(n, kCFNumberSInt64Type, &wide));
  ASSERT_TRUE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
  EXPECT_EQ(wide, 65536);
  EXPECT_EQ(d, 65536.0);
  CFRelease(n);
  const double half = 0.5;
  CFNumberRef f = CFNumberCreate(nullptr, kCFNumberFloat64Type, &half);
  int32_t narrow = 7;
  EXPECT_FALSE(CFNumberGetValue(f, kCFNumberSInt32Type, &narrow));
  CFRelease(f);
  const int64_t big = int64_t(1) << 40;
  CFNumberRef b = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
  EXPECT_FALSE(CFNumberGetValue(b, kCFNumberSInt32Type, &narrow));
  CFRelease(b);
  EXPECT_EQ(CFNumberCreate(nullptr, 99, &i), nullptr);
}

TEST(CFKit, DictionaryRetainsReplacesAndReleases) {
  CFMutableDictionaryRef dict =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFStringRef key = Str("data");
  const uint8_t bytes[3] = {1, 2, 3};
  CFDataRef data = CFDataCreate(nullptr, bytes, 3);
  CFDictionarySetValue(dict, key, data);
  EXPECT_EQ(CFGetRetainCount(data), 2);
  // Keys compare by content.
  CFStringRef same = Str("data");
  EXPECT_EQ(CFDictionaryGetValue(dict, same), data);
  CFDataRef other = CFDataCreate(nullptr, bytes, 1);
  CFDictionarySetValue(dict, same, other);
  EXPECT_EQ(CFDictionaryGetCount(dict), 1);
  EXPECT_EQ(CFGetRetainCount(data), 1);
  EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(dict, key))), 1);
  CFRelease(same);
  CFRelease(data);
  CFRelease(other);
  CFRelease(key);
  CFStringRef missing = Str("name");
  EXPECT_EQ(CFDictionaryGetValue(dict, missing), nullptr);
  CFRelease(missing);
  CFRelease(dict);  // frees the entries with it (the sanitizer build checks)
  EXPECT_EQ(CFDataCreate(nullptr, nullptr, 2), nullptr);
}

TEST(CFKit, BundleFromAFolderGivesItsURL) {
  const char path[] = "/tmp/Some.component";
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const uint8_t*>(path),
                                                         CFIndex(std::strlen(path)), true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  CFURLRef copy = CFBundleCopyBundleURL(bundle);
  uint8_t out[64];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(copy, true, out, sizeof out));
  EXPECT_STREQ(reinterpret_cast<char*>(out), path);
  CFRelease(copy);
  CFRelease(bundle);
}

TEST(CFKit, TheCoarseClockFollowsTheExactOneAndTheTestTime) {
  // A tick behind at most (a few milliseconds), never ahead by more than
  // the two reads apart.
  const CFAbsoluteTime before = CFAbsoluteTimeGetCurrent();
  const CFAbsoluteTime coarse = ZAbsoluteTimeCoarse();
  const CFAbsoluteTime after = CFAbsoluteTimeGetCurrent();
  EXPECT_GT(coarse, before - 0.05);
  EXPECT_LE(coarse, after + 1e-6);
  ZSetAbsoluteTimeForTesting(1000.25);
  EXPECT_EQ(ZAbsoluteTimeCoarse(), 1000.25);
  ZReleaseAbsoluteTimeForTesting();
  EXPECT_LT(std::fabs(ZAbsoluteTimeCoarse() - CFAbsoluteTimeGetCurrent()), 0.05);
}

}  // namespace
}  // namespace cfkitTests
