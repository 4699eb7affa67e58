#pragma once
// ZEnvelopeGraphMenu: the context menu of an envelope graph, for a list of
// its points (borrowed; they outlive the menu) and a position in editor
// pixels. It offers "Insert points" (when opened for inserting and the
// envelope has room) and "Clear points" (when it has points and the
// envelope more than its minimum). User-interface thread; the menu window
// runs modally inside ExecuteMenu.
#include "core/ZList.h"
#include "graphics/ZVector2D.h"
#include "gui/views/ZMenu.h"

class ZEnvelopeGraph;
class ZGraphEditor;
struct ZEnvelopeItem;

class ZEnvelopeGraphMenu : public ZMenu {
public:
  // Result codes of the rows.
  enum : int { InsertPoints = 10, ClearPoints = 12 };

  ZEnvelopeGraphMenu(ZGraphEditor& editor, ZEnvelopeGraph& graph, ZVector2DT<int> position,
                     ZPointerList<ZEnvelopeItem, 8>& points, char insert);
  ~ZEnvelopeGraphMenu() override;

  // Runs the menu and performs the chosen row. A ZException is swallowed,
  // any other exception reported; nothing leaves.
  void ExecuteMenu();

  ZGraphEditor* GraphEditor;
  ZEnvelopeGraph* Graph;
  ZVector2DT<int> Position;
  ZPointerList<ZEnvelopeItem, 8>* Points;
  char Insert;

private:
  void Perform(long long result);
};
