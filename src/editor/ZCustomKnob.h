#pragma once
// ZCustomKnob: the skinned value control of the plug-in editor, whose
// picture comes from image strips of the bitmap repository. It shows the
// ratio of its value as a frame of a vertical strip (optionally blending
// neighbouring frames), an image revealed along an arc, a rotated image and
// a highlight between the value's origin and its ratio; fillers reveal one
// image progressively instead; the value's text may be drawn inside. It is
// changed by the dragging, wheel and keys of its base.
//
// User-interface thread. LoadCustomDefinition throws ZException for an
// impossible frame geometry; painting never throws but for a font that
// cannot be loaded at all.
#include <vector>

#include "editor/ZCustomControlWithFont.h"
#include "graphics/images/ZBitmapRepository.h"

class ZDrawer;
class ZParameter;

class ZCustomKnob : public ZCustomControlWithFollow {
public:
  // The value is owned when ownsValue is set (the editor passes 0).
  ZCustomKnob(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue);
  ~ZCustomKnob() override = default;

  // Paints the knob; true only when it has nothing of its own to draw (no
  // image, no units inside), so the default value content is painted.
  bool PaintBackground(ZDrawer& drawer) override;
  // The manual's section of the type: its name, what it is for and how it
  // is used (main thread; allocates the item's texts).
  void GetHelpInfo(ZXmlItem& item) override;
  // A finished drag repaints the whole window (controls showing units while
  // this knob is dragged change back).
  void FinishDragging() override;
  // Reads the knob's keys; sets width and height. Throws "Incorrect image
  // size {1} not vertically divisible by ImageHeight {0}." and "Height not
  // available.".
  virtual void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository);

  // The ratio painted (0..1) and the value's origin.
  double GetPaintRatio() const;
  double GetPaintOrigin() const;

  ZBitmapSet Image, ImageDisabled, ImageArc, ImageArcDisabled, ImageRotated, ImageRotatedDisabled, ImageHighlight,
      ImageHighlightDisabled;
  uint8 BitmapAlpha = 255;
  double BaseAngle = 0;  // radians
  int32 FrameHeight = 0;
  int32 FrameCount = 2;
  bool SquareFrames = true;
  bool SquareFramesDerived = false;
  uint8 Blend = 0;
  uint8 FillerInverted = 0;
  uint8 AlwaysShowArc = 0;
  std::vector<int32> FillerX, FillerY;
  ZVector2DT<int> Corner;
  bool ShowControlState = false;
  ZVector2DT<double> GuiScale = ZVector2DT<double>(1, 1);
  uint8 UnitsInside = 0;
  uint8 UnitsInsideWhenDragging = 0;
  uint8 UnitsDepthWhenNotDragging = 255;
  ZColor UnitsColor = ZColor(255, 255, 255, 255);
  ZColor UnitsBgColor = ZColor(255, 255, 255, 255);
  ZVector2DT<int> UnitsBorder;
  // Borrowed; its value text is shown inside when set.
  ZParameter* UnitsParameter = nullptr;

protected:
  // The set and state alpha of the alpha rule: the normal set at 255 while
  // enabled; disabled, the disabled set at 255 when it has an image, else
  // the normal one at the disabled alpha.
  ZBitmapSet& ChooseSet(ZBitmapSet& normal, ZBitmapSet& disabled, uint8& state) const;
  void PaintFrames(ZDrawer& drawer, const ZRectT<int>& client, double r);
  void PaintHighlight(ZDrawer& drawer, const ZRectT<int>& client, double r, double o);
  void PaintUnitsInside(ZDrawer& drawer, int w, int h);
};

// The nominal size of a set: that of its last (largest) member; (0, 0)
// for an empty set.
ZVector2DT<int> ZNominalSize(const ZBitmapSet& set);
// The set a control paints with: its image when enabled; when disabled its
// disabled image, or else its image at disabledAlpha (state gets the alpha
// factor: 255 unless dimmed).
ZBitmapSet* ZImageForState(ZBitmapSet& image, ZBitmapSet& disabled, bool enabled, uint8 disabledAlpha,
                           uint8& state);
// Empties a set and loads the named image into it (nothing for an empty
// name), recoloured, from the repositories only.
void ZLoadCustomSet(ZBitmapSet& set, const ZStringT<60>& name, ZBitmapRepository* repository,
                    const ZColorizationSettings& settings);
