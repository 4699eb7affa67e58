// Window state files and the preset hooks: what a control remembers of
// itself, and how a window is put back on a screen.
#include <climits>
#include <cmath>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringScanner.h"
#include "data/ZFile.h"
#include "data/ZXmlItem.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"

namespace {

double StateResizeFactor(const ZControl& control) {
  const ZStyle* style = control.GetWindowStyle();
  const double factor = style ? style->ResizeFactor : 1.0;
  return std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
}

// Rounds to nearest, halves to even, within the int range (NaN gives 0).
int StateToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return int(std::nearbyint(value));
}

int32 StateAttributeInt32(ZXmlItem& item, const ZStringAndHashT<24>& name) {
  return item.HasAttribute(name) ? item.GetAttribute().GetInt32() : 0;
}

// The two numbers of a point's text, "x,y" or "x;y"; missing numbers are 0.
// Read in 64 bits so that no value wraps before it is clamped.
void ScanStatePoint(const ZStringT<60>& text, double& x, double& y) {
  for (const char* pattern : {"{0},{1}", "{0};{1}"}) {
    int a = 0, b = 0;
    ZStringScanner counter{ZStringT<60>(pattern), text};
    counter.arg(a).arg(b);
    const int found = counter.GetFieldCount();
    if (found < 2 && pattern[3] == ',') continue;
    long long wideX = 0, wideY = 0;
    ZStringScanner scanner{ZStringT<60>(pattern), text};
    scanner.arg(wideX).arg(wideY);
    x = found >= 1 ? double(wideX) : 0.0;
    y = found >= 2 ? double(wideY) : 0.0;
    return;
  }
}

// Moves the rectangle [start, start + extent) into [low, high] and cuts it
// to the area's extent.
void FitStateSpan(long long& start, long long& extent, int low, int high) {
  const long long areaExtent = (long long)high - low + 1;
  if (start + extent - 1 > high) start = high - extent + 1;
  if (start < low) start = low;
  if (extent > areaExtent) extent = areaExtent;
}

}  // namespace

ZStringT<60> ZControl::GetFileNameID(ZStringT<60> id) {
  id.ReplaceAll(u'/', u'_');
  id.ReplaceAll(ZChar(0), u'_');
  return id;
}

bool ZControl::SaveState(ZXmlItem& item) {
  bool wrote = false;
  if (Collapsable) {
    item.SetAttribute("collapsed", char(IsCollapsed() ? 1 : 0));
    wrote = true;
  }
  if (Window == this) {
    if (SaveWindowPos) {
      item.SetAttribute("WindowPos", ZVariant(Pos));
      wrote = true;
    }
    if (SaveWindowSize) {
      const double reciprocal = 1.0 / StateResizeFactor(*this);
      const ZVector2DT<int> size = GetEffectiveSize();
      item.SetAttribute("WindowSize", ZVariant(ZVector2DT<int>(StateToInt(size.x * reciprocal),
                                                              StateToInt(size.y * reciprocal))));
      ZWindowSystem* system = GetWindowSystem();
      if (HasSystemWindow && system && system->IsMaximized(*this))
        item.SetAttribute("maximized", int32(1));
      else
        item.DeleteAttribute("maximized");
    }
  }
  if (SaveSubControlState) {
    for (int i = 0; i < CaptionButtons.GetCount(); ++i) CaptionButtons[i]->SaveState(item);
    // Children sharing an identifier share a sub-item: one that another
    // child kept is never dropped because a later one saved nothing.
    std::vector<const ZXmlItem*> kept;
    for (int i = 0; i < Children.GetCount(); ++i) {
      ZControl* child = Children[i];
      if (!child->EnableSaveState || child->ID.GetLength() == 0) continue;
      ZXmlItem& sub = item.GetSubItem(child->ID);
      if (child->SaveState(sub)) {
        wrote = true;
        kept.push_back(&sub);
      } else if (std::find(kept.begin(), kept.end(), &sub) == kept.end()) {
        sub.Delete();
      }
    }
  }
  return wrote;
}

void ZControl::LoadState(ZXmlItem& item) {
  if (Collapsable) SetCollapsed(ZTypeStorage<char, char>(char(StateAttributeInt32(item, "collapsed") != 0), 1));
  if (SaveSubControlState)
    for (int i = 0; i < CaptionButtons.GetCount(); ++i) CaptionButtons[i]->LoadState(item);
  if (Window == this && (SaveWindowPos || SaveWindowSize)) {
    ZWindowSystem* system = GetWindowSystem();
    bool maximized = false;
    if ((CaptionFlags & 2) && !IsCollapsed() && ResizableX && ResizableY &&
        StateAttributeInt32(item, "maximized") != 0) {
      if (HasSystemWindow && system) {
        system->SetMouseCapture(*this, 0);
        system->Maximize(*this);
        ResizeSides = 0;
        Moving = false;
      }
      WindowStateRestored = true;
      maximized = true;
    }
    if (!maximized && item.HasAttribute("WindowPos")) {
      double x = 0, y = 0;
      ScanStatePoint(item.GetAttribute().GetString(), x, y);
      if (!MinSizeDetected) DetectMinimalSize();
      long long w = Size.x, h = Size.y;
      if (item.HasAttribute("WindowSize")) {
        double sw = 0, sh = 0;
        ScanStatePoint(item.GetAttribute().GetString(), sw, sh);
        const double factor = StateResizeFactor(*this);
        w = StateToInt(sw * factor);
        h = StateToInt(sh * factor);
      }
      // The least size first, so that the window is fitted to the screen
      // with the size it will have.
      if (w < MinSize.x) w = MinSize.x;
      if (h < MinSize.y) h = MinSize.y;
      long long left = StateToInt(x), top = StateToInt(y);
      const ZVector2DT<int> point{int(left), int(top)};
      const ZRectT<int> area = system ? system->GetScreenRect(&point) : EmptyRect();
      if (!area.IsEmpty()) {
        FitStateSpan(left, w, area.left, area.right);
        FitStateSpan(top, h, area.top, area.bottom);
      }
      Pos = ZVector2DT<int>(int(left), int(top));
      // Never below the least size (a damaged or foreign file may ask for
      // less).
      Size = ZVector2DT<int>(int(w < MinSize.x ? MinSize.x : w), int(h < MinSize.y ? MinSize.y : h));
      if (IsCollapsed()) {
        if (ZStyle* style = GetWindowStyle()) CollapsedSize = style->GetCollapsedControlSize(*this);
      }
      AcceptResize(GetEffectiveSize());
      UpdateSystemWindowPositionAndSize();
      WindowStateRestored = true;
    }
  }
  if (SaveSubControlState) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      ZControl* child = Children[i];
      if (!child->EnableSaveState || child->ID.GetLength() == 0) continue;
      if (ZXmlItem* sub = item.GetExistingSubItem(child->ID))
        child->LoadState(*sub);
      else
        child->SetDefaultState();
    }
  }
}

void ZControl::SetDefaultState() {
  for (int i = 0; i < Children.GetCount(); ++i) {
    ZControl* child = Children[i];
    if (child->EnableSaveState && child->ID.GetLength() > 0) child->SetDefaultState();
  }
}

ZStringT<60> ZControl::GetStateFileName() const {
  const ZStringT<60> name = ZStringFormatter("Window_{0}.winstate").arg(GetFileNameID(ID)).GetString();
  // Without a module there is no data folder: no file at all.
  return Module ? Module->GetDataPath_File_User(name, 0) : ZStringT<60>();
}

void ZControl::SaveState() {
  try {
    const ZStringT<60> path = GetStateFileName();
    if (path.GetLength() == 0) return;
    ZXmlItem item(ZStringT<60>("ControlState"));
    SaveState(item);
    item.SaveZBX(path, 1);
  } catch (const ZException&) {
    // The file stays as it was, or is missing: the window starts with its
    // defaults next time.
  }
}

void ZControl::LoadState() {
  try {
    const ZStringT<60> path = GetStateFileName();
    if (path.GetLength() == 0 || !ZFile::Exists(path)) return;
    ZXmlItem item;
    item.Load(path);
    LoadState(item);
  } catch (const ZException&) {
    // A damaged file: what was restored before the fault stays.
  }
}

bool ZControl::SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) {
  if (!ZPresetBase::SavePreset(item, kind, control, flags, name)) return false;
  const bool saveSubControls = SaveSubControlState;
  SaveSubControlState = true;
  try {
    SaveState(item.GetSubItem(ZStringT<60>("state")));
  } catch (...) {
    SaveSubControlState = saveSubControls;
    throw;
  }
  SaveSubControlState = saveSubControls;
  return true;
}

bool ZControl::LoadPreset(ZXmlItem& item, ZControl*) {
  ZControl* window = Window ? Window : this;
  const bool initialized = window->Initialized;
  window->Initialized = false;
  const char collapsed = Collapsed.Get();
  const bool savePos = SaveWindowPos, saveSize = SaveWindowSize, saveSubControls = SaveSubControlState;
  // A preset never moves, resizes, collapses or expands the window.
  SaveWindowPos = false;
  SaveWindowSize = false;
  SaveSubControlState = true;
  auto restore = [&] {
    SaveWindowPos = savePos;
    SaveWindowSize = saveSize;
    SaveSubControlState = saveSubControls;
  };
  try {
    LoadState(item.GetSubItem(ZStringT<60>("state")));
  } catch (...) {
    restore();
    window->Initialized = initialized;
    throw;
  }
  restore();
  SetCollapsed(ZTypeStorage<char, char>(collapsed, 1));
  Actualise();
  window->Initialized = initialized;
  if (initialized) Initialize();
  return true;
}
