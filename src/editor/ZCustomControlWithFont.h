#pragma once
// What the skinned controls of the plug-in editor share: the font
// description read from a control element (ZCustomControlWithFont) and the
// follow links (ZCustomControlWithFollow); the definition's values are read
// by the definition reader (ZEditorDefinition.h).
//
// A skinned control is constructed by the editor, loaded once by its
// LoadCustomDefinition with its "control" element and the product's bitmap
// repository, scaled through GuiScale and painted; loading throws
// ZException for a definition that cannot work. Everything runs on the
// user-interface thread.
#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "graphics/ZColor.h"
#include "graphics/ZFont.h"
#include "graphics/ZVector2D.h"
#include "editor/ZEditorDefinition.h"
#include "gui/ZControlValue.h"

class ZBitmapRepository;

// The layouts a definition names for text: "Left", "Center", "Right".
struct ZCustomTextLayout {
  enum Enum : int32 { Left = 0, Center, Right };
  static constexpr int Count = 3;
  static constexpr const char* Names[Count] = {"Left", "Center", "Right"};
};

// The font description of a skinned control that draws text (a mix-in
// without virtual operations). The font is loaded lazily for a GUI scale.
class ZCustomControlWithFont {
public:
  ZCustomControlWithFont();

  // Reads every font key of a control element, each from the element,
  // else from its font template (the root's sub-element "font" followed
  // by "fonttemplate"), else the default: a second call starts from the
  // defaults. Never throws.
  void LoadFontDefinition(ZXmlItem& item);
  // Loads the font for the scale unless it is loaded for that scale
  // (within 1e-10); a family that cannot be loaded is replaced by "Roboto"
  // for that load, whose failure passes on as ZException. Sets the
  // spacing, shift and space of the font for the scale on every call.
  void UpdateFont(ZVector2DT<double> scale);
  // The text as drawn: " # " becomes a blank, "^" a line break, capitals
  // with "uppercase", and with "spaceisnewline" each space character a
  // line break.
  ZStringT<60> ProcessText(ZStringT<60> text);

  // How UpdateFont loads the font (tests count the loads).
  using FontLoader = void (*)(ZFont& font, const ZFontStyle& style);
  static inline FontLoader LoadFont = [](ZFont& font, const ZFontStyle& style) { font.Load(style); };

  ZStringT<60> FontFamily;
  double FontHeight;
  double FontWidth;
  uint8 FontBold;
  uint8 FontItalic;
  double FontSpaceBetweenChars;
  int32 FontVerticalShift;
  int32 FontVerticalSpace;
  ZVector2DT<int> FontShift;
  uint8 UpperCase;
  uint8 SpaceIsNewLine;
  ZStringT<60> SpaceChars;
  // Text-layout flags: 1 centres lines, 2 aligns them right, 8 centres
  // the block vertically.
  ZSet<char> FontLayout;
  ZColor Color;
  uint8 DisabledAlpha;
  ZVector2DT<double> LastGuiScale;
  ZFont TextFont;
  bool FontLoaded = false;
};

// A skinned value control with follow links: a control that follows
// another is repainted with it. The links own nothing.
class ZCustomControlWithFollow : public ZControlValueVerticalDragging, public ZCustomControlWithFont {
public:
  ZCustomControlWithFollow(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
      : ZControlValueVerticalDragging(parent, id, value, ownsValue) {}
  // Repaints the control, then the one following it.
  void Invalidate() override;
  using ZControl::Invalidate;

  ZCustomControlWithFollow* FollowedControl = nullptr;
  ZCustomControlWithFollow* FollowingControl = nullptr;
};
