#pragma once
// ZGraph: one layer of a graph editor (a curve, a set of lines, a point
// field). The editor lists it without owning it, asks it for its range and
// colour, forwards zoom changes, events and painting, and stores its state;
// a graph leaves its editor's list when it is destroyed. Graphs live on the
// user-interface thread; nothing here waits, and only the text forms and
// the overlay painter allocate.
#include "core/ZTypes.h"
#include "graphics/ZColor.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControl.h"
#include "gui/presets/ZPresetBase.h"
#include "gui/style/ZStyle.h"
#include "gui/values/ZTypeStorage.h"

class ZCursor;
class ZDocumentationContext;
class ZGraphEditor;
class ZXmlItem;
struct ZSystemEventParams;

class ZGraph : public ZPresetBase {
public:
  // GraphFlags bits. The base reads only the first four.
  enum : uint8 {
    Interactive = 0x01,  // receives input events and cursor queries
    Visible = 0x02,      // painted and asked for help
    Overlay = 0x04,      // painted by an overlay painter when drawing is not on the GPU
    OnTop = 0x08,        // painted in the second pass
    ShowName = 0x10,     // graphs that paint their Name do so
    FollowZoomX = 0x20,  // ranged graphs show the part of X the view window selects
    FollowZoomY = 0x40,
  };

  // A child control of the editor painting one graph on its own, so that
  // the graph can be repainted alone. It takes no input and covers the
  // editor's OverlayRect.
  class ZOverlayPainter : public ZControl {
  public:
    ZOverlayPainter(ZGraphEditor& editor, ZGraph& graph);
    // The graph paints in the editor's coordinates, as when the editor
    // paints it.
    void Paint(ZDrawer& drawer) override;

    ZGraph* Graph;
    ZGraphEditor* Editor;
  };

  ZGraph() = default;
  ZGraph(const ZGraph&) = delete;
  ZGraph& operator=(const ZGraph&) = delete;
  // Leaves the editor's list (deleting the overlay painter) and deletes an
  // owned auxiliary object of kind 2.
  ~ZGraph() override;

  // The colour the graph paints with: the drawer's StdColor, or Color with
  // that colour's alpha scaled by Opacity; never fully transparent.
  virtual ZColor GetColorValue(ZGraphEditor& editor, ZDrawer& drawer);
  // The data range the graph covers, in its own units.
  virtual void GetRange(double& minX, double& maxX, double& minY, double& maxY) {
    minX = 0;
    maxX = 1;
    minY = 0;
    maxY = 1;
  }
  virtual void Paint(ZGraphEditor& editor, ZDrawer& drawer) {
    (void)editor;
    (void)drawer;
  }
  virtual ZVector2DT<int> GetMinClientSize(ZGraphEditor& editor) {
    (void)editor;
    return ZVector2DT<int>(0, 0);
  }
  // Non-zero when the graph handled the mouse or keyboard event.
  virtual int Event(ZGraphEditor& editor, const ZSystemEventParams& params) {
    (void)editor;
    (void)params;
    return 0;
  }
  // The cursor number the graph wants at the point; -1: no opinion.
  virtual int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) {
    (void)editor;
    (void)point;
    (void)cursor;
    return -1;
  }
  virtual void GetHelpInfo(ZXmlItem& item) { (void)item; }
  virtual void PrepareGenerateDoc(ZGraphEditor& editor) { (void)editor; }
  virtual void ForwardGenerateDoc(ZGraphEditor& editor, ZDocumentationContext& context) {
    (void)editor;
    (void)context;
  }
  // After every change of the editor's view window and of its field.
  virtual void Zoomed(ZGraphEditor& editor) { (void)editor; }
  // True when something was written.
  virtual char SaveState(ZXmlItem& item) {
    (void)item;
    return 0;
  }
  virtual void LoadState(ZXmlItem& item) { (void)item; }

  bool IsVisible() const { return (GraphFlags & Visible) != 0; }
  void SetVisible(bool visible) { SetFlag(Visible, visible); }
  void SetFlag(uint8 flag, bool on) { GraphFlags = uint8(on ? (GraphFlags | flag) : (GraphFlags & ~flag)); }

  // The rule of GetColorValue over a given standard colour.
  ZColor ColorFrom(ZColor base) const;

  // The kind of the owned auxiliary object: 2 is deleted with the graph.
  enum : int32 { AuxiliaryNone = 0, AuxiliaryOwned = 2 };
  struct Auxiliary {
    virtual ~Auxiliary() = default;
  };

  ZGraphEditor* Editor = nullptr;             // borrowed; null outside an editor
  ZOverlayPainter* OverlayPainter = nullptr;  // a child of the editor
  ZStdColor::Enum StdColor = ZStdColor::Shape;
  ZColor Color = ZColor(255, 255, 255, 0);  // alpha 0: unset
  float Opacity = 1.0f;
  ZStringT<60> Name;
  int32 AuxiliaryKind = AuxiliaryNone;
  Auxiliary* AuxiliaryObject = nullptr;
  ZTypeStorage<char, char> Bound{0, 1};
  uint8 GraphFlags = Interactive | Visible | ShowName | FollowZoomX | FollowZoomY;
};
