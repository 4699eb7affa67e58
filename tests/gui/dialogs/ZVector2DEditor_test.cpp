// Where the vector editor keeps its vector, and how it sits in layouts.
#include <gtest/gtest.h>

#include "gui/ZControl.h"
#include "gui/dialogs/ZVector2DEditor.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace {

using V = ZVector2DT<double>;

TEST(ZVector2DEditor, TakesABoundVariableOrASetVectorAsGivenElseZero) {
  ZWindowsModule module;
  ZFlatTestStyle style;
  module.DefaultStyle = &style;
  {
    ZControl window(module.GetRootControl(), ZStringT<60>("W"));
    V outside(3, 4);
    struct Case {
      const char* name;
      ZVector2DStorage given;
      bool bound;
      bool changed;
      V vector;
    };
    // A given vector is not normalised.
    const Case cases[] = {{"bound", ZVector2DStorage::Bind(outside, 1), true, true, V(3, 4)},
                          {"own, set", ZVector2DStorage(V(0, 2), 1), false, true, V(0, 2)},
                          {"own, not set", ZVector2DStorage(V(0, 2), 0), false, false, V(0, 0)}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ZVector2DEditor editor(window, ZStringT<60>("V"), c.given);
      EXPECT_EQ(editor.Vector.IsBound(), c.bound);
      EXPECT_EQ(editor.Vector.IsChanged(), c.changed);
      EXPECT_EQ(editor.Vector.Get(), c.vector);
      EXPECT_EQ(editor.ControlType, ZControlType::Display);
      EXPECT_EQ(editor.LayoutPlacement, ZAlignment::Center);
    }
  }
  module.DefaultStyle = nullptr;
}

}  // namespace
