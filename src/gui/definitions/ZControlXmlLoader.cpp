// The loader's registry and creators.
#include "gui/definitions/ZControlXmlLoader.h"

#include "core/ZGlobals.h"
#include "core/ZLocale.h"
#include "core/ZThread.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZComboEdit.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZSelector.h"
#include "gui/controls/ZValueControls.h"
#include "gui/controls/ZZoomer.h"
#include "gui/controls/ZCheckBoxState.h"
#include "gui/controls/ZColorButton.h"
#include "gui/dialogs/ZColorEditor.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/ZCursor.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/dialogs/ZFileListBox.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZLayoutCorner.h"
#include "gui/ZLayoutGrid.h"
#include "gui/views/ZListBox.h"
#include "gui/views/ZMenuBar.h"
#include "gui/ZObjectLayout.h"
#include "gui/controls/ZPanel.h"
#include "gui/views/ZSplitter.h"
#include "gui/ZStdIcon.h"
#include "gui/views/ZTabSet.h"
#include "gui/views/ZTreeControl.h"
#include "gui/dialogs/ZVector2DEditor.h"
#include "gui/ZWindowSystem.h"
#include "gui/style/ZStyle.h"
#include "gui/values/ZValueEnum.h"
#include "gui/values/ZValueNumber.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"

// --- Constructions that differ from the class's plain constructor

template <>
ZLayoutGrid* ZControlXmlLoader::Construct<ZLayoutGrid>::Layout(ZControl& owner) {
  return new ZLayoutGrid(owner, 1);
}

template <>
ZPanel* ZControlXmlLoader::Construct<ZPanel>::Control(ZControl& parent) {
  return new ZPanel(parent, ZStringT<60>(), 1);
}
template <>
ZDisplayContainer* ZControlXmlLoader::Construct<ZDisplayContainer>::Control(ZControl& parent) {
  auto* control = new ZDisplayContainer(parent, ZStringT<60>());
  control->ControlType = ZControlType::Display;
  return control;
}
template <>
ZEditorContainer* ZControlXmlLoader::Construct<ZEditorContainer>::Control(ZControl& parent) {
  auto* control = new ZEditorContainer(parent, ZStringT<60>());
  control->ControlType = ZControlType::Editor;
  return control;
}
// Texts on one vertically centred line until the definition sets them.
template <>
ZStatic* ZControlXmlLoader::Construct<ZStatic>::Control(ZControl& parent) {
  return new ZStatic(parent, ZStringT<60>(), ZContent(ZStringT<60>(), 24), 0);
}
template <>
ZLabel* ZControlXmlLoader::Construct<ZLabel>::Control(ZControl& parent) {
  return new ZLabel(parent, ZStringT<60>(), ZContent(ZStringT<60>(), 24));
}
template <>
ZStaticMultiLine* ZControlXmlLoader::Construct<ZStaticMultiLine>::Control(ZControl& parent) {
  return new ZStaticMultiLine(parent, ZStringT<60>(), ZStringT<60>(), 8);
}
template <>
ZRepeaterButton* ZControlXmlLoader::Construct<ZRepeaterButton>::Control(ZControl& parent) {
  return new ZRepeaterButton(parent, ZStringT<60>(), ZContent(ZStringT<60>(), 24));
}
template <>
ZCheckBox* ZControlXmlLoader::Construct<ZCheckBox>::Control(ZControl& parent) {
  return new ZCheckBox(parent, ZStringT<60>(), ZContent(ZStringT<60>(), 24), ZTypeStorage<char, char>());
}
template <>
ZComboEdit* ZControlXmlLoader::Construct<ZComboEdit>::Control(ZControl& parent) {
  return new ZComboEdit(parent, ZStringT<60>(), ZStringT<60>());
}
// Items from the definition (no value yet).
template <>
ZSelector* ZControlXmlLoader::Construct<ZSelector>::Control(ZControl& parent) {
  return new ZSelector(parent, ZStringT<60>(), nullptr, 0, 1);
}
// Edits of definitions always have the on-screen keyboard's button.
template <>
ZEdit* ZControlXmlLoader::Construct<ZEdit>::Control(ZControl& parent) {
  return new ZEdit(parent, ZStringT<60>(), ZStringT<60>(), 1);
}
template <>
ZEditMultiLine* ZControlXmlLoader::Construct<ZEditMultiLine>::Control(ZControl& parent) {
  return new ZEditMultiLine(parent, ZStringT<60>(), ZStringT<60>(), 1);
}
// A progress bar's constructor is the plain control's: the element's
// settings come from here.
template <>
ZProgressBar* ZControlXmlLoader::Construct<ZProgressBar>::Control(ZControl& parent) {
  auto* control = new ZProgressBar(parent, ZStringT<60>());
  control->ControlType = ZControlType::ProgressBar;
  control->LayoutRatio.y = 0;
  control->TabStop = false;
  control->DefersToParent = true;
  return control;
}
template <>
ZTabSet* ZControlXmlLoader::Construct<ZTabSet>::Control(ZControl& parent) {
  return new ZTabSet(parent, ZStringT<60>(), ZTabSet::FitAllButtons);
}
template <>
ZSplitter* ZControlXmlLoader::Construct<ZSplitter>::Control(ZControl& parent) {
  return new ZSplitter(parent, ZStringT<60>(), 0);
}
// Browsing controls start at the file system's root, with icons.
template <>
ZDirectoryTreeControl* ZControlXmlLoader::Construct<ZDirectoryTreeControl>::Control(ZControl& parent) {
  return new ZDirectoryTreeControl(parent, ZStringT<60>(), ZStringT<60>("/"), 0, 1);
}
template <>
ZFileListBox* ZControlXmlLoader::Construct<ZFileListBox>::Control(ZControl& parent) {
  return new ZFileListBox(parent, ZStringT<60>(), 0, 1);
}
template <>
ZFileSelector* ZControlXmlLoader::Construct<ZFileSelector>::Control(ZControl& parent) {
  return new ZFileSelector(parent, ZStringT<60>(), ZStringT<60>("/"), nullptr,
                           ZSet<short>((1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5)));
}
// Colour controls hold their own opaque white, not yet set.
template <>
ZColorEditor* ZControlXmlLoader::Construct<ZColorEditor>::Control(ZControl& parent) {
  return new ZColorEditor(parent, ZStringT<60>(), ZColorStorage(ZColor(255, 255, 255, 255), 0));
}
template <>
ZColorSelectButton* ZControlXmlLoader::Construct<ZColorSelectButton>::Control(ZControl& parent) {
  return new ZColorSelectButton(parent, ZStringT<60>(), ZColorStorage(ZColor(255, 255, 255, 255), 0));
}
template <>
ZVector2DEditor* ZControlXmlLoader::Construct<ZVector2DEditor>::Control(ZControl& parent) {
  return new ZVector2DEditor(parent, ZStringT<60>(), ZVector2DStorage());
}

// Values whose class has no start state of its own: an own slot holding 0
// (changed flag set) and the range; the constructor derives the rest.
template <>
ZValueScaleLogT<ZValueFrequencyLinear>* ZControlXmlLoader::Construct<ZValueScaleLogT<ZValueFrequencyLinear>>::Value() {
  return new ZValueScaleLogT<ZValueFrequencyLinear>(ZTypeStorage<double>(0.0, 1), 20, 20000);
}
template <>
ZValuePitch* ZControlXmlLoader::Construct<ZValuePitch>::Value() {
  return new ZValuePitch(ZTypeStorage<double>(0.0, 1), -12, 12);
}

// --- The registry

ZControlXmlLoader::ZControlXmlLoader() {
  RegisterLayout<ZLayoutGrid>("grid");
  RegisterLayout<ZLayoutTop>("top");
  RegisterLayout<ZLayoutLeft>("left");
  RegisterLayout<ZLayoutRight>("right");
  RegisterLayout<ZLayoutBottom>("bottom");
  RegisterLayout<ZLayoutCorner>("corner");
  RegisterLayout<ZLayoutVertical>("vertical");
  RegisterLayout<ZLayoutHorizontal>("horizontal");
  RegisterLayout<ZLayoutSwitch>("overlay");
  RegisterLayout<ZLayoutOccupyBorder>("occupyborder");

  RegisterControl<ZControlContainer>("control");
  RegisterControl<ZPanel>("panel");
  RegisterControl<ZDisplayContainer>("display");
  RegisterControl<ZEditorContainer>("editor");
  RegisterControl<ZContainer>("container");
  RegisterControl<ZStatic>("static");
  RegisterControl<ZLabel>("label");
  RegisterControl<ZStaticMultiLine>("multilinestatic");
  RegisterControl<ZButton>("button");
  RegisterControl<ZRepeaterButton>("repeaterbutton");
  RegisterControl<ZCheckBox>("checkbox");
  RegisterControl<ZComboEdit>("comboedit");
  RegisterControl<ZEdit>("edit");
  RegisterControl<ZEditMultiLine>("multilineedit");
  RegisterControl<ZTabSet>("tabset");
  RegisterControl<ZListBox>("listbox");
  RegisterControl<ZTreeControl>("treecontrol");
  RegisterControl<ZMenuBar>("menubar");
  RegisterControl<ZProgressBar>("progressbar");
  RegisterControl<ZScrollBar>("scrollbar");
  RegisterControl<ZTracker>("tracker");
  RegisterControl<ZVTracker>("vtracker");
  RegisterControl<ZRotator>("rotator");
  RegisterControl<ZKnob>("knob");
  RegisterControl<ZValueButton>("valuebutton");
  RegisterControl<ZZoomer>("zoomer");
  RegisterControl<ZSplitter>("splitter");
  RegisterControl<ZSwitcher>("switcher");
  RegisterControl<ZSelector>("selector");
  RegisterControl<ZDirectoryTreeControl>("directorytree");
  RegisterControl<ZColorEditor>("coloreditor");
  RegisterControl<ZColorSelectButton>("colorselectbutton");
  RegisterControl<ZFileListBox>("filelistbox");
  RegisterControl<ZFileSelector>("fileselector");
  RegisterControl<ZVector2DEditor>("vector2deditor");

  RegisterValue<ZValueNumber<int, int, 1, 0>>("int");
  RegisterValue<ZValueNumber<int, int, 1, 0>>("int32");
  RegisterValue<ZValueNumber<long long, long long, 1, 0>>("int64");
  RegisterValue<ZValueNumber<short, int, 1, 0>>("int16");
  RegisterValue<ZValueNumber<float, double, 0, 0>>("float");
  RegisterValue<ZValueNumber<double, double, 0, 0>>("double");
  RegisterValue<ZValueStepDouble>("stepdouble");
  RegisterValue<ZValuePercents>("percents");
  RegisterValue<ZValueSignalGeneratorShape>("signalgeneratorshape");
  RegisterValue<ZValueScaleLogT<ZValueFrequencyLinear>>("frequency");
  RegisterValue<ZValueFrequencyLog>("frequencylog");
  RegisterValue<ZValueFrequencyLinear>("frequencylinear");
  RegisterValue<ZValueVolume>("volume");
  RegisterValue<ZValuePanorama>("panorama");
  RegisterValue<ZValuePitch>("pitch");
  RegisterValue<ZValueTimeMS>("timems");
  RegisterValue<ZValueEnumT<ZStdIcon>>("stdicon");
  RegisterValue<ZValueEnumT<ZStdBitmap>>("stdbitmap");
  RegisterValue<ZValueEnumT<ZStdCursor>>("stdcursor");
  RegisterValue<ZValueEnumT<ZStdFont>>("stdfont");
  RegisterValue<ZValueEnumT<ZStdColor>>("stdcolor");
  RegisterValue<ZValueEnumT<ZHorizontalObjectLayout>>("horizontalobjectlayout");
  RegisterValue<ZValueEnumT<ZVerticalObjectLayout>>("verticalobjectlayout");
  RegisterValue<ZValueEnumT<ZLocale::Language>>("language");
  RegisterValue<ZValueEnumT<ZLocale::Country>>("country");
  RegisterValue<ZValueEnumT<ZThread::Priority>>("threadpriority");
  RegisterValue<ZValueEnumT<ZControlType>>("controltype");
  RegisterValue<ZValueEnumT<ZCaptionType>>("captiontype");
  RegisterValue<ZValueEnumT<ZModalValueKeywords>>("modalvalue");
  RegisterValue<ZValueEnumT<ZCheckBoxState>>("checkboxstate");

  for (int i = 0; i < RegistrationCount; ++i) Registrations[i](*this);
}

ZControlXmlLoader::~ZControlXmlLoader() {
  for (auto& bucket : mValueCreators) DeleteAll(bucket);
  for (auto& bucket : mCreators) DeleteAll(bucket);
}

ZValue* ZControlXmlLoader::CreateValue(ZXmlItem& element) const {
  try {
    const ZStringT<60> type = element.GetExistingAttribute("type").GetString();
    ValueCreator* creator = Find(mValueCreators, type);
    return creator ? creator->Create(element) : nullptr;
  } catch (ZException& e) {
    AddToPath(e, element);
    throw;
  }
}

void ZControlXmlLoader::CreateChildren(ZControl& parent, ZXmlItem& element, char insideLayout) {
  ZControlXmlLoader& loader = ZGetControlXmlLoader();
  for (ZXmlItem* child = element.GetChildren().GetFirst(); child; child = child->GetNext())
    if (Creator* creator = loader.GetCreator(*child)) creator->Create(parent, *child, insideLayout);
}

void ZControlXmlLoader::Place(ZControl& parent, ZControl& control, ZXmlItem& element) {
  // The last layout, not the enclosing element's: controls after a nested
  // layout element go into the nested layout.
  if (parent.ClientLayoutControl == &control || parent.Layouts.GetCount() == 0) return;
  ZLayout* layout = parent.Layouts[parent.Layouts.GetCount() - 1];
  layout->Add(control);
  layout->LoadControlDefinition(control, element);
}

void ZControlXmlLoader::AddToPath(ZException& e, const ZXmlItem& element) {
  ZStringT<60> path = element.Name;
  const ZStringT<60> id = element.GetAttribute("id", ZStringT<60>());
  if (!id.IsEmpty()) path << " '" << id << "'";
  if (!e.GetTitle().IsEmpty()) path << " > " << e.GetTitle();
  e.SetTitle(path);
}

bool ZControlXmlLoader::InstallFactory() {
  ZGlobals::MakeControlXmlLoader = [] { return new ZControlXmlLoader; };
  ZGlobals::DeleteControlXmlLoader = [](ZControlXmlLoader* loader) { delete loader; };
  return true;
}

bool ZControlXmlLoader::AddRegistration(void (*registerCreators)(ZControlXmlLoader& loader)) {
  if (RegistrationCount == MaxRegistrations) throw ZException("", "Too many creator registrations.", 0);
  Registrations[RegistrationCount++] = registerCreators;
  if (ZControlXmlLoader* loader = ZGlobalsInstance.GetControlXmlLoader()) registerCreators(*loader);
  return true;
}

// Installed at start-up wherever the loader is linked.
static const bool ZControlXmlLoaderFactoryInstalled = ZControlXmlLoader::InstallFactory();

ZControlXmlLoader& ZGetControlXmlLoader() {
  // Also from static initialisers that run before the one above.
  if (!ZGlobals::MakeControlXmlLoader) ZControlXmlLoader::InstallFactory();
  ZGlobalsInstance.CreateControlXmlLoader();
  return *ZGlobalsInstance.GetControlXmlLoader();
}
