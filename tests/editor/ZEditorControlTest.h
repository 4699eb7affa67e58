#pragma once
// The editor control tests' set-up: the committed test strips (drawn by
// tools/gen_editor_test_strips.py) registered in a repository, a window
// under a module root for the controls, a value and a parameter whose ratio,
// origin and text the test sets, control elements under a definition root,
// and painting a control alone into a bitmap through the software drawer.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/images/ZBitmapRepository.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/values/ZValue.h"
#include "plugin/ZParameter.h"
#include "support/ZFontTest.h"
#include "support/ZSTMLDump.h"
#include "support/ZStreamTest.h"

namespace ZEditorTest {

inline const std::string ImagesDir = std::string(VANDRELL_TESTS_DIR) + "/editor/images/";
inline const std::string SnapshotsDir = std::string(VANDRELL_TESTS_DIR) + "/editor/snapshots/";

// The names of the committed strips.
inline const char* const StripNames[] = {"arc", "button", "handle", "handledisabled", "hbar", "holes", "htrack", "htrackhl", "knob", "knob2", "knobdisabled", "node", "nodedisabled", "orderitems", "padbg", "panel", "picture", "picturedisabled", "rotated", "shadow", "single", "strip5", "switch4", "tall", "track", "trackdisabled", "trackhl", "vbar"};

// The strips' file contents, kept for the repositories that point at them.
inline const std::map<std::string, std::string>& StripData() {
  static const std::map<std::string, std::string> data = [] {
    std::map<std::string, std::string> out;
    for (const char* name : StripNames) {
      std::ifstream file(ImagesDir + name + ".zimg", std::ios::binary);
      out[name] = std::string(std::istreambuf_iterator<char>(file), {});
    }
    return out;
  }();
  return data;
}

inline void RegisterStrips(ZBitmapRepository& repository) {
  for (const auto& [name, data] : StripData())
    repository.LoadBitmapZIMG(ZStringT<60>(name.c_str()), data.data(), int(data.size()));
}

// A value with a ratio and origin set by hand; steps move the ratio by a
// hundredth and are counted.
class TestValue : public ZValue {
public:
  double Ratio = 0, Origin = 0;
  int Steps = 0;
  ZStringT<60> Text = ZStringT<60>("50 %");

  bool SetDefault() override { return false; }
  ZStringT<60> GetText_() const override { return Text; }
  bool SetText_(const ZStringT<60>&) override { return false; }
  void EnsureRange() override {}
  bool UpDown(int direction, int) override { return Increase(direction); }
  bool Increase(int steps) override {
    Steps += steps;
    Ratio += steps / 100.0;
    return steps != 0;
  }
  double GetRatio() const override { return Ratio; }
  bool SetRatio(double ratio) override {
    Ratio = ratio;
    return true;
  }
  ZStringT<60> GetRatioText(double) const override { return Text; }
  double ParseRatioText(const ZStringT<60>&) const override { return 0; }
  double GetOrigin() const override { return Origin; }
  int GetAvailableValueCount() const override { return 0; }
};

class TestParameter : public ZParameter {
public:
  TestValue Value;
  ZValue* GetValue() override { return &Value; }
  ZStringT<60> GetParameterValueText() override { return Value.Text; }
};

// A definition root (with its attributes) holding control elements.
class Definition {
public:
  using Attributes = std::vector<std::pair<const char*, const char*>>;
  Definition() : Definition(Attributes()) {}
  explicit Definition(const Attributes& rootAttributes) : Root("plugin") {
    for (const auto& [k, v] : rootAttributes) Root.SetAttribute(ZStringAndHashT<24>(k), ZVariant(ZStringT<60>(v)));
  }
  ZXmlItem& Add(const char* name, std::vector<std::pair<const char*, const char*>> attributes) {
    ZXmlItem* item = new ZXmlItem(ZStringT<60>(name));
    Root.AddChild(item);
    for (const auto& [k, v] : attributes) item->SetAttribute(ZStringAndHashT<24>(k), ZVariant(ZStringT<60>(v)));
    return *item;
  }
  ZXmlItem& Control(std::vector<std::pair<const char*, const char*>> attributes) { return Add("control", attributes); }
  ZXmlItem Root;
};

// The message of the ZException body throws; empty when none.
template <class Body>
std::string MessageOf(Body&& body) {
  try {
    body();
  } catch (const ZException& e) {
    return Narrow(e.GetMessage());
  }
  return "";
}

// The fonts of the font tests, a repository of the strips and a window.
class EditorControlTest : public ZFontFolderTest {
protected:
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    RegisterStrips(Repository);
    Window = std::make_unique<ZControl>(Root, ZStringT<60>("W"));
    Window->Size = ZVector2DT<int>(400, 300);
  }
  void TearDown() override {
    Window.reset();
    ZFontFolderTest::TearDown();
  }

  // The control painted alone into a bitmap of its size over a background.
  static ZBitmap Paint(ZControl& control, ZColor background = ZColor(20, 20, 20, 255)) {
    ZBitmap bitmap;
    bitmap.Create(ZVector2DT<int>(std::max(control.Size.x, 1), std::max(control.Size.y, 1)));
    bitmap.Fill(background);
    ZDrawerToZBitmap drawer(&bitmap);
    control.PaintBackground(drawer);
    return bitmap;
  }

  // A root without a module for the test window.
  struct Root : ZControl {
    Root() { MakeModuleRoot(nullptr); }
  } Root;
  ZBitmapRepository Repository;
  std::unique_ptr<ZControl> Window;
};

// Cells of equal size side by side, each painted by one step.
inline ZBitmap Strip(int cellWidth, int cellHeight, const std::vector<ZBitmap>& cells) {
  ZBitmap out;
  out.Create(ZVector2DT<int>(cellWidth * int(cells.size()), cellHeight));
  out.Fill(ZColor(0, 0, 0, 255));
  for (size_t i = 0; i < cells.size(); ++i)
    for (int y = 0; y < std::min(cellHeight, cells[i].GetHeight()); ++y)
      for (int x = 0; x < std::min(cellWidth, cells[i].GetWidth()); ++x)
        out.At(int(i) * cellWidth + x, y) = cells[i].At(x, y);
  return out;
}

// The argument vectors the file operations would have started, recorded
// instead (install RecordLaunch with ZFile::SetLauncherForTesting).
inline std::vector<std::vector<std::string>>& Launches() {
  static std::vector<std::vector<std::string>> launches;
  return launches;
}
inline int RecordLaunch(const std::vector<std::string>& arguments, const std::string&, bool) {
  Launches().push_back(arguments);
  return 0;
}

// A dialog turn of the recording window system that reads each error
// window into errors (its caption must be "Error") and closes it.
inline std::function<bool(ZControl&)> ErrorWindowWatcher(std::vector<std::string>& errors) {
  return [&errors](ZControl& w) {
    auto* message = dynamic_cast<ZMessageDialogWindow*>(&w);
    if (!message) return false;
    errors.push_back(ZSTMLNarrow(message->Message->Content.GetText()));
    ZStringT<60> caption = message->Caption;
    EXPECT_EQ(ZSTMLNarrow(caption), "Error");
    message->Buttons[0]->Click(ZVector2DT<int>(1, 1));
    return true;
  };
}

}  // namespace ZEditorTest
