#include "gui/shapes/ZEnvelopeEditorControl.h"

#include <gtest/gtest.h>

#include "data/ZXmlItem.h"
#include "dsp/ZEnvelope.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace {

// The envelope editor reaches envelopes through the hooks this library
// installs: a "grapheditor" element edits an envelope of its own, the line
// from 0 to 1; a given envelope stays the caller's.
TEST(ZEnvelopeEditorControl, TheDefinedEditorEditsItsOwnStraightLine) {
  ZWindowsModule module;
  ZFlatTestStyle style;
  module.DefaultStyle = &style;
  {
    ZControl window(module.GetRootControl(), ZStringT<60>("W"));
    ZXmlItem definition(ZStringT<60>("window"));
    auto* element = new ZXmlItem(ZStringT<60>("grapheditor"));
    element->SetAttribute(ZStringT<60>("id"), ZVariant(ZStringT<60>("G")));
    definition.AddChild(element);
    window.LoadDefinition(definition);
    auto* editor = dynamic_cast<ZEnvelopeEditorControlEnabled*>(window.GetChild(0));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetEnvelope(), nullptr);
    const ZEnvelope& e = *editor->GetEnvelope();
    ASSERT_EQ(e.GetCount(), 2);
    EXPECT_EQ(e.GetItem(0).x, 0.0);
    EXPECT_EQ(e.GetItem(0).y, 0.0);
    EXPECT_EQ(e.GetItem(1).x, 1.0);
    EXPECT_EQ(e.GetItem(1).y, 1.0);
    EXPECT_TRUE(editor->Enabled);

    ZEnvelope mine;
    mine.AddItem(new ZEnvelopeItem(0.5, 0.25, 0));
    {
      ZEnvelopeEditorControl borrowing(window, ZStringT<60>("B"), &mine, 0, 0);
      EXPECT_EQ(borrowing.GetEnvelope(), &mine);
    }
    EXPECT_EQ(mine.GetCount(), 1);  // not deleted with the editor
  }
  module.DefaultStyle = nullptr;
}

}  // namespace
