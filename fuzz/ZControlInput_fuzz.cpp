// Random input, hides, deletions, drags and re-initialisations on a small
// control tree: nothing faults (the sanitizers watch), and after every step
// no link of the tree names a control that is gone (hover, capture and
// focus paths, the focused control, the Tab ring, default buttons, the
// drag source).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "../tests/support/ZRecordingWindowSystem.h"
#include "core/ZStringList.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"

namespace {

std::set<const ZControl*>& ZFuzzLive() {
  static std::set<const ZControl*> live;
  return live;
}

// A control that registers while it lives and takes some events.
class ZFuzzControl : public ZControl {
public:
  ZFuzzControl(ZControl& parent, uint8 traits) : ZControl(parent, ZStringT<60>("c")) {
    ZFuzzLive().insert(this);
    Traits = traits;
    ShowHoverState = traits & 1;
    ClickOnPress = traits & 2;
    KeepsEnabled = traits & 4;
    NoCaptureOnPress = traits & 8;
    DefersToParent = traits & 16;
    AcceptsFiles = traits & 32;
  }
  ~ZFuzzControl() override { ZFuzzLive().erase(this); }
  int Event(const ZSystemEventParams& e) override {
    if ((Traits & 64) && e.type == ZSystemEventParams::LeftButtonDown) StartDragDrop(ZStringT<60>("item"));
    return (Traits & 128) ? 1 : ZControl::Event(e);
  }
  bool CanDrop(ZControl&, const ZStringT<60>&, ZVector2DT<int>) override { return Traits & 1; }
  bool ProcessDrop(ZControl& source, const ZStringT<60>&, ZVector2DT<int>) override {
    return ZFuzzLive().count(&source) ? (Traits & 2) != 0 : (std::abort(), false);
  }
  void AfterDragDrop(ZControl& target, const ZStringT<60>&, ZVector2DT<int>, char) override {
    if (!ZFuzzLive().count(&target)) std::abort();
  }
  uint8 Traits = 0;
};

struct ZFuzzReader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  bool More() const { return At < Size; }
  uint8 Byte() { return At < Size ? Data[At++] : 0; }
};

void ZFuzzPlace(ZControl& c, uint8 a, uint8 b) {
  if (c.Parent) {
    const ZVector2DT<int> ps = c.Parent->Size;
    c.Pos = ZVector2DT<int>(a % (ps.x > 0 ? ps.x : 1), b % (ps.y > 0 ? ps.y : 1));
    c.Size = ZVector2DT<int>(1 + (a * 7) % 80, 1 + (b * 5) % 60);
    c.TotalPos = c.Parent->TotalPos + c.Pos;
  }
  c.VisibleRect = c.ContentRect = c.ClientRect = ZRectT<int>(0, 0, c.Size.x - 1, c.Size.y - 1);
  for (int i = 0; i < c.Children.GetCount(); ++i)
    ZFuzzPlace(*c.Children[i], uint8(a * 31 + i * 17), uint8(b * 13 + i * 29));
}

void ZFuzzCollect(ZControl& c, std::vector<ZControl*>& out) {
  out.push_back(&c);
  for (int i = 0; i < c.Children.GetCount(); ++i) ZFuzzCollect(*c.Children[i], out);
}

void ZFuzzCheck(ZControl& window) {
  auto alive = [](const ZControl* c) { return !c || ZFuzzLive().count(c) != 0; };
  std::vector<ZControl*> all;
  ZFuzzCollect(window, all);
  for (ZControl* c : all) {
    if (!alive(c) || !alive(c->HoverChild) || !alive(c->CaptureChild) || !alive(c->FocusChild) ||
        !alive(c->FocusedControl) || !alive(c->NextInChain) || !alive(c->PreviousInChain))
      std::abort();
    for (ZControl* link : {c->HoverChild, c->CaptureChild, c->FocusChild})
      if (link && link->Parent != c) std::abort();
    for (int i = 0; i < c->DefaultButtons.GetCount(); ++i)
      if (!alive(c->DefaultButtons[i])) std::abort();
  }
  if (ZWindows* windows = ZWindows::Get(); windows && !alive(windows->DragSource)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZWindowsModule* module = new ZWindowsModule;
  static ZRecordingWindowSystem* system = new ZRecordingWindowSystem;
  ZFuzzReader in{data, size};
  system->Capabilities = in.Byte() & 3;
  system->SystemMoves = in.Byte() & 1;

  auto makeWindow = [&] {
    auto* w = new ZFuzzControl(module->GetRootControl(), 0);
    w->HasSystemWindow = true;
    w->Size = ZVector2DT<int>(200, 120);
    w->MoveByCaptionOnly = false;
    system->Visible[w] = true;
    return std::unique_ptr<ZFuzzControl>(w);
  };
  std::unique_ptr<ZFuzzControl> window = makeWindow();
  auto relayout = [&] {
    ZFuzzPlace(*window, 0, 0);
    window->ActualiseControlChain();
    window->DetectAcceptFiles();
  };
  // A first tree of up to 12 controls.
  const int count = 1 + in.Byte() % 12;
  for (int i = 0; i < count; ++i) {
    std::vector<ZControl*> all;
    ZFuzzCollect(*window, all);
    new ZFuzzControl(*all[in.Byte() % all.size()], in.Byte());
  }
  relayout();

  for (int steps = 0; in.More() && steps < 256; ++steps) {
    std::vector<ZControl*> all;
    ZFuzzCollect(*window, all);
    ZControl* target = all[in.Byte() % all.size()];
    const uint8 op = in.Byte();
    switch (op % 10) {
      case 0:
      case 1:
      case 2:
      case 3: {  // a platform event into the window
        ZSystemEventParams e;
        e.control = window.get();
        e.type = int32(in.Byte() % 22);
        if (e.type == 20) e.type = ZSystemEventParams::KeyDown;
        e.position = ZVector2DT<int>(int(in.Byte()) - 20, int(in.Byte()) - 20);
        e.flags = uint8(in.Byte() & 0x77);
        static const int32 keys[] = {9, 27, 28, 29, 30, 31, 13, 300, 'H', 'A'};
        e.key = keys[in.Byte() % 10];
        e.SetActive(char(op & 16 ? 1 : 0));
        // The window may have been moved to the ends of the int range.
        const auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
        system->Pointer = ZVector2DT<int>(clamp(int64_t(e.position.x) + window->Pos.x),
                                          clamp(int64_t(e.position.y) + window->Pos.y));
        window->EventDispatcher(e);
        break;
      }
      case 4:  // hide or show
        target->Visible = !target->Visible;
        break;
      case 5:  // delete a control (not the window)
        if (target != window.get()) delete target;
        break;
      case 6:  // a new control
        new ZFuzzControl(*target, in.Byte());
        break;
      case 7:  // re-initialise: lay out, chain, files
        relayout();
        break;
      case 8: {  // focus, capture, drag, default button, enabling
        const uint8 what = in.Byte() % 5;
        if (what == 0) target->SetFocus();
        if (what == 1) target->SetCapture();
        if (what == 2) target->StartDragDrop(ZStringT<60>("item"));
        if (what == 3 && target != window.get()) window->DefaultButtons.Add(target);
        if (what == 4) target->Enabled = !target->Enabled;
        break;
      }
      case 9: {  // files dropped, or the whole window made anew
        if (op & 128) {
          system->Visible.erase(window.get());
          window.reset();
          window = makeWindow();
          new ZFuzzControl(*window, in.Byte());
          relayout();
        } else {
          ZStringList files;
          files.Add(ZStringT<60>("/tmp/x"));
          window->PerformAcceptFiles(files);
        }
        break;
      }
    }
    ZFuzzCheck(*window);
    system->Take();
  }
  system->Visible.erase(window.get());
  window.reset();
  if (ZWindows* windows = ZWindows::Get()) windows->DragSource = nullptr;
  return 0;
}
