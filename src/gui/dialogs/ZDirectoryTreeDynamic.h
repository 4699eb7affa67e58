#pragma once
// ZDirectoryTreeDynamic: one node of the folder tree, read lazily. A node
// lists its sub-folders (and, with show files, its files as leaves after
// them) only when the tree first asks for its children, ordered by
// priority, files before folders, then natural name order; hidden names
// (".git") are never listed. Whether a folder can be opened is answered by
// looking for a single visible sub-folder. With icons and settings, each
// node looks up its icon and reads the folder's ".dirsettings" document
// ("font", "priority") once, when it is made.
//
// Folders that cannot be read give no children; a ZException while reading
// ends the read quietly. User-interface thread only (the file icons' cache
// is not locked). Reading throws std::bad_alloc only.
#include "data/ZFile.h"
#include "graphics/ZBitmap.h"
#include "gui/ZContent.h"
#include "gui/views/ZTreeControl.h"

class ZControl;

class ZDirectoryTreeDynamic : public ZDirectoryTreeBase, public ZTreeDynamic<ZDirectoryTreeDynamic> {
public:
  enum : uint8 { ShowFilesOption = 1, IconsAndSettingsOption = 2 };
  static constexpr char SettingsFileName[] = ".dirsettings";
  // Enabled, with a check box, closed.
  static constexpr uint8 InitialState = ZListItemState::Enabled | ZListItemState::HasCheckBox;

  // The node of entry inside the folder parentPath (mind the order: icons
  // and settings before show files). With icons and settings it looks up
  // its icon and reads the folder's settings.
  ZDirectoryTreeDynamic(const ZStringT<60>& parentPath, char iconsAndSettings, char showFiles,
                        ZFileDescriptor& entry);
  // The root node of the folder at rootPath; reads nothing.
  ZDirectoryTreeDynamic(const ZStringT<60>& rootPath, char showFiles, char iconsAndSettings, char priority);
  ~ZDirectoryTreeDynamic();

  // Reads the children (the tree calls it through Load, once).
  void LoadSubItems();
  // True when there is nothing to open: no visible sub-folder (files are
  // never looked at), an unreadable folder, or a file. Remembered.
  bool IsEmpty();
  // The full path: the root path joined with the sub path.
  ZStringT<60> GetPath() const;
  // The path below the root: empty for the root.
  ZStringT<60> GetSubPath() const;
  // The row: the root caption of a ZDirectoryTreeControl for the root,
  // otherwise the shown name with the icon and the settings' font.
  ZContent GetContent(ZControl* control, ZListItemState::Set state);

  // The tree's hooks.
  const ZStringT<60>& GetIdentifier() const { return Path; }
  // Natural order against a name (the children's look-up by name).
  int Compare(const ZStringT<60>& name) const { return Path.CompareAlphaNum(name); }
  // The children's order: priority, files first, natural name order.
  static int CompareNodes(const ZDirectoryTreeDynamic& a, const ZDirectoryTreeDynamic& b);

  uint8 GetState() const { return uint8(StateFlags); }
  uint8 GetCheck() const { return uint8(StateFlags & ZListItemState::CheckMask); }
  void SetCheck(int check) {
    StateFlags = (StateFlags & ~int(ZListItemState::CheckMask)) | (check & ZListItemState::CheckMask);
  }
  bool IsEnabled() const { return (StateFlags & ZListItemState::Enabled) != 0; }
  bool IsOpen() const { return (StateFlags & ZListItemState::Open) != 0; }
  bool HasCheckBox() const { return (StateFlags & ZListItemState::HasCheckBox) != 0; }
  void SetFlag(uint8 flag, bool on) { StateFlags = on ? StateFlags | flag : StateFlags & ~int(flag); }
  void SetOpen(bool open) { SetFlag(ZListItemState::Open, open); }
  bool HasOption(uint8 option) const { return (Options & option) != 0; }

  uint8 Options = 0;
  // A ZStdFont value; -1: the control's font.
  int Font = -1;
  // Only on the root.
  ZStringT<60> RootPath;
  ZBitmap OwnBitmap;
  // Shared by the file icons' cache; not owned.
  ZBitmap* Icon = nullptr;

private:
  void ReadSettings(const ZStringT<60>& path);
  // Stable, by CompareNodes; relinks the siblings.
  void SortSubItems();
};
