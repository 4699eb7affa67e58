// Input, cursor, help, documentation and state of the graph editor.
#include <algorithm>

#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZZoomer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/stml/ZDocumentation.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// These three bits are all that Event keeps in its modifier mask, so a test such as mods == KeyAlt
// fails as soon as Ctrl or Shift is held too.
constexpr int KeyCtrl = ZSystemEventParams::ModifierCommand;
constexpr int KeyAlt = ZSystemEventParams::ModifierOption;
constexpr int KeyShift = ZSystemEventParams::ModifierShift;

// Both bits have to be set: a visible graph that is not interactive is still painted, but gets
// neither events nor a say in the cursor.
bool GraphTakesInput(const ZGraph& graph) {
  return (graph.GraphFlags & (ZGraph::Interactive | ZGraph::Visible)) == (ZGraph::Interactive | ZGraph::Visible);
}

// Index 3 gives "graph3". SaveState and LoadState share this name, so a graph's state is tied to
// its place in Graphs, and reordering graphs hands them each other's state.
ZStringT<60> GraphItemName(int index) {
  ZStringT<60> name("graph");
  name << ZStringFormatter("{0}").arg(index).GetString();
  return name;
}

}  // namespace

// Moves the view so that the point grabbed last, kept in Selection[0] and Selection[1] as view
// coordinates, comes to lie under the cursor at p. Event calls it for mouse moves while Panning is
// set.
void ZGraphEditor::ScrollDragStep(ZVector2DT<int> p) {
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  (void)T;
  const double w = double(R) - L, h = double(B) - double(Field.top);
  // A field without width (height) has nothing to drag along that axis.
  if (ZoomerX && w != 0) {
    // The new position is the old one plus grabbed point minus point under the cursor. With a view
    // of 0.2 to 0.6, a grab at 0.4 and the cursor a quarter into the field (0.3), position 0.2
    // becomes 0.3, and a quarter into 0.3 to 0.7 is 0.4 again.
    const double x = Selection[0] + ZoomerX->GetPosition() - MinX.Get() + (MinX.Get() - MaxX.Get()) * (p.x - L) / w;
    ZoomerX->SetPosition(ZTypeStorage<double, double>(x, 1), 0);
  }
  if (ZoomerY && h != 0) {
    // The signs are reversed against X because the Y zoomer counts from the top while view
    // coordinates grow upwards.
    const double y = MinY.Get() + ZoomerY->GetPosition() - Selection[1] + (MaxY.Get() - MinY.Get()) * (B - p.y) / h;
    ZoomerY->SetPosition(ZTypeStorage<double, double>(y, 1), 0);
  }
  // The zoomers are read back before the anchor is taken again, so that the next step measures
  // from the view as it really became, even if a zoomer did not go as far as asked.
  ReadZoomersBack();
  Selection[0] = PixelToViewX(p.x);
  Selection[1] = PixelToViewY(p.y);
}

// The editor's own Alt gestures come first, then the graphs, then wheel and arrow keys, and the
// base class gets what is left. A nonzero result means the event is used up.
int ZGraphEditor::Event(const ZSystemEventParams& event) {
  const ZVector2DT<int> p = event.position - TotalPos;
  const int mods = event.flags & (KeyCtrl | KeyAlt | KeyShift);
  const bool inside = InsideField(p);
  if (Options & (ShowZoomerX | ShowZoomerY)) {
    switch (event.type) {
      case ZSystemEventParams::LeftButtonDown:
        if ((mods & KeyAlt) && !(mods & KeyShift) && inside) {
          // Both corners start at the same point, so a click without movement leaves an empty
          // rectangle, which the release ignores.
          Selection[0] = Selection[2] = PixelToViewX(p.x);
          Selection[1] = Selection[3] = PixelToViewY(p.y);
          Options |= (mods & KeyCtrl) ? Panning : Selecting;
          Invalidate();
          return 1;
        }
        break;
      case ZSystemEventParams::LeftButtonUp:
        Invalidate();
        // Ending a pan does not return here, so the release still travels on to the graphs. Ending
        // a selection does return.
        Options &= ~uint32(Panning);
        if (Options & Selecting) {
          Options &= ~uint32(Selecting);
          // The drag may have run in any direction, so the corners are sorted before sizes are
          // taken from them.
          const double x1 = std::min(Selection[0], Selection[2]), x2 = std::max(Selection[0], Selection[2]);
          const double y1 = std::min(Selection[1], Selection[3]), y2 = std::max(Selection[1], Selection[3]);
          Selection[0] = x1;
          Selection[1] = y1;
          Selection[2] = x2;
          Selection[3] = y2;
          // Both sides need a real extent, as they become page sizes. Otherwise the zoom stays as
          // it was.
          if (x2 - x1 >= 1e-10 && y2 - y1 >= 1e-10) {
            if (ZoomerX) {
              // The page size goes before the position: a page of 1 fills the whole range 0 to 1
              // and leaves no room for a position other than 0.
              ZoomerX->SetPageSize(ZTypeStorage<double, double>(x2 - x1, 1), 0);
              ZoomerX->SetPosition(ZTypeStorage<double, double>(x1, 1), 0);
            }
            if (ZoomerY) {
              ZoomerY->SetPageSize(ZTypeStorage<double, double>(y2 - y1, 1), 0);
              // The Y zoomer's position is the distance from the top. A selection from 0.6 to 0.9
              // gives page size 0.3 and position 0.1.
              ZoomerY->SetPosition(ZTypeStorage<double, double>(1 - y2, 1), 0);
            }
            ReadZoomersBack();
          }
          return 1;
        }
        break;
      case ZSystemEventParams::LeftDoubleClick:
        if (mods == KeyAlt && inside) {
          ZoomOut(p, 3);
          return 1;
        }
        break;
      case ZSystemEventParams::RightDoubleClick:
        if (mods == KeyAlt && inside) {
          ZoomIn(p, 3);
          return 1;
        }
        break;
      case ZSystemEventParams::MouseMove:
        // The cursor lines and the position text are drawn by Paint from the cursor position, so a
        // move has to trigger a repaint.
        if (Options & (ShowPositionText | ShowCursorXLine | ShowCursorYLine)) Invalidate();
        if (Options & Panning) {
          ScrollDragStep(p);
          return 1;
        }
        if (Options & Selecting) {
          Selection[2] = PixelToViewX(p.x);
          Selection[3] = PixelToViewY(p.y);
          Invalidate();
          return 1;
        }
        break;
      default: break;
    }
  }
  // Field bounds are inclusive: right equal to left is still one pixel wide, and only a smaller
  // right or bottom means that there is no field.
  if (Field.right >= Field.left && Field.bottom >= Field.top) {
    for (int i = 0; i < Graphs.GetCount(); ++i) {
      ZGraph& graph = *Graphs[i];
      if (!GraphTakesInput(graph)) continue;
      // Graphs are asked from index 0 upwards, and the first nonzero result keeps the event from
      // the graphs after it.
      if (const int result = graph.Event(*this, event)) return result;
    }
  }
  switch (event.type) {
    case ZSystemEventParams::MouseWheel: {
      // The wheel with Alt is left to the base class. Without Alt it counts as handled even if the
      // zoomer for that direction does not exist.
      if (mods & KeyAlt) break;
      const int steps = ZSystemEventParams::WheelSteps(event.wheelDelta);
      if (mods & KeyShift) {
        if (ZoomerX) ZoomerX->Scroll(steps, 1);
      } else if (mods & KeyCtrl) {
        if (ZoomerY) ZoomerY->Scroll(steps, 1);
      } else if (steps >= 0) {
        ZoomIn(p, 3);
      } else {
        ZoomOut(p, 3);
      }
      return 1;
    }
    case ZSystemEventParams::KeyUp:
      // The range test relies on the four arrow keys lying side by side in the enumeration, from
      // left to down.
      if (event.key >= ZSystemEventParams::KeyArrowLeft && event.key <= ZSystemEventParams::KeyArrowDown) return 1;
      break;
    case ZSystemEventParams::KeyDown: {
      const bool horizontal = event.key == ZSystemEventParams::KeyArrowLeft || event.key == ZSystemEventParams::KeyArrowRight;
      const bool vertical = event.key == ZSystemEventParams::KeyArrowUp || event.key == ZSystemEventParams::KeyArrowDown;
      ZZoomer* zoomer = horizontal ? ZoomerX : vertical ? ZoomerY : nullptr;
      if (zoomer && zoomer->ScrollBar) {
        ZScrollBar& bar = *zoomer->ScrollBar;
        const bool back = event.key == ZSystemEventParams::KeyArrowLeft || event.key == ZSystemEventParams::KeyArrowUp;
        // The sum is formed in int64 so that a step near the end of the integer range cannot
        // overflow before Clamp limits it.
        bar.SetPosition(bar.Clamp(int64(bar.Position) + (back ? -int64(bar.Step) : int64(bar.Step))), 1);
        return 1;
      }
      break;
    }
    default: break;
  }
  return ZControlWithForwardGenerateDocCallback<ZControl>::Event(event);
}

// A running drag decides first, so the cursor does not change when the mouse crosses a graph.
// After that a graph may choose, with -1 meaning that it has no wish.
int ZGraphEditor::GetCursor(ZVector2DT<int> point, ZCursor** cursor) {
  if (Options & Panning) return ZStdCursor::Move;
  if (Options & Selecting) return ZStdCursor::Cross;
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    ZGraph& graph = *Graphs[i];
    if (!GraphTakesInput(graph)) continue;
    const int result = graph.GetCursor(*this, point, cursor);
    if (result != -1) return result;
  }
  const int buttons = GetButtons();
  // Shows in advance what pressing the left button would start. The cross needs both zoomer
  // options, the move cursor just one of them.
  if ((buttons & KeyAlt) && !(buttons & KeyShift)) {
    if (Options & ShowZoomerX) {
      if (buttons & KeyCtrl) return ZStdCursor::Move;
      if (Options & ShowZoomerY) return ZStdCursor::Cross;
    } else if ((buttons & KeyCtrl) && (Options & ShowZoomerY)) {
      return ZStdCursor::Move;
    }
  }
  // Left of the field and below it lie the label bands of the Y and X axes, hence the arrows along
  // the matching direction.
  if (point.x < Field.left) return ZStdCursor::ArrowUD;
  if (point.y > Field.bottom) return ZStdCursor::ArrowLR;
  return ZControlWithForwardGenerateDocCallback<ZControl>::GetCursor(point, cursor);
}

void ZGraphEditor::GetHelpInfo(ZXmlItem& item) {
  ZControlWithForwardGenerateDocCallback<ZControl>::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZStringT<60>("Graph editor"));
  item.SetAttribute(HelpInfoControlAttribute, ZStringT<60>("Graph editor will show and edit one or more graphs."));
  const auto addItem = [&item](const char* text) {
    auto* child = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    child->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(child);
  };
  if (Options & (ShowZoomerX | ShowZoomerY))
    addItem("<control>Zoomers</control> below and on the right control the zoom amount and position of the view.");
  if ((Options & ShowZoomerX) && (Options & ShowZoomerY)) {
    addItem(
        "<control>Mouse wheel</control> zooms in or out. Hold <control>Shift</control> to move the view "
        "horizontally instead, without zooming. Hold <control>Ctrl</control> to move the view vertically "
        "instead, without zooming. Alternatively you can zoom in using <control>Alt + right button double "
        "click</control> and out using <control>Alt + left button double click</control>. You can also use "
        "keyboard <control>numbers 0 to 9</control> to quickly set the zoom level.");
    addItem(
        "<control>Drag a rectangle using the left mouse button while holding Alt</control> zooms into the "
        "selected rectangle if possible.");
    addItem(
        "<control>Drag using the left mouse button while holding Alt and Ctrl</control> to scroll the view. This "
        "is not possible when zoomed all the way out as there is nothing to scroll.");
  }
  ZStringT<60> collected;
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    ZGraph& graph = *Graphs[i];
    // Visibility alone counts here, unlike for input, so a graph that takes no input can still
    // describe itself.
    if (!graph.IsVisible()) continue;
    ZXmlItem help;
    graph.GetHelpInfo(help);
    const ZStringT<60> name = help.GetAttribute(HelpInfoControlName, ZStringT<60>());
    // A graph without a name in its help is left out completely, including its attribute text and
    // list entries.
    if (name.GetLength() == 0) continue;
    collected << ZStringT<60>("<header1>") << name << ZStringT<60>("</header1>");
    if (help.HasAttribute(HelpInfoControlAttribute))
      collected << help.GetAttribute(HelpInfoControlAttribute, ZStringT<60>());
    ZXmlItem::IteratorName entries;
    entries.Reset(help, ZStringT<60>(HelpInfoControlItemElement));
    while (++entries) collected << ZStringFormatter("<li>{0}</li>").arg(entries->Value.GetString()).GetString();
  }
  if (collected.GetLength() > 0) {
    // The graphs' text is appended to an instance text that is already there instead of replacing
    // it.
    ZStringT<60> info = item.GetAttribute(HelpInfoInstanceAttribute, ZStringT<60>());
    info << collected;
    item.SetAttribute(HelpInfoInstanceAttribute, info);
  }
}

void ZGraphEditor::PrepareGenerateDoc() {
  ZControlWithForwardGenerateDocCallback<ZControl>::PrepareGenerateDoc();
  for (int i = 0; i < Graphs.GetCount(); ++i) Graphs[i]->PrepareGenerateDoc(*this);
}

void ZGraphEditor::ForwardGenerateDoc(ZDocumentationContext& context) {
  // With the value 2 the graphs are skipped. Otherwise they write one section level deeper, and
  // the level is restored before the editor's own callback runs in either case.
  if (ZWindows::EnableDocumentation != 2) {
    ++context.SectionLevel;
    for (int i = 0; i < Graphs.GetCount(); ++i) Graphs[i]->ForwardGenerateDoc(*this, context);
    --context.SectionLevel;
  }
  ExecuteForwardGenerateDoc(context);
}

bool ZGraphEditor::SaveState(ZXmlItem& item) {
  bool wrote = ZControlWithForwardGenerateDocCallback<ZControl>::SaveState(item);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    // The call stands inside the condition so that later graphs are saved even when wrote is
    // already true.
    if (Graphs[i]->SaveState(item.GetSubItem(GraphItemName(i)))) wrote = true;
  }
  return wrote;
}

void ZGraphEditor::LoadState(ZXmlItem& item) {
  ZControlWithForwardGenerateDocCallback<ZControl>::LoadState(item);
  // The zoomers' own state may carry another range: the view window is
  // always a part of 0 ... 1.
  if (ZoomerX) ZoomerX->SetAll(0, 1, ZoomerX->GetPosition(), ZoomerX->GetPageSize(), 0);
  if (ZoomerY) ZoomerY->SetAll(0, 1, ZoomerY->GetPosition(), ZoomerY->GetPageSize(), 0);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    // A graph without a stored item keeps its present state, for instance when graphs were added
    // after saving.
    if (ZXmlItem* sub = item.GetExistingSubItem(GraphItemName(i))) Graphs[i]->LoadState(*sub);
  }
  // This has to come last, after the range was forced back to 0 to 1, so that the editor's view
  // matches the restored zoomers.
  ReadZoomersBack();
}
