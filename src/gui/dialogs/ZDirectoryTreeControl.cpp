#include "gui/dialogs/ZDirectoryTreeControl.h"

#include <cstdint>

#include "core/ZCharFilter.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZEscapeConvertor.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/stml/ZSTML.h"
#include "gui/style/ZStyle.h"

template class ZTreeControlT<ZDirectoryTreeDynamic>;

namespace {

using S = ZStringT<60>;

constexpr int MessageFlags = ZContentData::OneLine | ZContentData::DefaultTextFlags;

bool IsWholeDisk(const S& path) { return path.IsEmpty() || path.Compare(S("/")) == 0; }

void Trim(S& text) {
  text.CutOffFromBeginningT(S::CutOffClassificators::Whitespace());
  text.CutOffFromEndT(S::CutOffClassificators::Whitespace());
}

// A new document named "FavouritePaths" with the file's content.
void LoadFavourites(ZXmlItem& document) { document.Load(ZDirectoryTreeControl::GetFavouritesPath()); }

}  // namespace

ZDirectoryTreeControl::ZDirectoryTreeControl(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& rootPath,
                                             char showFiles, char icons)
    : ZTreeControlT(parent, id) {
  if (icons && ItemHeight <= 17) {
    ItemHeight = 18;
    if (Window && Window->Initialized) {
      SelectedItem = TopItem = nullptr;
      Actualise();
    }
  }
  SetOption(CloseOthers, false);
  SetRoot(new Node(rootPath, showFiles, icons, 0));
  Root->SetOpen(true);
  SetRootCaption(S("Root"));
}

ZDirectoryTreeControl::~ZDirectoryTreeControl() {
  delete Menu;
  Menu = nullptr;
}

void ZDirectoryTreeControl::SetRootCaption(const ZStringT<60>& text) {
  RootCaption = ZContent(text, MessageFlags);
  RootCaption.GetData().Font = ZStdFont::Italic;
}

bool ZDirectoryTreeControl::SaveState(ZXmlItem& item) {
  ZTreeControlT::SaveState(item);
  return true;
}

void ZDirectoryTreeControl::LoadState(ZXmlItem& item) { ZTreeControlT::LoadState(item); }

ZStringT<60> ZDirectoryTreeControl::GetFavouritesPath() {
  return ZModuleDataFolders::GetDataPath_File_User_RootLevel(S(FavouritesFileName), 0);
}

// --- Root and paths

void ZDirectoryTreeControl::SetRootPath(const ZStringT<60>& path, char notify, char showPath) {
  const char files = Root && Root->HasOption(Node::ShowFilesOption) ? 1 : 0;
  const char icons = Root && Root->HasOption(Node::IconsAndSettingsOption) ? 1 : 0;
  auto* root = new Node(path, files, icons, 0);
  if (Has(OwnsRoot)) delete Root;
  Root = nullptr;
  SelectedItem = TopItem = nullptr;
  Invalidate();
  SetRoot(root);
  Root->SetOpen(true);
  SetRootCaption(showPath && !IsWholeDisk(path) ? path : S("Root"));
  Actualise();
  if (notify) {
    ExecuteOnChange();
    Notify(OnSelect);
  }
}

ZDirectoryTreeDynamic* ZDirectoryTreeControl::GetSubPathItem(const ZStringT<60>& subPath, char deepest) {
  if (!Root) return nullptr;
  ZStringList parts;
  subPath.Split(u'/', parts);
  Node* node = Root;
  node->Load();
  for (int i = 0; i < parts.GetCount(); ++i) {
    if (i == 0 && parts[i].IsEmpty()) continue;
    const int index = node->SubItems.Search(parts[i]);
    if (index < 0) return deepest ? node : nullptr;
    node = node->SubItems[index];
    node->Load();
  }
  return node;
}

void ZDirectoryTreeControl::SetSelectedSubPath(const ZStringT<60>& subPath, char notify) {
  Node* node = GetSubPathItem(subPath, 1);
  if (!node) return;
  for (Node* p = node->Parent; p; p = p->Parent) p->SetOpen(true);
  Actualise();
  EnsureVisible(node);
  SetSelectedItem(node, notify);
}

void ZDirectoryTreeControl::SetSelectedPath(const ZStringT<60>& path, char notify) {
  SetSelectedSubPath(ZPathFormat<0>::GetRelativePath(path, GetRootPath()), notify);
}

// --- Buttons

void ZDirectoryTreeControl::CreateButtons(ZLayout* layout, char flat) {
  if (!layout) layout = new ZLayoutBottom(*this);
  const struct {
    const char* Name;
    const char* Text;
    void (ZDirectoryTreeControl::*Handler)(ZOnClickParams&);
  } commands[] = {{"create", "Create", &ZDirectoryTreeControl::OnDirectoryCreate},
                  {"rename", "Rename", &ZDirectoryTreeControl::OnDirectoryRename},
                  {"delete", "Delete", &ZDirectoryTreeControl::OnDirectoryDelete}};
  for (const auto& c : commands) {
    auto* button = new ZButton(*this, S(c.Name), ZContent(S(c.Text), MessageFlags));
    button->SetShowBackground(flat == 0);
    button->TabStop = false;
    button->OnButtonClick.Add(this, c.Handler);
    layout->Add(*button);
  }
  if (!IsWholeDisk(GetRootPath())) return;

  ShortcutPaths.Clear(0, 0);
  auto* left = new ZLayoutLeft(*this);
  const struct {
    const char* Label;
    int Folder;  // -1: the whole disk
  } shortcuts[] = {{"Root", -1},
                   {"Home", ZFile::SystemPath::Home},
                   {"Desktop", ZFile::SystemPath::Desktop},
                   {"Documents", ZFile::SystemPath::Documents},
                   {"Downloads", ZFile::SystemPath::Downloads}};
  for (int k = 0; k < 5; ++k) {
    S folder("/");
    if (shortcuts[k].Folder >= 0) {
      // A folder that cannot be made leaves its button pointing nowhere.
      folder = S();
      ZGuard("ZDirectoryTreeControl::CreateButtons",
             [&] { folder = ZFile::SystemPath::Get(ZFile::SystemPath::Enum(shortcuts[k].Folder)); });
    }
    ShortcutPaths.Add(folder);
    S name(shortcuts[k].Label);
    name.CutOffInsideT(S::CutOffClassificators::Whitespace());
    auto* button = new ZButton(*this, name, ZContent(S(shortcuts[k].Label), MessageFlags));
    button->Tags.SetReference(0, reinterpret_cast<void*>(intptr_t(k)));
    button->SetShowBackground(flat == 0);
    button->OnButtonClick.Add(this, &ZDirectoryTreeControl::OnRootDirectoryButton);
    left->Add(*button);
  }
  auto* drives = new ZButton(*this, S("Drives"), ZContent(S("Drives"), ZStdIcon::drive, ZSide::Bottom));
  drives->SetShowBackground(flat == 0);
  drives->OnButtonClick.Add(this, &ZDirectoryTreeControl::OnSelectRootDrive);
  left->Add(*drives);
  drives->ColorizeValue = ZColor(0, 127, 27, 255);
  auto* favourites =
      new ZButton(*this, S("Favourites"), ZContent(S("Favourites"), ZStdIcon::heartfull, ZSide::Bottom));
  favourites->SetShowBackground(flat == 0);
  favourites->OnButtonClick.Add(this, &ZDirectoryTreeControl::OnFavourites);
  left->Add(*favourites);
  favourites->ColorizeValue = ZColor(127, 0, 0, 255);
}

// --- Folder commands

ZDirectoryTreeDynamic* ZDirectoryTreeControl::SelectedOrRoot() {
  if (!SelectedItem) SelectedItem = Root;
  return SelectedItem;
}

void ZDirectoryTreeControl::ShowError(const ZException& e) {
  ZShowError(*this, ZContent(e.GetMessage(), MessageFlags), S());
}

void ZDirectoryTreeControl::ShowInfo(const ZStringT<60>& text) { ZShowInfo(*this, ZContent(text, MessageFlags), S()); }

void ZDirectoryTreeControl::OnDirectoryCreate(ZOnClickParams&) {
  if (!Root) return;
  S name;
  if (!ZShowEditText(*this, S("Enter new directory name"), name, 1, ZCharFilter::All, 0)) return;
  Trim(name);
  const S path = ZPathFormat<0>::AppendPath(GetPath(SelectedItem), name);
  try {
    ZFile::CreatePath(path);
  } catch (const ZException& e) {
    ShowError(e);
  }
  // The selected folder is read again; the top row and the selection
  // must not stay among its discarded children.
  Node* node = SelectedOrRoot();
  if (IsBelow(TopItem, node)) TopItem = node == Root && !Has(ShowRoot) ? nullptr : node;
  node->DiscardSubItems();
  SetSelectedPath(path, 1);
  Actualise();
}

void ZDirectoryTreeControl::OnDirectoryRename(ZOnClickParams&) {
  Node* node = SelectedItem;
  // The root folder is never moved away under the tree.
  if (!node || node == Root) return;
  S name = node->Path;
  if (!ZShowEditText(*this, ZStringFormatter("Rename directory \"{0}\" to").arg(node->Path), name, 1,
                     ZCharFilter::All, 0))
    return;
  Trim(name);
  const S oldPath = node->GetPath();
  const S newPath = ZPathFormat<0>::AppendPath(ZPathFormat<0>::ExtractPath(oldPath), name);
  try {
    ZFile::Rename(oldPath, newPath);
  } catch (const ZException& e) {
    ShowError(e);
    return;
  }
  // A name that is a whole path (the whole disk's top level) stays one.
  node->Path = node->NameOnly ? newPath : name;
  node->DisplayName = name;
  ZRectT<int> row;
  if (GetItemRect(node, row) >= 0) Invalidate(row);
}

void ZDirectoryTreeControl::OnDirectoryDelete(ZOnClickParams&) {
  Node* node = SelectedItem;
  if (!node || node == Root) return;
  ZContent question;
  question.GetData().SetSTML(
      ZStringFormatter("Are you sure you want to delete directory<p><p singleline=1><cred>{0}</cred><p><p>and all "
                       "subdirectories?")
          .arg(ZEscapeConvertor::ConvertToXML(node->Path)));
  if (!ZShowYesNo(*this, question, 0, S())) return;
  try {
    ZFile::Delete(node->GetPath());
  } catch (const ZException& e) {
    ShowError(e);
    return;
  }
  DeleteItem(node, 0);
  Actualise();
  Notify(OnSelect);
}

// --- Shortcuts, drives and favourites

void ZDirectoryTreeControl::OnRootDirectoryButton(ZOnClickParams& params) {
  ZControl* button = params.Control;
  if (!button) return;
  const int k = int(reinterpret_cast<intptr_t>(button->Tags.Get(0)));
  if (k < 0 || k >= ShortcutPaths.GetCount()) return;
  SetRootPath(ShortcutPaths[k], 1, 1);
}

ZMenu* ZDirectoryTreeControl::NewMenu() {
  delete Menu;
  Menu = nullptr;
  Menu = new ZMenu(*this, S());
  return Menu;
}

void ZDirectoryTreeControl::OnSelectRootDrive(ZOnClickParams&) {
  ZStringList drives;
  ZFile::GetDriveList(drives);
  if (drives.GetCount() == 0) return;
  MenuPaths = drives;
  ZMenu* menu = NewMenu();
  for (int i = 0; i < MenuPaths.GetCount(); ++i) menu->AddItem(new ZMenuItem(MenuPaths[i], ZStdIcon::drive, i, 0));
  menu->OnClose.Add(this, &ZDirectoryTreeControl::OnSelectRootDriveHandler);
  menu->ShowModal();
}

void ZDirectoryTreeControl::OnSelectRootDriveHandler(ZOnNotifyParams&) {
  if (!Menu) return;
  const long long id = Menu->Result;
  if (id < 0 || id >= MenuPaths.GetCount()) return;
  SetRootPath(MenuPaths[int(id)], 1, 1);
}

void ZDirectoryTreeControl::OnFavourites(ZOnClickParams&) {
  ZXmlItem document(S("FavouritePaths"));
  // A missing or damaged file lists nothing (not what a damaged one
  // delivered before it failed).
  if (!ZGuard("ZDirectoryTreeControl::OnFavourites", [&] { LoadFavourites(document); })) document.Clear();
  ZMenu* menu = NewMenu();
  MenuPaths.Clear(0, 0);
  ZXmlItem::IteratorName it;
  it.Reset(document, S("Path"));
  while (++it) MenuPaths.Add(it->Value.GetString());
  struct Order {
    int operator()(const S& a, const S& b) const { return a.Compare(b); }
  } order;
  MenuPaths.MergeSort(order);
  for (int i = 0; i < MenuPaths.GetCount(); ++i)
    menu->AddItem(new ZMenuItem(MenuPaths[i], ZStdIcon::directory, i, 0));
  if (MenuPaths.GetCount() > 0) menu->AddSeparator();
  menu->AddItem(new ZMenuItem(S("Add selected directory to favourites"), ZStdIcon::add, FavouriteAddId, 0));
  menu->AddItem(new ZMenuItem(S("Remove selected directory from favourites"), ZStdIcon::delete_, FavouriteRemoveId, 0));
  menu->OnClose.Add(this, &ZDirectoryTreeControl::OnFavouritesHandler);
  menu->ShowModal();
}

void ZDirectoryTreeControl::OnFavouritesHandler(ZOnNotifyParams&) {
  if (!Menu) return;
  const long long id = Menu->Result;
  if (id < 0) return;
  const S selected = GetPath(SelectedItem);
  const S file = GetFavouritesPath();
  if (id == FavouriteAddId) {
    for (int i = 0; i < MenuPaths.GetCount(); ++i)
      if (selected.Compare(MenuPaths[i]) == 0) {
        ShowInfo(ZStringFormatter("Directory '{0}' already is in the Favourites.").arg(selected));
        return;
      }
    ZXmlItem document(S("FavouritePaths"));
    ZGuard("ZDirectoryTreeControl::OnFavouritesHandler", [&] { LoadFavourites(document); });
    auto* entry = new ZXmlItem(S("Path"));
    entry->Value = ZVariant(selected);
    document.AddChild(entry);
    try {
      document.SaveXML(file, 0);
    } catch (const ZException& e) {
      ShowError(e);
    }
    return;
  }
  if (id == FavouriteRemoveId) {
    try {
      ZXmlItem document(S("FavouritePaths"));
      LoadFavourites(document);
      if (ZXmlItem* entry = document.GetExistingSubItemWithValue(S("Path"), selected)) {
        entry->Delete();
        document.SaveXML(file, 0);
      } else {
        ShowInfo(ZStringFormatter("Directory '{0}' is not present in the Favourites.").arg(selected));
      }
    } catch (const ZException& e) {
      ShowError(e);
    }
    return;
  }
  if (id >= MenuPaths.GetCount()) return;
  const S folder = MenuPaths[int(id)];
  if (ZFile::IsDirectory(folder)) {
    SetRootPath(S("/"), 1, 1);
    SetSelectedPath(folder, 1);
    return;
  }
  if (!ZShowYesNo(*this,
                  ZContent(ZStringFormatter("Directory '{0}' doesn't exist. Do you want to remove it from the "
                                            "favourites?")
                               .arg(folder),
                           MessageFlags),
                  1, S()))
    return;
  try {
    ZXmlItem document(S("FavouritePaths"));
    LoadFavourites(document);
    if (ZXmlItem* entry = document.GetExistingSubItemWithValue(S("Path"), folder)) {
      entry->Delete();
      document.SaveXML(file, 0);
    }
  } catch (const ZException& e) {
    ShowError(e);
  }
}
