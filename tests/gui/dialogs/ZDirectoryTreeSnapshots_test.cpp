// Committed pictures of the directory tree control with the default skin:
// folder icons, opener boxes of folders with and without sub-folders, the
// italic root row, the command row and the whole disk's shortcut column.
// The tree is made for the whole disk (so the column is there) and then
// moved to a folder the test builds, captioned "Root".
//
// To regenerate after an intended change:
//   VANDRELL_UPDATE_SNAPSHOTS=1 zgui_tests --gtest_filter='DirectoryTreeSnapshots.*'
// and look at tests/data/fixtures/skin/dialogs/directorytree.png first.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/ZPathFormat.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/dialogs/ZDirectoryTreeFolders.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZDirectoryTreeSnapshotsTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using S = ZStringT<60>;

constexpr int Margin = 4;
const V TreeSize(300, 330);

struct State {
  const char* Name;
  std::function<void(ZControl& window, ZDirectoryTreeControl& tree)> Apply;
};

class DirectoryTreeSnapshots : public ZSkinnedStyleTest {
protected:
  ZTempFolder Temp;
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    Frame.Create({TreeSize.x + 40, TreeSize.y + 40});
    for (const char* path : {"Audio/Drums/Kicks", "Audio/Keys", "Empty", "Projects", "Samples/Loops"})
      ZMakeFolders(Temp.Path, path);
  }
  ZDirectoryTreeControl* Tree(const State& state) {
    MakeWindow();
    Window->Size = V(Frame.GetWidth(), Frame.GetHeight());
    auto* tree = new ZDirectoryTreeControl(*Window, S("Dir"), S("/"), 0, 1);
    tree->CreateButtons(nullptr, 0);
    Place(tree, R(Margin, Margin, Margin + TreeSize.x - 1, Margin + TreeSize.y - 1));
    Window->Initialized = false;
    Window->FirstInitialize();
    tree->SetRootPath(ZPrivate::ZDecodeSystemText(Temp.Path.c_str()), 0, 0);
    tree->SetSelectedSubPath(S("Audio/Keys"), 0);
    if (state.Apply) state.Apply(*Window, *tree);
    return tree;
  }
};

TEST_F(DirectoryTreeSnapshots, TheTreeWithIconsOpenersAndShortcutsMatchesItsPicture) {
  UseDefaultSkin();
  const State states[] = {
      {"open", nullptr},
      {"focused",
       [](ZControl& w, ZDirectoryTreeControl& t) {
         t.SetSelectedSubPath(S("Samples/Loops"), 0);
         w.FocusedControl = &t;
       }},
  };
  const V cell(TreeSize.x + 2 * Margin, TreeSize.y + 2 * Margin);
  ZBitmap strip;
  strip.Create(V(cell.x * int(std::size(states)), cell.y));
  std::vector<std::string> names;
  for (size_t s = 0; s < std::size(states); ++s) {
    names.push_back(states[s].Name);
    ZDirectoryTreeControl* tree = Tree(states[s]);
    // Every row is shown with its icon.
    for (auto* p = tree->GetTopItem(); p; p = tree->GetNextVisibleItem(p))
      if (p->Parent) {
        EXPECT_NE(p->Icon, nullptr);
      }
    PaintWhole();
    const V at(tree->TotalPos.x - Margin, tree->TotalPos.y - Margin);
    for (int y = 0; y < cell.y; ++y)
      for (int x = 0; x < cell.x; ++x) strip.At(int(s) * cell.x + x, y) = Frame.At(at.x + x, at.y + y);
    Window.reset();
  }
  ZExpectSnapshot(strip,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/dialogs/directorytree.png",
                  names, 2);
}

}  // namespace
}  // namespace ZDirectoryTreeSnapshotsTests
