// Views moving between windows: the backing-properties notice a view
// hears when its window's scale differs from the one it had.
#include "appkit/NSView.h"

#include <gtest/gtest.h>

namespace NSViewTests {
namespace {

class CountingView : public NSView {
public:
  int Changes = 0;
  void viewDidChangeBackingProperties() override { ++Changes; }
};

NSWindow* WindowOfScale(double scale) {
  auto* window = new NSWindow;
  window->initWithContentRect(NSRect{{0, 0}, {100, 100}}, 0, 2, false);
  window->BackingScaleOverride = scale;
  return window;
}

TEST(NSViewWindows, AViewHearsOfAnotherBackingScaleOnly) {
  NSWindow* doubled = WindowOfScale(2.0);
  NSWindow* plain = WindowOfScale(1.0);
  auto* parent = new NSView;
  auto* child = new CountingView;
  parent->addSubview(child);
  child->release();
  // Into a window of scale 2, through its parent, from none (scale 1).
  doubled->setContentView(parent);
  EXPECT_EQ(child->Changes, 1);
  // Out of the window: no window, nothing to tell.
  doubled->setContentView(nullptr);
  EXPECT_EQ(child->Changes, 1);
  // Into a window of scale 1 from none: the same scale.
  plain->setContentView(parent);
  EXPECT_EQ(child->Changes, 1);
  plain->setContentView(nullptr);
  parent->release();
  doubled->release();
  plain->release();
}

}  // namespace
}  // namespace NSViewTests
