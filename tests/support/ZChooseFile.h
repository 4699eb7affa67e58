#pragma once
// A scripted answer of the file dialogs in tests.
#include <filesystem>
#include <functional>
#include <string>

#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "support/ZTempFolder.h"

// Chooses name in folder: typed in a save dialog, under the list's cursor in
// an open one. The folder must outlive the answer.
inline std::function<void(ZFileDialog&)> ZChooseFileIn(const ZTempFolder& folder, const std::string& name) {
  return [&folder, name](ZFileDialog& dialog) {
    // An open dialog chooses among listed files: one that is to be gone
    // is listed, chosen, then removed.
    const std::string path = folder / name;
    const bool gone = !(dialog.DialogFlags & ZFileDialog::SaveMode) && !std::filesystem::exists(path);
    if (gone) ZTempFolder::Put(path, "");
    // The whole disk shows only its fixed folders: the root moves there.
    dialog.FileSelector->SetRootPath(ZStringT<60>(folder.Path.c_str()), 0);
    dialog.SetSubPath(ZStringT<60>(), 1);
    dialog.SetFileName(ZStringT<60>(name.c_str()), 1);
    if (gone) std::filesystem::remove(path);
    dialog.EndModal(ZModalOk);
  };
}
