// The loader's lookups, the toolkit's standard creators and the control's
// own definition attributes.
#include "gui/definitions/ZControlXmlLoader.h"

#include "core/ZGlobals.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZLayoutCorner.h"
#include "gui/ZLayoutGrid.h"

ZControlXmlLoader::Creator* ZControlXmlLoader::GetCreator(const ZXmlItem& element) const {
  return Find(mCreators, element.Name);
}

ZValue* ZControlXmlLoader::CreateValue(ZXmlItem& element) const {
  const ZStringT<60> type = element.GetExistingAttribute("type").GetString();
  ValueCreator* creator = Find(mValueCreators, type);
  return creator ? creator->Create(element) : nullptr;
}

namespace {

// A layout made on the owner from its element; the element's children
// become the owner's children, placed in the layout.
template <class L>
class ZXmlLayoutCreator : public ZControlXmlLoader::Creator {
public:
  using Creator::Creator;
  static L* Make(ZControl& owner) { return new L(owner); }
  void Create(ZControl& parent, ZXmlItem& element, char) override {
    L* layout = Make(parent);
    layout->LoadDefinition(element);
    for (ZXmlItem* child = element.GetChildren().GetFirst(); child; child = child->GetNext())
      if (Creator* creator = ZGetControlXmlLoader().GetCreator(*child)) creator->Create(parent, *child, 1);
  }
};

// One column until its definition sets "columns".
template <>
ZLayoutGrid* ZXmlLayoutCreator<ZLayoutGrid>::Make(ZControl& owner) {
  return new ZLayoutGrid(owner, 1);
}

}  // namespace

void ZRegisterXmlLayoutCreators(ZControlXmlLoader& loader) {
  loader.Register(new ZXmlLayoutCreator<ZLayoutGrid>("grid"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutTop>("top"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutLeft>("left"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutRight>("right"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutBottom>("bottom"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutCorner>("corner"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutVertical>("vertical"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutHorizontal>("horizontal"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutSwitch>("overlay"));
  loader.Register(new ZXmlLayoutCreator<ZLayoutOccupyBorder>("occupyborder"));
}

void ZRegisterXmlControlCreators(ZControlXmlLoader& loader) { (void)loader; }

void ZControlXmlLoaderPlaceCreated(ZControl& parent, ZControl& control, ZXmlItem& element, char add) {
  if (!add || parent.ClientLayoutControl == &control || parent.Layouts.GetCount() == 0) return;
  ZLayout* layout = parent.Layouts[parent.Layouts.GetCount() - 1];
  layout->Add(control);
  layout->LoadControlDefinition(control, element);
}

ZControlXmlLoader& ZGetControlXmlLoader() {
  ZGlobalsInstance.CreateControlXmlLoader();
  ZControlXmlLoader& loader = *ZGlobalsInstance.GetControlXmlLoader();
  if (!loader.StandardCreatorsRegistered) {
    loader.StandardCreatorsRegistered = true;
    ZRegisterXmlLayoutCreators(loader);
    ZRegisterXmlControlCreators(loader);
  }
  return loader;
}

// --- The control's own attributes

namespace {

// The index of text in a keyword table (case of A..Z ignored), or -1.
template <int N>
int ZXmlKeywordIndex(const char* const (&names)[N], const ZStringT<60>& text) {
  for (int i = 0; i < N; ++i)
    if (ZControlXmlLoader::CompareNames(ZStringT<60>(names[i]), text) == 0) return i;
  return -1;
}

bool ZXmlReadInt(const ZXmlItem& item, const ZStringAndHashT<24>& name, int& out) {
  if (!item.HasAttribute(name)) return false;
  out = item.GetAttribute().GetInt32();
  return true;
}

}  // namespace

void ZControl::LoadDefinition(ZXmlItem& item) {
  int v = 0;
  if (item.HasAttribute("id")) ID = item.GetAttribute().GetString();
  if (ZXmlReadInt(item, "posx", v)) Pos.x = v;
  if (ZXmlReadInt(item, "posy", v)) Pos.y = v;
  if (ZXmlReadInt(item, "sizex", v)) Size.x = v;
  if (ZXmlReadInt(item, "sizey", v)) Size.y = v;
  if (ZXmlReadInt(item, "minclientsizex", v)) MinClientSize.x = v;
  if (ZXmlReadInt(item, "minclientsizey", v)) MinClientSize.y = v;
  if (item.HasAttribute("controltype")) {
    const int type = ZXmlKeywordIndex(ZControlType::Names, item.GetAttribute().GetString());
    ControlType = ZControlType::Enum(type < 0 ? ZControlType::Window : type);
  }
  if (item.HasAttribute("font")) {
    const int font = ZXmlKeywordIndex(ZStdFont::Names, item.GetAttribute().GetString());
    Font = ZStdFont::Enum(font < 0 ? 0 : font);
  }
  if (ZXmlReadInt(item, "tabstop", v)) TabStop = v != 0;
  if (ZXmlReadInt(item, "visible", v)) Visible = v != 0;
  if (ZXmlReadInt(item, "overlaycontrol", v)) OverlayControl = v != 0;
  if (ZXmlReadInt(item, "plastic", v)) Plastic = v != 0;
  if (ZXmlReadInt(item, "collapsed", v)) SetCollapsed(ZTypeStorage<char, char>(char(v != 0), 1));
  if (ZXmlReadInt(item, "collapsable", v)) Collapsable = v != 0;
  if (ZXmlReadInt(item, "layoutratiox", v)) LayoutRatio.x = v;
  if (ZXmlReadInt(item, "layoutratioy", v)) LayoutRatio.y = v;
  if (ZXmlReadInt(item, "layoutborderx", v)) LayoutBorder.x = v;
  if (ZXmlReadInt(item, "layoutbordery", v)) LayoutBorder.y = v;
  if (ZXmlReadInt(item, "clientlayout", v) && v != 0 && Parent) Parent->SetClientLayout(this);
  if (item.HasAttribute("layoutplacement")) {
    const int placement = ZXmlKeywordIndex(ZAlignment::Names, item.GetAttribute().GetString());
    LayoutPlacement = uint8(placement < 0 ? 0 : placement);
  }
  if (ZXmlReadInt(item, "layoutsaveratiox", v)) LayoutSaveRatioX = v != 0;
  if (ZXmlReadInt(item, "layoutsaveratioy", v)) LayoutSaveRatioY = v != 0;
  if (item.HasAttribute("caption")) {
    Caption = item.GetAttribute().GetString();
    CaptionType = ZCaptionType::Normal;
  }
  if (item.HasAttribute("captiontype")) {
    const int type = ZXmlKeywordIndex(ZCaptionType::Names, item.GetAttribute().GetString());
    CaptionType = ZCaptionType::Enum(type < 0 ? 0 : type);
  }
  if (ZXmlReadInt(item, "showhelp", v)) CaptionFlags = uint8(v != 0 ? CaptionFlags | 8 : CaptionFlags & ~8);
  if (item.HasAttribute("help")) {
    HelpMessage = item.GetAttribute().GetString();
    if (HelpMessage.GetLength() > 0) {
      UseParentHelp = false;
      CaptionFlags |= 8;
    }
  }
  if (ZXmlReadInt(item, "useparenthelp", v)) UseParentHelp = v != 0;
  if (ZXmlReadInt(item, "closeonescape", v)) CloseOnEscape = v != 0;
  if (ZXmlReadInt(item, "movetoscreencenter", v)) MoveToScreenCenter = v != 0;
  if (ZXmlReadInt(item, "autosavestate", v)) AutoSaveState = v != 0;
  if (ZXmlReadInt(item, "savewindowpos", v)) SaveWindowPos = v != 0;
  if (ZXmlReadInt(item, "savewindowsize", v)) SaveWindowSize = v != 0;
  if (ZXmlReadInt(item, "enablesavestate", v)) EnableSaveState = v != 0;
  if (ZXmlReadInt(item, "savesubcontrolstate", v)) SaveSubControlState = v != 0;
  // Children with a creator; others are skipped.
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
    if (ZControlXmlLoader::Creator* creator = ZGetControlXmlLoader().GetCreator(*child))
      creator->Create(*this, *child, 0);
}
