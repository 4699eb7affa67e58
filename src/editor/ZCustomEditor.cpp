// The custom editor's commands and its settings exchange through files and
// the clipboard.
#include "editor/ZCustomEditor.h"

#include <memory>

#include "core/ZBuildConstants.h"
#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "gui/ZClipboard.h"
#include "gui/ZContent.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/dialogs/ZFileSelector.h"

namespace {

// Modifier bits of GetButtons.
constexpr int ZEditorCommandKey = 0x10;
constexpr int ZEditorOptionKey = 0x20;

// The settings dialog of either direction, run modally; the chosen path,
// or empty when it was not confirmed.
ZStringT<60> ZRunSettingsDialog(ZControl& parent, char save) {
  ZFileFilter filter;
  filter.Add(ZStringT<60>("Settings files"), ZStringT<60>("settings"));
  std::unique_ptr<ZFileDialog> dialog(new ZFileDialog(parent, ZStringT<60>("SaveSettings"), save,
                                                      ZStringT<60>(save ? "Save settings" : "Load settings"),
                                                      filter, ZStringT<60>("/"), ZSet<short>(0x3E)));
  struct Destroy {
    ZFileDialog& D;
    ~Destroy() { D.DestroySystemWindow(); }
  } destroy{*dialog};
  if (dialog->DoModal() != ZModalOk) return ZStringT<60>();
  const ZStringT<60> name = dialog->GetFileName();
  if (name.IsEmpty()) return name;
  return ZPathFormat<0>::AppendPath(dialog->FileSelector->GetCurrentPath(), name);
}

ZStringT<60> ZDefinitionText(const ZAudioPlugin& plugin, const char* name, const ZStringT<60>& fallback) {
  const ZAudioPlugin::ZCustomPluginData* data = plugin.GetCustomPluginData();
  if (!data) return fallback;
  return data->Definition.GetAttribute(ZStringAndHashT<24>(name), fallback);
}

}  // namespace

// --- Settings exchange ----------------------------------------------------------------

void ZAudioPlugin::ZCustomEditor::CopySettings() {
  const ZStringT<60> path = ZRunSettingsDialog(*this, 1);
  if (path.IsEmpty()) return;
  ZXmlItem item(ZStringT<60>("settings"));
  Plugin->CustomSavePreset(item, ZStringT<60>());
  ZMemoryStream memory;
  item.SaveZBX(memory, 1);
  const ZStringT<60> text = memory.GetBASE64String(true, true);
  // The document is complete before the file is touched, and the old file
  // stays until the new one is.
  ZReplacingFileStream file(path);
  file.WriteLine(text);
  file.Commit();
}

void ZAudioPlugin::ZCustomEditor::PasteSettings() {
  const ZStringT<60> path = ZRunSettingsDialog(*this, 0);
  if (path.IsEmpty()) return;
  ZXmlItem item;
  {
    ZFileStream file(path, ZSet<unsigned char>(ZFileStream::ModeRead));
    item.Load(file);
  }
  Plugin->CustomLoadPreset(item, ZStringT<60>());
}

void ZAudioPlugin::ZCustomEditor::CopySettingsToClipboard() {
  ZXmlItem item(ZStringT<60>("settings"));
  Plugin->CustomSavePreset(item, ZStringT<60>());
  ZClipboard::Set(item, 1);
}

void ZAudioPlugin::ZCustomEditor::PasteSettingsFromClipboard() {
  ZXmlItem item;
  ZClipboard::Get(item);
  Plugin->CustomLoadPreset(item, ZStringT<60>());
}

// --- Commands ---------------------------------------------------------------------------

void ZAudioPlugin::ZCustomEditor::WWW() { ZFile::ExecuteWWW(ZDefinitionText(*Plugin, "www", ZStringT<60>())); }

void ZAudioPlugin::ZCustomEditor::WWWHelp() {
  const ZStringT<60> www = ZDefinitionText(*Plugin, "www", ZStringT<60>());
  ZFile::ExecuteWWW(ZDefinitionText(*Plugin, "wwwhelp", www));
}

ZStringT<60> ZAudioPlugin::ZCustomEditor::GetSupportAddress() const {
  return ZDefinitionText(*Plugin, "email", ZStringT<60>(ZCompanyEmail));
}

void ZAudioPlugin::ZCustomEditor::Email() { ZFile::ExecuteMail(GetSupportAddress(), Plugin->GetPluginID()); }

void ZAudioPlugin::ZCustomEditor::CopyAB() {
  try {
    if (GetButtons() & ZEditorCommandKey)
      CopySettings();
    else if (GetButtons() & ZEditorOptionKey)
      PasteSettings();
    else
      Plugin->CustomPerformCopyAB();
  } catch (const ZException& e) {
    ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>());
  }
}

void ZAudioPlugin::ZCustomEditor::OnAB(ZOnClickParams&) { Plugin->CustomPerformAB(); }
void ZAudioPlugin::ZCustomEditor::OnCopyAB(ZOnClickParams&) { CopyAB(); }
void ZAudioPlugin::ZCustomEditor::OnUndo(ZOnClickParams&) { Plugin->Undo(); }
void ZAudioPlugin::ZCustomEditor::OnRedo(ZOnClickParams&) { Plugin->Redo(); }
void ZAudioPlugin::ZCustomEditor::OnWWW(ZOnClickParams&) { WWW(); }
void ZAudioPlugin::ZCustomEditor::OnWWWHelp(ZOnClickParams&) { WWWHelp(); }
void ZAudioPlugin::ZCustomEditor::OnEmail(ZOnClickParams&) { Email(); }

void ZAudioPlugin::ZCustomEditor::OnRandom(ZOnClickParams&) {
  Plugin->CustomPerformRandom(ZStringT<60>(), char((GetButtons() & ZEditorCommandKey) ? 1 : 0));
}

void ZAudioPlugin::ZCustomEditor::OnPresetPrev(ZOnClickParams& params) {
  ZOnNotifyParams notify(params.Control, params.Data);
  Plugin->CustomLoadPresetPrevNext(-1, notify);
}

void ZAudioPlugin::ZCustomEditor::OnPresetNext(ZOnClickParams& params) {
  ZOnNotifyParams notify(params.Control, params.Data);
  Plugin->CustomLoadPresetPrevNext(1, notify);
}

void ZAudioPlugin::ZCustomEditor::OnPanic(ZOnClickParams&) { Plugin->Panic(); }

void ZAudioPlugin::ZCustomEditor::OnOversamplingChange(ZOnNotifyParams&) { Plugin->CustomUpdateOversampling(1); }
