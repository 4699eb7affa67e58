#include "gui/style/ZStyleConfiguration.h"

#include <algorithm>
#include <cmath>

#include "core/ZOnItemParams.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZLayoutGrid.h"
#include "gui/controls/ZButton.h"
#include "gui/presets/ZPresetWindow.h"
#include "gui/dialogs/ZColorEditor.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZSelector.h"
#include "gui/style/ZBaseStyle.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

ZStringAndHashT<24> ZConfigurationKey(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }

// The parent of new windows of caller's module.
ZControl& ZConfigurationRoot(ZControl& caller) { return caller.Module ? caller.Module->GetRootControl() : caller; }

const char* const ZMainColorKeys[5] = {"MainColor0", "MainColor1", "MainColor2", "MainColor3", "MainColor4"};

}  // namespace

int ZTexturedStyleSizes::IndexOf(double scale) {
  const double percent = std::nearbyint(scale * 100.0);
  for (int i = 0; i < Count; ++i)
    if (double(Sizes[i]) >= percent) return i;
  return 2;
}

// --- ZBaseStyleConfiguration ---------------------------------------------------------

ZBaseStyleConfiguration::ZBaseStyleConfiguration(ZControl& caller, ZBaseStyle& style)
    : ZWindow(ZConfigurationRoot(caller), ZStringT<60>("ZBaseStyleConfiguration")) {
  MakeWindow(caller.IsModuleRoot ? nullptr : &caller, ZStringT<60>("Style configuration"), 1, ZVector2DT<int>(0, 0),
             ZVector2DT<int>(1, 1), 0);
  // The window is rebuilt by every style change; its controls' states are
  // the style's, not the window's.
  SaveSubControlState = false;
  SetStyle(&style);
  style.SaveConfiguration(SavedConfiguration);
  PresetManager.Style = &style;
  PresetManager.OnChange.Add(this, &ZBaseStyleConfiguration::OnStylePresetChange);
}

ZBaseStyleConfiguration::~ZBaseStyleConfiguration() = default;

ZWindowsModule* ZBaseStyleConfiguration::GetStyleModule() {
  ZStyle* style = GetMainStyle();
  return style && style->Module ? style->Module : Module;
}

ZStyle& ZBaseStyleConfiguration::MakeStylePrivate() {
  ZStyle* style = GetMainStyle();
  ZWindowsModule* module = GetStyleModule();
  if (!module || !module->DefaultStyle || !module->GetWindows()) return *style;
  ZStyle* shared = module->DefaultStyle;
  ZStyle* own = module->GetWindows()->PrepareChangeStyle(*shared);
  module->DefaultStyle = own;
  if (own == shared || style != shared) return *style;
  own->Module = module;
  // A window painted with the module's style follows it by itself; one
  // holding the style as its own is pointed at the copy.
  if (Style == shared) Style = own;
  if (auto* base = dynamic_cast<ZBaseStyle*>(own)) PresetManager.Style = base;
  return *own;
}

void ZBaseStyleConfiguration::UpdateChange(bool makePrivate) {
  ZStyle& style = makePrivate ? MakeStylePrivate() : *GetMainStyle();
  ZControl* managerWindow = PresetManager.Window;
  ZVector2DT<int> remembered;
  const bool keepSize = managerWindow && managerWindow->IsVisible();
  if (keepSize) remembered = managerWindow->Size;

  ZWindowsModule* module = GetStyleModule();
  if (module) style.Initialize(*module);
  Changed = true;
  if (ZWindows* windows = module ? module->GetWindows() : ZWindows::Get()) windows->UpdateStyle(style);

  if (keepSize && PresetManager.Window == managerWindow && managerWindow->IsVisible()) {
    managerWindow->SetSize(ZVector2DT<int>(std::max(managerWindow->Size.x, remembered.x),
                                           std::max(managerWindow->Size.y, remembered.y)));
    managerWindow->Activate();
  } else {
    Activate();
  }
}

void ZBaseStyleConfiguration::OnStylePresetChange(ZOnNotifyParams&) { UpdateStyle(false, true); }

void ZBaseStyleConfiguration::OnCancel(ZOnClickParams&) {
  ZStyle& style = MakeStylePrivate();
  // A copy: loading may edit the settings it is given.
  ZXmlItem saved(SavedConfiguration);
  style.LoadConfiguration(saved);
  UpdateChange(true);
  EndModal(ZModalCancel);
}

// --- ZTexturedStyleConfiguration ------------------------------------------------------

ZTexturedStyleConfiguration::ZTexturedStyleConfiguration(ZControl& caller, ZTexturedStyle& style)
    : ZBaseStyleConfiguration(caller, style), TexturedStyle(&style) {
  for (ZColor& c : Colors) c = ZColor(255, 255, 255, 255);
  SizeValue.SetNamesReference(&SizeNames);
  SizeValue.Count = ZTexturedStyleSizes::Count;

  auto* buttons = new ZLayoutBottom(*this);
  auto* rest = new ZLayoutVertical(*this);

  GetMainStyle()->GetResourceList(StyleNames);

  // The style list.
  StyleSelector = new ZSelector(*this, ZStringT<60>("Styles"), nullptr, 0, 0);
  StyleSelector->SelectorFlags |= ZSelector::Vertical;
  StyleSelector->ColumnCount = std::min(4, int(std::sqrt(double(StyleNames.GetCount()))));
  StyleSelector->MinClientSize = ZVector2DT<int>(300, 200);
  StyleSelector->SetFont(ZStdFont::Large2);
  const ZStringT<60> current = SavedConfiguration.GetAttribute(ZConfigurationKey("Style"), ZStringT<60>());
  int selected = -1;
  for (int i = 0; i < StyleNames.GetCount(); ++i) {
    StyleSelector->AddItem(ZContent(StyleNames[i]));
    if (selected < 0 && StyleNames[i].Compare(current) == 0) selected = i;
  }
  if (selected >= 0) StyleSelector->Select(selected, 0);
  StyleSelector->OnChange.Add(this, &ZTexturedStyleConfiguration::OnStyleChange);
  rest->Add(*StyleSelector);

  // The size.
  auto* sizePanel = new ZPanel(*this, ZStringT<60>("size"), 1);
  sizePanel->SetCaption(ZStringT<60>("Size"), ZCaptionType::Normal);
  new ZLayoutGrid(*sizePanel, 2);
  rest->Add(*sizePanel);
  SizeValue.SetAvailableValue(ZTexturedStyleSizes::IndexOf(style.Resize));
  ResizeSelector = new ZSelector(*sizePanel, ZStringT<60>("Resize"), &SizeValue, 0, 1);
  sizePanel->CreateLabelForControl<ZLabel>(ZContent("Resize"), *ResizeSelector);
  ResizeSelector->OnChange.Add(this, &ZTexturedStyleConfiguration::OnStyleResizeChange);

  // The colours.
  ColorPanel = new ZPanel(*this, ZStringT<60>("colors"), 1);
  ColorPanel->SetCaption(ZStringT<60>("Color settings"), ZCaptionType::Normal);
  ColorPanel->SetHelpMessage(ZStringT<60>(
      "<name>Color settings panel</name> contains additional visual settings for the selected style, mainly "
      "colors.<p>The presets are the color schemes of the style, kept in folders. The first eight schemes of the "
      "root folder are the ones picked for the default style according to the plug-in's category; the "
      "recommended colors are blue for dynamics, green for equalization and filtering, brown for reverb and "
      "delay, grey-blue for modulation, red for limiting, saturation and distortion, cyan or yellow for stereo, "
      "purple or pink for time, pitch and unison, and grey for utilities."));
  rest->Add(*ColorPanel);
  PresetManager.CreateCaptionButton(*ColorPanel, 1, false, true, true);
  PresetManager.OnChange.AddAvoidDuplicates(static_cast<ZControl*>(this), &ZControl::OnChangeForward);

  for (int i = 0; i < 5; ++i) Colors[i] = style.ConfiguredMainColors[i];
  InvertColors = char(style.InvertColors);
  EnableUpperCase = char(style.UpperCase);

  new ZLayoutGrid(*ColorPanel, 4);
  for (int i = 0; i < 5; ++i) {
    const char digit[2] = {char('0' + i), 0};
    ZStringT<60> id("maincoloreditor");
    id << ZStringT<60>(digit);
    auto* button = new ZColorSelectButton(*ColorPanel, id, ZColorStorage::Bind(Colors[i], 0));
    button->MinClientSize.y = 32;
    button->SetHelpMessage(
        ZStringT<60>("<name>Color</name> button shows a color editor to configure particular color."));
    button->OnChange.Add(this, &ZTexturedStyleConfiguration::OnStyleSettingsChange);
    ColorPanel->CreateLabelForControl<ZLabel>(ZContent(ColorNames[i]), *button);
    ColorButtons[i] = button;
  }

  InvertButton = new ZCaptionButton(ZStringT<60>("InvertColors"), ZContent("Invert"), 1,
                                    ZTypeStorage<char, char>::Bind(InvertColors, 0));
  InvertButton->HelpText = ZStringT<60>("<name>Invert</name> button toggles between the normal and "
                                        "inverted state, where bright colors become dark and vice versa.");
  UpperCaseButton = new ZCaptionButton(ZStringT<60>("EnableUpperCase"), ZContent("Upper-case"), 1,
                                       ZTypeStorage<char, char>::Bind(EnableUpperCase, 0));
  UpperCaseButton->HelpText = ZStringT<60>("<name>Upper-case</name> button enables the upper-case "
                                           "transformation, which makes most labels displayed in upper-case.");
  for (ZCaptionButton* button : {InvertButton, UpperCaseButton}) {
    ColorPanel->AddUserCaptionButton(button);
    button->OnClick.Add(this, &ZTexturedStyleConfiguration::OnStyleSettingsChange);
  }

  OkButton = new ZButton(*this, ZStringT<60>("ok"), ZContent("Ok"));
  OkButton->MinClientSize.y = 24;
  OkButton->ClickModalValue = ZModalOk;
  OkButton->SetHelpMessage(
      ZStringT<60>("<name><img icon=ok> Ok</name> button accepts the settings and closes the window."));
  CancelButton = new ZButton(*this, ZStringT<60>("cancel"), ZContent("Cancel"));
  CancelButton->MinClientSize.y = 24;
  CancelButton->OnButtonClick.Add(static_cast<ZBaseStyleConfiguration*>(this), &ZBaseStyleConfiguration::OnCancel);
  CancelButton->SetHelpMessage(ZStringT<60>("<name><img icon=cancel> Cancel</name> button cancels any changes."));
  buttons->Add(*OkButton);
  buttons->Add(*CancelButton);

  UpdateSelectedStyle();
}

ZTexturedStyleConfiguration::~ZTexturedStyleConfiguration() = default;

ZStringT<60> ZTexturedStyleConfiguration::GetSelectedStyleName() const {
  const int index = StyleSelector ? StyleSelector->GetSelected() : -1;
  return index >= 0 && index < StyleNames.GetCount() ? StyleNames[index] : ZStringT<60>();
}

void ZTexturedStyleConfiguration::UpdateSelectedStyle() {
  ZStringT<60> name = GetSelectedStyleName();
  PresetManager.SetStyleName(name);
}

void ZTexturedStyleConfiguration::UpdateStyle(bool styleChanged, bool presetLoaded) {
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  GetMainStyle()->SaveConfiguration(settings);
  if (!presetLoaded) {
    settings.SetAttribute(ZConfigurationKey("Style"), ZVariant(GetSelectedStyleName()));
    if (!styleChanged)
      for (int i = 0; i < 5; ++i) settings.SetAttribute(ZConfigurationKey(ZMainColorKeys[i]), ZVariant(Colors[i].GetString()));
    const int size = std::clamp(SizeValue.GetIndex(), 0, ZTexturedStyleSizes::Count - 1);
    settings.SetAttribute(ZConfigurationKey("Resize"), ZVariant(ZTexturedStyleSizes::Sizes[size] * 0.01));
    settings.SetAttribute(ZConfigurationKey("InvertColors"), ZVariant(char(InvertColors ? 1 : 0)));
    settings.SetAttribute(ZConfigurationKey("EnableUpperCase"), ZVariant(char(EnableUpperCase ? 1 : 0)));
    if (styleChanged) settings.SetAttribute(ZConfigurationKey("SetDefaultColors"), ZVariant(char(1)));
  }
  ZStyle& style = MakeStylePrivate();
  style.LoadConfiguration(settings);
  UpdateChange(false);
  if (auto* textured = dynamic_cast<ZTexturedStyle*>(GetMainStyle())) TexturedStyle = textured;
  if (styleChanged || presetLoaded) {
    for (int i = 0; i < 5; ++i) Colors[i] = TexturedStyle->ConfiguredMainColors[i];
    InvertColors = char(TexturedStyle->InvertColors);
    EnableUpperCase = char(TexturedStyle->UpperCase);
    for (ZColorSelectButton* button : ColorButtons) button->Invalidate();
  }
  UpdateSelectedStyle();
}

void ZTexturedStyleConfiguration::OnStyleChange(ZOnNotifyParams&) { UpdateStyle(true, false); }
void ZTexturedStyleConfiguration::OnStyleResizeChange(ZOnNotifyParams&) { UpdateStyle(false, false); }
void ZTexturedStyleConfiguration::OnStyleSettingsChange(ZOnNotifyParams&) { UpdateStyle(false, false); }
void ZTexturedStyleConfiguration::OnStyleSettingsChange(ZOnItemParams<ZCaptionButton*>&) {
  UpdateStyle(false, false);
}
