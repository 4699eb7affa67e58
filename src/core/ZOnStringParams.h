#pragma once
// A text handed to the handlers of an event (the accepted text of a text
// dialog): the notification header, then the text.
#include "core/ZEvent.h"
#include "core/ZString.h"

struct ZOnStringParams : ZEventParams {
  ZControl* Control = nullptr;
  intptr_t Data = 0;
  ZStringT<60> Text;

  ZOnStringParams() = default;
  ZOnStringParams(ZControl* control, intptr_t data, const ZStringT<60>& text)
      : Control(control), Data(data), Text(text) {}
  ZControl* GetControl() const { return Control; }
  bool operator==(const ZOnStringParams& o) const {
    return Control == o.Control && Data == o.Data && Text.CompareCS(o.Text) == 0;
  }
};
