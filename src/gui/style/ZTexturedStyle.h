#pragma once
// ZTexturedStyle: the style that paints every control from the images and
// rectangles of a style document ("zstyle"). So far it holds the painter
// types the document is read into:
// - ColorizationSettings: how a painter's colours and images are pulled
//   towards the style's main colours (once, at loading) and towards a
//   control's colourise colour (at paint time);
// - Painter: one state of one element: images and an optional outlined,
//   filled rectangle, with a cache of colourised image variants;
// - ControlPainter: the seven state painters of one element with their
//   alphas, borders and content offsets, choosing the painter for a control
//   state.
// Painters read their style through ZPainterStyle (standard-unit conversion,
// main colours, the invert-colours flag, the style's image resources).
//
// User-interface thread only; nothing locks. Loading allocates and throws
// ZException ("Could not find required attribute (id)." for an image
// without id, the resource library's errors for an unknown one). Painting
// allocates only when a colourised variant is made (once per colour and
// image) and passes on what the drawer throws.
#include "core/ZKeywordResolver.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZColor.h"
#include "graphics/ZColorOp.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControlState.h"

class ZControl;
class ZResourceLibrary;
class ZXmlItem;

// How a painter decides whether the control it paints is drawn inverted
// (dark content on a light background).
struct ZControlInversionAlgorithm {
  enum Enum : int32 { NotInverted = 0, Inverted, ByParent, Automatic };
  static constexpr int Count = 4;
  static constexpr const char* Names[Count] = {"Not inverted", "Inverted", "By the parent", "Automatic"};
  static constexpr Enum Fallback = Automatic;
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZControlInversionAlgorithm>(text); }
};

// What the painters read of their style while loading. The textured style
// answers it from its base style.
class ZPainterStyle {
public:
  virtual ~ZPainterStyle() = default;
  // A size in standard units in pixels.
  virtual int ConvertStandardX(int v) = 0;
  virtual int ConvertStandardY(int v) = 0;
  virtual double GetResizeFactor() = 0;
  // Main colour 0 ... 4 as used (after inversion).
  virtual ZColor GetMainColor(int index) = 0;
  // The configuration's "InvertColors".
  virtual bool GetInvertColors() = 0;
  // The bitmap of a style resource; throws for an unknown id.
  virtual void LoadStyleBitmap(ZBitmap& bitmap, const ZStringT<60>& id, char scale) = 0;
  // The style's resource library; throws when there is none.
  virtual ZResourceLibrary* GetResources() = 0;
};

class ZTexturedStyle {
public:
  struct ColorizationSettings {
    // Strengths (0 ... 255) of the pull towards main colour i, for the
    // painter colour and images, and for the rectangle colour.
    uint8 ChangeColorToMain[5] = {0, 0, 0, 0, 0};
    uint8 ChangeRectColorToMain[5] = {0, 0, 0, 0, 0};
    // Strengths of the pull towards the control's colourise colour (only
    // the low 8 bits count; 0 or less: none).
    int32 ChangeColorByColorize = 0;
    int32 ChangeRectColorByColorize = 0;
    // Saturation flags for the main colours and for the control's colour.
    uint8 ColorizeWithSaturation = 1;
    uint8 ColorizeWithSaturationControl = 1;
    uint8 ColorizeWithBrightness = 1;
    ZColorizationBrightnessAlgorithm::Enum Algorithm = ZColorizationBrightnessAlgorithm::FullBrightness;

    // Reads prefix + each attribute name; absent ones keep defaults, but the
    // two by-colourise strengths, which default to the largest pull towards
    // main colours 0 ... 3.
    void Load(ZXmlItem& element, ZPainterStyle& style, const ColorizationSettings& defaults, ZStringT<60> prefix);
    // colour pulled towards each main colour in turn (rectangle: by the
    // rectangle strengths).
    ZColor Colorize(ZColor colour, ZPainterStyle& style, char rectangle) const;
  };

  // What a painter passes down to its images.
  struct ImageLoadingDefaults {
    ColorizationSettings Colorization;
    // The smallest destination for which an image of a painter with
    // several images is chosen.
    int32 MinW = 0;
    int32 MinH = 0;
    // Nine-slice corner sizes.
    int32 HCorner = 0;
    int32 VCorner = 0;
    // Image pixels per standard unit; never inherited, at least 1.
    int32 Oversampling = 1;
    // ZBitmapFill values of the horizontal edges, vertical edges, centre.
    uint8 HFill = ZBitmapFill::Stretch;
    uint8 VFill = ZBitmapFill::Stretch;
    uint8 Fill = ZBitmapFill::Stretch;

    void Load(ZXmlItem& element, ZPainterStyle& style, const ImageLoadingDefaults& defaults);
  };

  // What an element passes down to its state painters.
  struct PainterLoadingDefaults {
    int32 Width = 0;
    int32 Height = 0;
    uint8 MinimalSizeByCorners = 0;
    int32 CornerSize = 0;
    int32 LineWidth = 1;
    ZColorOp::Enum Op = ZColorOp::AlphaBlend;
    // Multiplied into the images, not the rectangle.
    uint8 Alpha = 255;
    ZColor Color = ZColor(0, 0, 0, 0);
    ZColor RectangleColor = ZColor(0, 0, 0, 0);
    int32 RectangleBorderX = 0;
    int32 RectangleBorderY = 0;
    int32 RectangleOfsX = 0;
    int32 RectangleOfsY = 0;
    // Brightness difference of the gradient's second colour; 0 or less: none.
    int32 Gradient = 16;
    ZGradientType::Enum GradientType = ZGradientType::VerticalDouble;
    ZCornerType::Enum CornerType = ZCornerType::Round;
    ZControlInversionAlgorithm::Enum Inversion = ZControlInversionAlgorithm::Automatic;

    // With the style's "InvertColors", colours written on this element are
    // brightness-inverted (once: inherited ones are not inverted again).
    void Load(ZXmlItem& element, ZPainterStyle& style, const PainterLoadingDefaults& defaults);
  };

  struct LoadingDefaults {
    ImageLoadingDefaults ImageDefaults;
    PainterLoadingDefaults PainterDefaults;
  };

  // One state of one element.
  class Painter : public LoadingDefaults {
  public:
    struct ColorizedBitmap {
      ZColor Key = ZColor::FromWord(0xFFFFFFFFu);
      ZBitmap Bitmap;
    };

    class Image : public ImageLoadingDefaults {
    public:
      // Most variants kept besides the one being made.
      static constexpr int VariantLimit = 32;

      ZBitmap Bitmap;
      // Most recently used first.
      ZListT<ColorizedBitmap, ZItemType::Owned, 0, 0> Variants;

      void Load(ZXmlItem& element, ZPainterStyle& style, const LoadingDefaults& defaults);
      // The bitmap recoloured towards key by the painter's settings (alpha
      // scaled by the low 8 bits of its by-colourise strength), made on
      // first use, then reused.
      ZBitmap& GetColorized(ZColor key, const ColorizationSettings& painter);
    };

    int32 Present = 0;
    ZListT<Image, ZItemType::Owned, 0, 0> Images;
    ZVector2DT<int> FirstImageSize = ZVector2DT<int>(1, 1);
    // Ratios 0 ... 1 of a descriptor that shows a value (not owned).
    const double* ValueSource = nullptr;
    const double* StartSource = nullptr;
    uint8 Arc = 0;
    uint8 Rotation = 0;
    // Radians.
    double BaseAngle = 0;

    // Loads the state element; returns the oversampling its images were
    // converted from (1 when none was).
    int Load(ZXmlItem& element, ZPainterStyle& style, const LoadingDefaults& defaults, int rescaleMode);
    void Initialize(ZPainterStyle& style);
    // Empties the images and marks the painter absent.
    void Reset();
    // area is inclusive, in the drawer's coordinates; stretch 0 draws the
    // image unscaled.
    void Paint(ZControl& control, ZDrawer& drawer, ZRectT<int> area, unsigned char alpha, char stretch);
    // The rectangle's fill and outline colours pulled towards the
    // control's colourise colour.
    void GetColors(ZControl& control, ZColor& colour, ZColor& rectangleColour) const;
    // Sets or clears the control's background-inversion flag.
    void SetupInversion(ZControl& control) const;
    // Oversampled images to one pixel per unit (for painters drawn at
    // their design size).
    void Downsample();

  private:
    Image* ChooseImage(const ZRectT<int>& area);
    void PaintRectangle(ZControl& control, ZDrawer& drawer, const ZRectT<int>& area, unsigned char alpha);
  };

  // The seven state painters of one element.
  class ControlPainter {
  public:
    enum State : int { Normal = 0, Focused, HL, FocusedHL, Clicked, ClickedHL, Disabled, StateCount };

    Painter Painters[StateCount];
    uint8 Alphas[StateCount] = {255, 255, 255, 255, 255, 255, 255};
    int32 BorderX = 0;
    int32 BorderY = 0;
    int32 ContentOffsetX = 0;
    int32 ContentOffsetY = 0;
    int32 DefLayoutBorderX = 0;
    int32 DefLayoutBorderY = 0;
    uint8 InvertClicked = 0;

    // rescaleMode: 0 converts images to pixels only when oversampled, 1
    // always, any other value never (sizes are converted still).
    void Load(ZXmlItem& element, ZPainterStyle& style, int rescaleMode);
    // Every state absent without images; borders, offsets, default layout
    // border and the invert flag 0.
    void Reset();
    // The state painter for a control state and the alpha to paint it with.
    Painter& Choose(ZControlState::Set state, uint8& alpha);
    void Paint(ZControl& control, ZDrawer& drawer, ZRectT<int> area, ZControlState::Set state, char stretch);
    // A quarter turn clockwise, for a vertical control made from a
    // horizontal one.
    void Rotate();
  };
};
