/*
 * Covers two parameter kinds built from value types. The first is a panorama parameter whose texts
 * read "center" or "N% left" and "N% right". The second is a band limit that keeps a log10
 * frequency: ratio 0 is 20 Hz and ratio 1 is 20 kHz, three decades apart. The band limit shows and
 * parses frequency texts until a proxy value is set. From then on it uses the proxy's ratio texts
 * while still storing the log frequency. The last test swaps the proxy on one thread while another
 * thread reads texts.
 */
#include "plugin/ZParameterTextByValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "support/ZStringTest.h"

namespace ZParameterTextByValueTests {
namespace {

using ZBandLimitParameter = ZParameterTextByValueT<ZValueFrequencyLog>;
using ZBandPanParameter = ZParameterDoubleT<ZValuePanorama, double>;

// For example, 2000 Hz gives (3.30103 − 1.30103) / 3 = 2/3.
double RatioOfHertz(double hertz) { return (std::log10(hertz) - std::log10(20.0)) / 3.0; }

}  // namespace

TEST(ZBandPanorama, TextsAndParsing) {
  ZBandPanParameter pan;
  ZValuePanorama& value = *static_cast<ZValuePanorama*>(pan.GetValue());
  // A tiny positive pan reads as "center", while 0.004 rounds to "0% right" but keeps its side.
  // Typed "-30" parses like the value -0.3.
  EXPECT_EQ(U16(pan.GetParameterValueTextFrom01(value.ValueToRatio(0.00000000005))), u"center");
  EXPECT_EQ(U16(pan.GetParameterValueTextFrom01(value.ValueToRatio(0.004))), u"0% right");
  EXPECT_EQ(U16(pan.GetParameterValueTextFrom01(0.0)), u"100% left");
  EXPECT_NEAR(pan.ParseParameterValueText(ZStringT<60>("-30")), value.ValueToRatio(-0.3), 1e-12);
  EXPECT_NEAR(pan.ParseParameterValueText(ZStringT<60>("center")), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(value.GetOrigin(), 0.5);
}

TEST(ZBandLimit, FrequencyTextsWithoutProxy) {
  ZBandLimitParameter limit;
  // A fresh limit shows 440 Hz. Unit letters match in any case, and "0", "-50" and "0 kHz" all
  // parse to ratio 0.
  EXPECT_EQ(U16(limit.GetParameterValueText()), U16(ZFREQUENCYTOSTRING(440.0)));
  EXPECT_NEAR(limit.ParseParameterValueText(ZStringT<60>("2 kHz")), RatioOfHertz(2000.0), 1e-9);
  EXPECT_NEAR(limit.ParseParameterValueText(ZStringT<60>("2 KHZ")), RatioOfHertz(2000.0), 1e-9);
  for (const char* text : {"0", "-50", "0 kHz"}) EXPECT_EQ(limit.ParseParameterValueText(ZStringT<60>(text)), 0.0) << text;
  // A typed text that is no frequency moves the value to the lowest limit.
  auto& value = *static_cast<ZValueParameterTextByValueT<ZValueFrequencyLog>*>(limit.GetValue());
  // "0" moves the value to log10(20) and "1 kHz" moves it to log10(1000) = 3. TransformToStore
  // then hands 3.0 back unchanged, so the stored value is the log frequency.
  EXPECT_TRUE(value.SetText_("0"));
  EXPECT_NEAR(value.GetValue(), std::log10(20.0), 1e-12);
  EXPECT_TRUE(value.SetText_("1 kHz"));
  EXPECT_NEAR(value.GetValue(), 3.0, 1e-9);
  EXPECT_EQ(limit.TransformToStore(3.0), 3.0);
}

TEST(ZBandLimit, SetTimeTakesTheFrequencyOfThePeriod) {
  ZBandLimitParameter limit;
  auto& value = *static_cast<ZValueParameterTextByValueT<ZValueFrequencyLog>*>(limit.GetValue());
  // A period of 0.001 s is 1000 Hz, so the value is 3. A zero period is refused and the value
  // stays at 3.
  EXPECT_TRUE(value.SetTime(0.001));
  EXPECT_NEAR(value.GetValue(), 3.0, 1e-12);
  EXPECT_FALSE(value.SetTime(0.0));
  EXPECT_NEAR(value.GetValue(), 3.0, 1e-12);
}

// The ratio stays put when the proxy is set; only its texts and the parsing of typed text switch
// to the proxy.
TEST(ZBandLimit, ProxyTextsAgreeWithHostRatios) {
  ZBandLimitParameter limit;
  ZValuePanorama proxy;
  limit.SetProxy(&proxy);
  const double ratio = limit.GetParameterEdited();
  EXPECT_EQ(U16(limit.GetParameterValueText()), U16(limit.GetParameterValueTextFrom01(ratio)));
  EXPECT_EQ(U16(limit.GetParameterValueText()), U16(proxy.GetRatioText(ratio)));
  EXPECT_NEAR(limit.ParseParameterValueText(ZStringT<60>("50")), proxy.ParseRatioText(ZStringT<60>("50")), 1e-12);
  // The value's own texts go the same way: typed in the proxy's unit, kept
  // as a log-frequency.
  auto& value = *static_cast<ZValueParameterTextByValueT<ZValueFrequencyLog>*>(limit.GetValue());
  EXPECT_TRUE(value.SetText_("50"));
  // As a pan, "50" means 50% right, which is ratio 0.75.
  EXPECT_NEAR(value.GetRatio(), 0.75, 1e-12);
  EXPECT_EQ(U16(value.GetText_()), U16(proxy.GetRatioText(0.75)));
  limit.SetProxy(nullptr);
  // Without the proxy, ratio 0.75 reads as 20 · 1000^0.75 ≈ 3557 Hz.
  EXPECT_EQ(U16(limit.GetParameterValueText()), U16(ZFREQUENCYTOSTRING(20 * std::pow(1000.0, 0.75))));
}

// A host thread reads texts while another swaps proxies: every text is one
// of the two forms of the same ratio, never a torn one.
TEST(ZBandLimit, ProxySwitchWhileTextsAreRead) {
  ZBandLimitParameter limit;
  ZValuePanorama proxy;
  const double ratio = 0.25;
  // Both allowed texts are computed before the swapping starts. Any other text read during the
  // 2000 alternating swaps counts as bad.
  const std::u16string own = U16(limit.GetParameterValueTextFrom01(ratio));
  const std::u16string other = U16(proxy.GetRatioText(ratio));
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    for (int i = 0; i < 2000; ++i) limit.SetProxy(i & 1 ? &proxy : nullptr);
    done = true;
  });
  int bad = 0;
  while (!done) {
    const std::u16string text = U16(limit.GetParameterValueTextFrom01(ratio));
    if (text != own && text != other) ++bad;
  }
  swapper.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace ZParameterTextByValueTests
