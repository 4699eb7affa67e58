/*
 * Lists a folder's entries as rows and carries out the rename and delete commands on the row under
 * the cursor. SetPath reads the disk, fills rows it takes over from the previous listing, drops
 * the surplus, sorts and refreshes. A row keeps the real file name for paths and searches beside
 * the shown name used for display and sorting. Both commands build their path from the stored
 * folder and the cursor row, and after success they change just that row instead of reading the
 * folder again.
 */
#include "gui/dialogs/ZFileListBox.h"

#include <memory>

#include "core/ZCharFilter.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZPathFormat.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/stml/ZSTML.h"

// The header declares this instantiation extern, so its code has to be generated here or users of
// the list would not link.
template class ZListBoxT<ZList<ZFileListBoxItem, 0>>;

namespace {

using S = ZStringT<60>;

constexpr int FileRowTextFlags = ZContentData::OneLine | ZContentData::DefaultTextFlags;

// Files before folders, then the shown names in natural order.
struct FileListOrder {
  // A negative result puts a first. With natural order "a2" comes before "a10", where a plain
  // character comparison would reverse them.
  int operator()(const ZFileListBoxItem& a, const ZFileListBoxItem& b) const {
    if (a.Folder != b.Folder) return a.Folder ? 1 : -1;
    return a.ShowName.CompareAlphaNum(b.ShowName);
  }
};

// No path (no items, a folder item) names no folder, though the file layer
// reads an empty path as the whole disk.
bool IsFolderPath(const S& path) { return !path.IsEmpty() && ZFile::IsDirectory(path); }

void ShowFileListError(ZControl& list, const ZException& e) {
  ZShowError(list, ZContent(e.GetMessage(), FileRowTextFlags), S());
}

}  // namespace

// --- Rows

ZContent ZFileListBoxItem::GetContent(ZControl*, ZListItemState::Set) const {
  ZContent content;
  FillContent(content.GetData());
  return content;
}

void ZFileListBoxItem::FillContent(ZContentData& data) const {
  data.Set(ShowName);
  data.TextFlags = uint8(FileRowTextFlags);
  // The shared icon wins, then the row's own bitmap if it has an area. The standard folder picture
  // is the fallback when a folder has neither.
  ZBitmap* image = Icon ? Icon : (OwnBitmap.GetWidth() > 0 && OwnBitmap.GetHeight() > 0 ? &OwnBitmap : nullptr);
  if (image) {
    data.Set(*image);
    // The flags are assigned again after the picture is set, so the row's text flags hold whatever
    // Set did to them.
    data.TextFlags = uint8(FileRowTextFlags);
    data.Alignment = ZAlignment::Left;
  } else if (Folder) {
    data.Set(ZStdIcon::directory);
  }
  data.TextFlags = uint8(data.TextFlags | ZContentData::OneLine);
}

// The content is built without a control and with an empty state, so being selected or current
// does not change a row's height. A width below 1 leaves nothing to lay out in, hence the minimal
// height.
int ZListBoxItemHeight(const ZFileListBoxItem& item, ZListBoxBase&, ZDrawer& drawer, int width, bool) {
  ZContent content = item.GetContent(nullptr, ZListItemState::Set());
  return width < 1 ? content.GetMinimalHeight(drawer) : content.GetHeight(drawer, width);
}

// --- The list

ZFileListBox::ZFileListBox(ZControl& parent, const ZStringT<60>& id, char folders, char icons)
    : ZListBoxT(parent, id), Folders(folders), Icons(icons) {
  GetItems();
  SetOption(ComputeColumnCount, true);
  // Heights up to 17 become 18 and larger ones stay. The refresh is needed only when the window is
  // already initialized.
  if (icons && ItemHeight <= 17) {
    ItemHeight = 18;
    if (Window && Window->Initialized) Actualise();
  }
}

ZFileListBox::~ZFileListBox() = default;

// Counts the extensions over all types: one type with "wav" gives that extension, while "wav" and
// "mp3" give null, whether in one type or two. The pointer leads into the filter's own list and is
// valid only as long as that list is unchanged.
const ZStringT<60>* ZFileListBox::SingleExtension() const {
  if (!Filter) return nullptr;
  int total = 0;
  const ZStringT<60>* first = nullptr;
  const auto& types = Filter->GetTypes();
  for (int i = 0; i < types.GetCount(); ++i) {
    const ZStringList& extensions = types.Get(i).Extensions;
    total += extensions.GetCount();
    if (!first && extensions.GetCount() > 0) first = &extensions.Get(0);
  }
  return total == 1 ? first : nullptr;
}

ZStringT<60> ZFileListBox::GenerateShowName(ZFileListBoxItem& item) const {
  // Folders keep their full name, so a folder called "mix.old" is not cut to "mix". SetPath
  // applies the same rule to files, and the two must agree or a renamed row would look different
  // after the next listing.
  if (item.Folder || !SingleExtension()) return item.FileName;
  return ZPathFormat<0>::ExtractFileNameNoExt(item.FileName);
}

void ZFileListBox::SortItems() {
  FileListOrder order;
  ZList<ZFileListBoxItem, 0>& items = GetItems();
  // The folder lists its names in natural order already, so a single pass
  // usually shows that the stable sort would change nothing.
  bool ordered = true;
  // Equal neighbours count as ordered. When folders are listed too they are added first, so the
  // first folder followed by a file compares as 1 and the sort runs.
  for (int i = 1; i < items.GetCount() && ordered; ++i) ordered = order(*items[i - 1], *items[i]) <= 0;
  if (!ordered) items.MergeSort(order);
}

void ZFileListBox::SetPath(const ZStringT<60>& folder, const ZFileFilter* filter) {
  FolderPath = folder;
  Filter = filter;
  ZList<ZFileListBoxItem, 0>& items = GetItems();
  // The rows of the last listing are taken again (a folder listed anew
  // makes and frees no row); a row whose own bitmap holds pixels is made
  // anew, so no listing inherits one.
  const int reusable = items.GetCount();
  // Rows before this index belong to the new listing, and those from it on are left from the last
  // one.
  int used = 0;
  const auto nextRow = [&]() -> ZFileListBoxItem& {
    if (used < reusable) {
      // A reference to the list's own pointer, so a replacement row takes the same place.
      ZFileListBoxItem*& slot = items[used];
      if (slot->OwnBitmap.GetWidth() > 0 || slot->OwnBitmap.GetHeight() > 0) {
        // Allocated before the old row is deleted: if this throws, the slot still holds a live row
        // for the clean-up.
        auto* item = new ZFileListBoxItem;
        delete slot;
        slot = item;
      } else {
        slot->ResetState();
      }
      ++used;
      return *slot;
    }
    auto* item = new ZFileListBoxItem;
    items.Add(item);
    ++used;
    return *item;
  };
  try {
    if (Folders) {
      ZStringList names;
      // Folders are read without the filter, which applies to files only.
      ZFile::GetFileList(1, 0, folder, folder, 0, names, nullptr, nullptr);
      for (int i = 0; i < names.GetCount(); ++i) {
        const ZStringT<60>& name = names[i];
        if (name.GetLength() > 0 && name[0] == u'.') continue;
        ZFileListBoxItem& item = nextRow();
        item.FileName = item.ShowName = name;
        item.Folder = true;
        item.Icon = ZFile::GetFileIcon(ZPathFormat<0>::AppendPath(folder, name), item.OwnBitmap);
      }
    }
    ZStringList names;
    ZFile::GetFileList(0, 1, folder, folder, 0, names, filter, nullptr);
    // Worked out once for the whole listing instead of walking the filter's types for each file.
    const bool bare = SingleExtension() != nullptr;
    for (int i = 0; i < names.GetCount(); ++i) {
      ZFileListBoxItem& item = nextRow();
      item.FileName = names[i];
      item.ShowName = bare ? ZPathFormat<0>::ExtractFileNameNoExt(names[i]) : names[i];
      if (Icons) item.Icon = ZFile::GetFileIcon(ZPathFormat<0>::AppendPath(folder, names[i]), item.OwnBitmap);
    }
  } catch (...) {
    // No row of the last listing stays behind a partial one.
    items.DeleteRange(used, items.GetCount() - 1, 0, 0);
    throw;
  }
  // With 5 old rows and 3 names this removes rows 3 and 4. With 3 old rows and 5 names, two were
  // added and the range 5 to 4 is empty.
  items.DeleteRange(used, items.GetCount() - 1, 0, 0);
  SortItems();
  Actualise();
}

ZStringT<60> ZFileListBox::GetSelectedFilePath() {
  if (!Valid(Current)) return S();
  const ZFileListBoxItem& item = GetItem(Current);
  if (item.Folder || item.FileName.IsEmpty()) return S();
  return ZPathFormat<0>::AppendPath(FolderPath, item.FileName);
}

ZStringT<60> ZFileListBox::CursorShowName() { return Valid(Current) ? GetItem(Current).ShowName : S(); }

// --- Commands

void ZFileListBox::CreateButtons(ZLayout* layout, char flat) {
  if (!layout) layout = new ZLayoutBottom(*this);
  const struct {
    const char* Name;
    const char* Text;
    void (ZFileListBox::*Handler)(ZOnClickParams&);
  } commands[] = {{"rename", "Rename", &ZFileListBox::OnFileRename}, {"delete", "Delete", &ZFileListBox::OnFileDelete}};
  for (const auto& c : commands) {
    auto* button = new ZButton(*this, S(c.Name), ZContent(S(c.Text), FileRowTextFlags));
    button->SetShowBackground(flat == 0);
    button->TabStop = false;
    layout->Add(*button);
    button->OnButtonClick.Add(this, c.Handler);
  }
}

void ZFileListBox::OnFileDelete(ZOnClickParams&) { OnFileDelete(); }

bool ZFileListBox::OnDeleteKey() {
  OnFileDelete();
  return true;
}

void ZFileListBox::OnFileDelete() {
  // Taken before the question opens, so the path deleted is the one the user was asked about.
  const S path = GetSelectedFilePath();
  const char* text = IsFolderPath(path)
                         ? "Are you sure you want to delete directory<p><p singleline=1><cred>{0}</cred><p><p>and all "
                           "subdirectories?"
                         : "Are you sure you want to delete the file?<p><p singleline=1><cred>{0}</cred>";
  // The unique pointer frees the text if formatting or loading throws; release then hands it to
  // the content.
  auto stml = std::make_unique<ZSTML>();
  stml->Load(ZStringFormatter(text).arg(CursorShowName()).GetString());
  const ZContent question(stml.release());
  if (!ZShowYesNo(*this, question, 0, S())) return;
  try {
    ZFile::DeleteFile(path);
    // Reached only when the deletion did not throw, so a failed one keeps its row.
    if (Valid(Current)) GetItems().Delete(Current, 0, 1);
  } catch (const ZException& e) {
    ShowFileListError(*this, e);
  }
  Actualise();
}

void ZFileListBox::OnFileRename(ZOnClickParams&) {
  const S path = GetSelectedFilePath();
  S name = CursorShowName();
  const S caption =
      ZStringFormatter(IsFolderPath(path) ? "Rename directory \"{0}\" to" : "Rename file \"{0}\" to")
          .arg(name)
          .GetString();
  if (!ZShowEditText(*this, caption, name, 1, ZCharFilter::All, 0)) return;
  // Trimmed before the extension is added, otherwise "song " would become "song .wav".
  name.CutOffFromBeginningT(S::CutOffClassificators::Whitespace());
  name.CutOffFromEndT(S::CutOffClassificators::Whitespace());
  // The user edited the name without its extension, so "song" becomes "song.wav" here. Under other
  // filters the edited text already contains the extension.
  if (const S* extension = SingleExtension()) name << S(".") << *extension;
  const S target = ZPathFormat<0>::AppendPath(ZPathFormat<0>::ExtractPath(path), name);
  try {
    ZFile::Rename(path, target);
  } catch (const ZException& e) {
    ShowFileListError(*this, e);
    return;
  }
  // The rename succeeded, so there was a cursor file.
  ZFileListBoxItem& item = GetItem(Current);
  item.FileName = name;
  item.ShowName = GenerateShowName(item);
  SortItems();
  // Sorting can move the renamed row to another index, so it is found again by its full file name.
  const int index = GetItems().Search(name);
  if (index >= 0) SetSelected(index, 0);
  Actualise();
}
