// Help lookup: the help texts of controls, whose help is collected, and the
// text of the help window.
#include "data/ZXmlItem.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/stml/ZSTML.h"
#include "gui/style/ZWindowsModule.h"

void ZControl::SetHelpMessage(const ZStringT<60>& text) {
  HelpMessage = text;
  if (text.GetLength() == 0) return;
  UseParentHelp = false;
  CaptionFlags |= 8;
}

void ZControl::GetHelpInfo(ZXmlItem& item) {
  if (HelpMessage.GetLength() > 0) item.SetAttribute(HelpInfoInstanceAttribute, HelpMessage);
}

void ZControl::DoHelp(ZHelpReason reason, ZControl* control) {
  ZControl* window = this;
  while (window->Window && window->Window != window) window = window->Window;
  if (window->Module) window->Module->DoHelp(reason, control);
}

ZStringT<60> ZWindowsModule::GetSubControlHelp(ZHelpReason reason, ZControl& control) {
  ZStringT<60> text;
  if (!control.ShowSubControlHelp) return text;
  for (int i = 0; i < control.CaptionButtons.GetCount(); ++i) {
    const ZCaptionButton* button = control.CaptionButtons[i];
    if ((button->Flags & ZCaptionButton::Visible) && button->HelpText.GetLength() > 0)
      text << ZStringT<60>("<p><s/><left>") << button->HelpText;
  }
  for (int i = 0; i < control.Children.GetCount(); ++i) {
    ZControl& child = *control.Children[i];
    if (!child.Visible) continue;
    if (child.HelpRoot) {
      text << GetSubControlHelp(reason, child);
    } else if (child.ListedInSubControlHelp) {
      ZXmlItem item;
      child.GetHelpInfo(item);
      if (item.HasAttribute(ZControl::HelpInfoInstanceAttribute))
        text << ZStringT<60>("<p><s/><left>") << item.GetAttribute().GetString();
    }
  }
  return text;
}

void ZWindowsModule::ComposeAndShowHelp(ZHelpReason reason, ZControl* control) {
  if (!control) return;
  // Controls that defer to their parent add their help first; the last
  // non-empty text asked for is the one that remains.
  ZXmlItem item;
  while (control->Window != control && control->UseParentHelp && control->Parent) {
    control->GetHelpInfo(item);
    control = control->Parent;
  }
  control->GetHelpInfo(item);
  const ZStringT<60> sub = GetSubControlHelp(reason, *control);

  ZStringT<60> body;
  if (item.HasAttribute(ZControl::HelpInfoInstanceAttribute))
    body << ZStringT<60>("<p><s/>") << item.GetAttribute().GetString();
  else if (sub.GetLength() == 0)
    return;
  if (sub.GetLength() > 0)
    body << sub << ZStringT<60>("<p/><p><i><cgreen>")
         << ZStringT<60>("Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is "
                         "captured by another application, try using Ctrl+F1 or Ctrl+H.")
         << ZStringT<60>("</cgreen></i>");

  ZStringT<60> text(ZControl::HelpInfoTemplate);
  text << body;
  auto* document = new ZSTML;
  document->Load(text);
  const ZContent content(document);
  ZShowInfo(*control->GetTopWindow(), content, ZStringT<60>("Help"));
}
