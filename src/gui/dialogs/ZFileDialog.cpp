/*
 * Lets the user pick a file or a folder in a modal window. The file dialog is built around a
 * ZFileSelector: its events refresh the path and name lines, while Enter in the path line and the
 * filter menu steer the selector. Ok and a double click both report the change and then go through
 * EndModal, which may ask about overwriting and keep the window open. DialogFlags, FilterIndex and
 * the EnableSaveState flags of the child controls tie the handlers to SaveState and LoadState. The
 * folder dialog is a smaller window around a single directory tree.
 */
#include "gui/dialogs/ZFileDialog.h"

#include <new>

#include "core/ZStringFormatter.h"
#include "core/ZStringList.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/ZControlContent.h"
#include "gui/controls/ZEdit.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/ZLayout.h"
#include "gui/views/ZMenu.h"
#include "gui/stml/ZSTML.h"

namespace {

// The prefix keeps the window ids of file dialogs apart from those of directory dialogs, which
// begin with "Directory_" and may be given the same id.
ZStringT<60> FileDialogWindowID(const ZStringT<60>& id) {
  return ZStringFormatter("File_{0}").arg(ZControl::GetFileNameID(id)).GetString();
}

// Goes through the owner's top window to reach the module, unless the owner is the module's root
// already. Without a module the owner itself serves as the parent.
ZControl& FileDialogRoot(ZControl& owner) {
  ZControl* window = owner.IsModuleRoot ? &owner : owner.GetTopWindow();
  ZWindowsModule* module = window->Module;
  return module ? module->GetRootControl() : owner;
}

// A missing filter counts as zero types, so callers can compare the count or check an index
// without testing for null first.
int FileDialogTypeCount(const ZFileFilter* filter) { return filter ? filter->GetTypes().GetCount() : 0; }

// A typed path that is not absolute (nor from the home folder) lies below
// the root, as the path line shows it.
ZStringT<60> FileDialogTypedSubPath(ZStringT<60> text) {
  // "music" becomes "/music", while "/music", "\music" and "~/music" keep their start. The empty
  // test must come first, since text[0] needs a character to look at.
  if (!text.IsEmpty() && text[0] != u'/' && text[0] != u'\\' && text[0] != u'~') {
    ZStringT<60> below("/");
    below << text;
    text = below;
  }
  return ZPathFormat<0>::GetCorrectPath(text);
}

// The whole text of a line is selected when a name is put into it.
constexpr int FileDialogWholeText = 0x7FFFFFFF;

const ZStringT<60> FileDialogHelp(
    "<name>File selection window</name> serves to select a file to save or load data. You can see a file "
    "selector in the middle of the window. The file selector contains a directory tree that you use to move "
    "across the file system. In many cases the range is limited to a sub-tree to maintain better "
    "organisation. Next to the tree you can see the list of files present in the selected directory. There is "
    "a splitter between both of them that you can use to change the width of both of the lists.");

}  // namespace

ZFileDialog::ZFileDialog(ZControl& owner, const ZStringT<60>& id, char saveMode, const ZStringT<60>& caption,
                         const ZFileFilter& filter, const ZStringT<60>& path, ZSet<short> options)
    : ZWindow(FileDialogRoot(owner), FileDialogWindowID(id)) {
  try {
    MakeWindow(owner.IsModuleRoot ? nullptr : owner.Window, caption, 1, ZVector2DT<int>(), ZVector2DT<int>(1, 1), 0);
    Init(saveMode, path, &filter, options);
  } catch (...) {
    // C++ does not run the destructor of an object whose constructor threw, so the dialog's own
    // fields are released here before the exception goes on.
    DestroyOwnFields();
    throw;
  }
}

ZFileDialog::~ZFileDialog() { DestroyOwnFields(); }

// The pointer is cleared before the menu is deleted, so a second call, or code running during the
// deletion, finds null instead of a dying menu.
void ZFileDialog::DestroyOwnFields() {
  ZMenu* menu = FilterMenu;
  FilterMenu = nullptr;
  delete menu;
}

void ZFileDialog::Init(char saveMode, const ZStringT<60>& path, const ZFileFilter* filter, ZSet<short> options) {
  // The dialog stores its children's states itself, and only when it was
  // not cancelled.
  SaveSubControlState = false;
  SaveStateOnlyOnAccept = true;
  // Asking before an overwrite is on from the start, but EndModal acts on it only together with
  // SaveMode.
  DialogFlags = uint8((saveMode ? SaveMode : 0) | ConfirmOverwrite);
  MinClientSize.x = 600;
  FilterIndex = 0;
  // Only the pointer is kept, so the caller's filter must live as long as the dialog. It and
  // FilterIndex have to be set before SetupFilter, which reads both through GetCurrentType.
  Filter = filter;
  SetHelpMessage(FileDialogHelp);

  new ZLayoutTop(*this);
  PathEdit = new ZEdit(*this, ZStringT<60>("path"), ZStringT<60>(), 1);
  ZLabel* pathLabel = CreateLabelForControl<ZLabel>(ZContent("Path"), *PathEdit);
  PathEdit->LayoutBorder.y = 4;
  PathEdit->OnEnter.Add(this, &ZFileDialog::OnChangeDir);
  PathEdit->SetHelpMessage(ZStringT<60>(
      "<name>Path</name> contains the current path. Write a different one and press Enter to jump into it."));
  // The path line is hidden, not left out, because FillPath, SetSubPath and LoadState use PathEdit
  // without a null test.
  if (options.Contains(HidePathOption)) {
    PathEdit->Visible = pathLabel->Visible = false;
  } else {
    auto* locate = new ZButton(*this, ZStringT<60>(), ZContent(ZStdIcon::search));
    locate->LayoutRatio.x = 0;
    locate->MinClientSize.x = 50;
    // The button joins whichever layout is newest, and that has to be the path row; a layout
    // created before this point would take the button instead.
    Layouts[Layouts.GetCount() - 1]->Add(*locate);
    locate->OnButtonClick.Add(this, &ZFileDialog::OnShowInExplorer);
    locate->SetHelpMessage(ZStringT<60>(
        "<name><img icon=search> Locate</name> button shows the selected folder in system explorer/finder."));
  }

  FileSelector = new ZFileSelector(*this, ZStringT<60>("fileselector"), path, filter, options);
  FileSelector->DirectoryTree->MinVisibleRows = 16;
  FileSelector->FileList->MinVisibleRows = 16;
  SetClientLayout(FileSelector);
  FileSelector->OnPathChange.Add(this, &ZFileDialog::OnPathChange);
  FileSelector->OnFileClick.Add(this, &ZFileDialog::OnFileClick);
  FileSelector->OnFileDblClick.Add(this, &ZFileDialog::OnFileDblClick);

  ZStatic* fileNameLabel = nullptr;
  // FileNameEdit exists only in save mode. The methods that use it test the SaveMode flag and not
  // the pointer, so that flag must not be switched on later for a dialog built for loading.
  if (saveMode) {
    fileNameLabel = new ZStatic(*this, ZStringT<60>("filenamelabel"), ZContent("Filename"));
    fileNameLabel->LayoutRatio.x = 0;
    FileNameEdit = new ZEdit(*this, ZStringT<60>("filename"), ZStringT<60>(), 1);
    FileNameEdit->LayoutBorder = ZVector2DT<int>(4, 4);
    FileNameEdit->SetHelpMessage(ZStringT<60>(
        "<name>Filename</name> contains the current filename into which to save data. It is modified "
        "automatically when you select an existing file or you can modify it manually."));
  }

  // A choice needs at least two types. With fewer there is no button and the selector gets the
  // caller's filter whole; otherwise SetupFilter gives it one type at a time.
  if (FileDialogTypeCount(filter) >= 2) {
    FilterButton = new ZButton(*this, ZStringT<60>("filter"), ZContent("Filter"));
    FilterButton->OnButtonClick.Add(this, &ZFileDialog::OnFilterButton);
    FilterButton->SetHelpMessage(ZStringT<60>(
        "<name>Filter</name> button changes the current filter, which modifies the set of files shown in the "
        "file list based on their extension."));
    SetupFilter();
  } else {
    FileSelector->SetFilter(filter);
  }

  CustomPanel = new ZControlContainer(*this, ZStringT<60>("custom"));
  CustomPanel->ControlType = ZControlType::NoBackground;

  OkButton = new ZButton(*this, ZStringT<60>("ok"), ZContent("Ok"));
  OkButton->SetDefault();
  OkButton->MinClientSize.y = 24;
  // Ok gets a handler instead of a ClickModalValue, because the choice must be checked before the
  // window may close. Cancel needs no check and carries its value directly.
  OkButton->OnButtonClick.Add(this, &ZFileDialog::OnOkClick);
  CancelButton = new ZButton(*this, ZStringT<60>("cancel"), ZContent("Cancel"));
  CancelButton->MinClientSize.y = 24;
  CancelButton->ClickModalValue = ZModalCancel;

  // Bottom rows, lowest first.
  ZLayout* buttons = new ZLayoutBottom(*this);
  buttons->Add(*OkButton);
  buttons->Add(*CancelButton);
  (new ZLayoutBottom(*this))->Add(*CustomPanel);
  // With every part present the rows read from the bottom up: buttons, custom panel, filter, file
  // name. Moving one of these blocks moves its row.
  if (FilterButton) (new ZLayoutBottom(*this))->Add(*FilterButton);
  if (FileNameEdit) {
    ZLayout* nameRow = new ZLayoutBottom(*this);
    nameRow->Add(*fileNameLabel);
    nameRow->Add(*FileNameEdit);
    // Saving starts in the name line, ready for typing; loading starts in the file selector.
    FileNameEdit->SetFocus();
  } else {
    FileSelector->SetFocus();
  }
}

// Returns null when there is no filter or the index lies outside it. With a single type and no
// filter button the index stays 0, so the extension rules still apply. The pointer leads into the
// caller's filter and is good only while that lives.
const ZFileType* ZFileDialog::GetCurrentType() const {
  if (FilterIndex < 0 || FilterIndex >= FileDialogTypeCount(Filter)) return nullptr;
  return &Filter->GetTypes().Get(FilterIndex);
}

// A type described as "Audio" with the extensions aif and wav gives "Audio (aif;wav)"; one without
// extensions gives the description alone. An index outside the filter gives an empty text.
ZStringT<60> ZFileDialog::GetFilterString(int index) const {
  if (index < 0 || index >= FileDialogTypeCount(Filter)) return ZStringT<60>();
  const ZFileType& type = Filter->GetTypes().Get(index);
  const ZStringT<60> extensions = type.Extensions.GetString(ZStringT<60>(";"));
  if (extensions.IsEmpty()) return type.Description;
  return ZStringFormatter("{0} ({1})").arg(type.Description).arg(extensions).GetString();
}

void ZFileDialog::SetupFilter() {
  // The filter has no way to drop its types but destruction, so the single
  // type is held by a fresh filter each time.
  CurrentFilter.ZFileFilter::~ZFileFilter();
  // The new filter is built in the same storage, so the address handed to the selector below is
  // the same on every call. Nothing may use CurrentFilter between its destruction and this line.
  new (&CurrentFilter) ZFileFilter();
  if (const ZFileType* type = GetCurrentType())
    CurrentFilter.Add(type->Description, type->Extensions.GetString(ZStringT<60>(";")));
  // The selector is told only after the type has been added, so it never receives the filter half
  // built.
  FileSelector->SetFilter(&CurrentFilter);
  if (FilterButton) {
    FilterButton->Visible = true;
    FilterButton->SetContent(ZContent(GetFilterString(FilterIndex)));
  }
}

// The counterpart of GetFileName, which puts the extension back. For a type with just "wav",
// "take.wav" is shown as "take" and read back as "take.wav"; "take.txt" stays whole. A type with
// several extensions leaves the name alone, since it would be unclear which one to put back.
ZStringT<60> ZFileDialog::WithoutTypeExtension(const ZStringT<60>& name) const {
  const ZFileType* type = GetCurrentType();
  if (!type || type->Extensions.GetCount() != 1) return name;
  // BinarySearch relies on the extensions being kept sorted; a negative result means the name's
  // extension is not among them.
  if (type->Extensions.BinarySearch(ZPathFormat<0>::ExtractExtension(name)) < 0) return name;
  return ZPathFormat<0>::ExtractFilePathNoExt(name);
}

ZStringT<60> ZFileDialog::GetFileName() const {
  if (!(DialogFlags & SaveMode)) return FileSelector->GetCurrentFileName();
  ZStringT<60> name = FileNameEdit->GetText();
  // Nothing typed chooses nothing, not a file named after the extension.
  if (name.IsEmpty()) return name;
  // An extension is added only when the type has exactly one and it is not empty. With several,
  // the typed name is taken as it stands.
  const ZFileType* type = GetCurrentType();
  if (type && type->Extensions.GetCount() == 1 && !type->Extensions.Get(0).IsEmpty())
    name << ZStringT<60>(".") << type->Extensions.Get(0);
  return name;
}

ZStringT<60> ZFileDialog::GetFilePath() const {
  const ZStringT<60> name = GetFileName();
  // Without this test an empty name would yield the path of the folder; callers rely on an empty
  // path to mean that nothing is chosen.
  if (name.IsEmpty()) return name;
  return ZPathFormat<0>::AppendPath(FileSelector->GetCurrentPath(), name);
}

void ZFileDialog::SelectListedFile(const ZStringT<60>& name) {
  ZFileListBox& list = *FileSelector->FileList;
  if (list.GetCount() == 0) return;
  const int index = list.GetItems().Search(name);
  // A name that is not in the list leaves the selection as it was, which is the normal case when
  // saving to a new file.
  if (index >= 0) list.SetSelected(index, 0);
}

void ZFileDialog::SetFileName(ZStringT<60> name, char force) {
  SelectListedFile(name);
  // A forced name switches off the selector's saved state, so a later LoadState keeps this name
  // and does not bring back the stored one. An unforced call switches it on again.
  FileSelector->EnableSaveState = !force;
  if (!(DialogFlags & SaveMode)) return;
  FileNameEdit->SetText(WithoutTypeExtension(name));
  // With the whole name selected, the first key typed replaces it.
  FileNameEdit->SetSelection(0, FileDialogWholeText);
}

// An inaccessible folder changes nothing: the selector stays where it is, the typed text remains
// in the path line, and the saved-state flag is not touched. When force is set, LoadState will
// later leave the path alone.
void ZFileDialog::SetSubPath(const ZStringT<60>& subPath, char force) {
  if (!ZFile::IsPathAccessible(ZPathFormat<0>::AppendPath(FileSelector->GetRootPath(), subPath))) return;
  FileSelector->SetSubPath(subPath, ZStringT<60>());
  // The line is filled from the selector and not from subPath, so it shows the place the selector
  // really went to.
  FillPath();
  PathEdit->EnableSaveState = !force;
}

void ZFileDialog::FillPath() { PathEdit->SetText(FileSelector->GetCurrentSubPath()); }

void ZFileDialog::FillFileName() {
  if (!(DialogFlags & SaveMode)) return;
  FileNameEdit->SetText(WithoutTypeExtension(FileSelector->GetCurrentFileName()));
  FileNameEdit->SetSelection(0, FileDialogWholeText);
}

void ZFileDialog::OnChangeDir(ZOnNotifyParams&) { SetSubPath(FileDialogTypedSubPath(PathEdit->GetText()), 0); }

void ZFileDialog::OnShowInExplorer(ZOnClickParams&) { ZFile::ExecuteBrowser(FileSelector->GetCurrentPath()); }

void ZFileDialog::OnPathChange(ZOnNotifyParams&) { FillPath(); }

void ZFileDialog::OnFileClick(ZOnNotifyParams&) {
  // A click that leaves no current file must not wipe out a name the user has typed.
  if (FileSelector->HasCurrentFile()) FillFileName();
}

void ZFileDialog::OnFileDblClick(ZOnNotifyParams&) {
  if (!FileSelector->HasCurrentFile()) return;
  // The name line is filled first because in save mode GetFilePath reads it; the handlers and the
  // overwrite question would otherwise see the previous name.
  FillFileName();
  ExecuteOnChange();
  OnFileChosen.Execute(ZEventProcessor::Global, ZOnNotifyParams(this));
  // With KeepOpen the window stays after a double click, so further files can be chosen one after
  // another.
  if (!(DialogFlags & KeepOpen)) EndModal(ZModalOk);
}

void ZFileDialog::OnFilterButton(ZOnClickParams&) {
  const int count = FileDialogTypeCount(Filter);
  // The menu runs its own modal loop below, during which another click can arrive. Without
  // FilterMenuRunning that click would delete the menu still in use.
  if (count < 2 || FilterMenuRunning) return;
  ZMenu* old = FilterMenu;
  FilterMenu = nullptr;
  delete old;
  auto* menu = new ZMenu(*this, ZStringT<60>("FilterMenu"));
  FilterMenu = menu;
  // Each item carries its type's index as its value, so the menu's Result can be used directly as
  // the new FilterIndex.
  for (int i = 0; i < count; ++i)
    menu->AddItem(new ZMenuItem(GetFilterString(i), ZStdIcon::Enum(-1), i, 0));
  FilterMenuRunning = true;
  long long choice = -1;
  try {
    menu->DoModal();
    choice = menu->Result;
  } catch (...) {
    // The flag is cleared on failure as well, or the filter button would stay dead for the rest of
    // the dialog's life.
    FilterMenuRunning = false;
    throw;
  }
  FilterMenuRunning = false;
  OnFilterButtonHandler(choice);
}

void ZFileDialog::OnFilterButtonHandler(long long choice) {
  // Checked on the wide value, before it is narrowed: 4294967296 would become 0 as an int32 and
  // pass for the first type. The test also sorts out -1, the value for no choice, and leaves the
  // filter as it is.
  if (choice < 0 || choice >= FileDialogTypeCount(Filter)) return;
  FilterIndex = int32(choice);
  SetupFilter();
}

void ZFileDialog::OnOkClick(ZOnClickParams&) {
  const ZStringT<60> path = GetFilePath();
  // Loading needs a file that exists, while saving also accepts a new name. A path that is a
  // folder is refused in both modes, and so is an empty one; the window then stays open after the
  // message.
  if (!path.IsEmpty() && ((DialogFlags & SaveMode) || ZFile::Exists(path)) && !ZFile::IsDirectory(path)) {
    // Handlers of the change run to their end before the window starts to close.
    ExecuteOnChangeImmediately();
    EndModal(ZModalOk);
    return;
  }
  ZShowInfo(*this, ZContent("You have to select a file."), ZStringT<60>());
}

void ZFileDialog::EndModal(ZModalValue value) {
  // Only an accepted save is questioned. Cancelling, loading, or saving with ConfirmOverwrite
  // switched off goes straight to the base class.
  if (value == ZModalOk && (DialogFlags & SaveMode) && (DialogFlags & ConfirmOverwrite)) {
    const ZStringT<60> path = GetFilePath();
    if (!path.IsEmpty() && ZFile::Exists(path)) {
      const ZStringT<60> question =
          FileSelector->FileList->Has(ZFileListBox::MultiSelect)
              ? ZStringT<60>("Are you sure you want to rewrite selected files?")
              : ZStringFormatter("Are you sure you want to rewrite the file?<p><p singleline=1><cred>{0}</cred>")
                    .arg(path)
                    .GetString();
      auto* stml = new ZSTML;
      stml->Load(question);
      // On "no" the base class is never reached, so the window stays open with the name still in
      // place for the user to change.
      if (!ZShowYesNo(*this, ZContent(stml), 0, ZStringT<60>())) return;
    }
  }
  ZWindow::EndModal(value);
}

// Writes the items that LoadState reads back by the same names, so both must change together. The
// path is stored relative to the root, and the file name with the extension that GetFileName adds.
bool ZFileDialog::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  FileSelector->SaveState(item.GetSubItem(ZStringT<60>("Selector")));
  CustomPanel->SaveState(item.GetSubItem(ZStringT<60>("Custom")));
  if (FileDialogTypeCount(Filter) >= 2) item.SetAttribute("filterindex", ZVariant(FilterIndex));
  // The root is stored only when the user was free to leave it; with a fixed root the caller's own
  // value holds, and LoadState applies the same test.
  if (FileSelector->UnrestrictedRoot) item.SetAttribute("RootPath", ZVariant(FileSelector->GetRootPath()));
  item.SetAttribute("Path", ZVariant(FileSelector->GetCurrentSubPath()));
  item.SetAttribute("FileName", ZVariant(GetFileName()));
  return true;
}

// The order matters. The filter comes before the file name, because removing the extension depends
// on the current type. The root comes before the path, which SetSubPath checks below it. The file
// name comes last, so that it is looked up after the folder has changed.
void ZFileDialog::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (FileSelector->EnableSaveState)
    if (ZXmlItem* selector = item.GetExistingSubItem(ZStringT<60>("Selector"))) FileSelector->LoadState(*selector);
  if (ZXmlItem* custom = item.GetExistingSubItem(ZStringT<60>("Custom"))) CustomPanel->LoadState(*custom);
  if (FileDialogTypeCount(Filter) >= 2 && item.HasAttribute("filterindex")) {
    // A damaged or stale index (the caller's filter shrank) keeps the first
    // type rather than reading outside the filter.
    const int32 index = item.GetAttribute().GetString().GetInt32();
    if (index >= 0 && index < FileDialogTypeCount(Filter)) FilterIndex = index;
    // Runs even when the stored index was turned down, so the button and the selector agree with
    // FilterIndex either way.
    SetupFilter();
  }
  if (DialogFlags & SaveMode) SelectListedFile(GetFileName());
  // False after a caller has forced a path with SetSubPath, whose choice then wins over the stored
  // one.
  if (PathEdit->EnableSaveState) {
    if (FileSelector->UnrestrictedRoot && item.HasAttribute("RootPath"))
      FileSelector->SetRootPath(item.GetAttribute().GetString(), 1);
    if (item.HasAttribute("Path")) SetSubPath(item.GetAttribute().GetString(), 0);
  }
  if (FileSelector->EnableSaveState && item.HasAttribute("FileName"))
    SetFileName(item.GetAttribute().GetString(), 1);
}

// --- The directory dialog

ZDirectoryDialog::ZDirectoryDialog(ZControl& owner, const ZStringT<60>& name, const ZStringT<60>& title,
                                   const ZStringT<60>& rootPath, char okCancel)
    : ZWindow(FileDialogRoot(owner), ZStringFormatter("Directory_{0}").arg(ZControl::GetFileNameID(name)).GetString()) {
  // The window is owned by the window the owner control sits in, or by none when the owner is the
  // module's root.
  MakeWindow(owner.IsModuleRoot ? nullptr : owner.Window, title, 1, ZVector2DT<int>(), ZVector2DT<int>(1, 1), 0);
  Tree = new ZDirectoryTreeControl(*this, ZStringT<60>("tree"), rootPath, 0, 1);
  Tree->MinClientSize = ZVector2DT<int>(300, 300);
  Tree->CreateButtons(nullptr, 0);
  SetClientLayout(Tree);
  CustomPanel = new ZControlContainer(*this, ZStringT<60>("custom"));
  CustomPanel->ControlType = ZControlType::NoBackground;
  // Without okCancel the dialog has no buttons of its own and has to be closed by other means.
  if (okCancel) CreateOkCancelButtons(0, nullptr, ZContent(), ZContent());
  (new ZLayoutBottom(*this))->Add(*CustomPanel);
}

ZDirectoryDialog::~ZDirectoryDialog() = default;

// The path comes from the tree's selected item, so it follows the selection and nothing is stored
// in the dialog itself.
ZStringT<60> ZDirectoryDialog::GetPath() const { return Tree->GetPath(Tree->SelectedItem); }

bool ZDirectoryDialog::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  item.SetAttribute("Root", ZVariant(Tree->GetRootPath()));
  item.SetAttribute("Path", ZVariant(GetPath()));
  return true;
}

void ZDirectoryDialog::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (!Tree->EnableSaveState) return;
  // The root is set before the selection, because the stored path has to be found in the tree that
  // belongs to that root.
  if (item.HasAttribute("Root")) Tree->SetRootPath(item.GetAttribute().GetString(), 0, 0);
  if (item.HasAttribute("Path")) {
    Tree->SetSelectedPath(item.GetAttribute().GetString(), 0);
    // Once a path has been restored the flag goes off, so a second LoadState returns early and
    // does not undo what the user has selected since.
    Tree->EnableSaveState = false;
  }
}

ZStringT<60> ZFileDialog::ShowSystemFileDialog(ZControl& parent, char save, const ZStringT<60>& title,
                                               ZFileFilter* filter) {
  // Forwards to the SystemFileDialog hook. While none is set no window opens and the result is
  // empty, so a program has to install the hook before it can show the system's dialog.
  return SystemFileDialog ? SystemFileDialog(parent, save, title, filter) : ZStringT<60>();
}
