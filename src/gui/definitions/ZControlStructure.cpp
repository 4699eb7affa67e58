// The control-structure dump: a live control tree written as an XML
// document for inspection (nothing reads it back).
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/ZLayout.h"
#include "gui/ZWaitCursor.h"

namespace {

ZXmlItem& ZStructureAppend(ZXmlItem& parent, const char* name) {
  auto* element = new ZXmlItem(ZStringT<60>(name));
  parent.AddChild(element);
  return *element;
}

}  // namespace

void ZControl::GenerateControlStructure_(ZXmlItem& item) {
  item.SetAttribute("ID", ID);
  item.SetAttribute("SUBCONTROLS", int32(GetSubControlTotalCount()));
  const ZVector2DT<int> size = GetEffectiveSize();
  // Each conditional attribute is written only where it differs from what a
  // plain visible, enabled, expanded control has.
  const char zero = 0, one = 1;
  if (size.x <= 0 || size.y <= 0 || !IsShownUpToWindow()) item.SetAttribute("Visible", zero);
  if (!Visible) item.SetAttribute("VisibleControl", zero);
  if (!IsEnabled()) item.SetAttribute("Enabled", zero);
  if (Plastic) item.SetAttribute("Plastic", one);
  if (UseParentHelp) item.SetAttribute("UseParentHelp", one);
  if (HelpRoot) item.SetAttribute("HelpRoot", one);
  if (!ShowSubControlHelp) item.SetAttribute("ShowSubControlHelp", zero);
  if (!EnabledSubControls) item.SetAttribute("EnabledSubControls", zero);
  if (IsCollapsed()) item.SetAttribute("Collapsed", one);
  const char resizable = DetectResizability().GetBits();
  if (!(resizable & 1)) item.SetAttribute("ResizableX", zero);
  if (!(resizable & 2)) item.SetAttribute("ResizableY", zero);
  item.SetAttribute("Pos", ZVariant(Pos));
  item.SetAttribute("MinSize", ZVariant(MinSize));
  item.SetAttribute("Size", ZVariant(size));
  item.SetAttribute("TotalPos", ZVariant(TotalPos));
  item.SetAttribute("LayoutRatio", ZVariant(LayoutRatio));
  if (ClientLayoutControl) item.SetAttribute("ClientLayout", ClientLayoutControl->ID);

  for (int i = 0; i < Layouts.GetCount(); ++i) {
    ZStringT<60> members;
    const ZControlList& controls = Layouts[i]->Controls;
    for (int j = 0; j < controls.GetCount(); ++j) members << controls[j]->ID << ZStringT<60>(", ");
    ZStructureAppend(item, "layout").Value = ZVariant(members);
  }
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->GenerateControlStructure_(ZStructureAppend(item, "control"));
}

void ZControl::GenerateControlStructure() {
  ZWaitCursor wait;
  try {
    // The id is made safe for a file name so that the file stays in the
    // logs folder.
    const ZStringT<60> path =
        ZFile::GetLogPath(ZStringFormatter("ControlStructure_{0}.xml").arg(GetFileNameID(ID)).GetString());
    ZXmlItem item(ZStringT<60>("ControlStructure"));
    GenerateControlStructure_(item);
    item.SaveXML(path, 0);
  } catch (const ZException& e) {
    wait.SetNormal();
    ZShowError(*this, ZContent(e.GetMessage()), ID);
  }
}
