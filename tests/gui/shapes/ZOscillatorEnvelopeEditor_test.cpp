// The oscillator's custom shape editor: the envelope editor window over the
// oscillator's custom shape, its axes for audio-rate and slow oscillators,
// its own preset library, OK and Cancel.
#include "gui/shapes/ZOscillatorEnvelopeEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "support/ZShownWindowTest.h"
#include "support/ZUiTick.h"

namespace ZOscillatorEnvelopeEditorTests {
namespace {

// Each character is cast to char, which is exact for the plain ASCII texts compared here.
std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}

// The labels shown unzoomed, and all of them.
std::string Labels(const ZAxisRendererList& renderer, bool all) {
  // A space follows each label, the last one included, so the expected strings end in a space and
  // an empty label shows up as an extra one.
  std::string out;
  for (int i = 0; i < renderer.Labels.GetCount(); ++i)
    if (all || renderer.Labels[i]->ZoomLevel == 0) out += Narrow(renderer.Labels[i]->Content.GetText()) + " ";
  return out;
}

// SetUp shows the main window but makes no editor, because each test chooses the oscillator's rate
// through Open first.
class OscillatorEnvelopeEditor : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    Main->Show();
  }
  void TearDown() override {
    // The editor was built on Main and refers to the oscillator, so it goes before the base class
    // takes the window down.
    Editor.reset();
    ZShownWindowTest::TearDown();
  }
  ZOscillatorEnvelopeEditor& Open(bool audioRate) {
    // The rate is set before construction, so the new editor finds it when it sets up its axes.
    Oscillator.HFO = audioRate;
    // The new editor is fully built before the assignment destroys an old one. Tests that open a
    // second editor reset the first beforehand, so that two do not exist at once.
    Editor = std::make_unique<ZOscillatorEnvelopeEditor>(*Main, Oscillator);
    return *Editor;
  }

  // Declared before Editor, so it is destroyed after it and the editor's reference to it stays
  // valid.
  ZOscillator Oscillator;
  std::unique_ptr<ZOscillatorEnvelopeEditor> Editor;
};

TEST_F(OscillatorEnvelopeEditor, EditsTheCustomShapeUnderItsOwnNameCaptionAndHelp) {
  ZOscillatorEnvelopeEditor& w = Open(true);
  EXPECT_EQ(&w.GetOscillator(), &Oscillator);
  EXPECT_EQ(&w.GetEnvelope(), &Oscillator.Normal.CustomShape);
  // The window and its graph both address the oscillator's own envelope, not a copy, so edits are
  // live before OK is pressed.
  EXPECT_EQ(w.Graph.GetEnvelope(), &Oscillator.Normal.CustomShape);
  EXPECT_TRUE(w.IsTopLevel());
  EXPECT_EQ(w.OwnerWindow, Main);
  EXPECT_EQ(Narrow(w.ID), "SignalGenerator_EnvelopeEditor");
  EXPECT_EQ(Narrow(w.Caption), "Edit the signal shape");
  EXPECT_EQ(Narrow(w.HelpMessage),
            "<name>Signal generator custom shape editor</name> controls the custom shape. You can edit virtually any "
            "shape that you can imagine and then blend it with the standard shapes, the step sequencer etc.");
  EXPECT_EQ(Narrow(w.PresetManager.Name), "DrawnShapes");
  EXPECT_EQ(Narrow(w.PresetManager.GetPresetFileName()), "DrawnShapes.presets");
}

// Audio rate: the envelope editor's percent axis; slow: musical positions
// with the position text 1.00 at the left edge to 5.00 at the right.
TEST_F(OscillatorEnvelopeEditor, AxesOfAnAudioRateAndASlowOscillator) {
  {
    ZOscillatorEnvelopeEditor& w = Open(true);
    EXPECT_EQ(w.Editor->XAxisRenderer, &w.XAxisRenderer);
    EXPECT_EQ(Labels(w.XAxisRenderer, false), "0% 20% 40% 60% 80% 100% ");
    EXPECT_EQ(w.Editor->XUnitCallback, &ZGraphEditor::PercentsUnitNameCallback);
    EXPECT_EQ(w.Editor->RangeMinX, 0);
    EXPECT_EQ(w.Editor->RangeMaxX, 1);
    // A fixed field 400 wide and 300 high makes the positions below independent of the window's
    // layout.
    w.Editor->Field = ZRectT<int>(20, 10, 420, 310);
    const std::string right = Narrow(w.Editor->GetUnitTextPos(ZVector2DT<int>(420, 310)));
    // The unit text holds the horizontal value, a newline and the vertical value. The part before
    // the newline at the right edge must be the text for 1, the end of the range.
    EXPECT_EQ(right.substr(0, right.find('\n')), Narrow(ZGraphEditor::PercentsUnitNameCallback(nullptr, 1)));
  }
  Editor.reset();
  ZOscillatorEnvelopeEditor& w = Open(false);
  ASSERT_NE(w.MusicalAxis, nullptr);
  EXPECT_EQ(w.Editor->XAxisRenderer, w.MusicalAxis.get());
  EXPECT_EQ(w.Editor->YAxisRenderer, &w.YAxisRenderer);
  // The two spaces at the end come from a fifth label with empty text, at the end of the fourth
  // beat.
  EXPECT_EQ(Labels(*w.MusicalAxis, false), "1 2 3 4  ");
  // The positions within each beat have a zoom level other than 0, so they appear in this full
  // list but not in the one above.
  EXPECT_EQ(Labels(*w.MusicalAxis, true), "1 1.2 1.3 1.4 2 2.2 2.3 2.4 3 3.2 3.3 3.4 4 4.2 4.3 4.4  ");
  EXPECT_EQ(w.Editor->XUnitCallback, &ZGraphEditor::NumberUnitNameCallback);
  EXPECT_EQ(w.Editor->RangeMinX, 1);
  EXPECT_EQ(w.Editor->RangeMaxX, 5);
  w.Editor->Field = ZRectT<int>(20, 10, 420, 310);
  const std::string left = Narrow(w.Editor->GetUnitTextPos(ZVector2DT<int>(20, 310)));
  // x 220 is halfway across the field: 1 + (220 - 20) / 400 * 4 = 3.
  const std::string middle = Narrow(w.Editor->GetUnitTextPos(ZVector2DT<int>(220, 310)));
  const std::string right = Narrow(w.Editor->GetUnitTextPos(ZVector2DT<int>(420, 310)));
  EXPECT_EQ(left.substr(0, left.find('\n')), "1.00");
  EXPECT_EQ(middle.substr(0, middle.find('\n')), "3.00");
  EXPECT_EQ(right.substr(0, right.find('\n')), "5.00");
  // The vertical axis keeps its percent text.
  EXPECT_EQ(right.substr(right.find('\n') + 1), Narrow(ZGraphEditor::PercentsUnitNameCallback(nullptr, -1)));
}

// Saved presets land in "DrawnShapes.presets" of the user data folder and
// not in the envelope editors' "zenvelope.presets"; a preset loads back.
TEST_F(OscillatorEnvelopeEditor, PresetsLandInTheirOwnLibrary) {
  ZOscillatorEnvelopeEditor& w = Open(false);
  ZEnvelope& shape = Oscillator.Normal.CustomShape;
  const int points = shape.GetCount();
  ASSERT_GT(points, 0);
  ZEnvelopeGraphPresetManager& manager = w.PresetManager;
  manager.LoadXML();
  auto* preset = new ZXmlItem(ZStringT<60>("preset"));
  EXPECT_TRUE(w.Graph.SavePreset(*preset, 0, w, 1, ZStringT<60>()));
  preset->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>("Default shape")));
  // The library takes over the preset, which is why it is made with new and not deleted here.
  manager.Library.AddChild(preset);
  manager.SaveLibrary();
  const std::filesystem::path path(Narrow(manager.GetPresetFilePath()));
  EXPECT_EQ(path.filename(), "DrawnShapes.presets");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_FALSE(std::filesystem::exists(path.parent_path() / "zenvelope.presets"));

  // The shape is cut down to a single point, so the old point count can return only through the
  // stored preset.
  shape.DeleteAll();
  shape.AddItem(new ZEnvelopeItem(0.5, 0.5, 0));
  // A second manager has to read the file, whereas the first still has the preset in memory.
  ZEnvelopeGraphPresetManager reader;
  reader.Initialize(w.Graph, &w);
  // The name decides the file, so it is set before LoadXML. The general manager below keeps its
  // default name and reads "zenvelope.presets".
  reader.Name = ZStringT<60>("DrawnShapes");
  reader.LoadXML();
  ZXmlItem stored(ZStringT<60>("preset"));
  ZPresetManager::Lister(reader).GetItemExtracted(0, stored);
  ASSERT_TRUE(reader.LoadPreset(stored, &w));
  EXPECT_EQ(shape.GetCount(), points);
  ZTestDrainUi();

  // The general envelope library holds nothing of it.
  ZEnvelopeGraphPresetManager general;
  general.Initialize(w.Graph, &w);
  EXPECT_EQ(Narrow(general.GetPresetFileName()), "zenvelope.presets");
  general.LoadXML();
  // The library is empty even after loading, so the saved preset did not reach the general file.
  EXPECT_EQ(general.Library.GetChildren().GetFirst(), nullptr);
}

TEST_F(OscillatorEnvelopeEditor, CancelPutsTheShapeBackAndOkKeepsIt) {
  ZEnvelope& shape = Oscillator.Normal.CustomShape;
  const int points = shape.GetCount();
  // The point count and one height are noted before the edit, so both an added point and a moved
  // one can be checked after Cancel.
  const double y1 = shape.GetItem(1).y;
  {
    ZOscillatorEnvelopeEditor& w = Open(false);
    shape.GetItem(1).y = -0.25;
    shape.AddItem(new ZEnvelopeItem(0.9, 0.4, 0));
    // Sort puts the added point in order before the change is announced.
    shape.Sort();
    w.Graph.ExecuteOnChangeEvents();
    ZTestDrainUi();
    w.CancelButton->Click(ZVector2DT<int>(1, 1));
    ZTestDrainUi();
    // The button hides the window but does not destroy it, so w can still be read.
    EXPECT_FALSE(w.Visible);
    EXPECT_EQ(shape.GetCount(), points);
    EXPECT_EQ(shape.GetItem(1).y, y1);
  }
  Editor.reset();
  ZOscillatorEnvelopeEditor& w = Open(true);
  shape.GetItem(1).y = -0.25;
  w.Graph.ExecuteOnChangeEvents(1);
  w.OkButton->Click(ZVector2DT<int>(1, 1));
  ZTestDrainUi();
  EXPECT_FALSE(w.Visible);
  // The edit stays in the oscillator's envelope after the window has closed.
  EXPECT_EQ(shape.GetItem(1).y, -0.25);
}

}  // namespace
}  // namespace ZOscillatorEnvelopeEditorTests
