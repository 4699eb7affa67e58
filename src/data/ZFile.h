#pragma once
// ZFile: the file-system services of the framework, as static functions:
// tests, size, times and permissions, folder creation, copying, deleting
// and renaming, folder listings, and the system folders. ZFileFilter: the
// lists of file types that decide which file names a listing wants.
//
// Every function that hands a path to the system corrects it first
// (ZPathFormat<0>::GetCorrectPath) and passes it as UTF-8; names read from
// the system are decoded as UTF-8. Messages of thrown ZExceptions name the
// paths as the caller gave them; their code is 0 unless stated. Nothing
// here locks except the system folder table; any thread may call.
#include <string>
#include <vector>

#include "core/ZDateTime.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringList.h"

class ZBitmap;

// The vendor's name, the last component of the data folders ("Pellwick").
extern const char* const ZCompany;

// Decides whether a file name is wanted. Not deleted through this base.
class ZFileFilterBase {
public:
  virtual bool Is(const ZStringT<60>& path) const = 0;

protected:
  ZFileFilterBase() = default;
  ~ZFileFilterBase() = default;
};

// One named file type: the text shown to users and its extensions, kept
// sorted (case and diacritics ignored). No extensions: every file.
class ZFileType {
public:
  // The extension text is pieces separated by ";" (no dots): "ttf;otf". An
  // empty piece is the empty extension (names without one); a trailing ";"
  // adds nothing; an empty text gives no extensions.
  ZFileType(const ZStringT<60>& description, const ZStringT<60>& extensions);

  ZStringT<60> Description;
  ZStringList Extensions;
};

class ZFileFilter : public ZFileFilterBase {
public:
  // No types: accepts nothing.
  ZFileFilter() = default;
  // One type with an empty description.
  explicit ZFileFilter(const ZStringT<60>& extensions);
  ~ZFileFilter() = default;
  ZFileFilter(const ZFileFilter&) = delete;
  ZFileFilter& operator=(const ZFileFilter&) = delete;

  // Appends a type; the filter owns it until it is destroyed.
  void Add(const ZStringT<60>& description, const ZStringT<60>& extensions);
  // True when a type accepts the extension of the path (case and
  // diacritics ignored), or a type without extensions exists.
  bool Is(const ZStringT<60>& path) const override;

  const ZListT<ZFileType, ZItemType::Owned, 0, 0>& GetTypes() const { return Types; }

  // Built before any code of the framework runs; read-only afterwards.
  static ZFileFilter Audio;   // "Audio files", ZFile::AudioFileMask
  static ZFileFilter Images;  // "Image files", ZFile::ImageFileMask
  static ZFileFilter Text;    // "Text files", ZFile::TextFileMask

private:
  ZListT<ZFileType, ZItemType::Owned, 0, 0> Types;
};

// One folder entry as an iterator delivers it.
struct ZFileDescriptor {
  ZStringT<60> Name;
  char IsDirectory = 0;
  // Only the last component of the name is to be shown (the name may be a
  // whole path).
  char NameOnly = 0;
  // Orders sibling nodes of the folder tree before anything else.
  signed char SortPriority = 0;
};

class ZFile {
public:
  ZFile() = delete;

  static constexpr char AudioFileMask[] = "wav;rf64;zaf;aif;aiff;mp3;flac;aifc;m4a;aac;ac3;caf;mp4;snd;au;sd2";
  static constexpr char ImageFileMask[] = "png;jpg;jpeg;tga;zimg";
  static constexpr char TextFileMask[] = "txt;rtf;doc;pdf";
  // A folder's own icon file.
  static constexpr char DirectoryIconFileName[] = ".directoryicon";
  // Separates the entries of a list of paths.
  static constexpr ZChar PATHSeparator = u':';

  // --- Tests and attributes ------------------------------------------------

  // Something exists at the path (symbolic links are followed); any failure
  // answers false.
  static bool Exists(const ZStringT<60>& path);
  // A folder exists at the path (links followed); false on any failure.
  static bool IsDirectory(const ZStringT<60>& path);
  static bool IsPathAccessible(const ZStringT<60>& path) { return IsDirectory(path); }
  // The name begins with "."; the path is not looked at.
  static bool IsHidden(const ZStringT<60>& path, const ZStringT<60>& name);
  // Bytes of the file's data; -1 when it cannot be opened (folders too).
  static int64 GetFileSize(const ZStringT<60>& path);
  // Fills each date whose pointer is not null with the UTC calendar time,
  // whole seconds, of the file's creation (the status change where the file
  // system records no creation), content modification and access. Throws
  // "Cannot retrieve file time of  \"{0}\"." for a path it cannot read,
  // even when every pointer is null.
  static void GetFileTime(const ZStringT<60>& path, ZDateTime* creation, ZDateTime* modification,
                          ZDateTime* access);
  // Sets the permission bits from the low 16 bits of mode (0777: all for
  // everyone). A path that does not exist is passed over quietly; a change
  // that fails throws "Cannot change file attributes for \"{0}\".".
  static void SetFilePermissions(const ZStringT<60>& path, int mode);

  // --- Creating, copying, deleting, renaming ---------------------------------

  // One folder in an existing parent, with permissions 0777; nothing when
  // the folder exists. Throws "Could not create path \"{0}\".".
  static void CreateDir(const ZStringT<60>& path);
  // Every missing folder along the path; throws "Could not create path
  // \"{0}\"." naming the first folder that could not be made, or the whole
  // path when it is not a folder afterwards.
  static void CreatePath(const ZStringT<60>& path);
  // Copies the data of one file to a new or replaced target, which ends
  // with permissions 0777. Passes on the errors of ZFileStream (code 257 to
  // open, 256 to read or write); after a failure an old target is as it
  // was (the copy goes to a temporary that replaces it when complete).
  static void CopyFile(const ZStringT<60>& source, const ZStringT<60>& target);
  // Deletes a file; throws "There is no file \"{0}\"." when nothing or a
  // folder is at the path.
  static void DeleteFile(const ZStringT<60>& path);
  // Removes a file, or a folder with everything in it. A symbolic link is
  // removed itself, never followed. Throws "Could not delete object
  // \"{0}\"." when anything could not be removed (the rest is removed).
  static void Delete(const ZStringT<60>& path);
  // Moves or renames a file or folder, also across file systems; an
  // existing target is not replaced. Throws "Could not rename file \"{0}\"
  // to \"{1}\".".
  static void Rename(const ZStringT<60>& oldPath, const ZStringT<60>& newPath);
  // Copies a file, or a folder with everything below it (names beginning
  // with "." too); symbolic links inside the folder are copied as links.
  // Passes on the errors of CreatePath and CopyFile; what was copied before
  // a failure stays. Throws "Could not copy \"{0}\" into itself." when the
  // target lies inside the source folder.
  static void Copy(const ZStringT<60>& source, const ZStringT<60>& target);

  // --- Listings ----------------------------------------------------------------

  // Told the path of each folder before it is listed; false leaves it out.
  class GetFileListProgress {
  public:
    virtual bool EnterFolder(const ZStringT<60>& path) = 0;

  protected:
    ~GetFileListProgress() = default;
  };

  // Walks the entries of one folder (never "." and ".."), in the order of
  // the file system. Folders never pass through the filter (borrowed, may
  // be null). Symbolic links count as files, so walks never loop. The root
  // folder delivers fixed entries instead (see ZFile.cpp); the users folder
  // adds the current user's home folder when it delivers nothing else. A
  // folder that cannot be opened delivers nothing. One thread at a time.
  class Iterator {
  public:
    Iterator(const ZStringT<60>& folder, char folders, char files, const ZFileFilterBase* filter);
    ~Iterator();
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    // The next wanted entry: its name and folder flag are set (the other
    // two fields only for the fixed entries). False when none is left, and
    // on every later call.
    template <class Descriptor>
    bool GetNext(Descriptor& descriptor);

  private:
    enum : int { ModeFolder = 0, ModeUsers = 1, ModeRoot = 2, ModeUsersEmpty = 3 };
    bool NextFromSystem(ZFileDescriptor& descriptor);
    bool NextFixed(ZFileDescriptor& descriptor);

    ZStringT<60> Folder;
    char Folders;
    char Files;
    const ZFileFilterBase* Filter;
    int Position = -1;
    int Mode = ModeFolder;
    void* Platform = nullptr;  // the open DIR*
    bool VolumesFolder = false;
    int Delivered = 0;
  };

  // Appends the entries of folder (not cleared first) and, when folder is a
  // folder, sorts the whole list in natural order. Entries are paths: the
  // corrected folder joined with the names when base is empty, else
  // relative to base (bare names when base is the folder). A folder path
  // that is a file is appended itself when files are wanted and the filter
  // accepts it. Errors inside end the listing of that folder quietly.
  static void GetFileList(char folders, char files, ZStringT<60> base, ZStringT<60> folder, char recursive,
                          ZStringList& list, const ZFileFilterBase* filter, GetFileListProgress* progress);
  // The same for a corrected folder, every entry prefixed with prefix; no
  // sorting. A recursive listing puts a folder before its content.
  static void GetFileListRecursed(char folders, char files, const ZStringT<60>& folder, const ZStringT<60>& prefix,
                                  char recursive, ZStringList& list, const ZFileFilterBase* filter,
                                  GetFileListProgress* progress);
  // Appends the mounted volumes: every entry of the volumes folder, as a
  // sorted full path.
  static void GetDriveList(ZStringList& list);
  // The folder GetDriveList lists in place of the volumes folder (tests);
  // empty restores the volumes folder.
  static void SetDriveFolderForTesting(const ZStringT<60>& folder);

  // --- System folders ------------------------------------------------------------

  struct SystemPath {
    enum Enum : int {
      GlobalData = 0,
      UserData,
      Home,
      SharedDocuments,
      Documents,
      Applications,
      System,
      GlobalMenu,
      UserMenu,
      GlobalMenu2,
      UserMenu2,
      GlobalDesktop,
      Desktop,
      GlobalLibrary,
      UserLibrary,
      Fonts,
      Downloads,
      Music,
      Movies,
      Pictures,
      Temporary,
      Logs,
      Count
    };

    // The corrected path of the folder, created with its missing parents
    // when nothing exists there (throws what CreatePath throws). The table
    // is composed from the environment on the first call of the process
    // and kept; an index outside the table gives the empty text. Waits for
    // a spin lock while copying an entry.
    static ZStringT<60> Get(Enum folder);
    // Makes the next Get compose the table again (tests change HOME).
    static void ResetForTesting();
  };

  // The name joined to the logs folder (the folder is not created here).
  static ZStringT<60> GetLogPath(ZStringT<60> name);

  // --- Icons --------------------------------------------------------------------------

  // The small icon the file browser shows beside a folder or file: a
  // folder's own ".directoryicon" PNG (in it or in a folder above it, the
  // root's never looked at), else a built-in image by the kind of folder
  // (home, documents, downloads, desktop, other) or of file (by the Audio,
  // Images and Text filters). Icons are decoded once and kept until the
  // module unloads; the pointer stays valid until then and is never to be
  // deleted. Null when a folder icon file exists but cannot be read (nothing
  // is kept, so the next call tries again). The bitmap argument is not used.
  // User-interface thread only: the caches are not locked.
  static ZBitmap* GetFileIcon(ZStringT<60> path, ZBitmap& unused);

  // --- Handing over to other programs --------------------------------------------
  // Nothing goes through a shell: folders, addresses and paths reach
  // "xdg-open" as its one argument, programs are started directly. Any
  // thread may call; only a wait blocks.

  // Starts argument vector[0] (searched along PATH when it holds no "/")
  // with the vector as its arguments, in workingFolder when that is not
  // empty (a failed change is ignored). Returns -1 when no child could be
  // created; when waiting, the child's wait status (exit code
  // ExecuteFailureCode: the program could not be started); otherwise 0,
  // and the child is detached so that it never lingers as a zombie.
  using Launcher = int (*)(const std::vector<std::string>& arguments, const std::string& workingFolder, bool wait);
  static constexpr int ExecuteFailureCode = 127;
  // Replaces the launcher behind every Execute function (tests record the
  // vectors instead of starting anything); null restores the real one.
  static void SetLauncherForTesting(Launcher launcher);

  // A folder or application bundle (after correcting the path) is opened by
  // the system and 0 returned at once; the arguments, working folder and
  // wait flag play no part. Anything else is started as a program: the
  // vector is the path as given (one byte per character, diacritics
  // removed) and then the arguments (null: none) in UTF-8. Without wait,
  // returns 0 at once; with it, waits and returns the wait status. Throws
  // "Could not execute file \"{0}\"." (the path as given) when no child
  // could be created, or when waiting and the program could not be started.
  static int ExecuteFile(ZStringT<60> path, const ZStringList* arguments, const ZStringT<60>& workingFolder,
                         char wait, char unused);
  // Opens the address with the system's handler and returns at once; "/..."
  // becomes "file:///...". The text is one byte per character, diacritics
  // removed. Empty addresses and addresses beginning with "-" (they would
  // be read as options) are ignored; failures are not reported.
  static void ExecuteWWW(const ZStringT<60>& address);
  // A new message: "mailto: <address>" and, when the subject is not empty,
  // "?subject=" with the subject percent-encoded (UTF-8). Never throws.
  static void ExecuteMail(const ZStringT<60>& mailAddress, const ZStringT<60>& subject);
  // Shows the path (as given, UTF-8) in the file manager and returns once
  // the opener has ended. A path beginning with "-" is ignored; failures are
  // not reported.
  static void ExecuteBrowser(const ZStringT<60>& path);
};

// The entry part of a node of the file browser's folder tree.
class ZDirectoryTreeBase {
public:
  // Anything a node may carry along; deleted by the node when it owns it.
  class AttachedObject {
  public:
    virtual ~AttachedObject() = default;
  };
  enum : int { AttachmentNone = 0, AttachmentOwned = 2 };

  // Path and flags from the descriptor; the display name is the last
  // component of the name when the name-only flag is set.
  explicit ZDirectoryTreeBase(const ZFileDescriptor& descriptor);
  ~ZDirectoryTreeBase();
  ZDirectoryTreeBase(const ZDirectoryTreeBase&) = delete;
  ZDirectoryTreeBase& operator=(const ZDirectoryTreeBase&) = delete;

  ZStringT<60> Path;
  ZStringT<60> DisplayName;
  char IsDirectory;
  char NameOnly;
  signed char SortPriority;
  int AttachmentKind = AttachmentNone;
  AttachedObject* Attachment = nullptr;
  int StateFlags = 0;
};

template <>
bool ZFile::Iterator::GetNext<ZFileDescriptor>(ZFileDescriptor& descriptor);

namespace ZPrivate {
// The corrected path as the UTF-8 text the system takes.
std::string ZSystemPathText(const ZStringT<60>& path);
}  // namespace ZPrivate
