// Pictures of the preset window painted with the default skin: named and
// unnamed libraries, a search and favourites only. Committed under
// tests/data/fixtures/skin/presets; to regenerate them after an intended
// change run
//   VANDRELL_UPDATE_SNAPSHOTS=1 zgui_tests --gtest_filter='PresetWindowPictures.*'
// and look at them before committing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/presets/ZPresetWindow.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZPresetWindowPicturesTests {
namespace {

using V = ZVector2DT<int>;

// Named presets show their names; unnamed ones a preview text.
class PreviewOwner : public ZPresetBase {
public:
  // A preset without the attribute "a" falls through to the base class, which is how the named
  // library gets its rows. With a="2" the row text becomes "Shape 2".
  bool GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control) override {
    const ZStringAndHashT<24> a{ZStringT<60>("a")};
    if (!item.HasAttribute(a)) return ZPresetBase::GetPresetContent(item, content, control);
    ZStringT<60> text("Shape ");
    text << item.GetAttribute(a, ZStringT<60>());
    content = ZContent(text);
    return true;
  }
};

class PresetWindowPictures : public ZSkinnedStyleTest {
protected:
  // The base fixture comes up first because the skin and the frame build on it. At 900 x 600 the
  // frame is larger than the 680 x 400 window, so Picture can cut the window out whole.
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    UseDefaultSkin();
    Frame.Create(V(900, 600));
  }
  // The preset window was opened on the base fixture's Window, so it goes first, while that one
  // still stands.
  void TearDown() override {
    Manager.DestroyPresetWindow();
    ZSkinnedStyleTest::TearDown();
  }
  // The window over a library, shown at 680 x 400 and painted.
  ZBitmap Picture(const std::string& body, const std::function<void(ZPresetManager::ZPresetWindow&)>& change) {
    Manager.DestroyPresetWindow();
    Manager.Initialize(Object, ZStringT<60>("PictureTest"), Window.get(), ZStringT<60>());
    const std::string state = "Window_Presets_PictureTest.winstate";
    // A state file left by the previous picture could bring its search or switches back, so it
    // goes before the new window opens.
    std::filesystem::remove(ZSTMLNarrowPath(Module->GetDataPath_File_User(ZStringT<60>(state.c_str()), 0)));
    // The path is known after Initialize. The unnamed stream closes at the end of the statement,
    // so the bytes are in the file before LoadXML reads it.
    std::ofstream(ZSTMLNarrowPath(Manager.GetPresetFilePath()), std::ios::binary | std::ios::trunc)
        << "<x>" << body << "</x>";
    Manager.LoadXML();
    Manager.ShowPresetWindow(*Window, false);
    ZPresetManager::ZPresetWindow& w = *Manager.Window;
    w.SetSize(V(680, 400));
    ZTestDrainUi();
    if (change) change(w);
    ZTestDrainUi();
    // Pixels the window leaves unpainted show this grey and not what the last picture left in the
    // frame.
    Frame.Fill(ZColor(40, 40, 40, 255));
    w.WholeFramePainting = true;
    w.PerformPaintDispatch();
    ZBitmap cut;
    cut.Create(w.Size);
    for (int y = 0; y < w.Size.y; ++y)
      for (int x = 0; x < w.Size.x; ++x) cut.At(x, y) = Frame.At(x, y);
    return cut;
  }
  static std::string ZSTMLNarrowPath(const ZStringT<60>& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
    return out;
  }
  // Sets the pictures side by side in cells as wide as the widest and as high as the tallest. Four
  // pictures of 680 x 400 give a strip of 2720 x 400, the third starting at x = 1360.
  static ZBitmap Strip(const std::vector<ZBitmap>& pictures) {
    V cell;
    for (const ZBitmap& p : pictures) cell = V(std::max(cell.x, p.GetWidth()), std::max(cell.y, p.GetHeight()));
    ZBitmap strip;
    strip.Create(V(cell.x * int(pictures.size()), cell.y));
    strip.Fill(ZColor(40, 40, 40, 255));
    for (size_t i = 0; i < pictures.size(); ++i)
      for (int y = 0; y < pictures[i].GetHeight(); ++y)
        for (int x = 0; x < pictures[i].GetWidth(); ++x) strip.At(int(i) * cell.x + x, y) = pictures[i].At(x, y);
    return strip;
  }

  PreviewOwner Object;
  ZPresetManager Manager;
};

// Three names contain "warm", in the root, in Pads and in Evolving, and two presets are
// favourites, so the search and favourites pictures differ from the full one.
const std::string NamedLibrary =
    "<preset name=\"Init\"/><preset name=\"Warm pad\" info=\"soft and slow\" Favourite=\"1\"/>"
    "<preset name=\"Bright lead\"/><preset name=\"Deep bass\" Favourite=\"1\"/>"
    "<Directory Name=\"Pads\"><preset name=\"Warm strings\"/><preset name=\"Glass pad\"/>"
    "<Directory Name=\"Evolving\"><preset name=\"Warm drift\"/></Directory></Directory>"
    "<Directory Name=\"Drums\"><preset name=\"Kick\"/></Directory>"
    "<Directory Name=\"Randomizer\"><preset name=\"r\"/></Directory>";

TEST_F(PresetWindowPictures, TheWindowMatchesItsPictures) {
  std::vector<ZBitmap> pictures;
  pictures.push_back(Picture(NamedLibrary, nullptr));
  pictures.push_back(Picture("<preset a=\"1\"/><preset a=\"2\"/><Directory Name=\"Shapes\"/>", nullptr));
  pictures.push_back(Picture(NamedLibrary, [](ZPresetManager::ZPresetWindow& w) {
    w.Search->SetText(ZStringT<60>("warm"));
    w.Search->ExecuteOnChange();
  }));
  pictures.push_back(Picture(NamedLibrary, [](ZPresetManager::ZPresetWindow& w) {
    w.FavouritesOnly = 1;
    w.Actualise();
  }));
  ZBitmap strip = Strip(pictures);
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/presets/window.png",
                  {"named", "unnamed", "search", "favourites"}, 2);
}

}  // namespace
}  // namespace ZPresetWindowPicturesTests
