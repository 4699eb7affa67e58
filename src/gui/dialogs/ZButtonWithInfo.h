#pragma once
// Buttons and check boxes that show a bold title above an explanatory text,
// as styled text aligned left and centred vertically. They add no
// behaviour to ZButton and ZCheckBox. Title and info are inserted into the
// mark-up as they are, so tags inside them take effect. User-interface
// thread; building throws std::bad_alloc only.
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"

class ZButtonWithInfo : public ZButton {
public:
  ZButtonWithInfo(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& title, const ZStringT<60>& info);
};

class ZCheckBoxWithInfo : public ZCheckBox {
public:
  ZCheckBoxWithInfo(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& title, const ZStringT<60>& info,
                    ZTypeStorage<char, char> state);
};
