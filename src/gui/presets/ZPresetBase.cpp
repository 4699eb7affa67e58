/*
 * Shows a preset by its name alone, and saves one by asking for a name and information in a
 * dialog, writing both into the item only after a confirmed, non-empty name.
 */
#include "gui/presets/ZPresetBase.h"

#include "core/ZCharFilter.h"
#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"
#include "gui/ZContent.h"
#include "gui/dialogs/ZEditTextDialog.h"

bool ZPresetBase::GetPresetContent(ZXmlItem& item, ZContent& content, ZControl&) {
  static const ZStringAndHashT<24> key{ZStringT<60>("name")};
  if (!item.HasAttribute(key)) return false;
  const ZStringT<60> name = item.GetAttribute().GetString();
  content = ZContent(name.IsEmpty() ? ZStringT<60>("Unnamed preset") : name);
  return true;
}

bool ZPresetBase::SavePreset(ZXmlItem& item, int index, ZControl& control, char silent, const ZStringT<60>& name) {
  if (silent) return true;
  // The index counts from 0, so index 4 proposes "Preset 5"; the cast comes before the addition,
  // so INT_MAX does not overflow.
  ZStringT<60> text = name.IsEmpty() ? ZStringFormatter("Preset {0}").arg((long long)index + 1).GetString() : name;
  ZStringT<60> info = item.GetAttribute(ZStringAndHashT<24>("info"), ZStringT<60>());
  // Information already typed survives into the repeated dialog, as info lives outside the loop.
  do {
    if (!ZShowEditTextAndInfo(control, ZStringT<60>("Enter the name of the new preset"), text,
                              ZStringT<60>("Information"), info, 1, ZCharFilter::All, 0))
      return false;
  } while (text.IsEmpty());
  item.SetAttribute(ZStringAndHashT<24>("name"), ZVariant(text));
  item.SetAttribute(ZStringAndHashT<24>("info"), ZVariant(info));
  return true;
}
