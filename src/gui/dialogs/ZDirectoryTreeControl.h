#pragma once
// ZDirectoryTreeControl: the folder browser, a tree of lazily read folder
// nodes below a root path. CreateButtons adds the Create, Rename and Delete
// commands and, for the whole disk ("/" or empty), a column of shortcuts
// (Root, Home, Desktop, Documents, Downloads), the drive menu and the
// favourites menu over "FavouritePaths.xml" in the user's data folder.
//
// The root node is never renamed or deleted: with the root (or nothing)
// selected, Rename and Delete do nothing; Create creates below it. File
// commands show a ZException's message in an error window and go on.
// Handlers run from the global event processor; everything runs on the
// user-interface thread. The favourites document is read whole each time
// the menu opens and written (through a temporary) when an entry is added
// or removed.
#include "core/ZStringList.h"
#include "gui/dialogs/ZDirectoryTreeDynamic.h"
#include "gui/views/ZMenu.h"
#include "gui/views/ZTreeControl.h"

class ZLayout;

class ZDirectoryTreeControl : public ZTreeControlT<ZDirectoryTreeDynamic> {
public:
  using Node = ZDirectoryTreeDynamic;
  static constexpr char FavouritesFileName[] = "FavouritePaths.xml";
  enum : int { FavouriteAddId = 10000, FavouriteRemoveId = 10001 };

  // The root node at rootPath, open, captioned "Root" in italics. With
  // icons the rows are at least 18 units high. Auto close is off.
  ZDirectoryTreeControl(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& rootPath, char showFiles,
                        char icons);
  ~ZDirectoryTreeControl() override;

  // The tree's state; true whatever it wrote.
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  ZStringT<60> GetRootPath() const { return Root ? Root->GetPath() : ZStringT<60>(); }
  // The node's path; the root's for null.
  ZStringT<60> GetPath(Node* node) const { return node ? node->GetPath() : GetRootPath(); }
  // A new root (every node read afresh), captioned with the path when
  // showPath is set and the path is not the whole disk. notify queues
  // OnChange and OnSelect.
  void SetRootPath(const ZStringT<60>& path, char notify, char showPath);
  // The node at a path relative to the root ("/" separated, a leading "/"
  // ignored), reading folders on the way; the deepest node found when a
  // component is missing and deepest is set, else null.
  Node* GetSubPathItem(const ZStringT<60>& subPath, char deepest);
  // Opens the node's ancestors, brings it into view and selects it.
  void SetSelectedSubPath(const ZStringT<60>& subPath, char notify);
  void SetSelectedPath(const ZStringT<60>& path, char notify);
  // The commands below the tree (into layout, a new bottom layout when
  // null) and, for a whole-disk root, the shortcut column at the left.
  // Flat buttons show no background.
  void CreateButtons(ZLayout* layout, char flat);

  void OnDirectoryCreate(ZOnClickParams&);
  void OnDirectoryRename(ZOnClickParams&);
  void OnDirectoryDelete(ZOnClickParams&);
  void OnRootDirectoryButton(ZOnClickParams& params);
  void OnSelectRootDrive(ZOnClickParams&);
  void OnSelectRootDriveHandler(ZOnNotifyParams&);
  void OnFavourites(ZOnClickParams&);
  void OnFavouritesHandler(ZOnNotifyParams&);

  static ZStringT<60> GetFavouritesPath();

  // The root's row.
  ZContent RootCaption;
  // The pop-up opened last; owned.
  ZMenu* Menu = nullptr;
  ZStringList ShortcutPaths;
  ZStringList MenuPaths;

private:
  void SetRootCaption(const ZStringT<60>& text);
  // The selected node, or the root (made the selection) when none is.
  Node* SelectedOrRoot();
  // A new pop-up in place of the old one.
  ZMenu* NewMenu();
  void ShowError(const ZException& e);
  void ShowInfo(const ZStringT<60>& text);
};

extern template class ZTreeControlT<ZDirectoryTreeDynamic>;
