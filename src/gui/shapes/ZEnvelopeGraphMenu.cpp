#include "gui/shapes/ZEnvelopeGraphMenu.h"

#include "core/ZException.h"
#include "core/ZLock.h"
#include "dsp/ZEnvelope.h"
#include "gui/shapes/ZEnvelopeGraph.h"

ZEnvelopeGraphMenu::ZEnvelopeGraphMenu(ZGraphEditor& editor, ZEnvelopeGraph& graph, ZVector2DT<int> position,
                                       ZPointerList<ZEnvelopeItem, 8>& points, char insert)
    : ZMenu(editor, ZStringT<60>("EnvelopeGraphMenu")),
      GraphEditor(&editor),
      Graph(&graph),
      Position(position),
      Points(&points),
      Insert(insert) {
  const ZEnvelope* envelope = graph.GetEnvelope();
  const int count = envelope ? envelope->GetCount() : 0;
  if (insert && envelope && count < graph.MaxPointCount)
    AddItem(new ZMenuItem(ZStringT<60>("Insert points"), ZStringT<60>("Adds a point where the menu was opened."),
                          ZStdIcon::add, InsertPoints));
  if (envelope && !points.IsEmpty() && count > graph.MinPointCount)
    AddItem(new ZMenuItem(ZStringT<60>("Clear points"),
                          ZStringT<60>("Removes the points; points fixed in place stay."), ZStdIcon::delete_,
                          ClearPoints));
}

ZEnvelopeGraphMenu::~ZEnvelopeGraphMenu() = default;

void ZEnvelopeGraphMenu::ExecuteMenu() {
  ZGuard("ZEnvelopeGraphMenu::ExecuteMenu", [&] {
    DoModal();
    Perform(Result);
  });
}

void ZEnvelopeGraphMenu::Perform(long long result) {
  ZEnvelope* envelope = Graph->GetEnvelope();
  if (!envelope) return;
  if (result == InsertPoints) {
    Graph->PutPoint(*GraphEditor, 0, Position.x, Position.y, 0, 0);
    Graph->Contacts[0].Reset();
  } else if (result == ClearPoints) {
    {
      ZLockerT<1> lock(envelope->Synchronizer, true, 1);
      for (ZEnvelopeItem* point : *Points) {
        if (point->flags & (ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY)) continue;
        for (int i = 0; i < envelope->GetCount(); ++i) {
          if (&envelope->GetItem(i) != point) continue;
          envelope->Points.Delete(i, 0, 0);
          break;
        }
      }
      envelope->RefreshFastCopy();
    }
    Graph->ExecuteOnChangeEvents();
    GraphEditor->InvalidateGraphImmediately(*Graph);
  }
}
