#pragma once
// What the paired drawing benchmarks share: a bitmap drawer that records
// every drawing call as a call on another drawer (to replay a frame's
// drawing without what produced it), and the font system over a private
// folder holding Roboto and DejaVu Sans, so the skin's texts draw with the
// faces the tests use.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/ZFile.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "support/ZScopedEnvironment.h"

namespace ZBenchDrawing {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Call = std::function<void(ZDrawer&)>;

// The bitmap drawer writing down every drawing call it is asked to do, as a
// call on another drawer. Images are held by address: the style keeps them.
class RecordingDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  std::vector<Call>* Into = nullptr;
  bool Unrecorded = false;

#define Z_RECORD(call)                                                  \
  do {                                                                  \
    if (Into) Into->push_back([=](ZDrawer& d) { d.call; });             \
    ZDrawerToZBitmap::call;                                             \
  } while (0)
  void SetControlState(ZControlState::Set s) override { Z_RECORD(SetControlState(s)); }
  void SetClipRect(const R& r) override { Z_RECORD(SetClipRect(r)); }
  void PatBltFromRect(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.PatBltFromRect(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::PatBltFromRect(dest, bitmap, src, alpha, op);
  }
  void BitBlt(R dest, ZBitmap& bitmap, V pos, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.BitBlt(dest, *b, pos, alpha, op); });
    ZDrawerToZBitmap::BitBlt(dest, bitmap, pos, alpha, op);
  }
  void AlphaMask(R dest, ZAlphaMask& mask, V pos, ZColor colour, ZColorOp::Enum op) override {
    ZAlphaMask* m = &mask;
    if (Into) Into->push_back([=](ZDrawer& d) { d.AlphaMask(dest, *m, pos, colour, op); });
    ZDrawerToZBitmap::AlphaMask(dest, mask, pos, colour, op);
  }
  void StretchBlt(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBlt(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBlt(dest, bitmap, src, alpha, op);
  }
  void StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltF(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBltF(dest, bitmap, src, alpha, op);
  }
  void BitBltImage(R dest, ZBitmap& bitmap, V pos, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.BitBltImage(dest, *b, pos, alpha, op); });
    ZDrawerToZBitmap::BitBltImage(dest, bitmap, pos, alpha, op);
  }
  void BitBltImage(R dest, ZAlphaMask& mask, V pos, ZColor colour, ZColorOp::Enum op) override {
    ZAlphaMask* m = &mask;
    if (Into) Into->push_back([=](ZDrawer& d) { d.BitBltImage(dest, *m, pos, colour, op); });
    ZDrawerToZBitmap::BitBltImage(dest, mask, pos, colour, op);
  }
  void StretchBltH(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltH(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBltH(dest, bitmap, src, alpha, op);
  }
  void StretchBltV(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltV(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBltV(dest, bitmap, src, alpha, op);
  }
  void RotatedBlt(R dest, ZBitmap& bitmap, R src, float angle, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.RotatedBlt(dest, *b, src, angle, alpha, op); });
    ZDrawerToZBitmap::RotatedBlt(dest, bitmap, src, angle, alpha, op);
  }
  void StretchBltArc(R dest, ZBitmap& bitmap, R src, double a1, double a2, uint8 alpha,
                     ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltArc(dest, *b, src, a1, a2, alpha, op); });
    ZDrawerToZBitmap::StretchBltArc(dest, bitmap, src, a1, a2, alpha, op);
  }
  void AlignedTextOutCore(ZFont& font, R rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    ZFont* f = &font;
    if (Into) Into->push_back([=](ZDrawer& d) { d.AlignedTextOutCore(*f, rect, text, flags, colour, op); });
    ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
  }
  void LineTo(const V& p, const ZLineParams& params) override { Z_RECORD(LineTo(p, params)); }
  void Line(const V& a, const V& b, const ZLineParams& params) override { Z_RECORD(Line(a, b, params)); }
  void LineToF(const ZVector2DT<double>& p, const ZLineParams& params) override { Z_RECORD(LineToF(p, params)); }
  void LineF(const ZVector2DT<double>& a, const ZVector2DT<double>& b, const ZLineParams& params) override {
    Z_RECORD(LineF(a, b, params));
  }
  void LineFinish() override { Z_RECORD(LineFinish()); }
  void Rectangle(R r, ZColor c, ZColorOp::Enum op) override { Z_RECORD(Rectangle(r, c, op)); }
  void FillRectangle(R r, ZColor c, ZColorOp::Enum op) override { Z_RECORD(FillRectangle(r, c, op)); }
  void FillRectangleGradient(R r, ZColor a, ZColor b, ZOrientation::Enum o, ZColorOp::Enum op) override {
    Z_RECORD(FillRectangleGradient(r, a, b, o, op));
  }
  void RoundRectangle(R r, int radius, ZColor c, ZColorOp::Enum op) override {
    Z_RECORD(RoundRectangle(r, radius, c, op));
  }
  void FillRoundRectangle(R r, int radius, ZColor c, ZColorOp::Enum op) override {
    Z_RECORD(FillRoundRectangle(r, radius, c, op));
  }
  void Circle(V centre, int radius, ZColor c, ZColorOp::Enum op) override { Z_RECORD(Circle(centre, radius, c, op)); }
  void FillCircle(V centre, int radius, ZColor c, ZColorOp::Enum op) override {
    Z_RECORD(FillCircle(centre, radius, c, op));
  }
  void FillTriangle(V a, V b, V c, ZColor colour, ZColorOp::Enum op) override {
    Z_RECORD(FillTriangle(a, b, c, colour, op));
  }
  void PolyLine(ZPolygonT<V>& polygon, const ZLineParams& params, const V& offset) override {
    if (Into) Into->push_back([p = polygon, params, offset](ZDrawer& d) mutable { d.PolyLine(p, params, offset); });
    ZDrawerToZBitmap::PolyLine(polygon, params, offset);
  }
  void PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params, const V& offset) override {
    if (Into) Into->push_back([p = polygon, params, offset](ZDrawer& d) mutable { d.PolyLineF(p, params, offset); });
    ZDrawerToZBitmap::PolyLineF(polygon, params, offset);
  }
  void FillPolygon(ZPolygonT<V>& polygon, ZColor c, ZColorOp::Enum op, const V& offset) override {
    if (Into) Into->push_back([p = polygon, c, op, offset](ZDrawer& d) mutable { d.FillPolygon(p, c, op, offset); });
    ZDrawerToZBitmap::FillPolygon(polygon, c, op, offset);
  }
  void FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor c, ZColorOp::Enum op, const V& offset) override {
    if (Into)
      Into->push_back([p = polygon, c, op, offset](ZDrawer& d) mutable { d.FillPolygonF(p, c, op, offset); });
    ZDrawerToZBitmap::FillPolygonF(polygon, c, op, offset);
  }
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                               const V& offset) override {
    if (Into)
      Into->push_back([p = polygon, params, offset](ZDrawer& d) mutable { d.PaintHorizontalPolyLine(p, params, offset); });
    ZDrawerToZBitmap::PaintHorizontalPolyLine(polygon, params, offset);
  }
  // Graphs are no skin's: a frame using them is reported, not replayed.
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY, ZGraphColors& colours,
                            ZColorOp::Enum op, const V& offset) override {
    Unrecorded = Unrecorded || Into;
    ZDrawerToZBitmap::PaintHorizontalGraph(polygon, baseY, colours, op, offset);
  }
  void PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper, ZPolygonT<ZVector2DT<double> >& lower,
                                    ZColor c, ZColorOp::Enum op, const V& offset) override {
    Unrecorded = Unrecorded || Into;
    ZDrawerToZBitmap::PaintHorizontalIntervalGraph(upper, lower, c, op, offset);
  }
  void SetPixel(const V& p, ZColor c) override { Z_RECORD(SetPixel(p, c)); }
#undef Z_RECORD
};

struct Fonts {
  ZScopedEnvironment Env;
  std::filesystem::path Root;
  Fonts() {
    char pattern[] = "/tmp/zskinbenchXXXXXX";
    Root = mkdtemp(pattern);
    Env.Set("XDG_DATA_DIRS", (Root / "global").string());
    Env.Set("XDG_DATA_HOME", (Root / "user").string());
    Env.Set("HOME", (Root / "home").string());
    ZFile::SystemPath::ResetForTesting();
    const std::filesystem::path fonts = Root / "global/Pellwick/Fonts";
    std::filesystem::create_directories(fonts);
    std::filesystem::create_directories(Root / "home");
    const std::string roboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-";
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
      std::filesystem::copy_file(roboto + style + ".ttf", fonts / (std::string("Roboto-") + style + ".ttf"));
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts / "DejaVuSans.ttf");
    ZFont::Init();
  }
  ~Fonts() {
    ZFont::Close();
    ZFile::SystemPath::ResetForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
};

}  // namespace ZBenchDrawing
