// The password edit: the mask and its "Show" toggle.
#include "gui/controls/ZEditPassword.h"

#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"

namespace {
constexpr ZChar ZPasswordMask = u'#';
}  // namespace

ZEditPassword::ZEditPassword(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text, char keyButton)
    : ZEdit(parent, id, text, keyButton) {
  ShowPassword = 0;
  MaskChar = ZPasswordMask;
  ShowButton = new ZButton(*this, ZStringT<60>("Show"), ZContent("Show"), &ShowPassword);
  (new ZLayoutRight(*this))->Add(*ShowButton);
  ShowButton->OnButtonClick.Add(this, &ZEditPassword::OnChangeShowPassword);
}

void ZEditPassword::OnChangeShowPassword(ZOnClickParams&) { MaskChar = ShowPassword ? 0 : ZPasswordMask; }
