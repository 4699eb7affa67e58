#pragma once
// ZCheckBox: a labelled box that is off (0), on (1) or grayed (2); a click
// toggles it, or cycles all three states for a three-state box. Boxes that
// join one ZCheckBoxGroup act as radio buttons. The right click resets it
// to its default or offers the default menu, as ZWindows::RightClickDefault
// says. User-interface thread only.
#include "core/ZList.h"
#include "gui/controls/ZCheckBoxState.h"
#include "gui/ZControlContent.h"
#include "gui/values/ZTypeStorage.h"

class ZCheckBoxGroup;

class ZCheckBox : public ZControlContent {
public:
  enum : uint8 { RadioButton = 1, ThreeState = 2 };

  // The label is shared. An outside char is bound, a value with its changed
  // flag set is copied, else the box starts off. Any state is brought to 0,
  // 1 or 2 (128 and above: on; 2 to 127: grayed) and becomes the default.
  ZCheckBox(ZControl& parent, const ZStringT<60>& id, const ZContent& label,
            ZTypeStorage<char, char> state = ZTypeStorage<char, char>());

  // The same three cases as the constructor; a change repaints and updates
  // the group, without the change event.
  void SetCheck(ZTypeStorage<char, char> state);
  char GetCheck() const { return State.Get(); }
  // The click step: the next state, then the change event at once.
  void Click(const ZVector2DT<int>& position);
  // With an event, the gesture that is not the reset opens the default
  // menu; else resets to the default state. True when something changed or
  // a menu entry was chosen.
  bool Default(const ZSystemEventParams* event);
  bool DefaultMenu();
  // The box's own image for a state, or null; throws ZException for a state
  // other than 0, 1 or 2.
  ZContent* GetImage(int state);

  void LoadDefinition(ZXmlItem& item) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;
  void SetDefaultState() override;

  // A stored state within 0 .. 2.
  static char Normalise(int state);

  ZTypeStorage<char, char> State;
  ZCheckBoxGroup* Group = nullptr;  // borrowed
  ZContent OnImage;
  ZContent OffImage;
  ZContent GrayedImage;
  uint8 HasOnImage = 0;
  uint8 HasOffImage = 0;
  uint8 HasGrayedImage = 0;
  uint8 Options = 0;
  int32 DefaultState = 0;

private:
  friend class ZCheckBoxGroup;
  void TakeStorage(const ZTypeStorage<char, char>& state);
  void Changed();
};

// Radio behaviour for check boxes: the box that changes ends checked, all
// others off. Borrows its members; must outlive their use of it.
class ZCheckBoxGroup {
public:
  ZCheckBoxGroup() = default;
  ZCheckBoxGroup(const ZCheckBoxGroup&) = delete;
  ZCheckBoxGroup& operator=(const ZCheckBoxGroup&) = delete;

  // Joins box: off (quietly) when a member is already checked, else the
  // checked member when it is not off.
  void Add(ZCheckBox& box);
  // Checks changed and turns every other member off.
  void Update(ZCheckBox& changed);

  ZPointerList<ZCheckBox, 0> Members;  // borrowed
  ZCheckBox* Checked = nullptr;
};
