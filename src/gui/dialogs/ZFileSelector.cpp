/*
 * Joins a directory tree and a file list into one panel: the tree decides which folder is open,
 * and the list shows that folder's files through the filter. Questions about the path are answered
 * from the tree and questions about the file from the list's cursor, so no second copy of either
 * is kept. Changes of folder, root or filter end in ReloadFileList, which reads the folder again
 * and can put the cursor on a named file. Clicks, steps and selections are passed on as the
 * panel's own events for its owner to act on.
 */
#include "gui/dialogs/ZFileSelector.h"

#include <cstdint>
#include <algorithm>
#include <new>

#include "core/ZException.h"
#include "core/ZRand.h"
#include "core/ZStringFormatter.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/controls/ZButton.h"
#include "gui/views/ZSplitter.h"

namespace {

using S = ZStringT<60>;

// The extensions all types of the filter list together.
int SelectorExtensionCount(const ZFileFilter* filter) {
  if (!filter) return 0;
  int total = 0;
  const auto& types = filter->GetTypes();
  for (int i = 0; i < types.GetCount(); ++i) total += types.Get(i).Extensions.GetCount();
  return total;
}

}  // namespace

// An empty root or "/" counts as unrestricted. The children are built first and the list is filled
// last, because filling it needs both the tree and the list.
ZFileSelector::ZFileSelector(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& rootPath,
                             const ZFileFilter* filter, ZSet<short> options)
    : ZPanel(parent, id, 0), Filter(filter), Options(options),
      UnrestrictedRoot(rootPath.IsEmpty() || (rootPath.GetLength() == 1 && rootPath[0] == u'/')) {
  // Marks every control from this one up to its top-level control and stops there, so the walk
  // does not go on to that control's parent.
  for (ZControl* c = this; c; c = c->IsTopLevel() ? nullptr : c->Parent) c->AcceptsFiles = true;

  // The parent of the tree and the list: the splitter when there is one, otherwise this panel.
  ZControl* host = this;
  if (!options.Contains(NoSplitter)) {
    Splitter = new ZSplitter(*this, S("splitter"), 0);
    Splitter->SetCount(ZVector2DT<int>(2, 1));
    Splitter->UseParentHelp = true;
    SetClientLayout(Splitter);
    host = Splitter;
  }

  DirectoryTree = new ZDirectoryTreeControl(*host, S("DirectoryTree"), rootPath, 0,
                                            char(options.Contains(FolderIcons) ? 1 : 0));
  if (options.Contains(SmallCaptions)) DirectoryTree->SetCaption(S("Directory tree"), ZCaptionType::Small);
  // One selection in the tree has three effects: the list is reloaded, OnPathChange is raised and
  // the panel's own change is reported.
  DirectoryTree->OnSelect.Add(this, &ZFileSelector::OnTreeSelChange);
  DirectoryTree->OnSelect.Add(this, &ZFileSelector::OnPathChangeForward);
  DirectoryTree->OnSelect.Add(static_cast<ZControl*>(this), &ZControl::OnChangeForward);
  DirectoryTree->UseParentHelp = true;
  DirectoryTree->MinVisibleRows = 4;
  if (options.Contains(TreeButtons)) DirectoryTree->CreateButtons(nullptr, 0);

  char icons = char(options.Contains(FileIcons) ? 1 : 0);
  // With a single extension in the whole filter every listed file is of the same kind, so the
  // option lets the icons go.
  if (icons && options.Contains(NoIconsForOneExtension) && filter && filter->GetTypes().GetCount() > 0 &&
      SelectorExtensionCount(filter) == 1)
    icons = 0;
  FileList = new ZFileListBox(*host, S("FileList"), 0, icons);
  if (options.Contains(SmallCaptions)) FileList->SetCaption(S("Available files"), ZCaptionType::Small);
  FileList->UseParentHelp = true;
  FileList->MinVisibleRows = 4;
  // The list box's own double click is its Return key; the mouse's is the
  // control's.
  FileList->ZControl::OnDoubleClick.Add(this, &ZFileSelector::OnFileDblClickHandler);
  if (options.Contains(ListButtons)) FileList->CreateButtons(nullptr, 0);
  FileList->ZControl::OnClick.Add(this, &ZFileSelector::OnFileClickForward);
  FileList->OnSelect.Add(static_cast<ZControl*>(this), &ZControl::OnChangeForward);

  if (options.Contains(SteppingButtons)) {
    ZLayout* top = new ZLayoutTop(*FileList);
    new ZLayoutOccupyBorder(*FileList, 0, 5, 0, 0);
    const struct {
      const char* Name;
      ZStdIcon::Enum Icon;
      int Step;
      void (ZFileSelector::*Handler)(ZOnClickParams&);
    } buttons[] = {{"Previous", ZStdIcon::lefttriangle, -1, &ZFileSelector::OnNextFile},
                   {"Random", ZStdIcon::randomize, 0, &ZFileSelector::OnRandomFile},
                   {"Next", ZStdIcon::righttriangle, 1, &ZFileSelector::OnNextFile}};
    for (const auto& b : buttons) {
      auto* button = new ZButton(*FileList, S(b.Name), ZContent(b.Icon));
      // The step travels in the tag as a number dressed as a pointer, and OnNextFile turns it
      // back. Nothing is allocated, so nothing has to be freed. Random has step 0 and needs no
      // tag.
      if (b.Step) button->Tags.SetReference(0, reinterpret_cast<void*>(intptr_t(b.Step)));
      top->Add(*button);
      button->OnButtonClick.Add(this, b.Handler);
    }
  }

  if (Splitter) {
    Splitter->SetCell(ZVector2DT<int>(0, 0), DirectoryTree);
    Splitter->SetCell(ZVector2DT<int>(1, 0), FileList);
  } else {
    // The tree is hidden but still needed, since the current path is always read from it.
    DirectoryTree->Visible = false;
    SetClientLayout(FileList);
  }

  try {
    // A root that cannot be created is no reason to fail: if the folder stays inaccessible, the
    // reload below shows a disabled, empty list.
    ZFile::CreatePath(rootPath);
  } catch (const ZException&) {
  } catch (const std::bad_alloc&) {
    // Named separately so that running out of memory reaches the caller instead of falling into
    // the handler for everything else.
    throw;
  } catch (...) {
    S where("ZFileSelector::ZFileSelector create root path ");
    where << rootPath;
    ZFATALEXCEPTION(ZStringFormatter("SYSTEM EXCEPTION! {0}").arg(where).GetString());
  }
  ReloadFileList(S());
}

// --- Paths

ZStringT<60> ZFileSelector::GetCurrentPath() const { return DirectoryTree->GetPath(DirectoryTree->SelectedItem); }

ZStringT<60> ZFileSelector::GetCurrentSubPath() const {
  return DirectoryTree->SelectedItem ? DirectoryTree->SelectedItem->GetSubPath() : S();
}

// False for an empty list, a cursor outside the rows and a folder row, so callers may index the
// list with the cursor after a true result.
bool ZFileSelector::HasCurrentFile() const {
  if (FileList->GetCount() == 0) return false;
  const int cursor = FileList->Current;
  return cursor >= 0 && cursor < FileList->GetCount() && !(*FileList->Items)[cursor]->Folder;
}

ZStringT<60> ZFileSelector::GetCurrentFileName() const {
  return HasCurrentFile() ? (*FileList->Items)[FileList->Current]->FileName : S();
}

void ZFileSelector::ReloadFileList(const ZStringT<60>& name) {
  const S folder = GetCurrentPath();
  // The rows are cleared as well as disabled, so no file of the previous folder can still be taken
  // as current. The next accessible folder enables the list again.
  if (!ZFile::IsPathAccessible(folder)) {
    FileList->Enabled = false;
    FileList->GetItems().Clear(0, 0);
    FileList->Actualise();
    return;
  }
  FileList->Enabled = true;
  FileList->SetPath(folder, Filter);
  if (name.IsEmpty() || FileList->GetCount() == 0) return;
  const int index = FileList->GetItems().Search(name);
  if (index >= 0) FileList->SetSelected(index, 0);
}

void ZFileSelector::SetRootPath(const ZStringT<60>& root, char showPath) {
  // An unchanged root returns early and keeps the open folder and the list as they are.
  if (root.Compare(GetRootPath()) == 0) return;
  DirectoryTree->SetRootPath(root, 0, showPath);
  ReloadFileList(S());
}

void ZFileSelector::SetSubPath(const ZStringT<60>& subPath, const ZStringT<60>& name) {
  // The folder is already open, so only the cursor moves and the disk is not read again.
  if (subPath.Compare(GetCurrentSubPath()) == 0) {
    if (FileList->GetCount() > 0) {
      const int index = FileList->GetItems().Search(name);
      if (index >= 0) FileList->SetSelected(index, 0);
    }
    return;
  }
  if (ZDirectoryTreeDynamic* node = DirectoryTree->GetSubPathItem(subPath, 1)) {
    // Opens the ancestors so that the node can be seen; the node itself is not opened.
    for (ZDirectoryTreeDynamic* p = node->Parent; p; p = p->Parent) p->SetOpen(true);
    DirectoryTree->Actualise();
    DirectoryTree->EnsureVisible(node);
    DirectoryTree->SetSelectedItem(node, 0);
  }
  // Also reached when the sub-path has no node: the selection then stays and the folder already
  // open is listed again.
  ReloadFileList(name);
}

void ZFileSelector::SetFilePath(const ZStringT<60>& path) {
  S folder = path, name;
  // For "/music/rock/a.wav" the name is "a.wav" and the folder "/music/rock", which is then made
  // relative to the root. A directory is used whole and leaves the name empty.
  if (!ZFile::IsDirectory(path)) {
    name = ZPathFormat<0>::ExtractFileName(path);
    folder = ZPathFormat<0>::ExtractPath(path);
  }
  SetSubPath(ZPathFormat<0>::GetRelativePath(folder, GetRootPath()), name);
}

void ZFileSelector::SetFilter(const ZFileFilter* filter) {
  Filter = filter;
  // The name is fetched before the reload replaces the rows, so the cursor returns to the same
  // file if the new filter still lists it.
  ReloadFileList(GetCurrentFileName());
}

void ZFileSelector::GetFilePathMultiSelect(ZStringList& paths) const {
  const S folder = GetCurrentPath();
  for (int i = 0; i < FileList->GetCount(); ++i) {
    const ZFileListBoxItem& item = *(*FileList->Items)[i];
    if (item.Selected) paths.Add(ZPathFormat<0>::AppendPath(folder, item.FileName));
  }
  // Marked rows take precedence, and the cursor file is used only when there are none. Pass an
  // empty list, because entries already in it also suppress the cursor file.
  if (paths.GetCount() > 0) return;
  const S name = GetCurrentFileName();
  if (!name.IsEmpty()) paths.Add(ZPathFormat<0>::AppendPath(folder, name));
}

// --- Events

void ZFileSelector::OnTreeSelChange(ZOnNotifyParams&) { ReloadFileList(S()); }

void ZFileSelector::OnPathChangeForward(ZOnNotifyParams&) { Raise(OnPathChange); }

void ZFileSelector::OnFileClickForward(ZOnClickParams&) { Raise(OnFileClick); }

void ZFileSelector::OnFileDblClickHandler(ZOnClickParams&) {
  if (HasCurrentFile()) Raise(OnFileDblClick);
}

void ZFileSelector::OnNextFile(ZOnClickParams& params) {
  const int n = FileList->GetCount();
  if (n < 2) return;
  const int step = params.Control ? int(intptr_t(params.Control->Tags.Get(0))) : 0;
  const int cursor = FileList->Current;
  // Clamped to the list without wrapping: with 5 rows, Next on row 4 stays on 4, and with no
  // cursor (-1) either button leads to row 0.
  const int target = std::max(std::min(cursor + step, n - 1), 0);
  if (target != cursor) FileList->SetSelected(target, 0);
  ExecuteOnChange();
  // Raised even when the cursor could not move. A step thus counts as choosing the file, just as a
  // double click does.
  Raise(OnFileDblClick);
}

void ZFileSelector::OnRandomFile(ZOnClickParams&) {
  const int n = FileList->GetCount();
  if (n < 2) return;
  const uint32 draw = ZRandT<ZRandBase, unsigned int>::Next();
  // The remainder is taken unsigned: a draw of 4000000000 with 7 rows gives row 3, while the same
  // draw as an int would be negative. The current row can be drawn again.
  FileList->SetSelected(int(draw % uint32(n)), 1);
  ExecuteOnChange();
  Raise(OnFileDblClick);
}

bool ZFileSelector::AcceptFiles(ZStringList& files) {
  if (files.GetCount() == 0 || !IsEnabled()) return false;
  bool accepted = false;
  ZGuard("ZFileSelector::AcceptFiles", [&] {
    SetFilePath(files[0]);
    // Only the first file is used, and the result turns true only when SetFilePath ran to its end.
    accepted = true;
  });
  return accepted;
}

// --- State and help

void ZFileSelector::LoadState(ZXmlItem& item) {
  // Two passes, because the list's state only makes sense over the right rows. The first restores
  // the tree without the list, the reload then lists the restored folder, and the second restores
  // the list without touching the tree.
  FileList->EnableSaveState = false;
  ZControl::LoadState(item);
  FileList->EnableSaveState = true;
  ReloadFileList(S());
  DirectoryTree->EnableSaveState = false;
  ZControl::LoadState(item);
  DirectoryTree->EnableSaveState = true;
}

void ZFileSelector::GetHelpInfo(ZXmlItem& item) {
  // The base class fills the item first, so the name and text set below are the ones that remain.
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZVariant(S("File selector")));
  item.SetAttribute(
      HelpInfoControlAttribute,
      ZVariant(S("File selector contains a directory tree that you use to move across the file system. In many "
                 "cases the range is limited to a sub-tree to maintain better organisation. Next to the tree you "
                 "can see the list of files present in the selected directory. There is a splitter between both of "
                 "them that you can use to change the width of both of the lists.")));
}

void ZFileSelector::InitializeControl() {
  ZControl::InitializeControl();
  // Copied by value at initialization, so the panel's value has to be set before then to reach
  // both children.
  DirectoryTree->ColorizeValue = ColorizeValue;
  FileList->ColorizeValue = ColorizeValue;
}
