/*
 * Tests ZColor: reading and writing the hex text form, word conversion, HSV conversion in both the
 * integer and the float forms, Colorize with each brightness algorithm, the colours chosen for
 * plugin category names, and parsing of brightness algorithm names. The Text helper prints the
 * four channels in decimal, so a failing comparison shows which channel differs.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/ZColor.h"
#include "support/ZStringTest.h"

namespace {

using Alg = ZColorizationBrightnessAlgorithm;

// Decimal R,G,B,A joined by commas; comparing these strings instead of colours gives readable
// failure output.
std::string Text(ZColor c) {
  return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) + "," + std::to_string(c.A);
}

TEST(ZColorTest, TextForms) {
  const struct {
    const char16_t* Text;
    ZColor Colour;
  } cases[] = {
      {u"ff0000", {255, 0, 0, 255}},   {u"ff000080", {255, 0, 0, 128}}, {u"12", {0, 0, 18, 255}},
      {u"zz", {0, 0, 0, 255}},         {u"ff00zz00", {0, 0, 255, 0}},   {u"0A0b0C0d", {10, 11, 12, 13}},
      {u"123456789", {0x45, 0x67, 0x89, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
    // Starting from (9, 9, 9, 9) proves ParseString writes all four channels even for short or
    // non-hex text.
    ZColor colour(9, 9, 9, 9);
    colour.ParseString(Z16(c.Text));
    EXPECT_EQ(Text(colour), Text(c.Colour));
  }
  // Eight digits, red first; read back unchanged.
  const ZColor colour(0x12, 0xAB, 0x00, 0xFE);
  const ZStringT<60> text = colour.GetString();
  EXPECT_EQ(text.GetLength(), 8);
  ZColor back;
  back.ParseString(text);
  EXPECT_EQ(back, colour);
  // FromWord takes red from the low byte and alpha from the high byte, and GetWord packs (1, 2, 3,
  // 4) the same way as 0x04030201, the reverse of the text form.
  EXPECT_EQ(ZColor::FromWord(0xFF000080), ZColor(128, 0, 0, 255));
  EXPECT_EQ(ZColor(1, 2, 3, 4).GetWord(), 0x04030201u);
}

TEST(ZColorTest, HSVBothWays) {
  uint8 h, s, v;
  // A grey has hue 0 and saturation 0, and its value is the grey level 90.
  ZColor(90, 90, 90).GetHSV(h, s, v);
  EXPECT_EQ(Text(ZColor(h, s, v, 0)), "0,0,90,0");
  ZColor(255, 0, 128).GetHSV(h, s, v);
  EXPECT_GT(h, 212);
  EXPECT_EQ(s, 255);
  ZColor(0, 255, 0).GetHSV(h, s, v);
  // Hue runs over 0 to 255 for the full circle: pure green is 85 and pure blue 170, a third and
  // two thirds of it.
  EXPECT_EQ(h, 85);
  ZColor(0, 0, 255).GetHSV(h, s, v);
  EXPECT_EQ(h, 170);

  const struct {
    uint8 H, S, V;
    ZColor Expected;
  } cases[] = {
      // The integer formulas: hue 85 lies at the end of sector 1 (f = 254).
      {0, 255, 255, {255, 0, 0}},    {85, 255, 255, {1, 255, 0}}, {170, 255, 255, {0, 3, 255}},
      {43, 255, 255, {253, 255, 0}}, {0, 0, 77, {77, 77, 77}},    {200, 0, 77, {77, 77, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.H));
    // Alpha 44 must survive SetHSV, which sets only red, green and blue.
    ZColor colour(1, 2, 3, 44);
    colour.SetHSV(c.H, c.S, c.V);
    EXPECT_EQ(Text(colour), Text(ZColor(c.Expected.R, c.Expected.G, c.Expected.B, 44)));
  }

  ZColor f(1, 2, 3, 4);
  f.SetHSV(1.0f, 0.5f, 0.5f);
  // The float form accepts hue only in [0, 1); 1.0 and -0.1 leave the colour untouched.
  EXPECT_EQ(Text(f), "1,2,3,4");  // hue 1 is outside the sectors
  f.SetHSV(-0.1f, 0.5f, 0.5f);
  EXPECT_EQ(Text(f), "1,2,3,4");
  f.SetHSV(0.3f, 0.0f, 0.999f);
  // 0.999 * 255 = 254.745, cut to 254.
  EXPECT_EQ(Text(f), "254,254,254,4");  // grey truncates v * 255
  f.SetHSV(0.0f, 1.0f, 1.0f);
  EXPECT_EQ(Text(f), "255,0,0,4");
  f.SetHSV(0.5f, 1.0f, 1.0f);
  EXPECT_EQ(Text(f), "0,255,255,4");
}

TEST(ZColorTest, Colorize) {
  // Value 200 (the largest channel) and alpha 77, which every case checks is kept.
  const ZColor pixel(200, 100, 50, 77);
  const struct {
    const char* Name;
    ZColor Colour;
    bool TakeSaturation, Brightness;
    Alg::Enum Algorithm;
    bool Unchanged;
  } cases[] = {
      {"transparent colour", {0, 0, 255, 0}, true, true, Alg::FullBrightness, true},
      {"hue only", {0, 0, 255, 255}, false, false, Alg::FullBrightness, false},
      {"full brightness", {0, 0, 255, 255}, true, true, Alg::FullBrightness, false},
      {"linear", {0, 0, 100, 255}, true, true, Alg::LinearBrightness, false},
      {"only saturated", {0, 0, 100, 128}, false, true, Alg::BrightnessOnlySaturated, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZColor p = pixel;
    // A colour with alpha 0 leaves the pixel as it was; every other case changes it.
    p.Colorize(c.Colour, c.TakeSaturation, c.Brightness, c.Algorithm);
    EXPECT_EQ(p.A, 77);
    EXPECT_EQ(p == pixel, c.Unchanged);
  }
  // Blue hue with the pixel's value: the largest channel is blue.
  ZColor p = pixel;
  p.Colorize(ZColor(0, 0, 255, 255), true, false, Alg::FullBrightness);
  EXPECT_EQ(p.B, 200);
  EXPECT_LT(p.R, 5);
  // Full brightness with a dark colour darkens: ((200 + 1) * (2 * 50 + 1)) >> 8.
  p = pixel;
  p.Colorize(ZColor(0, 0, 50, 255), true, true, Alg::FullBrightness);
  // 201 * 101 = 20301, and 20301 >> 8 = 79.
  EXPECT_EQ(p.B, (201 * 101) >> 8);
  // Linear: 200 + 100 - 128.
  p = pixel;
  p.Colorize(ZColor(0, 0, 100, 255), true, true, Alg::LinearBrightness);
  // The pixel's value 200 plus the colour's value 100, minus the midpoint 128, gives 172.
  EXPECT_EQ(p.B, 172);
}

TEST(ZColorTest, PluginCategoriesAndAlgorithmNames) {
  const struct {
    const char16_t* Name;
    ZColor Colour;
  } cases[] = {
      {u"Dynamics", {127, 93, 0}},        {u"dynamics", {127, 93, 0}},      {u"Stomps FX", {127, 93, 0}},
      {u"Frequency Shifter", {0, 127, 27}}, {u"Big Reverb", {114, 127, 0}}, {u"TIME machine", {127, 42, 110}},
      {u"Something", {79, 108, 127}},     {u"Special", {127, 0, 0}},        {u"My FX", {127, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name)));
    // Matching ignores letter case, as "dynamics" and "TIME machine" show.
    EXPECT_EQ(Text(ZColor::GetColorByPluginCategory(Z16(c.Name))), Text(c.Colour));
  }
  // Name parsing also ignores case and returns a negative number for an unknown name.
  EXPECT_EQ(Alg::ParseString("linear BRIGHTNESS"), 1);
  EXPECT_EQ(Alg::ParseString("Brightness only saturated"), 2);
  EXPECT_LT(Alg::ParseString("nope"), 0);
}

}  // namespace
