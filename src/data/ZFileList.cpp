// Folder iteration, file lists, drive lists and the copying of folder trees.
//
// The fixed entries stand for the top-level folders of a desktop system; on
// this platform they are their Linux counterparts: the root delivers "opt"
// (applications), "usr" (library), "etc" (system), "home" (users) and
// "media" (volumes), then the home, desktop, documents and downloads
// folders as whole paths. The users folder is "/home", the volumes folder
// "/media".
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"

namespace {

using Path = ZStringT<60>;

constexpr char UsersFolderPath[] = "/home";
constexpr char VolumesFolderPath[] = "/media";

struct FixedEntry {
  const char* Name;              // null: the system folder below
  ZFile::SystemPath::Enum Folder;
  signed char Priority;
};
const FixedEntry RootEntries[] = {
    {"opt", ZFile::SystemPath::Home, 0},     {"usr", ZFile::SystemPath::Home, 0},
    {"etc", ZFile::SystemPath::Home, 0},     {"home", ZFile::SystemPath::Home, 0},
    {"media", ZFile::SystemPath::Home, 0},   {nullptr, ZFile::SystemPath::Home, 1},
    {nullptr, ZFile::SystemPath::Desktop, 1}, {nullptr, ZFile::SystemPath::Documents, 1},
    {nullptr, ZFile::SystemPath::Downloads, 1},
};
constexpr int RootEntryCount = int(sizeof(RootEntries) / sizeof(RootEntries[0]));

bool IsDotOrDotDot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// Exact equality of the units (paths on this platform are case-sensitive).
bool SameText(const Path& a, const Path& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The target is the source folder or lies inside it.
bool IsInside(const Path& target, const Path& folder) {
  const Path t = ZPathFormat<0>::GetCorrectPath(target), f = ZPathFormat<0>::GetCorrectPath(folder);
  if (SameText(f, "/")) return true;
  if (t.GetLength() < f.GetLength() || !SameText(t.GetSubString(0, f.GetLength()), f)) return false;
  return t.GetLength() == f.GetLength() || t[f.GetLength()] == u'/';
}

// Recreates a symbolic link (its text unchanged) in place of whatever file
// is at the target.
void CopyLink(const std::string& source, const Path& target) {
  const std::string to = ZPrivate::ZSystemPathText(target);
  std::vector<char> text(256);
  for (;;) {
    const ssize_t n = ::readlink(source.c_str(), text.data(), text.size());
    if (n < 0) break;
    if (size_t(n) < text.size()) {
      text[size_t(n)] = 0;
      struct stat info;
      if (::lstat(to.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(to.c_str());
      if (::symlink(text.data(), to.c_str()) == 0) return;
      break;
    }
    if (text.size() >= (size_t(1) << 20)) break;
    text.resize(text.size() * 2);
  }
  throw ZException("",
                   ZStringFormatter("File \"{0}\" could not be created. Make sure there is no write-protected file "
                                    "already existing.")
                       .arg(target),
                   ZException::CodeOpen);
}

void CopyTree(const Path& source, const Path& target) {
  if (!ZFile::IsDirectory(source)) {
    ZFile::CopyFile(source, target);
    return;
  }
  ZFile::CreatePath(target);
  ZStringList names;
  ZFile::GetFileList(1, 1, source, source, 0, names, nullptr, nullptr);
  for (int i = 0; i < names.GetCount(); ++i) {
    const Path from = ZPathFormat<0>::AppendPath(source, names[i]);
    const Path to = ZPathFormat<0>::AppendPath(target, names[i]);
    const std::string fromText = ZPrivate::ZSystemPathText(from);
    struct stat info;
    // Links are copied as links: following them could leave the tree or
    // loop.
    if (::lstat(fromText.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      CopyLink(fromText, to);
    else
      CopyTree(from, to);
  }
}

}  // namespace

// --- Iterator ------------------------------------------------------------------------

ZFile::Iterator::Iterator(const ZStringT<60>& folder, char folders, char files, const ZFileFilterBase* filter)
    : Folder(folder), Folders(folders), Files(files), Filter(filter) {
  const Path corrected = ZPathFormat<0>::GetCorrectPath(folder);
  if (corrected.GetLength() == 1) {
    Position = 0;
    Mode = ModeRoot;
    return;
  }
  if (corrected.Compare(UsersFolderPath) == 0) {
    Position = 0;
    Mode = ModeUsers;
  }
  DIR* dir = ::opendir(ZPrivate::ZSystemPathText(corrected).c_str());
  if (dir) {
    Platform = dir;
    VolumesFolder = corrected.Compare(VolumesFolderPath) == 0;
  }
}

ZFile::Iterator::~Iterator() {
  if (Platform) ::closedir(static_cast<DIR*>(Platform));
}

bool ZFile::Iterator::NextFromSystem(ZFileDescriptor& descriptor) {
  DIR* dir = static_cast<DIR*>(Platform);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    // An error ends the walk like the last entry.
    if (!entry) return false;
    if (IsDotOrDotDot(entry->d_name)) continue;
    bool folder = VolumesFolder || entry->d_type == DT_DIR;
    if (!folder && entry->d_type == DT_UNKNOWN) {
      struct stat info;
      folder = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    const Path name = ZPrivate::ZDecodeSystemText(entry->d_name);
    const bool wanted = folder ? Folders != 0 : Files != 0 && (!Filter || Filter->Is(name));
    if (!wanted) continue;
    descriptor.Name = name;
    descriptor.IsDirectory = folder ? 1 : 0;
    ++Delivered;
    return true;
  }
}

bool ZFile::Iterator::NextFixed(ZFileDescriptor& descriptor) {
  if (Position < 0) return false;
  if (Mode == ModeRoot) {
    if (Position >= RootEntryCount) {
      Position = -1;
      return false;
    }
    const FixedEntry& entry = RootEntries[Position];
    descriptor.Name = entry.Name ? Path(entry.Name) : SystemPath::Get(entry.Folder);
    descriptor.SortPriority = entry.Priority;
    if (++Position == RootEntryCount) Position = -1;
  } else {
    descriptor.Name = ZPathFormat<0>::ExtractFileName(SystemPath::Get(SystemPath::Home));
    descriptor.SortPriority = 1;
    Position = -1;
  }
  descriptor.IsDirectory = 1;
  descriptor.NameOnly = 1;
  return true;
}

template <>
bool ZFile::Iterator::GetNext<ZFileDescriptor>(ZFileDescriptor& descriptor) {
  if ((Mode == ModeFolder || Mode == ModeUsers) && Platform) {
    if (NextFromSystem(descriptor)) return true;
    if (Mode != ModeUsers || Delivered != 0) return false;
    Mode = ModeUsersEmpty;
  }
  // An ordinary folder has no fixed entries (its position is -1).
  return NextFixed(descriptor);
}

// --- Lists ---------------------------------------------------------------------------

void ZFile::GetFileList(char folders, char files, ZStringT<60> base, ZStringT<60> folder, char recursive,
                        ZStringList& list, const ZFileFilterBase* filter, GetFileListProgress* progress) {
  folder = ZPathFormat<0>::GetCorrectPath(folder);
  const Path prefix =
      base.IsEmpty() ? folder : ZPathFormat<0>::GetRelativePath(folder, ZPathFormat<0>::GetCorrectPath(base));
  if (IsDirectory(folder)) {
    GetFileListRecursed(folders, files, folder, prefix, recursive, list, filter, progress);
    list.SortAlphaNum();
  } else if (files && Exists(folder) && (!filter || filter->Is(folder))) {
    list.Add(prefix);
  }
}

void ZFile::GetFileListRecursed(char folders, char files, const ZStringT<60>& folder, const ZStringT<60>& prefix,
                                char recursive, ZStringList& list, const ZFileFilterBase* filter,
                                GetFileListProgress* progress) {
  ZGuard("ZFile::GetFileListRecursed", [&] {
    if (progress && !progress->EnterFolder(folder)) return;
    Iterator iterator(folder, char(folders || recursive), files, filter);
    ZFileDescriptor entry;
    while (iterator.GetNext(entry)) {
      const Path path = ZPathFormat<0>::AppendPath(prefix, entry.Name);
      if (!entry.IsDirectory) {
        list.Add(path);
        continue;
      }
      if (folders) list.Add(path);
      if (recursive)
        GetFileListRecursed(folders, files, ZPathFormat<0>::AppendPath(folder, entry.Name), path, recursive, list,
                            filter, progress);
    }
  });
}

namespace {
// User-interface thread only, like the file browser that asks.
Path& DriveFolderForTesting() {
  static Path folder;
  return folder;
}
}  // namespace

void ZFile::GetDriveList(ZStringList& list) {
  const Path& test = DriveFolderForTesting();
  GetFileList(1, 0, "", test.IsEmpty() ? Path(VolumesFolderPath) : test, 0, list, nullptr, nullptr);
}

void ZFile::SetDriveFolderForTesting(const ZStringT<60>& folder) { DriveFolderForTesting() = folder; }

// --- Copying trees ---------------------------------------------------------------------

void ZFile::Copy(const ZStringT<60>& source, const ZStringT<60>& target) {
  if (IsDirectory(source) && IsInside(target, source))
    throw ZException("", ZStringFormatter("Could not copy \"{0}\" into itself.").arg(source));
  CopyTree(source, target);
}

// --- Folder tree nodes -----------------------------------------------------------------

ZDirectoryTreeBase::ZDirectoryTreeBase(const ZFileDescriptor& descriptor)
    : Path(descriptor.Name),
      DisplayName(descriptor.NameOnly ? ZPathFormat<0>::ExtractFileName(descriptor.Name) : descriptor.Name),
      IsDirectory(descriptor.IsDirectory),
      NameOnly(descriptor.NameOnly),
      SortPriority(descriptor.SortPriority) {}

ZDirectoryTreeBase::~ZDirectoryTreeBase() {
  if (AttachmentKind == AttachmentOwned) delete Attachment;
}
