// The modules' data folders over the system folders.
#include "data/ZModuleDataFolders.h"

#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"

namespace {

using Path = ZStringT<60>;

Path InFolder(ZFile::SystemPath::Enum folder, const Path& subPath) {
  return ZPathFormat<0>::GetCorrectPath(ZPathFormat<0>::AppendPath(ZFile::SystemPath::Get(folder), subPath));
}

// The file inside the user's folder, with the default copied from source
// (computed only when needed) when nothing is there yet.
template <class Source>
Path UserFile(const Path& folder, const Path& file, char copyDefault, Source&& source) {
  const Path path = ZPathFormat<0>::AppendPath(folder, file);
  if (copyDefault && !ZFile::Exists(path))
    ZGuard("ZModule::GetDataPath_File_User", [&] { ZFile::Copy(source(), path); });
  return path;
}

}  // namespace

ZStringT<60> ZModuleDataFolders::GetDataPath_Global(ZStringT<60> subPath) {
  const Path path = InFolder(ZFile::SystemPath::GlobalData, subPath);
  ZGuard("ZModule::GetDataPath_Global", [&] { ZFile::CreatePath(path); });
  return path;
}

ZStringT<60> ZModuleDataFolders::GetDataPath_User(ZStringT<60> subPath, char fallBack) {
  const Path path = InFolder(ZFile::SystemPath::UserData, subPath);
  if (ZFile::Exists(path)) return path;
  if (fallBack) return GetDataPath_Global(subPath);
  ZGuard("ZModule::GetDataPath_User", [&] { ZFile::CreatePath(path); });
  return path;
}

ZStringT<60> ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60> file, char copyDefault) {
  return UserFile(GetDataPath_User("", 0), file, copyDefault, [&] { return GetDataPath_File_Global_RootLevel(file); });
}

ZStringT<60> ZModuleDataFolders::GetDataPath_File_Global_RootLevel(ZStringT<60> file) {
  return ZPathFormat<0>::AppendPath(GetDataPath_Global(""), file);
}

ZStringT<60> ZModuleDataFolders::GetDataPath_File_User(const ZStringT<60>& moduleName, ZStringT<60> file,
                                                       char copyDefault) {
  return UserFile(GetDataPath_User(moduleName, 0), file, copyDefault,
                  [&] { return GetDataPath_File_Global(moduleName, file); });
}

ZStringT<60> ZModuleDataFolders::GetDataPath_File_Global(const ZStringT<60>& moduleName, ZStringT<60> file) {
  return ZPathFormat<0>::AppendPath(GetDataPath_Global(moduleName), file);
}
