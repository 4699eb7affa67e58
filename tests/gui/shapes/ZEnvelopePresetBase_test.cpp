/*
 * Tests how envelope presets are saved, loaded and shown as thumbnails. GetGraphImage is checked
 * first, with a drawer that records the polyline it is asked for, so exact coordinates can be
 * compared without any pixels. The preset tests then write an envelope into a ZXmlItem and bring
 * it back, either through preset managers and the library file or as a 48 x 48 picture. In both
 * cases points saved on one X range are mapped onto the range of the envelope that loads them.
 */
#include "gui/shapes/ZEnvelopePresetBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "dsp/ZEnvelope.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZGraphWithRanges.h"
#include "gui/presets/ZPresetManager.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZEnvelopeGraphPresetManager.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZSnapshotTest.h"

namespace ZEnvelopePresetBaseTests {
namespace {

// Casts each character on its own, so it suits only names made of plain ASCII.
std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}

const std::string SnapshotsDir = std::string(VANDRELL_TESTS_DIR) + "/gui/shapes/snapshots/";

// A graph whose presets are an envelope's, counting its loads.
class PresetGraph : public ZEnvelopePresetBaseT<ZGraphWithRanges<ZGraphWithRangesBase>> {
public:
  ZEnvelope* GetPresetEnvelope() override { return Envelope; }
  // Null without an envelope; otherwise whatever lock the envelope carries at the time of the
  // call, so a test may swap the envelope or its Synchronizer between calls.
  ZSynchronizer* GetPresetEnvelopeLock() override { return Envelope ? Envelope->Synchronizer : nullptr; }
  void PresetEnvelopeLoaded() override { ++Loaded; }
  ZEnvelope* Envelope = nullptr;
  int Loaded = 0;
};

// Records the polyline a drawer of a given size is asked for.
class PolylineDrawer : public ZDrawer {
public:
  PolylineDrawer(int w, int h) : W(w), H(h) {}
  int GetWidth() override { return W; }
  int GetHeight() override { return H; }
  // Returns one fixed, unusual colour whatever is asked for, so a test can tell that the line's
  // colour came from here, and Asked tells which entry was wanted.
  ZColor GetColor(ZStdColor::Enum colour) override {
    Asked.push_back(colour);
    return ZColor(1, 2, 3, 255);
  }
  void LineToF(const ZVector2DT<double>& p, const ZLineParams& params) override {
    Points.push_back(p);
    Params.push_back(params);
  }
  // Counted because a polyline must be closed exactly once, and not at all when nothing is drawn.
  void LineFinish() override { ++Finished; }
  int W, H;
  std::vector<ZStdColor::Enum> Asked;
  std::vector<ZVector2DT<double>> Points;
  std::vector<ZLineParams> Params;
  int Finished = 0;
};

// Places both points at the envelope's current X limits, so MinX and MaxX must be set before the
// call or the line will not span the range.
void Line(ZEnvelope& e, double y0, double y1) {
  e.DeleteAll();
  e.AddItem(new ZEnvelopeItem(e.MinX, y0, 0));
  e.AddItem(new ZEnvelopeItem(e.MaxX, y1, 0));
}

TEST(EnvelopeGraphImage, OnePointPerInnerColumnFromMaxYOnRowZeroToMinYOnRowHMinus2) {
  ZEnvelope e;
  e.MinY = -1;
  e.MaxY = 3;
  Line(e, 3, 3);
  PolylineDrawer top(48, 48);
  ZEnvelopePresetBase_Imp::GetGraphImage(e, top, ZColorOp::Overlay);
  // A drawer 48 wide has 48 - 2 = 46 inner columns, numbered 1 to 46; the outermost column on each
  // side stays free.
  ASSERT_EQ(top.Points.size(), 46u);
  for (size_t i = 0; i < 46; ++i) {
    EXPECT_DOUBLE_EQ(top.Points[i].x, double(i + 1));
    EXPECT_DOUBLE_EQ(top.Points[i].y, 0.0);
  }
  EXPECT_EQ(top.Finished, 1);
  EXPECT_EQ(top.Asked, std::vector<ZStdColor::Enum>{ZStdColor::Shape});
  EXPECT_EQ(top.Params[0].Color, ZColor(1, 2, 3, 255));
  EXPECT_EQ(top.Params[0].Width, 1);
  EXPECT_EQ(top.Params[0].Op, ZColorOp::Overlay);

  Line(e, -1, -1);
  PolylineDrawer bottom(48, 48);
  ZEnvelopePresetBase_Imp::GetGraphImage(e, bottom, ZColorOp::Copy);
  ASSERT_EQ(bottom.Points.size(), 46u);
  // The lowest value lands on row 48 - 2 = 46, not on the last row 47.
  EXPECT_DOUBLE_EQ(bottom.Points[0].y, 46.0);
  EXPECT_DOUBLE_EQ(bottom.Points[45].y, 46.0);

  // A ramp: value i lies at x = MinX + i (MaxX - MinX) / n, the last one a
  // step before MaxX.
  e.MinX = 0;
  e.MaxX = 2;
  Line(e, -1, 3);
  PolylineDrawer ramp(12, 10);
  ZEnvelopePresetBase_Imp::GetGraphImage(e, ramp, ZColorOp::Copy);
  ASSERT_EQ(ramp.Points.size(), 10u);
  // Ten points over a height of 8 rows: point 5 has the value -1 + 4 * 5 / 10 = 1, half of the Y
  // range, and lands on row 4. The last point, i = 9, is at row 0.8 and does not reach 0.
  for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(ramp.Points[i].y, 8.0 * (1 - i / 10.0), 1e-9) << i;
}

TEST(EnvelopeGraphImage, NothingOnTinyDrawersOrAxesWithoutWidth) {
  struct Case {
    const char* name;
    int w, h;
    double minX, maxX, minY, maxY;
  };
  // Each case spoils one thing only. From -1e308 to 1e308 the width overflows to infinity, and a
  // width that is not a number compares false with everything, so a plain "less than 1e-10" check
  // would let both through.
  const Case cases[] = {
      {"width 2", 2, 48, 0, 1, 0, 1},
      {"height 2", 48, 2, 0, 1, 0, 1},
      {"X without width", 48, 48, 0.5, 0.5, 0, 1},
      {"X narrower than 1e-10", 48, 48, 0, 5e-11, 0, 1},
      {"Y without width", 48, 48, 0, 1, 1, 1},
      {"Y reversed by a hair", 48, 48, 0, 1, 1, 1 - 5e-11},
      {"X reversed", 48, 48, 1, 0, 0, 1},
      {"X wider than a double holds", 48, 48, -1e308, 1e308, 0, 1},
      {"Y not a number", 48, 48, 0, 1, 0, std::nan("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZEnvelope e;
    e.MinX = c.minX;
    e.MaxX = c.maxX;
    e.MinY = c.minY;
    e.MaxY = c.maxY;
    // The envelope gets a point, so an empty drawing cannot be put down to an empty envelope.
    e.AddItem(new ZEnvelopeItem(c.minX, c.minY, 0));
    PolylineDrawer d(c.w, c.h);
    ZEnvelopePresetBase_Imp::GetGraphImage(e, d, ZColorOp::Copy);
    EXPECT_TRUE(d.Points.empty());
    EXPECT_EQ(d.Finished, 0);
  }
}

// Walks the whole attribute list because a lookup by name yields a single attribute and would hide
// a second one of the same name.
int CountAttributes(const ZXmlItem& item, const char* name) {
  int n = 0;
  const ZStringT<60> key(name);
  for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
    n += ZStringT<60>(a->Name.GetString()).Compare(key) == 0;
  return n;
}

// Members are destroyed in reverse order: Window first, while the module that owns its root
// control still exists, then Style, then Module.
class EnvelopePresets : public ::testing::Test {
protected:
  EnvelopePresets() { Module.DefaultStyle = &Style; }
  // Style is destroyed before Module, so the module must let go of it here or it would be left
  // pointing at a dead object.
  ~EnvelopePresets() override { Module.DefaultStyle = nullptr; }

  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
};

TEST_F(EnvelopePresets, SavingWritesTheFourRangesOnceEach) {
  ZEnvelope e;
  e.MinY = -2;
  // The envelope is told to store its ranges itself, so a preset writer that simply added them
  // again would show up as a count of 2.
  e.Settings |= ZEnvelope::StoreRanges;
  Line(e, -2, 0.5);
  e.AddItem(new ZEnvelopeItem(0.5, 0.25, 0.3));
  // The point at 0.5 was added after the one at MaxX, so the points have to be put back in order
  // of x before saving.
  e.Sort();
  ZLock lock;
  e.Synchronizer = &lock;
  PresetGraph graph;
  graph.Envelope = &e;
  ZXmlItem item(ZStringT<60>("preset"));
  EXPECT_TRUE(graph.SavePreset(item, 3, Window, 1, ZStringT<60>("ignored")));
  for (const char* name : {"minx", "maxx", "miny", "maxy"}) EXPECT_EQ(CountAttributes(item, name), 1) << name;
  EXPECT_DOUBLE_EQ(item.GetExistingAttribute(ZStringAndHashT<24>("miny")).GetDouble(), -2.0);
  EXPECT_DOUBLE_EQ(item.GetExistingAttribute(ZStringAndHashT<24>("maxx")).GetDouble(), 1.0);

  // Defaults are written too, where the envelope's own form leaves them out.
  ZEnvelope plain;
  // This envelope keeps the default ranges and does not set StoreRanges, so the four attributes
  // have to come from the preset code.
  Line(plain, 0, 1);
  graph.Envelope = &plain;
  ZXmlItem second(ZStringT<60>("preset"));
  graph.SavePreset(second, 0, Window, 0, ZStringT<60>());
  for (const char* name : {"minx", "maxx", "miny", "maxy"}) EXPECT_EQ(CountAttributes(second, name), 1) << name;
  EXPECT_TRUE(graph.IsPresetContentNeedData());
}

// Saved on X 0 .. 1, loaded through the envelope graphs' preset manager
// (which marks the preset) into an envelope on X 0 .. 2 whose ranges are
// not stored: every x doubles. A round trip through the "zenvelope"
// library file keeps the points.
TEST_F(EnvelopePresets, ALibraryRoundTripMapsThePointsOntoTheLoadingRanges) {
  ZEnvelope source;
  source.AddItem(new ZEnvelopeItem(0, 0, 0));
  source.AddItem(new ZEnvelopeItem(0.25, 0.8, 0.5));
  source.AddItem(new ZEnvelopeItem(0.6, 0.1, -0.25));
  source.AddItem(new ZEnvelopeItem(1, 0.4, 0));
  ZEnvelopeGraph saving;
  saving.SetEnvelope(&source, 0);
  ZEnvelopeGraphPresetManager manager;
  manager.Initialize(saving, &Window);
  EXPECT_EQ(Narrow(manager.GetPresetFileName()), "zenvelope.presets");
  // The library is loaded before the new preset is added, so the preset joins what is already
  // there and is then saved with it.
  manager.LoadXML();
  auto* preset = new ZXmlItem(ZStringT<60>("preset"));
  EXPECT_TRUE(saving.SavePreset(*preset, 0, Window, 1, ZStringT<60>()));
  preset->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>("Shape")));
  // The library takes over the item created with new; the test does not delete it.
  manager.Library.AddChild(preset);
  manager.SaveLibrary();
  saving.SetEnvelope(nullptr, 0);

  ZEnvelope target;
  // Only MaxX differs from the source, which is what makes each x double while y stays as it was.
  target.MaxX = 2;
  ZRWLock lock;
  target.Synchronizer = &lock;
  ZEnvelopeGraph loading;
  loading.SetEnvelope(&target, 0);
  struct Indexes : ZEventTarget {
    void On(ZOnItemParams<int>& p) { Seen.push_back(p.Item); }
    std::vector<int> Seen;
  } indexes;
  target.OnItemChanged.Add(&indexes, &Indexes::On);
  // A second manager on another graph, so the preset has to come from the saved file and not from
  // the first manager's memory.
  ZEnvelopeGraphPresetManager reader;
  reader.Initialize(loading, &Window);
  reader.LoadXML();
  ZXmlItem stored(ZStringT<60>("preset"));
  ZPresetManager::Lister(reader).GetItemExtracted(0, stored);
  // Read just before loading, so the change seen below is due to LoadPreset alone.
  const int counter = target.ChangeCounter;
  ASSERT_TRUE(reader.LoadPreset(stored, &Window));
  // Loading reports once for the whole envelope, with -1 as the index, and not once per point.
  EXPECT_EQ(indexes.Seen, std::vector<int>{-1});
  EXPECT_NE(target.ChangeCounter, counter);
  ASSERT_EQ(target.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    // The points at 0.25, 0.6 and 1 arrive at 0.5, 1.2 and 2. Values and curvatures are not
    // scaled.
    EXPECT_DOUBLE_EQ(target.GetItem(i).x, 2 * source.GetItem(i).x) << i;
    EXPECT_DOUBLE_EQ(target.GetItem(i).y, source.GetItem(i).y) << i;
    EXPECT_DOUBLE_EQ(target.GetItem(i).c, source.GetItem(i).c) << i;
  }
  // The manager cleared its mark again.
  EXPECT_EQ(stored.GetFlags() & 1, 0);
  loading.SetEnvelope(nullptr, 0);
}

// The browser's thumbnails: 48 x 48, a faint frame in the style's "blue"
// (alpha 32 for an opaque one), transparent inside but for the curve.
TEST_F(EnvelopePresets, ThumbnailsShowThePresetAsLoadingWouldMakeIt) {
  struct Scene {
    const char* name;
    // A plain function pointer is enough because no scene captures anything.
    void (*make)(ZEnvelope& e);
  };
  const Scene scenes[] = {
      {"ramp", [](ZEnvelope& e) { Line(e, 0, 1); }},
      {"curved",
       [](ZEnvelope& e) {
         e.AddItem(new ZEnvelopeItem(0, 1, 0.7));
         e.AddItem(new ZEnvelopeItem(0.4, 0.2, -0.6));
         e.AddItem(new ZEnvelopeItem(1, 0.9, 0));
       }},
      {"stairs",
       [](ZEnvelope& e) {
         auto* p = new ZEnvelopeItem(0, 0.1, 0.3);
         p->type = ZEnvelopeItemType::Stairs;
         e.AddItem(p);
         e.AddItem(new ZEnvelopeItem(1, 0.9, 0));
       }},
      {"half of x", [](ZEnvelope& e) {
         e.AddItem(new ZEnvelopeItem(0, 0, 0));
         e.AddItem(new ZEnvelopeItem(0.5, 1, 0));
         e.AddItem(new ZEnvelopeItem(1, 0, 0));
       }},
  };
  ZEnvelope target;
  PresetGraph graph;
  graph.Envelope = &target;
  ZBitmap strip;
  // Five cells: one for each of the four scenes and one for the wider target at the end. A further
  // scene needs a wider strip.
  strip.Create({48 * 5, 48});
  strip.Fill(ZColor(0, 0, 0, 0));
  std::vector<std::string> names;
  int cell = 0;
  // Copies a thumbnail into the next cell. A failed ASSERT leaves only this lambda, so the test
  // goes on and cell is not advanced.
  const auto place = [&](ZContent& content) {
    ZBitmap* picture = dynamic_cast<ZBitmap*>(content.GetBitmap(nullptr));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 48);
    ASSERT_EQ(picture->GetHeight(), 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) strip.At(cell * 48 + x, y) = picture->At(x, y);
    ++cell;
  };
  for (const Scene& s : scenes) {
    ZEnvelope e;
    s.make(e);
    PresetGraph saving;
    saving.Envelope = &e;
    ZXmlItem item(ZStringT<60>("preset"));
    saving.SavePreset(item, 0, Window, 1, ZStringT<60>());
    ZContent content;
    EXPECT_TRUE(graph.GetPresetContent(item, content, Window));
    // Here the caller has to deal with the mark; in the library test above the manager clears it
    // after loading.
    EXPECT_EQ(item.GetFlags() & 1, 1) << "the mark stays set";
    const ZBitmap& picture = *dynamic_cast<ZBitmap*>(content.GetBitmap(nullptr));
    const ZColor blue = ZFlatTestStyle::StateColor(Window.GetControlState());
    // Column 0 and the corner (47, 47) both belong to the frame. Its colour depends on the
    // window's state, so it is asked for instead of written down.
    EXPECT_EQ(picture.At(0, 20), ZColor(blue.R, blue.G, blue.B, 32)) << s.name;
    EXPECT_EQ(picture.At(47, 47), ZColor(blue.R, blue.G, blue.B, 32)) << s.name;
    place(content);
    names.push_back(s.name);
  }
  // The "half of x" preset loaded into X 0 .. 2 shows the same whole curve:
  // the picture follows the loading ranges.
  {
    ZEnvelope e;
    // Index 3 is "half of x", and the comparison below names cell 3 as well, so both must follow
    // if the scenes are reordered.
    scenes[3].make(e);
    PresetGraph saving;
    saving.Envelope = &e;
    ZXmlItem item(ZStringT<60>("preset"));
    saving.SavePreset(item, 0, Window, 1, ZStringT<60>());
    // Changed only after the four scenes have been pictured, since they count on the default
    // range. The peak saved at 0.5 now loads at 1, again the middle of the range, so both pictures
    // must match pixel by pixel.
    target.MaxX = 2;
    ZContent content;
    graph.GetPresetContent(item, content, Window);
    place(content);
    names.push_back("wider target");
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) EXPECT_EQ(strip.At(4 * 48 + x, y), strip.At(3 * 48 + x, y)) << x << "," << y;
  }
  ZExpectSnapshot(strip, SnapshotsDir + "envelope_preset_thumbnails.png", names, 0);
}

}  // namespace
}  // namespace ZEnvelopePresetBaseTests
