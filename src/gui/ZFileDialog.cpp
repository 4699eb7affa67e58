#include "gui/ZFileDialog.h"

#include "core/ZStringFormatter.h"
#include "gui/ZEdit.h"
#include "gui/ZFileSelector.h"
#include "gui/ZMenu.h"

namespace {

ZStringT<60> FileDialogWindowID(const ZStringT<60>& id) {
  return ZStringFormatter("File_{0}").arg(ZControl::GetFileNameID(id)).GetString();
}

ZControl& FileDialogRoot(ZControl& owner) {
  ZControl* window = owner.IsModuleRoot ? &owner : owner.GetTopWindow();
  ZWindowsModule* module = window->Module;
  return module ? module->GetRootControl() : owner;
}

}  // namespace

ZFileDialog::ZFileDialog(ZControl& owner, const ZStringT<60>& id, char saveMode, const ZStringT<60>& caption,
                         const ZFileFilter& filter, const ZStringT<60>& path, ZSet<short> options)
    : ZWindow(FileDialogRoot(owner), FileDialogWindowID(id)) {
  try {
    MakeWindow(owner.IsModuleRoot ? nullptr : owner.Window, caption, 1, ZVector2DT<int>(), ZVector2DT<int>(1, 1), 0);
    Init(saveMode, path, &filter, options);
  } catch (...) {
    DestroyOwnFields();
    throw;
  }
}

ZFileDialog::~ZFileDialog() { DestroyOwnFields(); }

void ZFileDialog::DestroyOwnFields() {
  ZMenu* menu = FilterMenu;
  FilterMenu = nullptr;
  delete menu;
}

void ZFileDialog::Init(char saveMode, const ZStringT<60>& path, const ZFileFilter* filter, ZSet<short> options) {
  Filter = filter;
  FilterIndex = 0;
  DialogFlags = uint8((saveMode ? SaveMode : 0) | DialogInitialized);
  PathEdit = new ZEdit(*this, ZStringT<60>("path"), path);
  FileSelector = new ZFileSelector(*this, ZStringT<60>("fileselector"), path, filter, options);
  SetClientLayout(FileSelector);
  if (saveMode) FileNameEdit = new ZEdit(*this, ZStringT<60>("filename"));
  CustomPanel = new ZControlContainer(*this, ZStringT<60>("custom"));
}
