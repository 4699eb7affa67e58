#include "gui/style/ZStyleArt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "data/ZZLibStream.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "gui/ZCursor.h"
#include "gui/ZStdIcon.h"
#include "support/ZStreamTest.h"

namespace ZStyleArtTests {

// Reads a packed table entry the way the style does: a memory stream over
// the bytes, inflated on the way.
template <class Read>
void Inflate(const uint8* data, int32 size, Read read) {
  // The memory stream is attached over the constant table bytes and is only read. Both streams
  // live on this frame, so read must finish with the stream before Inflate returns.
  ZMemoryStream memory;
  memory.Attach(const_cast<uint8*>(data), size);
  ZZLibStream inflating;
  inflating.Reset(&memory, false, 100);
  read(inflating);
}

// Copies width × height coverage bytes into a vector, so that two masks can be compared by value
// in a std::set. The product is taken in size_t.
std::vector<uint8> Coverage(ZAlphaMask& mask) {
  const uint8* c = mask.GetCoverage();
  return std::vector<uint8>(c, c + size_t(mask.GetWidth()) * size_t(mask.GetHeight()));
}

TEST(ZStyleArt, EveryIconInflatesToAMaskOfItsSetSize) {
  for (bool large : {true, false}) {
    // The two sets are labelled 26 and 13 in the trace.
    const int side = large ? ZStyleArt::LargeIconSize : ZStyleArt::SmallIconSize;
    std::set<std::vector<uint8>> seen;
    for (int i = 0; i < ZStdIcon::Count; ++i) {
      SCOPED_TRACE(std::string(ZStdIcon::Names[i]) + (large ? " 26" : " 13"));
      const ZStyleArt::Entry entry = ZStyleArt::GetIcon(large, i);
      ASSERT_GT(entry.Size, 0);
      // GetIcon and the set table must hand back the very same bytes, not a copy.
      ASSERT_EQ(entry.Data, ZStyleArt::GetIconSet(large)[i].Data);
      ZAlphaMask mask;
      Inflate(entry.Data, entry.Size, [&](ZStream& s) { mask.Load(s); });
      ASSERT_EQ(mask.GetWidth(), side);
      ASSERT_EQ(mask.GetHeight(), side);
      // A drawn glyph: strongly covered somewhere, clear around it.
      const std::vector<uint8> c = Coverage(mask);
      int strong = 0, clear = 0;
      for (uint8 v : c) {
        // A coverage of 160 or more counts as drawn, and exactly 0 counts as clear; a glyph needs
        // at least one pixel of each.
        if (v >= 160) ++strong;
        if (v == 0) ++clear;
      }
      EXPECT_GT(strong, 0);
      EXPECT_GT(clear, 0);
      // No two icons of a set share a picture.
      EXPECT_TRUE(seen.insert(c).second);
    }
  }
}

// A few pixels whose value follows from the geometry alone: the stop square
// spans 6 to 20 of 26 units, the arrow cursor is dark inside a light rim.
TEST(ZStyleArt, PixelsLieWhereTheGeometryPutsThem) {
  for (bool large : {true, false}) {
    const int side = large ? 26 : 13;
    ZAlphaMask mask;
    const ZStyleArt::Entry entry = ZStyleArt::GetIcon(large, ZStdIcon::stop);
    Inflate(entry.Data, entry.Size, [&](ZStream& s) { mask.Load(s); });
    const std::vector<uint8> c = Coverage(mask);
    // The centre pixel sits at row and column side / 2: index 13 × 26 + 13 = 351 when large, 6 ×
    // 13 + 6 = 84 when small. Both lie inside the square, while the first and last pixels lie
    // outside it.
    EXPECT_EQ(c[size_t(side / 2) * side + side / 2], 255);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[size_t(side) * side - 1], 0);
  }
  ZBitmap arrow;
  const ZStyleArt::CursorEntry entry = ZStyleArt::GetCursor(ZStdCursor::Arrow);
  Inflate(entry.Data, entry.Size, [&](ZStream& s) { arrow.LoadTGA(s); });
  // The three sample points are a point inside the arrow, a point far from it, and a point on its
  // outline.
  const ZColor inside = arrow.At(8, 20), outside = arrow.At(40, 40), rim = arrow.At(1, 1);
  EXPECT_EQ(inside.A, 255);
  // Channels summing to under 120 count as dark. The rim must be opaque and have a red channel
  // above 200.
  EXPECT_LT(inside.R + inside.G + inside.B, 3 * 40);
  EXPECT_EQ(outside.A, 0);
  EXPECT_GT(rim.A, 0);
  EXPECT_GT(rim.R, 200);
}

TEST(ZStyleArt, IndexesOutsideTheTablesGiveEmptyEntries) {
  // Both neighbours of the valid range are tried: one below the first index and one at the count.
  // Size is checked on the large set and Data on the small one.
  for (int i : {-1, ZStyleArt::IconCount}) {
    EXPECT_EQ(ZStyleArt::GetIcon(true, i).Size, 0);
    EXPECT_EQ(ZStyleArt::GetIcon(false, i).Data, nullptr);
  }
  for (int i : {-1, ZStyleArt::CursorCount}) {
    EXPECT_EQ(ZStyleArt::GetCursor(i).Size, 0);
    EXPECT_EQ(ZStyleArt::GetCursor(i).Data, nullptr);
  }
}

TEST(ZStyleArt, CursorsAre64PixelTgasWithTheirHotSpotsOnThePicture) {
  // The expected hot spot of each cursor, as x then y, in cursor index order.
  const int hotSpots[ZStdCursor::Count][2] = {{1, 1},   {14, 22}, {25, 22}, {13, 19}, {19, 1},  {25, 18},
                                              {8, 0},   {14, 5},  {10, 0},  {35, 33}, {30, 18}, {30, 23},
                                              {36, 16}, {10, 0},  {1, 1},   {1, 1}};
  std::set<std::vector<uint32>> pictures;
  for (int i = 0; i < ZStdCursor::Count; ++i) {
    SCOPED_TRACE(i);
    const ZStyleArt::CursorEntry entry = ZStyleArt::GetCursor(i);
    EXPECT_EQ(entry.HotSpotX, hotSpots[i][0]);
    EXPECT_EQ(entry.HotSpotY, hotSpots[i][1]);
    ZBitmap bitmap;
    Inflate(entry.Data, entry.Size, [&](ZStream& s) { bitmap.LoadTGA(s); });
    ASSERT_EQ(bitmap.GetWidth(), ZStyleArt::CursorSize);
    ASSERT_EQ(bitmap.GetHeight(), ZStyleArt::CursorSize);
    // The hot spot touches the drawing: a visible pixel within two pixels.
    bool near = false;
    // Searches a 5 × 5 window centred on the hot spot, clipped to the 64-pixel picture, for any
    // pixel with nonzero alpha.
    for (int y = entry.HotSpotY - 2; y <= entry.HotSpotY + 2; ++y)
      for (int x = entry.HotSpotX - 2; x <= entry.HotSpotX + 2; ++x)
        if (x >= 0 && y >= 0 && x < 64 && y < 64 && bitmap.At(x, y).A > 0) near = true;
    EXPECT_TRUE(near);
    std::vector<uint32> pixels(64 * 64);
    // Copies 4 bytes per pixel, so each picture compares by value in the set.
    std::memcpy(pixels.data(), bitmap.GetPixels(), pixels.size() * 4);
    pictures.insert(pixels);
  }
  // The two drag cursors share one picture; all others differ.
  EXPECT_EQ(ZStyleArt::GetCursor(14).Data, ZStyleArt::GetCursor(15).Data);
  EXPECT_EQ(pictures.size(), size_t(ZStdCursor::Count - 1));
}

// --- The style documents -------------------------------------------------------------

const char* const ImageIds[] = {
    "bitmapyes", "bitmapno", "bitmapnotice", "bitmapquestion", "bitmapexclamation", "controlcheckboxoff",
    "controlcheckboxon", "controlcheckboxgrayed", "buttonimagenormal", "buttonimageclicked", "checkboxonnormal",
    "checkboxoffnormal", "checkboxgrayednormal", "radiobuttononnormal", "radiobuttonoffnormal",
    "radiobuttongrayednormal", "trackerimagenormal", "trackerselectornormal", "trackerpointernormal",
    "vtrackerimagenormal", "vtrackerselectornormal", "vtrackerpointernormal", "progressbarimagenormal",
    "progressbarselectornormal", "knobimagearcnormal", "knobimagebackgroundnormal", "knobindisplayimagearcnormal",
    "knobindisplayimagebackgroundnormal", "rotatorimagearcnormal", "rotatorimagebackgroundnormal",
    "rotatorindisplayimagearcnormal", "rotatorindisplayimagebackgroundnormal", "splittervimagenormal",
    "splitterhimagenormal", "knobpointernormal", "rotatorpointernormal"};

// The seven states that every painter element must have as children.
const char* const States[] = {"normal", "focused", "hl", "focusedhl", "clicked", "clickedhl", "disabled"};

// Every control painter of the document, as a path of elements.
const std::vector<std::vector<const char*>>& Painters() {
  // Built once on first use. The list holds 96 paths: 28 from the seven kinds times four caption
  // parts, then 68 more.
  static const std::vector<std::vector<const char*>> painters = [] {
    std::vector<std::vector<const char*>> p;
    for (const char* kind : {"window", "panel", "control", "display", "editor", "edit", "menu"})
      for (const char* part : {"image", "smallcaption", "normalcaption", "largecaption"}) p.push_back({kind, part});
    p.push_back({"value"});
    p.push_back({"selector"});
    p.push_back({"menu", "selector"});
    p.push_back({"menu", "selecteditem"});
    p.push_back({"button", "image"});
    p.push_back({"captionbutton", "image"});
    for (const char* box : {"radiobutton", "checkbox"})
      for (const char* part : {"image", "on", "off", "grayed"}) p.push_back({box, part});
    for (const char* tracker : {"tracker", "vtracker"})
      for (const char* part : {"image", "selector", "pointer"}) p.push_back({tracker, part});
    p.push_back({"progressbar", "image"});
    p.push_back({"progressbar", "selector"});
    for (const char* knob : {"knob", "knobincontrol", "knobindisplay", "knobineditor", "rotator", "rotatorincontrol",
                             "rotatorindisplay", "rotatorineditor"})
      for (const char* part : {"image", "imagearc", "selector", "valuebutton"}) p.push_back({knob, part});
    for (const char* bar : {"hscrollbar", "vscrollbar"})
      for (const char* part : {"image", "locator"}) p.push_back({bar, part});
    for (const char* tabs : {"tabset", "menubar"})
      for (const char* part : {"image", "item", "selecteditem"}) p.push_back({tabs, part});
    p.push_back({"listcontrol", "selector"});
    p.push_back({"listcontrol", "selecteditem"});
    p.push_back({"splitter", "vimage"});
    p.push_back({"splitter", "himage"});
    return p;
  }();
  return painters;
}

std::string Text(const ZXmlItem& item, const char* name) {
  // Gives the attribute's text, or the empty default when the attribute is missing.
  return Narrow(item.GetAttribute(ZStringT<60>(name), ZStringT<60>()));
}

// Checks what every style library of the project holds; the embedded one
// and the Neon file differ only in colours and pixels.
void CheckStyleLibrary(ZResourceLibrary& library) {
  EXPECT_EQ(Narrow(library.Name), "zstyle");

  // The images, in list order, all packed; TGA but for the three row check
  // marks, which are alpha masks.
  constexpr int Count = int(sizeof ImageIds / sizeof ImageIds[0]);
  ASSERT_EQ(library.GetItemCount(), Count);
  for (int i = 0; i < Count; ++i) {
    ZResourceLibrary::Item& item = library.GetItem(i);
    SCOPED_TRACE(ImageIds[i]);
    EXPECT_EQ(Narrow(item.ID), ImageIds[i]);
    EXPECT_EQ(item.Compressed, 1);
    // Only the three ids that begin with the 15 characters "controlcheckbox" load as masks,
    // through the item's stream. The other ids load as TGA from the item itself.
    if (std::strncmp(ImageIds[i], "controlcheckbox", 15) == 0) {
      ZAlphaMask mask;
      mask.Load(item.GetStream());
      EXPECT_EQ(mask.GetWidth(), 13);
      continue;
    }
    ZBitmap bitmap;
    bitmap.LoadTGA(item);
    EXPECT_GT(bitmap.GetWidth(), 0);
    // Arcs are vertical strips of square frames.
    if (std::strstr(ImageIds[i], "imagearc")) {
      // The height must be a whole number of widths, and there must be at least two frames; for
      // example, a strip 40 wide and 800 high holds 20 frames.
      EXPECT_EQ(bitmap.GetHeight() % bitmap.GetWidth(), 0);
      EXPECT_GT(bitmap.GetHeight() / bitmap.GetWidth(), 1);
    }
  }

  // Every control painter has all seven states; every image names a
  // resource of the library, and skin images are drawn at two pixels a unit
  // but for the knob pointers, which knobs show at their pixel size.
  for (const auto& path : Painters()) {
    std::string where;
    ZXmlItem* item = &library;
    for (const char* name : path) {
      where += std::string("/") + name;
      // Once a step is missing, item stays null for the rest of the path, and the ASSERT below
      // fails with the whole path in the trace.
      item = item ? item->GetExistingSubItem(name) : nullptr;
    }
    SCOPED_TRACE(where);
    ASSERT_NE(item, nullptr);
    for (const char* state : States) EXPECT_NE(item->GetExistingSubItem(state), nullptr) << state;
  }
  // Visits every element below the library root, at any depth. Only image elements that carry an
  // id are checked and counted.
  ZXmlItem::IteratorRecursive walk;
  walk.Reset(library);
  int images = 0;
  while (++walk) {
    if (Narrow(walk->Name) != "image" || !walk->HasAttribute("id")) continue;
    ++images;
    const std::string id = Text(*walk, "id");
    EXPECT_TRUE(library.Exists(ZStringT<60>(id.c_str()))) << id;
    // The two pointer images must have no Oversampling attribute, so Text gives the empty default
    // for them; every other image must say "2".
    EXPECT_EQ(Text(*walk, "Oversampling"), id == "knobpointernormal" || id == "rotatorpointernormal" ? "" : "2") << id;
  }
  EXPECT_GT(images, 100);
  EXPECT_EQ(Text(library.GetSubItem("controlcheckbox"), "iconon"), "controlcheckboxon");
  // Knobs in displays keep the plain knob look: the element has no "enabled".
  EXPECT_FALSE(library.GetSubItem("knobindisplay").HasAttribute("enabled"));
  // The ratio is compared as exact text, so any change in digits or rounding fails.
  EXPECT_EQ(Text(library.GetSubItem("knob"), "selectorratio"), "0.4448742747");

  // Fonts name Roboto at the standard heights.
  const std::pair<const char*, int> fonts[] = {{"normal", 11}, {"bold", 12},   {"italic", 11}, {"small", 9},
                                               {"large1", 16}, {"large2", 19}, {"large3", 21}, {"large4", 58}};
  ZXmlItem& fontList = library.GetSubItem("fonts");
  for (const auto& [name, height] : fonts) {
    SCOPED_TRACE(name);
    ZXmlItem* font = fontList.GetExistingSubItem(name);
    ASSERT_NE(font, nullptr);
    // The height is read as int32 and must exist; GetExistingAttribute is used rather than the
    // defaulting form.
    EXPECT_EQ(font->GetExistingAttribute("height").GetInt32(), height);
    ASSERT_NE(font->GetExistingSubItem("face"), nullptr);
    EXPECT_EQ(Text(*font->GetExistingSubItem("face"), "name"), "Roboto");
  }
}

TEST(ZStyleArt, EmbeddedStyleDocument) {
  ZMemoryStream block;
  // The module's embedded resource block is a library of its own. Its StyleFileExt entry is itself
  // a library, so it is loaded a second time from that entry's memory stream.
  block.Attach(const_cast<void*>(ZModuleResourceBuffer), ZModuleResourceBufferSize);
  ZResourceLibrary module;
  module.Load(block);
  ZResourceLibrary library;
  library.Load(module.Get(ZResourceLibrary::StyleFileExt).GetMemoryStream());
  CheckStyleLibrary(library);

  // Root attributes are compared as the exact text stored, colours included.
  const std::pair<const char*, const char*> root[] = {
      {"AutoColorInvertLimit", "170"},  {"AutoColorInvertPhysical", "0"}, {"BarMeterAlpha", "160"},
      {"BarMeterColorize", "255"},      {"NoColor2ForTextAndShapes", "0"}, {"SelectorGradient", "0"},
      {"ValueButtonAlpha", "100"},      {"ValueButtonColorize", "255"},   {"MainColor0", "617C8AFF"},
      {"MainColor1", "171717FF"},       {"MainColor2", "FFFFFFFF"},       {"MainColor3", "007F7DFF"},
      {"MainColor4", "7F000000"},       {"invertbitmaps", "0"},           {"oversamplingbitmap", "1"},
      {"oversamplingcontrolcheckbox", "1"}};
  for (const auto& [name, value] : root) EXPECT_EQ(Text(library, name), value) << name;
  EXPECT_EQ(Text(library.GetSubItem("colors"), "disabledalpha"), "0.1");
}

TEST(ZStyleArt, NeonStyleFile) {
  ZResourceLibrary library;
  // The Neon file is read from the tests' data folder. It passes the same checks as the embedded
  // document and differs in its first main colour.
  library.Load(ZStringT<60>((std::string(VANDRELL_TESTS_DIR) + "/data/styles/Neon.zstyle").c_str()));
  CheckStyleLibrary(library);
  EXPECT_EQ(Text(library, "MainColor0"), "4A2A80FF");
}

}  // namespace ZStyleArtTests
