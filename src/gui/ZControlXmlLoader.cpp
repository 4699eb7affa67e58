// The loader's lookups and the toolkit's standard creators.
#include "gui/ZControlXmlLoader.h"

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
