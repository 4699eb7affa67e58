// The array graph's painting: fill down to the base line, outline and dots
// in the graph's colour at their opacities, clipped to the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/graphs/ZArrayGraph.h"
#include "gui/graphs/ZGraphEditor.h"
#include "support/ZDrawerLogText.h"
#include "support/ZGraphEditorTest.h"

namespace ZArrayGraphPaintTests {
namespace {

class Recorder : public ZDrawer {
public:
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(100, 100, 100, 200); }
  int ConvertStandardX(int v) override { return v * 2; }
  ZRectT<int> GetClipRect() const override { return Clip; }
  void SetClipRect(const ZRectT<int>& r) override { Clip = r; }
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double>>& p, int baseY, ZGraphColors& colours, ZColorOp::Enum,
                            const ZVector2DT<int>&) override {
    Log.push_back("fill " + std::to_string(p.GetCount()) + " to " + std::to_string(baseY) + " " +
                  ZLogText(colours.GetColor(0)));
  }
  void PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double>>& upper, ZPolygonT<ZVector2DT<double>>& lower,
                                    ZColor c, ZColorOp::Enum, const ZVector2DT<int>&) override {
    Log.push_back("interval " + std::to_string(upper.GetCount()) + "," + std::to_string(lower.GetCount()) + " " +
                  ZLogText(c));
  }
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double>>& p, const ZLineParams& params,
                               const ZVector2DT<int>&) override {
    Log.push_back("line " + std::to_string(p.GetCount()) + " w" + std::to_string(params.Width) + " " +
                  ZLogText(params.Color));
  }
  void FillCircle(ZVector2DT<int> centre, int radius, ZColor c, ZColorOp::Enum) override {
    Log.push_back("dot " + std::to_string(centre.x) + "," + std::to_string(centre.y) + " r" + std::to_string(radius) +
                  " " + ZLogText(c));
  }
  ZRectT<int> Clip = ZRectT<int>(-1000, -1000, 1000, 1000);
  std::vector<std::string> Log;
};

TEST(ZArrayGraphPaint, FillLineAndDotsAtTheirOpacitiesInsideTheClip) {
  ZGraphEditorHost host;
  ZGraphEditor& editor = host.Editor;
  editor.Field = ZRectT<int>(0, 0, 3, 10);
  ZArrayGraphFromListWithCopyT<float> graph;
  std::vector<float> source = {0.5f, 0.0f, 2.0f, 0.5f};
  graph.Source = &source;
  graph.PreparePainting();
  graph.FillAlpha = 0.5f;
  graph.LineAlpha = 1.0f;
  graph.LineWidth = 2;
  graph.DotAlpha = 0.25f;
  graph.DotRadius = 3;
  Recorder d;
  graph.Paint(editor, d);
  // Colour alpha 200; the base line at value 0 is row 10; the point at 0
  // gets no dot, the one above the range sits at the top.
  EXPECT_EQ(d.Log, (std::vector<std::string>{"fill 4 to 10 64646464", "line 4 w4 646464c8", "dot 0,5 r6 64646432",
                                             "dot 2,0 r6 64646432", "dot 3,5 r6 64646432"}));
  // Interval mode: the second copy, 2 pixels up, filled between.
  graph.CurveFlags = ZFunctionGraphBaseT<ZArrayGraphBase>::Interval;
  graph.Source2 = &source;
  graph.DotAlpha = 0;
  graph.PreparePainting();
  d.Log.clear();
  graph.Paint(editor, d);
  EXPECT_EQ(d.Log, (std::vector<std::string>{"interval 4,4 64646464", "line 4 w4 646464c8", "line 4 w4 646464c8"}));
  // A field outside the clip paints nothing.
  d.Clip = ZRectT<int>(100, 100, 200, 200);
  d.Log.clear();
  graph.Paint(editor, d);
  EXPECT_TRUE(d.Log.empty());
}

}  // namespace
}  // namespace ZArrayGraphPaintTests
