/*
 * Builds and runs the window that browses and edits a manager's preset library, an XML tree of
 * Directory and preset items. The folder tree's nodes and the list's rows point into that library,
 * so code that removes or replaces items has to bring both back in step. Actualise lists the
 * current folder again through the search text and switches, then sets the buttons. Editing
 * handlers change the items, call SaveLibrary and refresh or close the window; a ZException sends
 * them to Recover, which reads the library again. A restore rewrites preset files and then reloads
 * the library.
 */
#include "gui/presets/ZPresetWindow.h"

#include <memory>

#include "core/ZRand.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayout.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/stml/ZSTML.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "data/ZLargeResourceLibrary.h"
#include "gui/ZWaitCursor.h"
#include "data/ZPathFormat.h"

namespace {

using ZWindowPtr = ZPresetManager::ZPresetWindow;

// The window hangs on the module's root control when the owner belongs to a module and is not
// itself the root; otherwise on the owner. The constructor makes the matching choice for
// MakeWindow, which gets the owner only when it is not a module root.
ZControl& ZPresetWindowRoot(ZControl& control) {
  return control.Module && !control.IsModuleRoot ? control.Module->GetRootControl() : control;
}

// Derived from the manager's name, so windows of managers with different names have different IDs:
// a manager named "Synth" gives "Presets_Synth".
ZStringT<60> ZPresetWindowID(const ZPresetManager& manager) {
  ZStringT<60> id("Presets_");
  id << manager.Name;
  return id;
}

bool ZPresetWindowIs(const ZXmlItem& item, const char* name) { return item.Name.Compare(ZStringT<60>(name)) == 0; }

// Shows a handler's error on the window; a failure to show stays inside.
void ZPresetWindowShow(ZControl& window, const ZException& error) {
  ZGuard("ZPresetWindow::ShowError", [&] { ZShowError(window, ZContent(error.GetMessage()), ZStringT<60>()); });
}

// Runs a handler's body: a ZException is shown, anything else reported.
template <class Body>
void ZPresetWindowRun(ZControl& window, const char* where, Body&& body) {
  // For handlers that leave the library alone or can keep it as it is after an error. Handlers
  // that edit items call ZGuard directly with Recover, because showing the message would leave a
  // half-made change in memory.
  ZGuard(where, body, [&](const ZException& e) { ZPresetWindowShow(window, e); });
}

const char* const ZPresetWindowHelp = "<name>Preset management window</name> provides management for your presets.";

}  // namespace

// --- Construction -------------------------------------------------------------------

template <void (ZWindowPtr::*Handler)(ZOnNotifyParams&)>
ZButton* ZWindowPtr::AddButton(ZControl& parent, ZLayout& row, const char* id, const char* text, const char* help) {
  // The handler is a template argument, so each button gets its own instantiation of
  // OnClickForward and no lookup by ID is needed. This also lets two buttons share an ID, as the
  // two exchange buttons do.
  auto* button = new ZButton(parent, ZStringT<60>(id), ZContent(text));
  button->TabStop = false;
  row.Add(*button);
  button->OnButtonClick.Add(this, &ZPresetWindow::OnClickForward<Handler>);
  button->SetHelpMessage(ZStringT<60>(help));
  return button;
}

// The caller creates the button and passes it in, which leaves room to set its flags or bind it to
// a member before it joins the caption.
template <void (ZWindowPtr::*Handler)(ZOnNotifyParams&)>
ZCaptionButton* ZWindowPtr::AddCaptionButton(ZControl& control, ZCaptionButton* button, const char* help) {
  control.AddUserCaptionButton(button);
  button->HelpText = ZStringT<60>(help);
  button->OnClick.Add(this, &ZPresetWindow::OnCaptionForward<Handler>);
  return button;
}

// The order matters: the library is loaded first, the modes are derived from it, and the controls
// are then built to suit those modes. Selecting the current preset has to wait until both the tree
// and the list exist.
ZPresetManager::ZPresetWindow::ZPresetWindow(ZPresetManager& manager, ZControl& owner)
    : ZWindow(ZPresetWindowRoot(owner), ZPresetWindowID(manager)), Manager(&manager) {
  MakeWindow(owner.IsModuleRoot ? nullptr : &owner, manager.Caption, 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1),
             0);
  manager.LoadXML();
  SetHelpMessage(ZStringT<60>(ZPresetWindowHelp));

  AddCaptionButton<&ZPresetWindow::OnBackup>(
      *this, new ZCaptionButton(ZStringT<60>("Backup"), ZContent("Backup"), 0),
      "<name>Backup</name> button lets you backup presets for all Quorvane software into a single file, so you "
      "can transfer it to a different machine and restore the presets there for example.");
  AddCaptionButton<&ZPresetWindow::OnBackupRestore>(
      *this, new ZCaptionButton(ZStringT<60>("Restore"), ZContent("Restore from backup"), 0),
      "<name>Restore from backup</name> button lets you restore presets for all Quorvane software from a single "
      "file created by the <reference>Backup</reference> button.");

  ZXmlItem& library = manager.Library;
  // Owned here until the tree control takes it.
  auto root = std::make_unique<ZPresetTree>();
  // The nodes built here keep pointers to the library's items; SelectPreset later finds a folder's
  // node by comparing those pointers.
  root->Load(library);
  const ZXmlItem* first = library.GetChildren().GetFirst();
  // Named mode needs at least one preset at any depth and a name attribute on the library's first
  // top-level item, so an empty library opens unnamed. The mode decides whether the rename button,
  // favourites, sorting, search and information field are created, hence the null tests on those
  // members elsewhere.
  NamedMode = char(library.GetSubItemCountRecursive(ZStringT<60>("preset")) > 0 && first &&
                   first->HasAttribute(ZStringAndHashT<24>{ZStringT<60>("name")}));
  // Folders are counted at all depths: 19 leave auto-open off, 20 turn it on. The member is a char
  // because the caption button below binds to it as its storage.
  AutoOpen = char(library.GetSubItemCountRecursive(ZStringT<60>("Directory")) >= 20);

  Splitter = new ZSplitter(*this, ZStringT<60>("splitter"), 0);
  Splitter->SetCount(ZVector2DT<int>(2, 1));
  SetClientLayout(Splitter);

  Tree = new ZPresetTreeControl(*Splitter, ZStringT<60>("tree"), this);
  Tree->SetCaption(ZStringT<60>("Folders"), ZCaptionType::Small);
  Tree->LayoutRatio.x = 1;
  // Wide enough for its caption and caption buttons side by side.
  Tree->MinClientSize.x = 240;
  Tree->SetOption(ZPresetTreeControl::AutoOpen, AutoOpen != 0);
  Tree->SetHelpMessage(ZStringT<60>(
      "<name>Folders tree</name> lets you organize your presets into any number of folders. Use the buttons at the "
      "bottom of the window to create, rename or delete sub-folders. Note that these are not actual files & "
      "folders on disk, but are records in the preset database."));
  Tree->OnSelect.Add(this, &ZPresetWindow::OnTreeSelect);
  // The tree control takes the nodes over in SetRoot. TreeRoot stays behind as a plain pointer for
  // searching, expanding and telling the root from other folders.
  TreeRoot = root.release();
  Tree->SetRoot(TreeRoot);
  // The same collapsing call that OnCloseAll makes, so a library with many folders starts folded.
  if (AutoOpen) Tree->ExpandTree(TreeRoot, 0, 1);
  // The button is bound to AutoOpen itself, so its handler has no state to work out and just
  // passes the member on to the tree's option.
  AddCaptionButton<&ZPresetWindow::OnAutoOpen>(
      *Tree,
      new ZCaptionButton(ZStringT<60>("AutoOpen"), ZContent("Auto-open"), 1, ZTypeStorage<char, char>::Bind(AutoOpen, 0)),
      "<name>Auto-open</name> switch makes the tree automatically open selected items, so that all sub-folders are "
      "visible, whenever you select one. This makes it easier to browse through large structures containing many "
      "folders. The switch also makes the browser show all presets available in the selected folder including all "
      "sub-folders (except when you select the root folder).");
  AddCaptionButton<&ZPresetWindow::OnOpenAll>(
      *Tree, new ZCaptionButton(ZStringT<60>("OpenAll"), ZContent("Open all"), 0),
      "<name>Open all</name> button expands the whole tree, so you can see all of the folders. This may be handy "
      "when editing large preset structures.");
  AddCaptionButton<&ZPresetWindow::OnCloseAll>(
      *Tree, new ZCaptionButton(ZStringT<60>("CloseAll"), ZContent("Close all"), 0),
      "<name>Close all</name> button collapses the whole tree except for the root folder. This may be handy when "
      "editing large preset structures.");

  auto* rowA = new ZLayoutBottom(*Tree);
  auto* rowB = new ZLayoutBottom(*Tree);
  FolderAdd = AddButton<&ZPresetWindow::OnAddDirectory>(*Tree, *rowB, "add", "Add",
                                                        "<name>Add</name> button creates a new folder in the tree");
  FolderRename = AddButton<&ZPresetWindow::OnRenameDirectory>(
      *Tree, *rowB, "rename", "Rename", "<name>Rename</name> button lets you rename the selected folder.");
  FolderDelete = AddButton<&ZPresetWindow::OnDeleteDirectory>(
      *Tree, *rowB, "delete", "Delete",
      "<name>Delete</name> button deletes the folder including all the presets and subfolders in it.");
  FolderExport = AddButton<&ZPresetWindow::OnExportDirectory>(
      *Tree, *rowA, "export", "Export",
      "<name><img icon=export> Export</name> button lets you export the selected folder including all presets and "
      "sub-folders into a file, which you can then transfer to any computer. Or just use as a back-up.");
  FolderImport = AddButton<&ZPresetWindow::OnImportDirectory>(
      *Tree, *rowA, "import", "Import",
      "<name><img icon=import> Import</name> button lets you import a file containing presets and sub-folders and "
      "add it to the selected folder. The importer will ask you whether to destroy the original contents, so that "
      "the new presets replace previous ones, or to keep both.");

  List = new PresetListBox(*Splitter, ZStringT<60>("listbox"), this);
  List->SetCaption(ZStringT<60>("Presets"), ZCaptionType::Small);
  List->GetItems();
  List->MinClientSize = ZVector2DT<int>(150, 300);
  List->SetHelpMessage(ZStringT<60>(
      "<name>Presets list</name> contains all presets available in the selected folder. <control>Double-click</control> "
      "on a preset or use <control>Load</control> button to load a preset. Use the buttons at the bottom of the list "
      "to perform additional changes. Please note that these are not actual files & folders on disk, but are "
      "records in the preset database."));
  List->OnSelect.Add(this, &ZPresetWindow::OnListBoxSelect);
  List->OnDoubleClick.Add(this, &ZPresetWindow::OnListBoxDoubleClick);
  List->OnMove.Add(this, &ZPresetWindow::OnListBoxMove);
  List->SetFocus();

  if (NamedMode) {
    AddCaptionButton<&ZPresetWindow::OnFavourite>(
        *List, new ZCaptionButton(ZStringT<60>("Favourite"), ZContent(ZStdIcon::heartfull), 0),
        "<name><img icon=heartfull> Favourite</name> button toggles the 'favourite' indicator for the selected "
        "preset.");
    // Bound to FavouritesOnly, as the sort switch below is to SortedView. Both use OnTreeSelect as
    // their handler because listing the folder again is all that a change of either one calls for.
    auto* show = new ZCaptionButton(ZStringT<60>("ShowFavourite"),
                                    ZContent(ZStringT<60>("Show"), ZStdIcon::heartfull, ZSide::Right), 1,
                                    ZTypeStorage<char, char>::Bind(FavouritesOnly, 0));
    show->Flags |= ZCaptionButton::GapAfter;
    AddCaptionButton<&ZPresetWindow::OnTreeSelect>(
        *List, show,
        "<name><img icon=heartfull> Show</name> button shows only the favourite presets and hides the others.");
    auto* sort = new ZCaptionButton(ZStringT<60>("Sort"), ZContent("Sort"), 1,
                                    ZTypeStorage<char, char>::Bind(SortedView, 0));
    sort->Flags |= ZCaptionButton::GapAfter;
    AddCaptionButton<&ZPresetWindow::OnTreeSelect>(
        *List, sort, "<name><img icon=rotate> Sort</name> button shows the presets sorted alphabetically.");
  }
  RandomButton = AddCaptionButton<&ZPresetWindow::OnSelectRandomPresetFromList>(
      *List, new ZCaptionButton(ZStringT<60>("RandomPreset"), ZContent(ZStdIcon::randomize), 0),
      "<name><img icon=randomize> Random</name> button selects and loads a random preset from the current folder. "
      "This way you can quickly browse the presets in the folder in a completely random order.");
  PreviousButton = AddCaptionButton<&ZPresetWindow::OnSelectPrevPreset>(
      *List, new ZCaptionButton(ZStringT<60>("Previous"), ZContent(ZStdIcon::lefttriangle), 0),
      "<name><img icon=lefttriangle> Previous</name> button selects and loads the previous preset from the current "
      "folder.");
  NextButton = AddCaptionButton<&ZPresetWindow::OnSelectNextPreset>(
      *List, new ZCaptionButton(ZStringT<60>("Next"), ZContent(ZStdIcon::righttriangle), 0),
      "<name><img icon=righttriangle> Next</name> button selects and loads the next preset from the current "
      "folder.");

  auto* rowD = new ZLayoutBottom(*List);
  auto* rowE = new ZLayoutBottom(*List);
  PresetSubmit = AddButton<&ZPresetWindow::OnOnlinePresetExchange>(
      *List, *rowD, "OnlinePresetExchange", "Submit preset",
      "<name><img icon=network> Submit preset</name> button submits the selected preset to the online exchange "
      "servers and retrieves all the presets currently in the database. This feature serves as an online database "
      "of presets available for all the user community. Please do not submit garbage presets.");
  PresetDownload = AddButton<&ZPresetWindow::OnOnlinePresetExchangeDownload>(
      *List, *rowD, "OnlinePresetExchange", "Download presets",
      "<name><img icon=network> Download presets</name> button retrieves all the presets currently in the "
      "database. This feature serves as an online database of presets available for all the user community. "
      "Please consider participating by submitting your presets as well.");
  // Shares the double-click handler, so both ways of loading go through the same load and mark
  // steps.
  PresetLoad = AddButton<&ZPresetWindow::OnListBoxDoubleClick>(
      *List, *rowE, "load", "Load",
      "<name>Load</name> button loads the specified preset. Please note that you can do the same thing by "
      "double-clicking the preset itself or pressing the Enter key.");
  PresetAdd = AddButton<&ZPresetWindow::OnAdd>(*List, *rowE, "add", "Add",
                                               "<name>Add</name> button creates a new preset using the current settings.");
  if (NamedMode)
    PresetRename = AddButton<&ZPresetWindow::OnRename>(*List, *rowE, "rename", "Rename",
                                                       "<name>Rename</name> button lets you rename the selected preset.");
  PresetReplace = AddButton<&ZPresetWindow::OnReplace>(
      *List, *rowE, "replace", "Replace",
      "<name><img icon=replace> Replace</name> button replaces the selected preset by one with current settings.");
  PresetDelete = AddButton<&ZPresetWindow::OnDelete>(*List, *rowE, "delete", "Delete",
                                                     "<name>Delete</name> button deletes the selected preset.");

  Splitter->SetCell(ZVector2DT<int>(0, 0), Tree);
  Splitter->SetCell(ZVector2DT<int>(1, 0), List);

  // Finds the preset recorded as current in the manager's state; a negative index means that it is
  // not in the library, and the window then opens without a preselection.
  ZPointerList<ZXmlItem, 0> presets;
  ZPresetManager::GetPresetList(library, presets);
  const int index = ZPresetManager::GetPresetIndexByID(library, presets, manager.State->CurrentPresetID);
  if (index >= 0) {
    // Kept as well as selected, because LoadState later restores a saved tree and list selection
    // and needs this pointer to return to the current preset afterwards.
    PendingPreset = presets[index];
    // This refreshes the list before Search and Info are created further down, so Actualise and
    // ActualiseInfo have to cope with both being null.
    SelectPreset(PendingPreset);
  }

  CreateCloseButton(ZContent());

  if (NamedMode) {
    new ZLayoutBottom(*this);
    Search = new ZEdit(*this, ZStringT<60>("Search"), ZStringT<60>(), 1);
    CreateLabelForControl<ZLabel>(ZContent("Search"), *Search);
    Search->LayoutBorder.y = 8;
    Search->ColorizeValue = ZColor(127, 0, 0, 255);
    Search->TextColor = ZStdColor::Red;
    // A change of the search text lists the folder again at once, through the same handler as a
    // tree selection.
    Search->OnChange.Add(this, &ZPresetWindow::OnTreeSelect);
    Search->SetHelpMessage(ZStringT<60>(
        "<name>Search</name> filters the list of available presets to those containing the keywords in name or "
        "information."));
    // The search row was created without keeping a pointer, so it is fetched here as the last
    // entry of Layouts. This has to happen before the information row is added, or the button
    // would land in the wrong row.
    ClearButton = AddButton<&ZPresetWindow::OnClearSearch>(
        *this, *Layouts[Layouts.GetCount() - 1], "Clear", "Clear",
        "<name>Clear</name> button deletes all text in the search field.");
    // A ratio of zero keeps the button from sharing the row's spare width with the search field.
    ClearButton->LayoutRatio.x = 0;

    auto* infoRow = new ZLayoutBottom(*this);
    Info = new ZEditMultiLine(*this, ZStringT<60>("info"), ZStringT<60>(), 1);
    Info->LayoutRatio.y = 100;
    Info->MinClientSize.y = 80;
    Info->SetCaption(ZStringT<60>("Preset information"), ZCaptionType::Small);
    Info->Collapsable = true;
    // Starts collapsed, so the field takes little room until the user opens it.
    Info->SetCollapsed(ZTypeStorage<char, char>(1, 1));
    Info->SetReadOnly(true);
    Info->SetHelpMessage(ZStringT<60>(
        "<name>Preset information</name> field contains optional information about the preset, which you can edit "
        "when creating or renaming the preset."));
    infoRow->Add(*Info);
    auto* edit = new ZCaptionButton(ZStringT<60>("Edit"), ZContent("Edit"), 0);
    Info->AddUserCaptionButton(edit);
    edit->OnClick.Add(this, &ZPresetWindow::OnCaptionForward<&ZPresetWindow::OnEditInfo>);
  }
}

ZPresetManager::ZPresetWindow::~ZPresetWindow() = default;

void ZPresetManager::ZPresetWindow::InitializeControl() {
  ZControl::InitializeControl();
  Actualise();
}

// --- Refresh --------------------------------------------------------------------------

void ZPresetManager::ZPresetWindow::Actualise() {
  // Empties the list, fills it from the current folder and then sets the buttons to match. It
  // reads the items directly, so handlers call it after changing the library, the folder, the
  // search text or a list switch.
  Invalidate();
  // The selection is remembered as a row number, not as a preset: after a change of folder or
  // filter the same row may hold another preset.
  const int remembered = List->Current;
  // The rows of the last listing, filled again by the new one; what it
  // leaves goes with this.
  ZList<ZListBoxItem, 0> spare;
  List->GetItems().MoveTo(spare);
  // Reset while the list is empty, so that no selection refers to a row that has been moved away.
  List->Current = List->Anchor = -1;
  ListedPresets.clear();

  // With nothing selected the root becomes the current folder and is selected in the tree too,
  // which keeps the tree and the list showing the same place.
  CurrentFolder = Tree->SelectedItem;
  if (!CurrentFolder) {
    CurrentFolder = Tree->Root;
    Tree->SetSelectedItem(CurrentFolder, 0);
  }

  ZStringT<60> text = Search ? Search->GetText() : ZStringT<60>();
  ZStringT<60> joined;
  // Spaces become ampersands before the text reaches the keyword filter: "warm pad" turns into
  // "warm&pad". A single space becomes "&", which is not empty and therefore already counts as
  // searching.
  for (int i = 0; i < text.GetLength(); ++i) {
    const ZChar c = text[i] == u' ' ? ZChar(u'&') : text[i];
    joined << ZStringT<60>(&c, 1);
  }
  ZKeywordFilter filter;
  filter.Initialize(joined);
  const bool searching = !joined.IsEmpty();

  // Starts at the root whatever folder is selected, so the folder tree as a whole follows the
  // search. A null filter stands for no search.
  if (TreeRoot) SetFolderContent(TreeRoot, searching ? &filter : nullptr);

  // Set when a recursive listing starts from a folder that has a sub-folder directly in it, so
  // that the rows may come from several folders. Row positions then do not describe an order
  // within one folder, and moving rows is switched off below.
  bool spans = false;
  int renamed = 0;
  if (CurrentFolder && CurrentFolder->XmlItem) {
    ZXmlItem& folder = *CurrentFolder->XmlItem;
    // A search looks through the sub-folders as well, and so does auto-open except at the root,
    // where it would list the whole library. With auto-open on, a folder holding nothing but
    // presets is also walked recursively, yet its rows stay movable.
    if (searching || (AutoOpen && CurrentFolder != TreeRoot)) {
      for (ZXmlItem* child = folder.GetChildren().GetFirst(); child && !spans; child = child->GetNext())
        if (ZPresetWindowIs(*child, "Directory")) spans = true;
      ZXmlItem::IteratorRecursive walk;
      walk.Reset(folder);
      renamed = FillPresetList(walk, searching ? &filter : nullptr, spare);
    } else {
      // Without a search or auto-open, the walk is limited to the folder's items named preset, so
      // there is nothing to filter and a null filter is passed.
      ZXmlItem::IteratorName walk;
      walk.Reset(folder, ZStringT<60>("preset"));
      renamed = FillPresetList(walk, nullptr, spare);
    }
  }
  // Filling the list can itself change the library, which the returned count reports; a positive
  // count has to be written out or the change would exist in memory alone.
  if (renamed > 0) SaveLibrary();

  List->SetOption(PresetListBox::ComputeColumnCount, true);
  // Restores the earlier row if it still exists and is not already current. If row 5 was selected
  // and three rows remain, the test fails and the selection stays as the listing left it.
  if (remembered >= 0 && remembered < List->GetRowCount() && remembered != List->Current) {
    List->Current = List->Anchor = remembered;
    List->Invalidate();
    List->EnsureVisible(remembered);
  }
  List->SetOption(PresetListBox::ItemMovable, !spans);
  List->Actualise();

  // The folder named ONLINE EXCHANGE takes no new folders or imports. The root is excluded from
  // the test, so a root of that name would keep both buttons.
  const bool exchange = CurrentFolder && CurrentFolder != TreeRoot &&
                        CurrentFolder->Name.Compare(ZStringT<60>("ONLINE EXCHANGE")) == 0;
  // The root can be neither renamed nor deleted through the buttons; OnDeleteDirectory tests for
  // it once more.
  const bool root = CurrentFolder == TreeRoot;
  const bool rows = List->GetRowCount() > 0;
  for (ZButton* b : {FolderAdd, FolderImport})
    if (b) b->SetEnabled(!exchange);
  for (ZButton* b : {FolderRename, FolderDelete})
    if (b) b->SetEnabled(!root);
  // These act on the selected preset, so an empty list disables them. PresetRename is null outside
  // named mode, which is why the loop tests each pointer.
  for (ZButton* b : {PresetLoad, PresetRename, PresetReplace, PresetDelete, PresetSubmit})
    if (b) b->SetEnabled(rows);
  ActualiseInfo();
}

// --- State ------------------------------------------------------------------------------

void ZPresetManager::ZPresetWindow::LoadState(ZXmlItem& item) {
  // The state is loaded in two passes because the list cannot restore its own state until it has
  // rows, and the rows depend on the tree and the switches. The first pass leaves the list out,
  // the second leaves the tree out. Each flag is put back to its earlier value, so saving is not
  // affected.
  const bool listSaves = List->EnableSaveState;
  List->EnableSaveState = false;
  ZControl::LoadState(item);
  List->EnableSaveState = listSaves;
  // The list's switches steer the listing of the refresh that follows.
  if (ZXmlItem* splitter = item.GetExistingSubItem(Splitter->ID))
    if (ZXmlItem* list = splitter->GetExistingSubItem(List->ID))
      for (int i = 0; i < List->CaptionButtons.GetCount(); ++i) List->CaptionButtons[i]->LoadState(*list);
  // Fills the list from the folder, search text and switches just restored, so that the second
  // pass loads the list's state over real rows.
  Actualise();
  const bool treeSaves = Tree->EnableSaveState;
  // The tree has its state from the first pass; loading it again could disturb the selection that
  // the rows were just listed for.
  Tree->EnableSaveState = false;
  ZControl::LoadState(item);
  Tree->EnableSaveState = treeSaves;
  // The preset that is current in the manager takes precedence over the saved selection. The
  // pointer is cleared before use, so it acts once and a later LoadState keeps the selection it
  // restores.
  if (PendingPreset) {
    ZXmlItem* pending = PendingPreset;
    PendingPreset = nullptr;
    SelectPreset(pending);
  }
}

// --- Navigation -------------------------------------------------------------------------

ZXmlItem* ZPresetManager::ZPresetWindow::SelectedPreset() { return List->GetPreset(List->Current); }

// Also serves the search field and the favourite and sort switches. It ignores its parameters and
// reads the controls' present state through Actualise.
void ZPresetManager::ZPresetWindow::OnTreeSelect(ZOnNotifyParams&) {
  ZPresetWindowRun(*this, "ZPresetWindow::OnTreeSelect", [&] { Actualise(); });
}

// Selecting a row updates the information field and nothing more; loading takes a double-click,
// the Load button or one of the step buttons.
void ZPresetManager::ZPresetWindow::OnListBoxSelect(ZOnNotifyParams&) { ActualiseInfo(); }

void ZPresetManager::ZPresetWindow::OnListBoxDoubleClick(ZOnNotifyParams&) {
  ZPresetWindowRun(*this, "ZPresetWindow::OnListBoxDoubleClick", [&] {
    ZXmlItem* preset = SelectedPreset();
    if (!preset) return;
    // Marked after loading: if LoadPreset throws, the guard shows the error and the state still
    // names the previous preset.
    Manager->LoadPreset(*preset, this);
    MarkSelectedPreset(preset);
  });
}

// Records the preset as current in the manager's state. The ID is worked out against the list of
// the library's presets, so the preset has to be in the library already; the constructor later
// looks the ID up to preselect it.
void ZPresetManager::ZPresetWindow::MarkSelectedPreset(ZXmlItem* preset) {
  if (!preset) return;
  ZPointerList<ZXmlItem, 0> presets;
  ZPresetManager::GetPresetList(Manager->Library, presets, true);
  Manager->State->CurrentPresetID = Manager->GetPresetID(*preset, presets);
  Manager->State->CurrentPresetName = preset->GetAttribute(ZStringAndHashT<24>{ZStringT<60>("name")}, ZStringT<60>());
  Manager->UpdatePresetName();
}

// Selects the row first because the double-click handler takes its preset from the list's current
// row. That handler has its own guard, so a failed load is shown there and does not reach the
// caller.
void ZPresetManager::ZPresetWindow::SelectAndLoad(int row) {
  List->SetSelected(row, 1);
  ZOnNotifyParams params(this);
  OnListBoxDoubleClick(params);
}

void ZPresetManager::ZPresetWindow::OnSelectPrevPreset(ZOnNotifyParams&) {
  ZPresetWindowRun(*this, "ZPresetWindow::OnSelectPrevPreset", [&] {
    const int rows = List->GetRowCount();
    if (!List->Items || rows <= 0) return;
    // A current row outside the list, as can be left by a shorter listing, is treated as no
    // selection.
    const int s = List->Current >= 0 && List->Current < rows ? List->Current : -1;
    // Steps back with wrap-around. Adding the row count first keeps the sum from going negative at
    // the top row, since the remainder of a negative number is not positive in C++: with 5 rows,
    // row 0 gives (0 + 5 - 1) % 5 = 4.
    SelectAndLoad((s + rows - 1) % rows);
  });
}

void ZPresetManager::ZPresetWindow::OnSelectNextPreset(ZOnNotifyParams&) {
  ZPresetWindowRun(*this, "ZPresetWindow::OnSelectNextPreset", [&] {
    const int rows = List->GetRowCount();
    if (!List->Items || rows <= 0) return;
    const int s = List->Current >= 0 && List->Current < rows ? List->Current : -1;
    // With 5 rows, row 4 wraps to (4 + 1) % 5 = 0; with nothing selected, -1 gives 0 and stepping
    // starts at the first row.
    SelectAndLoad((s + 1) % rows);
  });
}

void ZPresetManager::ZPresetWindow::OnSelectRandomPresetFromList(ZOnNotifyParams&) {
  ZPresetWindowRun(*this, "ZPresetWindow::OnSelectRandomPresetFromList", [&] {
    const int rows = List->GetRowCount();
    if (!List->Items || rows <= 0) return;
    // The remainder is taken unsigned, so the row lies between 0 and rows - 1; the check above
    // rules out a division by zero. The current row can come up again.
    SelectAndLoad(int(ZRandT<ZRandBase, unsigned int>::Next() % unsigned(rows)));
  });
}

void ZPresetManager::ZPresetWindow::SelectPreset(ZXmlItem* preset) {
  if (!preset) return;
  // Climbs from the preset to the nearest Directory item, or to the topmost item when the preset
  // lies in no folder, and then looks for the tree node that points at that very item.
  ZXmlItem* folder = preset;
  while (folder->GetParent() && !ZPresetWindowIs(*folder, "Directory")) folder = folder->GetParent();
  ZPresetTree* node =
      TreeRoot ? TreeRoot->Search([&](const ZPresetTree& n) { return n.XmlItem == folder; }) : nullptr;
  // If no node was found this selects nothing, and the Actualise below falls back to the root.
  Tree->SetSelectedItem(node, 0);
  Tree->EnsureVisible(node);
  Actualise();
  // Rows are matched by item pointer, so presets of equal name are not confused. A preset hidden
  // by the search or a switch has no row, and the selection then stays as Actualise left it.
  for (int i = 0; i < List->GetRowCount(); ++i)
    if (List->GetPreset(i) == preset) {
      if (i != List->Current) {
        List->Current = List->Anchor = i;
        List->Invalidate();
        List->EnsureVisible(i);
      }
      break;
    }
}

void ZPresetManager::ZPresetWindow::ActualiseInfo() {
  ZPresetWindowRun(*this, "ZPresetWindow::ActualiseInfo", [&] {
    // The information field exists in named mode only.
    if (!Info) return;
    if (ZXmlItem* preset = SelectedPreset())
      Info->SetText(preset->GetAttribute(ZStringAndHashT<24>{ZStringT<60>("info")}, ZStringT<60>()));
  });
}

// The common way out for handlers that fail while editing. Reading the library again drops the
// unfinished change, so memory and file agree once more. The reload has its own guard, because it
// may fail as well and nothing further up would handle that.
void ZPresetManager::ZPresetWindow::Recover(const ZException& error) {
  ZPresetWindowShow(*this, error);
  ZGuard("ZPresetWindow::Recover", [&] {
    // Has to come before ReloadTree, which builds its nodes from the items loaded here.
    Manager->LoadXMLForced();
    ReloadTree();
  });
}

void ZPresetManager::ZPresetWindow::OnFavourite(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnFavourite",
      [&] {
        ZXmlItem* preset = SelectedPreset();
        if (!preset) return;
        const ZStringAndHashT<24> favourite{ZStringT<60>("Favourite")};
        // A preset is a favourite when the attribute is present; its value is not looked at here
        // or in OnReplace. Switching off therefore deletes the attribute instead of setting it to
        // zero.
        if (preset->HasAttribute(favourite))
          preset->DeleteAttribute(favourite);
        else
          preset->SetAttribute(favourite, ZVariant(char(1)));
        // Saved before the refresh, so a failed write goes straight to Recover and the toggled
        // mark is undone by reading the library again.
        SaveLibrary();
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnAutoOpen(ZOnNotifyParams&) {
  Tree->SetOption(ZPresetTreeControl::AutoOpen, AutoOpen != 0);
}

void ZPresetManager::ZPresetWindow::OnOpenAll(ZOnNotifyParams&) {
  if (TreeRoot) Tree->ExpandTree(TreeRoot, 1, 1);
}

void ZPresetManager::ZPresetWindow::OnCloseAll(ZOnNotifyParams&) {
  if (!TreeRoot) return;
  // Collapses the root along with everything below it, so the root is opened again afterwards to
  // keep the top-level folders in view.
  Tree->ExpandTree(TreeRoot, 0, 1);
  TreeRoot->SetOpen(true);
  Tree->Actualise();
}

void ZPresetManager::ZPresetWindow::OnClearSearch(ZOnNotifyParams&) {
  ZPresetWindowRun(*this, "ZPresetWindow::OnClearSearch", [&] {
    if (Search) Search->SetText(ZStringT<60>());
    Actualise();
  });
}


// --- Exchange -------------------------------------------------------------------------------

// The exchange contacts no server: both commands show the folders of the
// document as last read.
void ZPresetManager::ZPresetWindow::OnOnlinePresetExchange(ZOnNotifyParams&) {
  // This check is the one difference between the two exchange commands: without a selected preset,
  // submitting does nothing, while downloading goes ahead.
  if (!SelectedPreset()) return;
  ZGuard("ZPresetWindow::OnOnlinePresetExchange", [&] { ReloadTree(); }, [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnOnlinePresetExchangeDownload(ZOnNotifyParams&) {
  ZGuard("ZPresetWindow::OnOnlinePresetExchangeDownload", [&] { ReloadTree(); },
         [&](const ZException& e) { Recover(e); });
}

// --- Folder operations -------------------------------------------------------------------

ZPresetManager::ZPresetTree* ZPresetManager::ZPresetWindow::TakeCurrentFolder() {
  // Gives the folder that a command works on, selecting the root first if nothing is selected. A
  // node without an item yields null, so callers that test the result can use XmlItem directly.
  ZPresetTree* node = Tree->SelectedItem;
  if (!node && Tree->Root) {
    node = Tree->Root;
    Tree->SetSelectedItem(node, 0);
  }
  return node && node->XmlItem ? node : nullptr;
}

void ZPresetManager::ZPresetWindow::OnAddDirectory(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnAddDirectory",
      [&] {
        ZPresetTree* folder = TakeCurrentFolder();
        if (!folder) return;
        ZStringT<60> name("New folder ");
        // Asked before anything is created, so cancelling leaves the library and the tree
        // untouched.
        if (!ZShowEditText(*this, ZStringT<60>("Enter the name of the new folder"), name, 1, ZCharFilter::All, 0))
          return;
        auto* item = new ZXmlItem(ZStringT<60>("Directory"));
        // The new folder is added twice, as an item in the library and as a node in the tree, and
        // the two are linked through XmlItem. This spares a full ReloadTree, which would replace
        // the nodes.
        folder->XmlItem->AddChild(item);
        item->SetAttribute(ZStringAndHashT<24>{ZStringT<60>("Name")}, ZVariant(name));
        folder->AddChild(new ZPresetTree);
        // AddChild appended the node just created, so the last child is that node.
        ZPresetTree* node = folder->GetLastChild();
        node->Name = name;
        node->XmlItem = item;
        SaveLibrary();
        Tree->SetSelectedItem(node, 0);
        Tree->Actualise();
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnRenameDirectory(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnRenameDirectory",
      [&] {
        ZPresetTree* folder = TakeCurrentFolder();
        if (!folder) return;
        // The root has no parent, and for it the edit box starts empty instead of offering the
        // node's name.
        ZStringT<60> name = folder->Parent ? folder->Name : ZStringT<60>();
        if (!ZShowEditText(*this, ZStringT<60>("Enter the new name of the folder"), name, 1, ZCharFilter::All, 0))
          return;
        // The name is held both in the item and in the tree node, and both have to change: the
        // item is what gets saved, the node is what the tree shows.
        folder->XmlItem->SetAttribute(ZStringAndHashT<24>{ZStringT<60>("Name")}, ZVariant(name));
        folder->Name = name;
        SaveLibrary();
        Tree->Actualise();
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnDeleteDirectory(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnDeleteDirectory",
      [&] {
        ZPresetTree* folder = TakeCurrentFolder();
        // The root has no parent and is refused here, since deleting it would take the whole
        // library with it.
        if (!folder || !folder->Parent) return;
        auto stml = std::make_unique<ZSTML>();
        // The folder name is placed inside STML markup, so it passes through BoundedMarkup first
        // and is not inserted raw.
        stml->Load(ZStringFormatter("Are you sure you want to delete the selected folder <cred>{0}</cred> including "
                                    "all its presets and sub-folders?")
                       .arg(ZSTML::BoundedMarkup(folder->Name, "preset folder name"))
                       .GetString());
        if (!ZShowYesNo(*this, ZContent(stml.release()), 1, ZStringT<60>())) return;
        // Read before the deletion, because the folder node is gone after DeleteChild. The item is
        // deleted while the node can still lead to it.
        ZPresetTree* parent = folder->Parent;
        folder->XmlItem->Delete();
        parent->DeleteChild(folder);
        // CurrentFolder may be the node just destroyed; it is cleared now and set again by
        // Actualise from the newly selected parent.
        CurrentFolder = nullptr;
        SaveLibrary();
        Tree->SetSelectedItem(parent, 0);
        Tree->Actualise();
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

namespace {

// Runs a file dialog over the one file type; the chosen path, empty unless
// confirmed. With info, the dialog's panel holds the import's information
// field, whose text info receives.
ZStringT<60> ZPresetWindowChooseFile(ZControl& window, const char* id, char save, const char* title,
                                     const char* type, const char* extension, ZStringT<60>* info) {
  ZFileFilter filter;
  filter.Add(ZStringT<60>(type), ZStringT<60>(extension));
  std::unique_ptr<ZFileDialog> dialog(new ZFileDialog(window, ZStringT<60>(id), save,
                                                      ZStringT<60>(title), filter,
                                                      ZStringT<60>("/"), ZSet<short>(62)));
  // Destroys the system window on each way out, exceptions included. It is declared after the
  // dialog pointer, so it is destroyed first and the dialog object still exists when it runs.
  struct Destroy {
    ZFileDialog& D;
    ~Destroy() { D.DestroySystemWindow(); }
  } destroy{*dialog};
  ZEditMultiLine* field = nullptr;
  // Without a custom panel no field is created, and the caller's info text stays as it was.
  if (info && dialog->CustomPanel) {
    field = new ZEditMultiLine(*dialog->CustomPanel, ZStringT<60>("Info"), ZStringT<60>(), 1);
    field->MinClientSize.y = 100;
    field->SetCaption(ZStringT<60>("Add text to information"), ZCaptionType::Small);
    dialog->CustomPanel->SetClientLayout(field);
  }
  // Cancelling and confirming without a file name both return an empty string, so callers need a
  // single test.
  if (dialog->DoModal() != ZModalOk) return ZStringT<60>();
  const ZStringT<60> name = dialog->GetFileName();
  if (name.IsEmpty()) return name;
  // Copied while the dialog lives; both it and the field are out of reach once the function
  // returns.
  if (field) *info = field->GetText();
  return ZPathFormat<0>::AppendPath(dialog->FileSelector->GetCurrentPath(), name);
}

}  // namespace

void ZPresetManager::ZPresetWindow::OnExportDirectory(ZOnNotifyParams&) {
  // Exporting writes the folder's item and what lies below it, but changes nothing in the library,
  // so an error is just shown and no reload is needed.
  ZPresetWindowRun(*this, "ZPresetWindow::OnExportDirectory", [&] {
    ZPresetTree* folder = TakeCurrentFolder();
    if (!folder) return;
    const ZStringT<60> path = ZPresetWindowChooseFile(*this, "ExportPresets", 1, "Export a preset directory", "Preset files", "zpresets", nullptr);
    if (path.IsEmpty()) return;
    folder->XmlItem->SaveZBX(path, 1);
  });
}

int ZPresetManager::ZPresetWindow::ImportFolder(ZXmlItem& folder, ZXmlItem& loaded, const ZStringT<60>& prefix,
                                               bool replace) {
  // The prefix goes into the loaded items before they join the folder, because afterwards they
  // could not be told from presets that were already there.
  if (!prefix.IsEmpty()) {
    const ZStringAndHashT<24> infoKey{ZStringT<60>("info")};
    ZXmlItem::IteratorRecursive walk;
    walk.Reset(loaded);
    while (++walk) {
      ZXmlItem& item = *walk;
      if (!ZPresetWindowIs(item, "preset")) continue;
      // The two texts are joined directly and then trimmed at both ends. The prefix "Pack A " with
      // the information "soft" gives "Pack A soft"; with no information the trailing space is cut
      // and "Pack A" remains.
      ZStringT<60> text = prefix;
      text << item.GetAttribute(infoKey, ZStringT<60>());
      text.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
      text.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
      item.SetAttribute(infoKey, ZVariant(text));
    }
  }
  if (!replace) return ZPresetManager::Merge(folder, loaded, -1, 2);
  // The old contents go first, then the loaded hierarchy is duplicated into the folder under its
  // existing parent. A copy is needed because loaded is a local of the import handler and ends
  // with it.
  folder.GetChildren().Clear(0);
  folder.DuplicateHierarchy(loaded, folder.GetParent());
  // Counts presets at all depths, so those in imported sub-folders are included in the number
  // shown to the user.
  return folder.GetSubItemCountRecursive(ZStringT<60>("preset"));
}

void ZPresetManager::ZPresetWindow::OnImportDirectory(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnImportDirectory",
      [&] {
        ZPresetTree* folder = TakeCurrentFolder();
        if (!folder) return;
        ZStringT<60> prefix;
        const ZStringT<60> path = ZPresetWindowChooseFile(*this, "ExportPresets", 0, "Import a preset directory", "Preset files",
                                                          "zpresets", &prefix);
        if (path.IsEmpty()) return;
        ZXmlItem loaded;
        {
          // Loaded before the question is asked: an unreadable file fails while the folder is
          // still unchanged. The block closes the file before the next window opens.
          ZFileStream file(path, ZSet<unsigned char>(ZFileStream::ModeRead));
          loaded.Load(file);
        }
        const int answer = ZShowWindowWith3Buttons(
            *this,
            ZContent("Do you want to replace the contents of the selected folder or add the imported presets next to "
                     "existing presets?"),
            ZContent("Add"), ZContent("Replace"), ZContent("Cancel"), 2, ZStringT<60>());
        // 1 stands for Add and 2 for Replace, in the order of the buttons; another answer, such as
        // Cancel, ends the import with nothing changed.
        if (answer != 1 && answer != 2) return;
        const int count = ImportFolder(*folder->XmlItem, loaded, prefix, answer == 2);
        // Stored and the tree rebuilt before the count is shown: the old
        // nodes point into the replaced items.
        SaveLibrary();
        ReloadTree();
        const char* said =
            answer == 2 ? "The contents have been replaced with {0} new presets." : "{0} new presets have been added.";
        ZShowInfo(*this, ZContent(ZStringFormatter(said).arg(count).GetString()), ZStringT<60>());
      },
      [&](const ZException& e) { Recover(e); });
}

// --- Preset editing -----------------------------------------------------------------------

namespace {

// The keys are built once, on first use, and returned by reference. The index is not checked and
// has to be 0, 1 or 2, which the three functions below see to.
const ZStringAndHashT<24>& ZPresetWindowKey(int which) {
  static const ZStringAndHashT<24> keys[] = {ZStringAndHashT<24>{ZStringT<60>("name")},
                                             ZStringAndHashT<24>{ZStringT<60>("info")},
                                             ZStringAndHashT<24>{ZStringT<60>("Favourite")}};
  return keys[which];
}
const ZStringAndHashT<24>& ZPresetNameKey() { return ZPresetWindowKey(0); }
const ZStringAndHashT<24>& ZPresetInfoKey() { return ZPresetWindowKey(1); }
const ZStringAndHashT<24>& ZPresetFavouriteKey() { return ZPresetWindowKey(2); }

// Climbs to the item without a parent; an item that stands alone is returned itself. OnAdd and
// OnReplace set their flag on this item.
ZXmlItem& ZPresetWindowTopMost(ZXmlItem& item) {
  ZXmlItem* top = &item;
  while (top->GetParent()) top = top->GetParent();
  return *top;
}

// A question about the selected preset: with its name (tags removed) in
// red in named mode.
bool ZPresetWindowAsk(ZControl& window, bool named, const char* what, const ZXmlItem& preset) {
  ZStringT<60> text;
  if (named) {
    ZStringT<60> name = preset.GetAttribute(ZPresetNameKey(), ZStringT<60>());
    // The name is put into markup, where its own tags would take effect and could change the look
    // of the question.
    name.CutOffHTMLTags();
    ZStringT<60> format("Are you sure you want to ");
    format << ZStringT<60>(what) << ZStringT<60>(" the selected preset <cred>{0}</cred> ?");
    text = ZStringFormatter(format).arg(name).GetString();
  } else {
    text = ZStringT<60>("Are you sure you want to ");
    text << ZStringT<60>(what) << ZStringT<60>(" the selected preset?");
  }
  auto stml = std::make_unique<ZSTML>();
  stml->Load(text);
  return ZShowYesNo(window, ZContent(stml.release()), 1, ZStringT<60>());
}

}  // namespace

void ZPresetManager::ZPresetWindow::OnAdd(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnAdd",
      [&] {
        ZPresetTree* folder = TakeCurrentFolder();
        if (!folder || !Manager->Owner) return;
        // The selected preset's name is offered as a starting point for the new one; without a
        // selection the proposal is empty.
        ZXmlItem* selected = SelectedPreset();
        const ZStringT<60> proposed =
            selected ? selected->GetAttribute(ZPresetNameKey(), ZStringT<60>()) : ZStringT<60>();
        auto* preset = new ZXmlItem(ZStringT<60>("preset"));
        // The item joins the folder while still empty, and the owner fills it in place. Until
        // SaveLibrary runs it exists in memory only, so the failing and declining paths below have
        // to take it out again.
        folder->XmlItem->AddChild(preset);
        ZXmlItem& top = ZPresetWindowTopMost(*preset);
        // Changes the lowest bit and keeps the others: flags of 6 become 7 here and 6 again when
        // the bit is cleared. The cast is needed because the operands are promoted to int.
        top.SetFlags(uint8(top.GetFlags() | 1));
        bool saved = false;
        try {
          saved = Manager->Owner->SavePreset(*preset, List->GetRowCount(), *this, 0, proposed);
        } catch (...) {
          // Removes the unfinished preset before the exception travels on to Recover, which shows
          // it and reads the library again.
          preset->Delete();
          throw;
        }
        // The owner may decline without an exception; the empty item is removed and the window
        // stays open without a message.
        if (!saved) {
          preset->Delete();
          return;
        }
        top.SetFlags(uint8(top.GetFlags() & ~1));
        SaveLibrary();
        // Done once the preset is filled and in its place, since its ID and name are read from the
        // library. The window then closes, so the list is not refreshed.
        MarkSelectedPreset(preset);
        EndModal(ZModalCancel);
      },
      [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnRename(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnRename",
      [&] {
        ZXmlItem* preset = SelectedPreset();
        if (!preset) return;
        ZStringT<60> name = preset->GetAttribute(ZPresetNameKey(), ZStringT<60>());
        ZStringT<60> info = preset->GetAttribute(ZPresetInfoKey(), ZStringT<60>());
        // Edits local copies of both texts, so cancelling leaves the preset as it was.
        if (!ZShowEditTextAndInfo(*this, ZStringT<60>("Rename preset"), name, ZStringT<60>("Information"), info, 1,
                                  ZCharFilter::All, 0))
          return;
        preset->SetAttribute(ZPresetNameKey(), ZVariant(name));
        if (!info.IsEmpty()) preset->SetAttribute(ZPresetInfoKey(), ZVariant(info));
        SaveLibrary();
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnEditInfo(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnEditInfo",
      [&] {
        ZXmlItem* preset = SelectedPreset();
        if (!preset) return;
        ZStringT<60> info = preset->GetAttribute(ZPresetInfoKey(), ZStringT<60>());
        if (!ZShowEditTextMultiLine(*this, ZStringT<60>("Edit preset information"), info, 1, ZCharFilter::All, 0))
          return;
        // An empty text is stored as well, which lets the user blank the information here.
        preset->SetAttribute(ZPresetInfoKey(), ZVariant(info));
        SaveLibrary();
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnReplace(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnReplace",
      [&] {
        ZXmlItem* preset = SelectedPreset();
        if (!preset || !Manager->Owner) return;
        const bool named = NamedMode != 0;
        if (!ZPresetWindowAsk(*this, named, "replace", *preset)) return;
        // Favourite mark, name and information are attributes of the preset and would be lost in
        // Clear, so they are read beforehand and written back once the owner has stored the new
        // settings.
        const bool favourite = preset->HasAttribute(ZPresetFavouriteKey());
        const ZStringT<60> name = preset->GetAttribute(ZPresetNameKey(), ZStringT<60>());
        const ZStringT<60> info = preset->GetAttribute(ZPresetInfoKey(), ZStringT<60>());
        // The item is emptied and filled again instead of being exchanged for a new one, so it
        // keeps its place in the folder and the pointers held by the list stay valid.
        preset->Clear();
        ZXmlItem& top = ZPresetWindowTopMost(*preset);
        top.SetFlags(uint8(top.GetFlags() | 1));
        bool saved = false;
        try {
          saved = Manager->Owner->SavePreset(*preset, List->GetRowCount(), *this, 1, ZStringT<60>());
        } catch (...) {
          // The flag is cleared on this path as well as on the normal one, so it is set just for
          // the duration of the owner's call.
          top.SetFlags(uint8(top.GetFlags() & ~1));
          throw;
        }
        top.SetFlags(uint8(top.GetFlags() & ~1));
        // An owner that failed without saying why leaves a cleared preset:
        // the file is read again rather than storing it empty.
        if (!saved) throw ZException("", "The preset could not be replaced.", 0);
        // In named mode the old name and information win over whatever the owner wrote; otherwise
        // the owner's result stands.
        if (named) {
          preset->SetAttribute(ZPresetNameKey(), ZVariant(name));
          preset->SetAttribute(ZPresetInfoKey(), ZVariant(info));
        }
        if (favourite) preset->SetAttribute(ZPresetFavouriteKey(), ZVariant(char(1)));
        SaveLibrary();
        MarkSelectedPreset(preset);
        EndModal(ZModalCancel);
      },
      [&](const ZException& e) { Recover(e); });
}

void ZPresetManager::ZPresetWindow::OnDelete(ZOnNotifyParams&) {
  ZGuard(
      "ZPresetWindow::OnDelete",
      [&] {
        if (!TakeCurrentFolder()) return;
        ZXmlItem* preset = SelectedPreset();
        if (!preset) return;
        if (!ZPresetWindowAsk(*this, NamedMode != 0, "delete", *preset)) return;
        // The row goes with the item: no row points at a destroyed preset
        // while the file is written.
        const int row = List->Current;
        // The row is removed by the index noted after the question was answered, and before the
        // item it points to is destroyed.
        List->GetItems().Delete(row, 0, 1);
        preset->Delete();
        List->Actualise();
        SaveLibrary();
        // SaveLibrary has succeeded by now, so the full refresh shows what is stored; a failed
        // write goes to Recover instead.
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

// --- Backup and restore ---------------------------------------------------------------------

namespace {

// One helper for both directions, so backup and restore use the same dialog ID and file type; save
// selects the title as well as the dialog's mode.
ZStringT<60> ZPresetWindowChooseBackup(ZControl& window, char save) {
  return ZPresetWindowChooseFile(window, "BackupPresets", save,
                                 save ? "Backup presets for all Quorvane software"
                                      : "Restore presets from backup for all Quorvane software",
                                 "Preset backup files", "presetbackup", nullptr);
}

// Cuts off the file name and the separator before it: "data/a/x.presets" has 16 characters and its
// name 9, so the first 16 - 9 - 1 = 6 remain, "data/a". A bare file name gives an empty folder.
ZStringT<60> ZPresetWindowFolderOf(const ZStringT<60>& path) {
  const int name = ZPathFormat<0>::ExtractFileName(path).GetLength();
  return path.GetSubString(0, path.GetLength() - name > 0 ? path.GetLength() - name - 1 : 0);
}

bool ZPresetWindowEndsWith(const ZStringT<60>& text, const char* end) {
  const ZStringT<60> tail(end);
  // The length is compared first, so the start position below cannot become negative when the text
  // is shorter than the ending.
  return text.GetLength() >= tail.GetLength() &&
         text.GetSubString(text.GetLength() - tail.GetLength(), tail.GetLength()).Compare(tail) == 0;
}

// A backup entry's path as restored: older library names become current
// ones. Empty when the path would leave the data folder (absolute, or with
// an empty, "." or ".." part; a backslash separates too, as paths are
// corrected) or name anything but a library file.
ZStringT<60> ZPresetWindowRestoredPath(ZStringT<60> path) {
  // A match beyond the first character is cut off and replaced: in "Synthpresets.xml" it is found
  // at 5, which gives "Synth.presets". The plain name "presets.xml" matches at 0, is left alone
  // and is accepted by the test below.
  const int older = path.SearchT(ZStringT<60>("presets.xml"), 1);
  if (older > 0) path = path.GetSubString(0, older) << ZStringT<60>(".presets");
  if (!ZPresetWindowEndsWith(path, ".presets") && path.Compare(ZStringT<60>("presets.xml")) != 0)
    return ZStringT<60>();
  int start = 0;
  // Runs one step past the last character so that the final part is checked too. "a/../b.presets"
  // is refused at its second part, and a leading slash makes the first part empty, which is
  // refused as well.
  for (int i = 0; i <= path.GetLength(); ++i) {
    if (i < path.GetLength() && path[i] != u'/' && path[i] != u'\\') continue;
    const ZStringT<60> part = path.GetSubString(start, i - start);
    if (part.IsEmpty() || part.CompareCS(ZStringT<60>(".")) == 0 || part.CompareCS(ZStringT<60>("..")) == 0)
      return ZStringT<60>();
    start = i + 1;
  }
  return path;
}

// The whole of source into a new or replaced file, replaced only when
// complete.
void ZPresetWindowWriteFile(const ZStringT<60>& path, ZStream& source) {
  ZReplacingFileStream file(path);
  source.CopyTo(file, INT64_MAX);
  file.Commit();
}

}  // namespace

void ZPresetManager::ZPresetWindow::CompileBackup(const ZStringT<60>& path, const ZStringT<60>& base,
                                                 ZStringList& files) {
  const ZFileFilter filter(ZStringT<60>("presets"));
  // Collects the files with the presets extension under base. The list drives the definition below
  // and also goes back to the caller, which reports it.
  ZFile::GetFileList(0, 1, base, base, 1, files, &filter, nullptr);
  ZXmlItem definition(ZStringT<60>("PresetBackup"));
  ZLargeResourceLibrary::CreateDefinitionFromPath(files, definition);
  // Compiled beside the target and renamed over it when complete: a failure
  // keeps an earlier backup of that name.
  ZReplacingFileStream file(path);
  ZLargeResourceLibrary::ZItemResolver resolver;
  ZLargeResourceLibrary::Compile(base, definition, file, resolver, 3);
  file.Commit();
}

void ZPresetManager::ZPresetWindow::OnBackup(ZOnNotifyParams&) {
  ZPresetWindowRun(*this, "ZPresetWindow::OnBackup", [&] {
    const ZStringT<60> path = ZPresetWindowChooseBackup(*this, 1);
    if (path.IsEmpty()) return;
    ZStringList files;
    {
      // The wait cursor covers just the compilation; the block ends before the result window
      // opens, so the user gets the normal cursor there.
      ZWaitCursor wait;
      CompileBackup(path, ZFile::SystemPath::Get(ZFile::SystemPath::UserData), files);
    }
    ZShowEditTextMultiLineReadOnly(*this, ZStringT<60>("Backup"),
                                   ZStringFormatter("Backup has been successful, processed {0} preset files:\n\n{1}")
                                       .arg(files.GetCount())
                                       .arg(files.GetString(ZStringT<60>(", ")))
                                       .GetString());
  });
}

void ZPresetManager::ZPresetWindow::RestoreBackup(const ZStringT<60>& path, const ZStringT<60>& base, int& written,
                                                 ZStringList& processed, ZStringT<60>& errors) {
  // Handles the entries one after another: a missing file is written as it is, an existing one is
  // copied aside and then merged. An exception outside the merge step ends the loop, leaving
  // earlier files restored and the output parameters holding what was done so far.
  ZLargeResourceLibrary library;
  library.Load(path);
  const ZStringT<60> safety = ZPathFormat<0>::AppendPath(base, ZStringT<60>("PRESETBACKUP"));
  const ZStringAndHashT<24> pathKey{ZStringT<60>(ZLargeResourceLibrary::AttributePath)};
  for (ZXmlItem* entry = library.GetDefinition().GetChildren().GetFirst(); entry; entry = entry->GetNext()) {
    if (entry->Name.CompareCS(ZStringT<60>(ZLargeResourceLibrary::FileItemName)) != 0) continue;
    const ZStringT<60> stored = entry->GetExistingAttribute(pathKey).GetString();
    const ZStringT<60> relative = ZPresetWindowRestoredPath(stored);
    // Only library files inside the data folder are restored.
    if (relative.IsEmpty()) {
      // Reported under the path as stored in the backup, and the loop goes on with the next entry.
      errors << stored << ZStringT<60>("\n");
      continue;
    }
    // The content stream belongs to the loader, so the loader has to live until the entry is
    // finished.
    std::unique_ptr<ZLargeResourceLibrary::ZLoader> loader(library.GetFile(*entry, 0));
    ZStream& content = loader->GetWindow();
    const ZStringT<60> target = ZPathFormat<0>::AppendPath(base, relative);
    ZFile::CreatePath(ZPresetWindowFolderOf(target));
    if (!ZFile::Exists(target)) {
      ZPresetWindowWriteFile(target, content);
      ++written;
    } else {
      // Held in memory because it may be needed twice, once to be parsed and once to be written
      // unchanged if merging turns out to be impossible.
      ZMemoryStream memory;
      content.CopyTo(memory, INT64_MAX);
      // Copying left the position at the end; without the seek the parser would find nothing to
      // read.
      memory.Seek(0, ZStream::Begin);
      ZXmlItem backup;
      backup.Load(memory);
      ZXmlItem existing;
      {
        // The block closes the file before the safety copy is made and the merged result is saved
        // over it.
        ZFileStream file(target, ZSet<unsigned char>(ZFileStream::ModeRead));
        existing.Load(file);
      }
      const ZStringT<60> copy = ZPathFormat<0>::AppendPath(safety, relative);
      ZFile::CreatePath(ZPresetWindowFolderOf(copy));
      // Copied under the same relative path before the target is touched, so the earlier file can
      // be found again if the merge or the overwrite is unwanted.
      ZFile::CopyFile(target, copy);
      try {
        // A merge that adds nothing leaves the file unwritten and uncounted, yet the entry is
        // still listed as processed. The number reported can therefore be lower than the length of
        // the list.
        if (ZPresetManager::Merge(existing, backup, 0, 1) > 0) {
          existing.SaveXML(target, 0);
          ++written;
        }
      } catch (const ZException& e) {
        // The message text is what identifies this case, so its wording has to match the one
        // thrown by the merge exactly. Presets without names cannot be matched, and the backup's
        // file then replaces the existing one whole; other errors are noted and the loop goes on.
        if (e.GetMessage().CompareCS(ZStringT<60>("Cannot merge presets without names.")) != 0) {
          errors << e.GetMessage() << ZStringT<60>("\n");
        } else {
          memory.Seek(0, ZStream::Begin);
          ZPresetWindowWriteFile(target, memory);
          ++written;
        }
      }
    }
    processed.Add(relative);
  }
}

void ZPresetManager::ZPresetWindow::OnBackupRestore(ZOnNotifyParams&) {
  // Lives outside the guarded body, so the code after it can tell whether a restore was started
  // even if the body ended with an exception.
  ZStringT<60> chosen;
  ZPresetWindowRun(*this, "ZPresetWindow::OnBackupRestore", [&] {
    const ZStringT<60> path = ZPresetWindowChooseBackup(*this, 0);
    if (path.IsEmpty()) return;
    if (!ZShowYesNo(*this,
                    ZContent("Are you sure you want to replace all preset files for every Quorvane software with the "
                             "contents of the backup?"),
                    1, ZStringT<60>()))
      return;
    // Set after the confirmation and before the first file is written: cancelling skips the
    // reload, while a restore that fails halfway still gets it.
    chosen = path;
    int written = 0;
    ZStringList processed;
    ZStringT<60> errors;
    {
      ZWaitCursor wait;
      RestoreBackup(path, ZFile::SystemPath::Get(ZFile::SystemPath::UserData), written, processed, errors);
    }
    const ZStringT<60> list = processed.GetString(ZStringT<60>(", "));
    const ZStringT<60> summary =
        errors.IsEmpty()
            ? ZStringFormatter("Restore has been successful, processed {0} preset files:\n\n{1}").arg(written).arg(list)
                  .GetString()
            : ZStringFormatter("There have been errors:\n\n{0}\nProcessed {1} preset files:\n\n{2}")
                  .arg(errors)
                  .arg(written)
                  .arg(list)
                  .GetString();
    ZShowEditTextMultiLineReadOnly(*this, ZStringT<60>("Restore from backup"), summary);
  });
  // Whatever was written stays; the window shows the file as it is now.
  if (chosen.IsEmpty()) return;
  // A second guard of its own, so that an error in the restore does not prevent the reload and an
  // error in the reload is shown separately. The library is loaded before the tree is built on it.
  ZPresetWindowRun(*this, "ZPresetWindow::OnBackupRestore", [&] {
    Manager->LoadXMLForced();
    ReloadTree();
  });
}
