#pragma once
// ZControlPixelsTest whose style measures and draws text with the synthetic
// font (letters 5 pixels wide, blanks 3, lines 10 high, glyphs without
// pixels), for controls that lay out text.
#include "support/ZControlPixelsTest.h"
#include "support/ZFontTest.h"

class ZSyntheticTextStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  ZSyntheticFont Font;
};

// Over any such style (one with fonts of its own, colours to set …).
template <class TextStyle = ZSyntheticTextStyle>
class ZTextControlPixelsTestT : public ZControlPixelsTest {
protected:
  TextStyle Text;
  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Module.DefaultStyle = &Text;
    Window.Style = &Text;
  }
  // The text style goes before the window: hand the window back first.
  void TearDown() override {
    Window.DestroyControls(0);
    Window.Style = &Style;
    ZControlPixelsTest::TearDown();
  }
};

using ZTextControlPixelsTest = ZTextControlPixelsTestT<>;
