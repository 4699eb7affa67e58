#pragma once
// ZTexturedStyle: the style that paints every control from the images and
// rectangles of a style document ("zstyle", the definition of the style's
// resource library). Initialize reads the document into painters and
// descriptors and builds the per-control-type table that the geometry and
// painting read; the configuration operations choose the style file.
//
// The painter types the document is read into:
// - ColorizationSettings: how a painter's colours and images are pulled
//   towards the style's main colours (once, at loading) and towards a
//   control's colourise colour (at paint time);
// - Painter: one state of one element: images and an optional outlined,
//   filled rectangle, with a cache of colourised image variants;
// - ControlPainter: the seven state painters of one element with their
//   alphas, borders and content offsets, choosing the painter for a control
//   state.
// Painters read their style through ZPainterStyle (standard-unit conversion,
// main colours, the invert-colours flag, the style's image resources). The
// descriptors group the painters and values of one control kind (caption
// bars, knobs, trackers, buttons, check boxes, scroll bars, tab sets).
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
#include "graphics/ZAlphaMask.h"
#include "core/ZTagSet.h"
#include "data/ZXmlItem.h"
#include "gui/style/ZBaseStyle.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZPanel.h"

class ZControl;
class ZKnob;
class ZResourceLibrary;
class ZTracker;
class ZVTracker;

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

class ZTexturedStyle : public ZBaseStyle, public ZPainterStyle {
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

  // --- Descriptors: the painters and values of one control kind. Load reads
  // one element of the style document (a missing sub-element or attribute
  // gives the defaults); Clear empties the normal-state image lists.

  // The caption strip of one caption size of a captioned kind; its painter
  // paints the strip. Sizes are pixels once loaded.
  class CaptionDescriptor : public ControlPainter {
  public:
    int32 CaptionTextColorBW = 1;
    ZStdFont::Enum CaptionFont = ZStdFont::Normal;
    int32 CaptionHeight = 0;
    int32 TopBorder = 0;
    int32 CaptionImageHeight = 0;
    int32 ContentTopBorder = 0;
    int32 ContentBottomBorder = 0;
    int32 ContentLeftBorder = 0;
    int32 ContentRightBorder = 0;
    int32 CaptionTextOffset = 0;
    uint8 BackgroundUnderCaption = 0;
    uint8 PaintHighCaption = 1;
    uint8 CenterText = 1;

    // oversampling: that of the kind's body images; from 2 on the borders
    // are converted and divided by it, below 2 only the parts the caption
    // image does not fix are converted.
    void Load(ZXmlItem& element, ZTexturedStyle& style, int oversampling);
  };

  // The body of a captioned kind (window, panel, control, display, editor,
  // edit, menu) with its three caption sizes.
  class ControlWithCaptionPainter : public ControlPainter {
  public:
    CaptionDescriptor SmallCaption;
    CaptionDescriptor NormalCaption;
    CaptionDescriptor LargeCaption;

    // The body from "image", the captions from "smallcaption",
    // "normalcaption" and "largecaption".
    void Load(ZXmlItem& element, ZTexturedStyle& style);
    void Clear();
    // The caption of a caption type; null for none.
    CaptionDescriptor* GetCaption(ZCaptionType::Enum caption);
    // Body, caption strip and caption content; rect in the control's own
    // coordinates, top at 0.
    using ControlPainter::Paint;
    void Paint(ZControl& control, ZDrawer& drawer, ZTexturedStyle& style, ZRectT<int> rect,
               ZControlState::Set state);
  };

  // Knobs and rotators. The image, centre and arc painters are bound to the
  // descriptor's current ratio and origin, so a descriptor is never copied.
  class RotatorDescriptor {
  public:
    RotatorDescriptor() = default;
    RotatorDescriptor(const RotatorDescriptor&) = delete;
    RotatorDescriptor& operator=(const RotatorDescriptor&) = delete;

    int32 Enabled = 0;
    ControlPainter Image;
    ControlPainter CenterImage;
    ControlPainter Selector;
    ControlPainter Arc;
    ControlPainter Background;
    ControlPainter ValueButton;
    // Radians.
    double BaseAngle = 0.7853981633974483;
    double SelectorRatio = 0.5;
    int32 ValueButtonOffsetX = 0;
    int32 ValueButtonOffsetY = 0;
    uint8 HasCenterImage = 0;
    uint8 HasArc = 0;
    uint8 HasBackground = 0;
    uint8 EnableValueButton = 0;
    uint8 EnablePointer = 0;
    uint8 EnableMultiImage = 0;
    uint8 CenterText = 1;
    uint8 UpperCaseName = 1;
    // Written by painting, read by the bound painters during it.
    double CurrentRatio = 0;
    double CurrentOrigin = 0;
    ZStdFont::Enum FontLabel = ZStdFont::Bold;
    ZStdFont::Enum FontUnits = ZStdFont::Normal;
    ColorizationSettings LabelColorization;
    ColorizationSettings UnitsColorization;
    int32 ValueAlpha = 255;
    int32 ValueLightness = 0;

    // isRotator: the rotator elements' label font defaults to large1.
    void Load(ZXmlItem& element, ZTexturedStyle& style, char isRotator);
    void Clear();
    // The knob from its value: image (or the centre image for a value of
    // origin 0.5), arc, pointer, value button, then its name and value
    // lines under its content lock. The char argument has no effect.
    void Paint(ZTexturedStyle& style, ZDrawer& drawer, ZKnob& knob, char unused, ZControlState::Set state);
    // The text rectangle, inclusive, in the control's coordinates.
    ZRectT<int> GetClientRect(ZTexturedStyle& style, ZControl& control);
    // Enlarges width and height to the knob's name and value text.
    void GetKnobMinimalClientAreaSize(ZKnob& knob, int& width, int& height);
  };

  // Horizontal and vertical trackers and progress bars.
  class TrackerDescriptor {
  public:
    uint8 Vertical = 0;
    ControlPainter Image;
    ControlPainter Selector;
    ControlPainter ValueButton;
    ControlPainter Pointer;
    int32 SelectorOverlay = 0;
    int32 BorderSize = 0;
    int32 ValueBorderSize = 0;
    int32 ResizePointerX = 1;
    int32 ResizePointerY = 1;
    uint8 EnableValueButton = 0;
    uint8 EnablePointer = 0;

    void Load(ZXmlItem& element, ZTexturedStyle& style);
    void Clear();
    // rect enters as the control's rectangle and leaves as the track;
    // position0 and position1 are the pixels of ratio 0 and 1 along it;
    // pointerSize is 0 by 0 without pointer; buttonArea is (0, 0, -1, -1)
    // without value button.
    void GetValuePositionRange(ZControl& control, ZRectT<int>& rect, ZVector2DT<int>& pointerSize,
                               ZRectT<int>& buttonArea, int& position0, int& position1, char withValueButton);
    // Paints the track with the span between the two ratios (1.7e308: none)
    // and the value button; with pointers it runs the control's own Paint
    // first and answers 0, else 1 (the control still paints itself). The
    // drawer's clip is restored.
    char Paint(ZControl& control, ZDrawer& drawer, double value1, double value2, ZRectT<int> rect,
               ZControlState::Set state, char withValueButton);
  };

  // Buttons and caption buttons: a pressed button's content moves by the
  // content move.
  class ButtonDescriptor {
  public:
    ControlPainter Image;
    int32 ContentMoveX = 0;
    int32 ContentMoveY = 0;

    void Load(ZXmlItem& element, ZTexturedStyle& style);
  };

  // Check boxes and radio buttons: the whole control, and the box by the
  // check state.
  class CheckBoxDescriptor {
  public:
    ControlPainter Image;
    ControlPainter On;
    ControlPainter Off;
    ControlPainter Grayed;
    int32 ContentSpace = 2;

    void Load(ZXmlItem& element, ZTexturedStyle& style, ZControlType::Enum type);
    void Clear();
  };

  // The check marks of list and tree rows: masks for checked, unchecked and
  // undetermined, and their alpha.
  class ControlCheckBoxDescriptor {
  public:
    ZAlphaMask On;
    ZAlphaMask Off;
    ZAlphaMask Grayed;
    int32 Alpha = 255;

    // "iconon", "iconoff" and "icongrayed" are required.
    void Load(ZXmlItem& element, ZTexturedStyle& style);
  };

  // Scroll bars; the dark pair serves bars on a dark parent. Sizes are
  // pixels.
  class ScrollBarDescriptor {
  public:
    ControlPainter Image;
    ControlPainter Locator;
    ControlPainter ImageDark;
    ControlPainter LocatorDark;
    ZVector2DT<int> ArrowSize = ZVector2DT<int>(16, 16);
    ZVector2DT<int> MinimalLocatorSize = ZVector2DT<int>(16, 16);
    int32 ScrollBarSize = 12;

    void Load(ZXmlItem& element, ZTexturedStyle& style);
    void Clear();
  };

  // Tab sets and menu bars: the bar, an item and the selected item.
  class TabSetDescriptor {
  public:
    ControlPainter Image;
    ControlPainter Item;
    ControlPainter SelectedItem;

    void Load(ZXmlItem& element, ZTexturedStyle& style);
    void Clear();
  };

  // --- Caption bars: a captioned control owns its bar (a caption panel of
  // child controls) under CaptionInstanceTag. ZTexturedStyleCaptions.cpp.
  static constexpr int32 CaptionInstanceTag = ZFourCC("CCDE");
  static constexpr int32 CaptionButtonSlotTag = ZFourCC("CSBC");
  class ControlCaptionInstance {
  public:
    class ZCaptionContentDummy;
    // The bar: laid out over the top of the control, outside its layouts.
    class ZCaptionPanel : public ZPanel {
    public:
      ZCaptionPanel(ZControl& control, CaptionDescriptor& descriptor);
      // A left double click runs OnClick at once.
      int Event(const ZSystemEventParams& event) override;
      void PostProcessMinimalSize(ZVector2DT<int>& size) override;
      // A handler of the captioned control (a member taking
      // ZOnNotifyParams&), run for a click on the bar.
      template <auto Handler>
      void Forward(ZOnClickParams& params) {
        ZOnNotifyParams notify(params.Control, params.Data);
        if (Parent) (void)(Parent->*Handler)(notify);
      }
      CaptionDescriptor* Descriptor;
      ZCaptionContentDummy* Dummy;
    };
    // The part of the bar the caption text is drawn in.
    class ZCaptionContentDummy : public ZPanel {
    public:
      ZCaptionContentDummy(ZCaptionPanel& panel, CaptionDescriptor& descriptor);
      void GetMinimalClientAreaSize(int& width, int& height) override;
      void InitializeControl() override;
      CaptionDescriptor* Descriptor;
      bool Detecting = false;
    };
    class ZCaptionButtonControl : public ZButton {
    public:
      ZCaptionButtonControl(ZCaptionPanel& panel, const ZStringT<60>& name, const ZContent& content);
      // Tells the slot of its caption button that it is gone.
      ~ZCaptionButtonControl() override;
      ZCaptionPanel* Panel;
      // Placed after the button when it asks for a gap; a child of the panel.
      ZControl* Spacer = nullptr;
      ZCaptionButtonControl** Slot = nullptr;
    };
    // Kept by a user caption button under CaptionButtonSlotTag: the bar
    // button made for it, deleted with the caption button.
    class SpecialCaptionButtonTag {
    public:
      SpecialCaptionButtonTag() = default;
      SpecialCaptionButtonTag(const SpecialCaptionButtonTag&) = delete;
      SpecialCaptionButtonTag& operator=(const SpecialCaptionButtonTag&) = delete;
      ~SpecialCaptionButtonTag();
      ZCaptionButtonControl* Button = nullptr;
    };

    // The bar with its panel, the style's double-click handler on the panel
    // and the control's right-click handler on the text area; the caller
    // stores it under CaptionInstanceTag and calls Update.
    static ControlCaptionInstance* Create(ZTexturedStyle& style, ZControl& control, CaptionDescriptor& descriptor);
    // Rebuilds the bar: the text area, the user buttons by sort order, then
    // collapse, minimise, maximise and close; hidden without a caption.
    void Update(ZTexturedStyle& style, ZControl& control);
    // Creates, updates, shows or hides the button of one slot; true when it
    // created it.
    bool ManageButton(ZCaptionButtonControl*& slot, int show, ZTexturedStyle& style, const ZStringT<60>& name,
                      const ZContent& content, ZEvent<ZOnClickParams>::Handler click,
                      ZEvent<ZOnClickParams>::Handler rightClick, char gapAfter, ZCaptionButton* button = nullptr);

    ZCaptionPanel* CaptionPanel = nullptr;
    ZCaptionButtonControl* CloseButton = nullptr;
    ZCaptionButtonControl* MinimizeButton = nullptr;
    ZCaptionButtonControl* MaximizeButton = nullptr;
    ZCaptionButtonControl* HelpButton = nullptr;
    ZCaptionButtonControl* CollapseButton = nullptr;
    int32 ButtonCount = 0;
  };
  // The caption text or content of a control over its bar's text area;
  // exceptions stay inside.
  void PaintCaptionContent(ZControl& control, ZDrawer& drawer);
  ZControl* GetCaptionButtonControl(ZControl& control, ZCaptionButton& button) override;
  // Double click on a caption: collapse, maximise or shrink the control.
  void OnCaptionClick(ZOnClickParams& params);

  // --- The style

  static constexpr char ID[] = "ZTexturedStyle";
  // Style files live in the resource folder under this name plus ".zstyle";
  // the fallback when the settings name none (or none that loads).
  static constexpr char FallbackStyleName[] = "Neon";

  // Empty painters and descriptors, no table entries, DPI factor 1; loads
  // nothing.
  ZTexturedStyle();
  // Derived styles first (with shared resources they forget the library,
  // which only this style deletes).
  ~ZTexturedStyle() override;

  ZStyleInfo GetInfo() const override;
  // A new default-constructed textured style.
  ZStyle* Duplicate() override;
  // Reads every element of the style document (see the class comment).
  // Throws "Style resources have not been loaded." without a library and
  // the loaders' ZExceptions; a failed call leaves the style to be
  // initialised again.
  void Initialize(ZWindowsModule& module) override;
  // Loads the style file the settings' "Style" names from the resource
  // folder (a name with a path separator counts as absent), else "Neon",
  // else the first style file there; then the base style's keys. With
  // shared resources only the keys are taken. Throws "No styles are
  // available. Please reinstall the software." when the folder has none.
  void LoadConfiguration(ZXmlItem& settings) override;
  // The base style's keys and "Style".
  void SaveConfiguration(ZXmlItem& settings) override;
  // False when "Style" differs from the current style name (case and
  // diacritics ignored), else the base style's answer.
  bool IsSameConfiguration(ZXmlItem& settings) override;
  // This style or a copy prepared for the window's DPI factor: copies are
  // made on first need and reused; a copy that cannot be built gives this
  // style.
  ZStyle* GetStyleForWindow(ZControl& window) override;
  // A new configuration window (ZTexturedStyleConfiguration) for parent,
  // not shown and not modal; the caller shows and deletes it.
  ZControl* ShowConfiguration(ZControl& parent) override;

  // The border of a control type's table entry; flag is not used.
  ZVector2DT<int> GetBorderSize(ZControlType::Enum type, bool flag) override;
  // 0 for kinds without captions and for caption type none; else the
  // caption height, plus the top border unless windowBorder.
  int GetCaptionHeight(ZControlType::Enum type, ZCaptionType::Enum caption, bool windowBorder) override;
  CaptionDescriptor* GetCaptionDescriptor(ZControlType::Enum type, ZCaptionType::Enum caption);
  // The body painter of a captioned kind; null for the other kinds.
  ControlWithCaptionPainter* GetCaptionedPainter(ZControlType::Enum type);

  // --- Painting and control geometry (user-interface thread)
  // No value, as tracker painting takes it.
  static constexpr double NoTrackerValue = 1.7e308;
  // The whole look of control; true when its own painting still has to run.
  bool PaintBackground(ZControl& control, ZDrawer& drawer) override;
  void PreparePainting(ZControl& control) override { SetupControlInversion(control); }
  // The background-inversion flag from the painter that draws control.
  void SetupControlInversion(ZControl& control);
  bool IsInverted(ZControl& control, ZControlState::Set state) override;
  void SetupControlClientArea(ZControl& control, ZRectT<int>& outer, ZRectT<int>& inner) override;
  ZVector2DT<int> ClientAreaSizeToSize(ZControl& control, ZVector2DT<int> clientSize, char flag) override;
  ZVector2DT<int> GetCollapsedControlSize(ZControl& control) override;
  // Attaches (or updates) the caption bar of a captioned control; with no
  // free tag slot the control goes without one.
  void InitControl(ZControl& control) override;
  void DestroyControl(ZControl& control) override;
  // The two values a tracker paints: both ratios, or NoTrackerValue and the
  // only ratio, or NoTrackerValue twice.
  static void GetTrackerValues(ZControl& tracker, double& value1, double& value2);
  // The rotator or knob descriptor for control's container (editor
  // containers keep the plain one).
  RotatorDescriptor& GetRotatorDescriptor(ZControl& control);

  // --- Item painting (rows, check marks, tree lines, tabs, menu-bar items,
  // splitter bars)
  void PaintControlCheck(ZControl& control, ZDrawer& drawer, ZListItemState::Set state,
                         const ZRectT<int>& rect) override;
  void PaintControlItem(ZControl& control, ZDrawer& drawer, const ZRectT<int>& rect, ZListItemState::Set state,
                        bool current) override;
  void PaintTreeControlParentCross(ZControl& control, ZDrawer& drawer, const ZRectT<int>& box, int x, int y,
                                   bool open) override;
  void PaintTreeControlLine(ZControl& control, ZDrawer& drawer, int x1, int y1, int x2, int y2) override;
  void PaintTabSetButton(ZControl& control, ZDrawer& drawer, ZRectT<int> rect, bool selected) override;
  void PaintMenuBarItem(ZControl& control, ZDrawer& drawer, ZRectT<int> rect, bool selected, bool enabled) override;
  void PaintSplitter(ZControl& control, ZDrawer& drawer, ZRectT<int> rect, ZOrientation::Enum orientation,
                     bool dragging) override;

  // Value controls and scroll bars through the descriptors. A tracker's
  // value button shows while its value flag StyleDescriptor is set; a
  // track without length gives the ratio 0.
  double GetTrackerRatio(ZTracker& tracker, int position) override;
  ZRectT<int> GetTrackerButtonArea(ZTracker& tracker) override;
  ZRectT<int> GetVTrackerButtonArea(ZVTracker& tracker) override;
  // The plain "rotator" descriptor for rotators, the "knob" one otherwise.
  void GetKnobMinimalClientAreaSize(ZKnob& knob, int& x, int& y) override;
  // The arrow size along the bar; the mouse and cursor place the locator
  // as painting does before the bar's default routines run.
  int GetScrollBarArrowSize(ZScrollBar& bar) override;
  int ProcessScrollBarMouseEvent(ZScrollBar& bar, const ZSystemEventParams& event) override;
  int GetScrollBarCursor(ZScrollBar& bar, const ZVector2DT<int>& position, ZCursor** cursor) override;

  // ZPainterStyle, answered by the base style.
  int ConvertStandardX(int v) override { return ZBaseStyle::ConvertStandardX(v); }
  int ConvertStandardY(int v) override { return ZBaseStyle::ConvertStandardY(v); }
  double GetResizeFactor() override { return ZBaseStyle::GetResizeFactor(); }
  ZColor GetMainColor(int index) override { return MainColors[index >= 0 && index < 5 ? index : 0]; }
  bool GetInvertColors() override { return InvertColors != 0; }
  void LoadStyleBitmap(ZBitmap& bitmap, const ZStringT<60>& id, char scale) override {
    ZBaseStyle::LoadStyleBitmap(bitmap, id, scale);
  }
  ZResourceLibrary* GetResources() override { return ZBaseStyle::GetResources(); }

  // --- State (filled by Initialize)

  // What the geometry and painting read per control type. Painter is not
  // owned; null for empty, nobackground and static.
  struct ControlTypeEntry {
    int32 BorderX = 0;
    int32 BorderY = 0;
    int32 ContentOffsetX = 0;
    int32 ContentOffsetY = 0;
    uint8 InvertClicked = 0;
    ControlPainter* Painter = nullptr;
  };
  ControlTypeEntry ControlTypes[ZControlType::Count];

  ControlWithCaptionPainter WindowPainter;
  ControlWithCaptionPainter PanelPainter;
  ControlWithCaptionPainter ControlKindPainter;
  ControlWithCaptionPainter MenuPainter;
  ControlWithCaptionPainter EditPainter;
  ControlWithCaptionPainter OwnDisplayPainter;
  ControlWithCaptionPainter OwnEditorPainter;
  ControlPainter OwnValuePainter;
  ControlPainter OwnSelectorPainter;
  // Not owned: the own painter when the document has the element, else the
  // control kind's painter (display, editor) or the edit body (value,
  // selector).
  ControlWithCaptionPainter* DisplayPainter = &ControlKindPainter;
  ControlWithCaptionPainter* EditorPainter = &ControlKindPainter;
  ControlPainter* ValuePainter = &EditPainter;
  ControlPainter* SelectorPainter = &EditPainter;

  ButtonDescriptor Button;
  ButtonDescriptor CaptionButton;
  CheckBoxDescriptor CheckBox;
  CheckBoxDescriptor RadioButton;
  TrackerDescriptor Tracker;
  TrackerDescriptor VTracker;
  TrackerDescriptor ProgressBar;
  RotatorDescriptor Rotator;
  RotatorDescriptor Knob;
  // By container: in a control, in a display, in an editor.
  enum Container : int { InControl = 0, InDisplay, InEditor, ContainerCount };
  // Not owned: the own variant when its element is enabled, else the plain
  // descriptor.
  RotatorDescriptor* RotatorIn[ContainerCount] = {&Rotator, &Rotator, &Rotator};
  RotatorDescriptor* KnobIn[ContainerCount] = {&Knob, &Knob, &Knob};
  RotatorDescriptor OwnRotatorIn[ContainerCount];
  RotatorDescriptor OwnKnobIn[ContainerCount];
  ScrollBarDescriptor HScrollBar;
  ScrollBarDescriptor VScrollBar;
  TabSetDescriptor TabSet;
  TabSetDescriptor MenuBar;
  ControlCheckBoxDescriptor ControlCheckBox;
  ControlPainter ListSelector;
  ControlPainter ListSelectedItem;
  ControlPainter MenuSelector;
  ControlPainter MenuSelectedItem;
  int32 TreeParentCrossOffset = 3;
  int32 TreeInvertLineColor = 0;
  ControlPainter SplitterVImage;
  ControlPainter SplitterHImage;

  // The style file in use, without extension.
  ZStringT<60> StyleName;
  // The screen scale this style's images and metrics were prepared for.
  double DPIFactor = 1.0;
  // A copy of the settings last given to LoadConfiguration.
  ZXmlItem StoredConfiguration{ZStringT<60>("StyleConfiguration")};
  // Owned copies for other DPI factors, made by GetStyleForWindow.
  ZPointerList<ZTexturedStyle, 0> DerivedStyles;

private:
  void DeleteDerivedStyles();
  void BuildControlTypeTable();
  // Loads folder/name.zstyle as the resource library.
  void LoadStyleFile(const ZStringT<60>& folder, const ZStringT<60>& name);
  void PaintCheckBoxBackground(ZControl& control, ZDrawer& drawer, const ZRectT<int>& area, ZControlState::Set state);
  void PaintScrollBarBackground(ZControl& control, ZDrawer& drawer, const ZRectT<int>& area,
                                ZControlState::Set state);
  // The inversion of an item's content from painter under the control's
  // own state ("By the parent": as the control's background was painted).
  void SetupItemInversion(ZControl& control, ControlPainter& painter);
};
