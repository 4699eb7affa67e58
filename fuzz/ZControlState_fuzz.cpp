// Arbitrary window state files into a small window tree with value
// controls: reading gives a ZException or is read past, never a fault (the
// sanitizers watch), restored values stay in their lists, and a
// window whose geometry was restored lies on the screen unless its least
// size is larger, and an open one is never below its least size.
#include <cstdint>
#include <cstdlib>

#include "../tests/support/ZRecordingWindowSystem.h"
#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/values/ZValueList.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// A control that keeps one number of its own in the state.
class ZStateFuzzControl : public ZControl {
public:
  ZStateFuzzControl(ZControl& parent, const char* id) : ZControl(parent, ZStringT<60>(id)) {}
  using ZControl::LoadState;
  void LoadState(ZXmlItem& item) override {
    ZControl::LoadState(item);
    Value = item.GetAttribute("value", ZStringT<60>()).GetInt32();
  }
  int Value = 0;
};

const char* const kZStateFuzzNames[] = {"Soft", "Hard", "Tube"};
const char* const* kZStateFuzzTable = kZStateFuzzNames;

// A list value of three names stored under id.
ZValueStaticStringList* ZStateFuzzList(const char* id) {
  auto* value = new ZValueStaticStringList;
  value->SetNamesReference(&kZStateFuzzTable);
  value->Count = 3;
  value->SetId(id);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZWindowsModule* module = new ZWindowsModule;
  static ZRecordingWindowSystem* system = new ZRecordingWindowSystem;
  system->Screen = ZRectT<int>(0, 0, 1279, 799);

  ZXmlItem item;
  try {
    ZMemoryStream stream;
    stream.Write(data, int64(size));
    stream.Seek(0, ZStream::Begin);
    item.Load(stream);
  } catch (const ZException&) {
    return 0;
  }

  ZStateFuzzControl window(module->GetRootControl(), "Window");
  window.HasSystemWindow = true;
  window.Collapsable = (size & 1) != 0;
  window.MinSize = ZVector2DT<int>(40, 30);
  window.Size = ZVector2DT<int>(200, 120);
  window.MinSizeDetected = true;
  auto* panel = new ZStateFuzzControl(window, "Panel");
  panel->Collapsable = true;
  new ZStateFuzzControl(*panel, "Knob");
  new ZStateFuzzControl(*panel, "knob");
  new ZStateFuzzControl(window, "");
  // Value controls: one value, and an interval kept in order.
  ZValueStaticStringList* mode = ZStateFuzzList("Mode");
  new ZValueButton(*panel, ZStringT<60>("Mode"), mode, 1);
  ZValueStaticStringList* low = ZStateFuzzList("Low");
  ZValueStaticStringList* high = ZStateFuzzList("High");
  new ZControlValue(*panel, ZStringT<60>("Range"), low, 1, high, 1);
  window.AddUserCaptionButton(new ZCaptionButton(ZStringT<60>("Enable"), ZContent(), 1));
  window.LoadState(item);

  if (window.WindowStateRestored && system->Maximized != &window) {
    const ZRectT<int>& s = system->Screen;
    const ZVector2DT<int> p = window.Pos, z = window.Size;
    if (p.x < s.left || p.y < s.top) std::abort();
    // A collapsed window's size is its bar's; the least size holds open.
    if (!window.IsCollapsed() && (z.x < window.MinSize.x || z.y < window.MinSize.y)) std::abort();
    if (z.x <= s.right - s.left + 1 && p.x + z.x - 1 > s.right) std::abort();
    if (z.y <= s.bottom - s.top + 1 && p.y + z.y - 1 > s.bottom) std::abort();
  }
  // Restored values are values of their lists; an interval stays ordered.
  for (const ZValueStaticStringList* v : {mode, low, high})
    if (v->GetIndex() < 0 || v->GetIndex() > 2) std::abort();
  if (low->GetIndex() > high->GetIndex()) std::abort();
  system->Maximized = nullptr;
  window.HasSystemWindow = false;
  return 0;
}
