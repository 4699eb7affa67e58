#pragma once
// ZFileListBox: the files of one folder, listed through an optional file
// filter, files in natural order (folder items, when asked for, after
// them; hidden folders never). When the filter's types list exactly one
// extension the rows show the names without it, and a rename adds it
// back. CreateButtons adds Rename and Delete; the Delete key deletes too.
// File commands show a ZException's message in an error window and leave
// the list as it was. Everything runs on the user-interface thread; the
// icons come from the shared, unlocked cache of ZFile::GetFileIcon.
#include "data/ZFile.h"
#include "graphics/ZBitmap.h"
#include "gui/views/ZListBox.h"

class ZLayout;

// One row: a file (or folder) inside the list's folder.
class ZFileListBoxItem {
public:
  ZFileListBoxItem() = default;
  ZFileListBoxItem(const ZFileListBoxItem&) = delete;
  ZFileListBoxItem& operator=(const ZFileListBoxItem&) = delete;

  // The shown name with the icon (or own bitmap, or for a folder the
  // standard folder icon) on one line.
  ZContent GetContent(ZControl* control, ZListItemState::Set state) const;
  // Sets that content into data, a record as new.
  void FillContent(ZContentData& data) const;
  // The state bytes, folder bit, icon and kept size as a new row holds
  // them (names and own bitmap stay): a listing takes the row again.
  void ResetState() {
    Check = Selected = Open = 0;
    Enabled = HasCheckBox = 1;
    Folder = false;
    Icon = nullptr;
    Measured = ZListBoxMeasuredSize();
  }
  // The list's identifier of the row: the file name.
  const ZStringT<60>& GetIdentifier() const { return FileName; }
  // Natural order against a name (Search).
  int Compare(const ZStringT<60>& name) const { return FileName.CompareAlphaNum(name); }

  uint8 Check = 0;
  uint8 Enabled = 1;
  uint8 Selected = 0;
  uint8 Open = 0;
  uint8 HasCheckBox = 1;
  // The entry's name inside the folder, with its extension.
  ZStringT<60> FileName;
  ZStringT<60> ShowName;
  bool Folder : 1 = false;
  // Where the icon look-up may draw; shown by the row when it holds pixels.
  mutable ZBitmap OwnBitmap;
  // Shared by the icon cache; not owned.
  ZBitmap* Icon = nullptr;
  // The content depends on the row alone, so its list keeps its size.
  ZListBoxMeasuredSize Measured;
};

int ZListBoxItemHeight(const ZFileListBoxItem& item, ZListBoxBase& box, ZDrawer& drawer, int width, bool current);

class ZFileListBox : public ZListBoxT<ZList<ZFileListBoxItem, 0>> {
public:
  // Folders: list the sub-folders as items too. Icons: look up an icon for
  // every file; the rows are then at least 18 units high.
  ZFileListBox(ZControl& parent, const ZStringT<60>& id, char folders, char icons);
  ~ZFileListBox() override;

  // Lists folder anew from the disk through filter (borrowed, may be null:
  // every file); an unreadable folder gives an empty list. Throws
  // std::bad_alloc only.
  void SetPath(const ZStringT<60>& folder, const ZFileFilter* filter);
  ZStringT<60> GenerateShowName(ZFileListBoxItem& item) const;
  // The cursor file's full path; empty for no items or a folder item.
  ZStringT<60> GetSelectedFilePath();
  // Rename and Delete into layout (a new bottom layout when null); flat
  // buttons show no background.
  void CreateButtons(ZLayout* layout, char flat);

  void OnFileRename(ZOnClickParams& params);
  void OnFileDelete(ZOnClickParams& params);
  // Asks, then deletes the cursor file.
  void OnFileDelete();
  bool OnDeleteKey() override;

  ZStringT<60> FolderPath;
  char Folders;
  char Icons;
  const ZFileFilter* Filter = nullptr;

private:
  // The one extension the filter's types list together, or null.
  const ZStringT<60>* SingleExtension() const;
  void SortItems();
  ZStringT<60> CursorShowName();
};

extern template class ZListBoxT<ZList<ZFileListBoxItem, 0>>;
