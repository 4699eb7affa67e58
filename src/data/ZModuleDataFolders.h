#pragma once
// The data folders of the modules: the vendor's folder for all users
// (ZFile::SystemPath::GlobalData) and for the current user (UserData), a
// sub-folder per module inside each, file paths in them, and the copying of
// a default file from the all-users folder into the user's folder the first
// time the file is asked for.
//
// The module object derives from this class; its own file operations pass
// its name to the overloads that take one. Every result is a corrected path.
// Folders are made and defaults copied on demand, without a lock (two
// threads may both try); failures to make a sub-folder or copy a default are
// swallowed and the path returned all the same. What ZFile::SystemPath::Get
// throws when the data folder itself cannot be made passes on. Any thread.
#include "core/ZString.h"

class ZModuleDataFolders {
public:
  // The sub-path inside the all-users folder, made when missing.
  static ZStringT<60> GetDataPath_Global(ZStringT<60> subPath);
  // The sub-path inside the user's folder when it exists; otherwise the
  // all-users counterpart (fallBack set) or the user's sub-folder after
  // making it (fallBack clear).
  static ZStringT<60> GetDataPath_User(ZStringT<60> subPath, char fallBack);
  // A file directly inside the user's folder. With copyDefault and nothing
  // at the path, the file of the same name directly inside the all-users
  // folder is copied there first (when it exists).
  static ZStringT<60> GetDataPath_File_User_RootLevel(ZStringT<60> file, char copyDefault);
  // A file directly inside the all-users folder.
  static ZStringT<60> GetDataPath_File_Global_RootLevel(ZStringT<60> file);

  // The same inside the module's own sub-folders, named after the module.
  static ZStringT<60> GetDataPath_File_User(const ZStringT<60>& moduleName, ZStringT<60> file, char copyDefault);
  static ZStringT<60> GetDataPath_File_Global(const ZStringT<60>& moduleName, ZStringT<60> file);

protected:
  ZModuleDataFolders() = default;
  ~ZModuleDataFolders() = default;
};
