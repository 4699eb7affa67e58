// A content control changed and read from another thread while the
// user-interface thread measures and paints it: the control's ContentLock
// and the shared record's count keep both sides whole. Meant for the
// ThreadSanitizer build, which reports any unguarded access.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControlContent.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZUiTick.h"

namespace ZContentLockTests {
namespace {

using V = ZVector2DT<int>;

// Two contents that measure differently: a torn one would measure neither.
ZContent Framed(const char* text, V border) {
  ZContent content{ZStringT<60>(text)};
  content.GetData().SetBorderSize(border);
  return content;
}

TEST(ContentLock, AnotherThreadChangesAndReadsWhileTheInterfaceMeasuresAndPaints) {
  ZTestUiQueueScope queue;
  ZWindowsModule module;
  ZRecordingWindowSystem system;
  ZFlatTestStyle style;
  ZBitmap frame;
  frame.Create(V(120, 40));
  ZDrawerToZBitmap drawer(&frame);
  system.Drawer = &drawer;
  module.DefaultStyle = &style;

  auto* window = new ZControl(module.GetRootControl(), ZStringT<60>("Window"));
  window->MakeWindow(nullptr, ZStringT<60>("Window"), 1, V(), V(120, 40), 0);
  auto* label = new ZStatic(*window, ZStringT<60>("Label"), ZContent());
  label->Pos = V(0, 0);
  label->Size = V(120, 40);
  window->Show();

  const ZContent contents[2] = {Framed("one", V(3, 2)), Framed("three", V(7, 5))};
  V sizes[2];
  for (int i = 0; i < 2; ++i) {
    label->SetContent(contents[i]);
    label->GetMinimalClientAreaSize(sizes[i].x, sizes[i].y);
  }
  ASSERT_FALSE(sizes[0].x == sizes[1].x && sizes[0].y == sizes[1].y);

  constexpr int Rounds = 2000;
  std::atomic<bool> started{false};
  std::atomic<int> torn{0};
  std::thread other([&] {
    started = true;
    for (int r = 0; r < Rounds; ++r) {
      label->SetContentUnsafe(contents[r & 1]);
      // A copy taken under the lock is read and dropped outside it while the
      // control moves on.
      const ZContent copy = label->GetContent(nullptr, V());
      const ZStringT<60> text = copy.GetText();
      if (text.Compare(contents[0].GetText()) != 0 && text.Compare(contents[1].GetText()) != 0) ++torn;
      label->InvalidateThreadSafe();
    }
  });
  while (!started) std::this_thread::yield();
  for (int r = 0; r < Rounds; ++r) {
    V measured;
    label->GetMinimalClientAreaSize(measured.x, measured.y);
    const bool known = (measured.x == sizes[0].x && measured.y == sizes[0].y) ||
                       (measured.x == sizes[1].x && measured.y == sizes[1].y);
    if (!known) ++torn;
    window->PerformPaintDispatch();
    if ((r & 63) == 0) ZTestUiTick();
  }
  other.join();
  EXPECT_EQ(torn.load(), 0);
  // The interface thread's own changes still copy a record the other side
  // shares, never write through it.
  label->SetContent(contents[0]);
  label->SetCenteredLabel();
  EXPECT_EQ(contents[0].GetData().TextFlags, ZContentData::DefaultTextFlags);
  EXPECT_EQ(std::as_const(label->Content).GetData().TextFlags, 25);
  delete window;
  module.DefaultStyle = nullptr;
}

}  // namespace
}  // namespace ZContentLockTests
