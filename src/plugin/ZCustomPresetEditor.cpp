#include "plugin/ZCustomPresetEditor.h"

#include <functional>

#include "core/ZCharFilter.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "gui/ZContent.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "plugin/ZCustomPluginData.h"

namespace {

// A button with equal ID and text in layout, clicking handler.
ZButton& ZAddButton(ZControl& owner, ZLayout& layout, const char* text) {
  auto* button = new ZButton(owner, ZStringT<60>(text), ZContent(ZStringT<60>(text)));
  layout.Add(*button);
  return *button;
}

// The first row whose text equals name (case and diacritics ignored), or -1.
int ZFindRow(const ZStringList& names, const ZStringT<60>& name, int offset) {
  for (int i = 0; i < names.GetCount(); ++i)
    if (names[i].Compare(name) == 0) return i + offset;
  return -1;
}

}  // namespace

ZAudioPlugin::ZCustomPresetEditor::ZCustomPresetEditor(ZControl& asking, ZAudioPlugin& plugin,
                                                       const ZStringT<60>& presetID)
    : ZWindow(ZDialogRoot(asking), ZStringT<60>("Presets")), Plugin(&plugin), PresetID(presetID) {
  ZControl* owner = asking.GetTopWindow();
  MakeWindow(owner && owner->HasSystemWindow ? owner : nullptr, ZStringT<60>(), 1, ZVector2DT<int>(0, 0),
             ZVector2DT<int>(1, 1), 0);
  MinClientSize = ZVector2DT<int>(300, 300);
  ZStringT<60> caption("Presets");
  if (!presetID.IsEmpty()) {
    ZStringT<60> upper = presetID;
    upper.UpperCase();
    caption << ZStringT<60>(" for ") << upper;
  }
  SetCaption(caption, ZCaptionType::Large);
  RootPath = plugin.GetCustomPresetsPath(presetID, 0);
  ZFile::CreatePath(RootPath);
  const ZCustomPluginData* data = plugin.GetCustomPluginData();
  FoldersEnabled = char(data && data->IsEnablePresetFolders() != 0 ? 1 : 0);

  if (FoldersEnabled) {
    FolderList = new ZStringListBox(*this, ZStringT<60>("Folders"));
    FolderList->SetCaption(ZStringT<60>("Folders"), ZCaptionType::Normal);
    FolderList->OnSelect.Add(this, &ZCustomPresetEditor::OnChangeFolder);
    auto* row = new ZLayoutBottom(*FolderList);
    NewFolderButton = &ZAddButton(*FolderList, *row, "New");
    NewFolderButton->OnButtonClick.Add(this, &ZCustomPresetEditor::OnButton);
  }
  PresetList = new ZStringListBox(*this, ZStringT<60>("Presets"));
  if (FoldersEnabled) PresetList->SetCaption(ZStringT<60>("Presets"), ZCaptionType::Normal);
  PresetList->OnDoubleClick.Add(this, &ZCustomPresetEditor::OnLoadPreset);
  auto* row = new ZLayoutBottom(*PresetList);
  int count = 0;
  for (const char* text : {"Load", "New", "Replace", "Delete"}) {
    ZButton& button = ZAddButton(*PresetList, *row, text);
    button.OnButtonClick.Add(this, &ZCustomPresetEditor::OnButton);
    PresetButtons[count++] = &button;
  }
  CreateCloseButton(ZContent());
  if (FoldersEnabled) {
    auto* columns = new ZLayoutHorizontal(*this);
    columns->Add(*FolderList);
    columns->Add(*PresetList);
    ActualiseFolderList();
  } else {
    SetClientLayout(PresetList);
  }
  ActualisePresetList();
  // The rows, captions and buttons in the style's first large font: the
  // normal one is too small to read at 100 %.
  std::function<void(ZControl&)> enlarge = [&](ZControl& control) {
    for (int i = 0; i < control.Children.GetCount(); ++i) {
      control.Children[i]->SetFont(ZStdFont::Large1);
      enlarge(*control.Children[i]);
    }
  };
  enlarge(*this);
}

ZAudioPlugin::ZCustomPresetEditor::~ZCustomPresetEditor() = default;

void ZAudioPlugin::ZCustomPresetEditor::Select(ZStringListBox& list, int row) {
  if (row < 0 || row >= list.GetCount() || row == list.Current) return;
  list.Current = row;
  list.Anchor = row;
  list.Invalidate();
  list.EnsureVisible(row);
}

void ZAudioPlugin::ZCustomPresetEditor::ActualiseFolderList() {
  if (!FolderList) return;
  FolderNames.Clear(0, 1);
  ZFile::GetFileList(1, 0, RootPath, RootPath, 0, FolderNames, nullptr, nullptr);
  for (int i = FolderNames.GetCount() - 1; i >= 0; --i)
    if (FolderNames[i].GetLength() > 0 && FolderNames[i][0] == u'@') FolderNames.Delete(i, 0, 0);
  ZList<ZStringListBoxItem, 0>& items = FolderList->GetItems();
  items.Clear(0, 1);
  FolderList->Actualise();
  items.Add(new ZStringListBoxItem(ZStringT<60>("Root")));
  for (const ZStringT<60>& name : FolderNames) items.Add(new ZStringListBoxItem(name));
  const ZStringT<60>& current = Plugin->GetCustomPresetFolder(PresetID);
  int row = current.IsEmpty() ? -1 : ZFindRow(FolderNames, current, 1);
  if (row < 0) row = 0;
  // The list box keeps its cursor inside its rows on the next layout.
  FolderList->Actualise();
  Select(*FolderList, row);
}

void ZAudioPlugin::ZCustomPresetEditor::ActualisePresetList() {
  const ZStringT<60> folder = ZPathFormat<0>::AppendPath(RootPath, GetSelectedFolder());
  PresetNames.Clear(0, 1);
  {
    ZFileFilter filter;
    filter.Add(ZStringT<60>(), ZStringT<60>("preset"));
    if (ZFile::IsDirectory(folder)) ZFile::GetFileList(0, 1, folder, folder, 0, PresetNames, &filter, nullptr);
  }
  for (int i = 0; i < PresetNames.GetCount(); ++i) PresetNames[i] = ZPathFormat<0>::ExtractFileNameNoExt(PresetNames[i]);
  ZList<ZStringListBoxItem, 0>& items = PresetList->GetItems();
  items.Clear(0, 1);
  PresetList->Actualise();
  for (const ZStringT<60>& name : PresetNames) items.Add(new ZStringListBoxItem(name));
  PresetList->Actualise();
  Select(*PresetList, ZFindRow(PresetNames, Plugin->GetCustomPresetName(PresetID), 0));
  PresetList->Actualise();
}

ZStringT<60> ZAudioPlugin::ZCustomPresetEditor::GetSelectedFolder() const {
  if (!FolderList) return ZStringT<60>();
  const int row = FolderList->Current;
  return row >= 1 && row <= FolderNames.GetCount() ? FolderNames[row - 1] : ZStringT<60>();
}

ZStringT<60> ZAudioPlugin::ZCustomPresetEditor::GetSelectedPreset() const {
  const int row = PresetList->Current;
  return row >= 0 && row < PresetNames.GetCount() ? PresetNames[row] : ZStringT<60>();
}

template <class Body>
void ZAudioPlugin::ZCustomPresetEditor::Guarded(Body&& body) {
  try {
    body();
  } catch (const ZException& e) {
    ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>());
  }
}

void ZAudioPlugin::ZCustomPresetEditor::OnButton(ZOnClickParams& params) {
  ZOnNotifyParams notify(params.Control);
  if (params.Control == NewFolderButton) return OnNewFolder(notify);
  if (params.Control == PresetButtons[0]) return OnLoadPreset(notify);
  if (params.Control == PresetButtons[1]) return OnNewPreset(notify);
  if (params.Control == PresetButtons[2]) return OnReplacePreset(notify);
  if (params.Control == PresetButtons[3]) return OnDeletePreset(notify);
}

void ZAudioPlugin::ZCustomPresetEditor::OnChangeFolder(ZOnNotifyParams&) { ActualisePresetList(); }

void ZAudioPlugin::ZCustomPresetEditor::OnNewFolder(ZOnNotifyParams&) {
  ZStringT<60> name;
  if (!ZShowEditText(*this, ZStringT<60>("Create new preset folder"), name, 1, ZCharFilter::All, 0)) return;
  Guarded([&] { ZFile::CreatePath(ZPathFormat<0>::AppendPath(RootPath, name)); });
  ActualiseFolderList();
  ActualisePresetList();
}

void ZAudioPlugin::ZCustomPresetEditor::OnLoadPreset(ZOnNotifyParams&) {
  if (PresetNames.GetCount() == 0) return;
  const ZStringT<60> folder = GetSelectedFolder(), name = GetSelectedPreset();
  Guarded([&] {
    Plugin->GetCustomPresetFolder(PresetID) = folder;
    Plugin->GetCustomPresetName(PresetID) = name;
    Plugin->CustomLoadPreset(PresetID);
  });
  ActualisePresetList();
}

void ZAudioPlugin::ZCustomPresetEditor::OnNewPreset(ZOnNotifyParams&) {
  ZStringT<60> name;
  if (!ZShowEditText(*this, ZStringT<60>("Create new preset"), name, 1, ZCharFilter::All, 0)) return;
  const ZStringT<60> folder = GetSelectedFolder();
  Guarded([&] { Plugin->CustomSavePreset(folder, name, PresetID); });
  ActualisePresetList();
}

void ZAudioPlugin::ZCustomPresetEditor::OnReplacePreset(ZOnNotifyParams&) {
  if (PresetNames.GetCount() == 0) return;
  const ZStringT<60> folder = GetSelectedFolder(), name = GetSelectedPreset();
  const ZStringT<60> question =
      ZStringFormatter("Are you sure you want to replace preset '{0}'?").arg(name).GetString();
  if (!ZShowYesNo(*this, ZContent(question), 1, ZStringT<60>())) return;
  Guarded([&] { Plugin->CustomSavePreset(folder, name, PresetID); });
  ActualisePresetList();
}

void ZAudioPlugin::ZCustomPresetEditor::OnDeletePreset(ZOnNotifyParams&) {
  if (PresetNames.GetCount() == 0) return;
  const ZStringT<60> folder = GetSelectedFolder(), name = GetSelectedPreset();
  const ZStringT<60> question =
      ZStringFormatter("Are you sure you want to delete preset '{0}'?").arg(name).GetString();
  if (!ZShowYesNo(*this, ZContent(question), 1, ZStringT<60>())) return;
  Guarded([&] { ZFile::DeleteFile(Plugin->GetCustomPresetFileName(folder, name, PresetID)); });
  ActualisePresetList();
}

// --- The plug-in's one window -------------------------------------------------------

void ZAudioPlugin::ShowCustomPresets(ZControl& asking, const ZStringT<60>& presetID) {
  if (ZControl* window = mCustomPresetsWindow.get()) {
    const bool shown = window->Size.x > 0 && window->Size.y > 0 && window->IsVisibleButMayBeEmpty();
    window->Hide();
    mCustomPresetsWindow.reset();
    if (shown) return;
  }
  try {
    mCustomPresetsWindow.reset(new ZCustomPresetEditor(asking, *this, presetID));
    mCustomPresetsWindow->Show();
  } catch (const ZException& e) {
    mCustomPresetsWindow.reset();
    ZShowError(asking, ZContent(e.GetMessage()), ZStringT<60>());
  }
}
