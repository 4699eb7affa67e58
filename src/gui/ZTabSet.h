#pragma once
// ZTabSet: a row of tabs of which one is selected; a tab may own a page, a
// control shown while its tab is selected. Keys travelling down through the
// tab set reach the shortcuts of the selected tab's page.
// User-interface thread.
#include "core/ZList.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/ZTypeStorage.h"

class ZTabSet : public ZControl {
public:
  enum : uint8 { FitAllButtons = 1 };

  // One tab: its content and its page (a control owned by its parent).
  struct Button {
    virtual ~Button() = default;
    ZContent Content;
    ZControl* Page = nullptr;
  };

  // Bit 0 of options: fit all tabs into the row. Control type "tabset",
  // no vertical stretch.
  ZTabSet(ZControl& parent, const ZStringT<60>& id, int options);

  // Appends a tab sharing content; the page (may be null) is made visible
  // when this is the first tab, invisible otherwise. Nothing is laid out.
  Button* AddButton(const ZContent& content, ZControl* page, int unused);
  // Takes the selected position from value (own or bound storage); with
  // notify the change handlers run queued.
  void SetSelected(const ZTypeStorage<int, int>& value, char notify);
  int GetSelected() const { return Selected.Get(); }
  // The page of the selected tab, or null.
  ZControl* GetSelectedPage() const;

  // The base's pre-event handling, then for a key the selected page's
  // shortcuts after the focus path (the tab set as the sender): a key down
  // fires them, a key up is taken when one would answer it.
  int PreEvent(ZControl* target, const ZSystemEventParams& event) override;
  // Buttons that fit the width leave the width to the layout.
  ZSet<char> DetectResizability() override { return ZSet<char>((Options & FitAllButtons) ? 0 : 3); }
  bool HasHelpInfo() const override { return true; }

  ZList<Button, 0> Tabs;
  ZTypeStorage<int, int> Selected = ZTypeStorage<int, int>(0, 0);
  uint8 Options = 0;
};
