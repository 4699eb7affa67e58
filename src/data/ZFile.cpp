// File tests, attributes, creation, copying, deleting and renaming; file
// filters.
#include "data/ZFile.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"

namespace ZPrivate {

// The corrected path as the 0-terminated UTF-8 bytes the system takes.
std::string ZSystemPathText(const ZStringT<60>& path) {
  const ZBuffer bytes = ZPathFormat<0>::GetCorrectPath(path).GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(bytes.GetSize()));
}

}  // namespace ZPrivate

namespace {

using Path = ZStringT<60>;

[[noreturn]] void Throw(const char* pattern, const Path& first) {
  throw ZException("", ZStringFormatter(pattern).arg(first));
}

const char* const CreateMessage = "Could not create path \"{0}\".";
const char* const DeleteMessage = "Could not delete object \"{0}\".";

// Seconds between 0001-01-01 and 1970-01-01.
constexpr long long UnixEpochSeconds = 719162LL * 86400;

ZDateTime FromUnixSeconds(long long seconds) {
  ZDateTime result;
  result.SecondsToDateTime(seconds + UnixEpochSeconds);
  return result;
}

// Removes the entry name inside the open folder parent without following
// symbolic links; a folder goes with everything in it. Goes on after
// failures and answers whether everything went.
bool RemoveAt(int parent, const char* name) {
  struct stat info;
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(parent, name, 0) == 0;
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  bool complete = true;
  // The names are read first: removing while reading may skip entries.
  std::vector<std::string> names;
  const int reading = ::dup(folder);
  DIR* dir = reading >= 0 ? ::fdopendir(reading) : nullptr;
  if (dir) {
    while (const dirent* entry = ::readdir(dir)) {
      const char* n = entry->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      names.emplace_back(n);
    }
    ::closedir(dir);
  } else {
    if (reading >= 0) ::close(reading);
    complete = false;
  }
  for (const std::string& child : names) complete = RemoveAt(folder, child.c_str()) && complete;
  ::close(folder);
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && complete;
}

}  // namespace

// --- Tests and attributes ------------------------------------------------------

bool ZFile::Exists(const ZStringT<60>& path) {
  struct stat info;
  return ::stat(ZPrivate::ZSystemPathText(path).c_str(), &info) == 0;
}

bool ZFile::IsDirectory(const ZStringT<60>& path) {
  struct stat info;
  return ::stat(ZPrivate::ZSystemPathText(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ZFile::IsHidden(const ZStringT<60>&, const ZStringT<60>& name) { return !name.IsEmpty() && name[0] == u'.'; }

int64 ZFile::GetFileSize(const ZStringT<60>& path) {
  int64 size = -1;
  try {
    ZFileStream stream(path, ZFileStream::ModeRead);
    size = stream.GetSize();
  } catch (const ZException&) {
    return -1;
  }
  return size;
}

void ZFile::GetFileTime(const ZStringT<60>& path, ZDateTime* creation, ZDateTime* modification,
                        ZDateTime* access) {
  const std::string name = ZPrivate::ZSystemPathText(path);
  struct statx info;
  if (::statx(AT_FDCWD, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    Throw("Cannot retrieve file time of  \"{0}\".", path);
  if (creation)
    *creation = FromUnixSeconds((info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec);
  if (modification) *modification = FromUnixSeconds(info.stx_mtime.tv_sec);
  if (access) *access = FromUnixSeconds(info.stx_atime.tv_sec);
}

void ZFile::SetFilePermissions(const ZStringT<60>& path, int mode) {
  const std::string name = ZPrivate::ZSystemPathText(path);
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return;
  if (::chmod(name.c_str(), mode_t(mode & 0xFFFF) & 07777) != 0)
    Throw("Cannot change file attributes for \"{0}\".", path);
}

// --- Creating, copying, deleting, renaming ---------------------------------------

void ZFile::CreateDir(const ZStringT<60>& path) {
  if (IsDirectory(path)) return;
  const Path parent = ZPathFormat<0>::ExtractPath(ZPathFormat<0>::GetCorrectPath(path));
  const Path name = ZPathFormat<0>::ExtractFileName(path);
  // A name holding a separator would make a folder somewhere else.
  bool plainName = !name.IsEmpty();
  for (int i = 0; plainName && i < name.GetLength(); ++i) plainName = name[i] != u'/';
  if (plainName && IsDirectory(parent)) {
    const Path target = ZPathFormat<0>::AppendPath(parent, name);
    // Another process (a host's second scanner, another instance starting
    // on a new user's first run) may make it between the check and here.
    if (::mkdir(ZPrivate::ZSystemPathText(target).c_str(), 0777) == 0 || IsDirectory(target)) return;
  }
  Throw(CreateMessage, path);
}

void ZFile::CreatePath(const ZStringT<60>& path) {
  if (path.IsEmpty() || IsDirectory(path)) return;
  const int length = path.GetLength();
  if (length >= 2) {
    for (int i = 1; i < length; ++i)
      if (path[i] == u'/') CreateDir(path.GetSubString(0, i));
    if (path[length - 1] != u'/') CreateDir(path);
  }
  if (!IsDirectory(path)) Throw(CreateMessage, path);
}

void ZFile::CopyFile(const ZStringT<60>& source, const ZStringT<60>& target) {
  constexpr int64 Chunk = 65536;
  {
    // Replacing the target first would destroy a source that is the target
    // (under any name or link).
    struct stat from, to;
    if (::stat(ZPrivate::ZSystemPathText(source).c_str(), &from) == 0 &&
        ::stat(ZPrivate::ZSystemPathText(target).c_str(), &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino)
      Throw("Could not copy \"{0}\" onto itself.", source);
    ZFileStream in(source, ZFileStream::ModeRead);
    const std::unique_ptr<uint8[]> buffer(new uint8[Chunk]);
    // An old target is replaced only by a complete copy.
    ZReplacingFileStream out(target);
    for (;;) {
      const int64 got = in.Read(buffer.get(), Chunk);
      if (got <= 0) break;
      out.Write(buffer.get(), got);
      if (got < Chunk) break;
    }
    out.Commit();
  }
}

void ZFile::DeleteFile(const ZStringT<60>& path) {
  if (!Exists(path) || IsDirectory(path)) Throw("There is no file \"{0}\".", path);
  Delete(path);
}

void ZFile::Delete(const ZStringT<60>& path) {
  const std::string name = ZPrivate::ZSystemPathText(path);
  // The root has no parent to remove it from.
  if (name == "/" || !RemoveAt(AT_FDCWD, name.c_str())) Throw(DeleteMessage, path);
}

void ZFile::Rename(const ZStringT<60>& oldPath, const ZStringT<60>& newPath) {
  const std::string from = ZPrivate::ZSystemPathText(oldPath), to = ZPrivate::ZSystemPathText(newPath);
  struct stat info;
  bool moved = false;
  if (::lstat(from.c_str(), &info) == 0) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      moved = true;
    } else if (errno == EINVAL || errno == ENOSYS) {
      // The file system cannot refuse to replace: look first.
      moved = ::lstat(to.c_str(), &info) != 0 && errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
    } else if (errno == EXDEV) {
      // Another file system: copy, then remove the original.
      moved = ZGuard("Rename", [&] {
        if (::lstat(to.c_str(), &info) == 0) throw ZException("", DeleteMessage);
        Copy(oldPath, newPath);
        Delete(oldPath);
      });
    }
  }
  if (!moved)
    throw ZException("", ZStringFormatter("Could not rename file \"{0}\" to \"{1}\".").arg(oldPath).arg(newPath));
}

// --- Filters ------------------------------------------------------------------------

ZFileFilter ZFileFilter::Audio;
ZFileFilter ZFileFilter::Images;
ZFileFilter ZFileFilter::Text;

namespace {
// Gives the process-wide filters their types, right after they are built
// (same unit, later in the file).
struct ZFileFiltersSetUp {
  ZFileFiltersSetUp() {
    ZFileFilter::Audio.Add("Audio files", ZFile::AudioFileMask);
    ZFileFilter::Images.Add("Image files", ZFile::ImageFileMask);
    ZFileFilter::Text.Add("Text files", ZFile::TextFileMask);
  }
} const FileFiltersSetUp;
}  // namespace

ZFileType::ZFileType(const ZStringT<60>& description, const ZStringT<60>& extensions) : Description(description) {
  if (extensions.IsEmpty()) return;
  extensions.Split(u';', Extensions);
  Extensions.Sort();
}

ZFileFilter::ZFileFilter(const ZStringT<60>& extensions) { Add("", extensions); }

void ZFileFilter::Add(const ZStringT<60>& description, const ZStringT<60>& extensions) {
  std::unique_ptr<ZFileType> type(new ZFileType(description, extensions));
  Types.Add(type.get());
  type.release();
}

bool ZFileFilter::Is(const ZStringT<60>& path) const {
  const Path extension = ZPathFormat<0>::ExtractExtension(path);
  for (int i = 0; i < Types.GetCount(); ++i) {
    const ZStringList& extensions = Types.Get(i).Extensions;
    if (extensions.IsEmpty() || extensions.BinarySearch(extension) >= 0) return true;
  }
  return false;
}
