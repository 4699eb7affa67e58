// The system folders: one table of the folders the framework keeps its
// settings, presets, caches and logs in, composed once per process.
//
// The roles are those of a desktop system; on this platform they live at
// the XDG and Linux places below (environment values are used only when
// they are absolute paths):
//   all users' data (G)    first entry of XDG_DATA_DIRS, else /usr/local/share; + vendor
//   user's data (U)        XDG_DATA_HOME, else ~/.local/share; + vendor
//   shared documents       G/Documents
//   applications, system   /opt, /usr/lib
//   fonts for all users    /usr/local/share/fonts
//   movies                 ~/Videos
//   temporary              TMPDIR, else /tmp
// The others keep their home-relative places (~/Documents, ~/Desktop,
// ~/Desktop/Logs, ...) and the vendor's sub-folders (G/Menu, U/Menu, G/LIB).
#include <cstdlib>

#include "core/ZLock.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"

const char* const ZCompany = "Pellwick";

namespace {

using Path = ZStringT<60>;

// The environment value when it is an absolute path, else fallback.
Path AbsoluteFromEnvironment(const char* name, const Path& fallback) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? ZPrivate::ZDecodeSystemText(value) : fallback;
}

// The first absolute entry of a list of paths, else fallback.
Path FirstAbsoluteEntry(const char* name, const Path& fallback) {
  const Path list = ZPrivate::ZDecodeSystemText(std::getenv(name));
  int start = 0;
  for (int i = 0; i <= list.GetLength(); ++i) {
    if (i < list.GetLength() && list[i] != ZFile::PATHSeparator) continue;
    if (i > start && list[start] == u'/') return list.GetSubString(start, i - start);
    start = i + 1;
  }
  return fallback;
}

Path Join(Path folder, const Path& component) {
  folder << "/" << component;
  return folder;
}

struct SystemFolderTable {
  Path Values[ZFile::SystemPath::Count];
  bool ValuesFilled = false;
  ZLock ValuesLock;

  void Compose() {
    const Path vendor(static_cast<const char*>(ZCompany));
    const Path global = Join(FirstAbsoluteEntry("XDG_DATA_DIRS", "/usr/local/share"), vendor);
    const Path user = Join(AbsoluteFromEnvironment("XDG_DATA_HOME", "~/.local/share"), vendor);
    using S = ZFile::SystemPath;
    Values[S::GlobalData] = global;
    Values[S::UserData] = user;
    Values[S::Home] = "~";
    Values[S::SharedDocuments] = Join(global, "Documents");
    Values[S::Documents] = "~/Documents";
    Values[S::Applications] = "/opt";
    Values[S::System] = "/usr/lib";
    Values[S::GlobalMenu] = Join(global, "Menu");
    Values[S::UserMenu] = Join(user, "Menu");
    Values[S::GlobalMenu2] = Join(global, "Menu");
    Values[S::UserMenu2] = Join(user, "Menu");
    Values[S::GlobalDesktop] = "~/Desktop";
    Values[S::Desktop] = "~/Desktop";
    Values[S::GlobalLibrary] = Join(global, "LIB");
    Values[S::UserLibrary] = Join(global, "LIB");
    Values[S::Fonts] = "/usr/local/share/fonts";
    Values[S::Downloads] = "~/Downloads";
    Values[S::Music] = "~/Music";
    Values[S::Movies] = "~/Videos";
    Values[S::Pictures] = "~/Pictures";
    Values[S::Temporary] = AbsoluteFromEnvironment("TMPDIR", "/tmp");
    Values[S::Logs] = "~/Desktop/Logs";
    for (Path& value : Values) value = ZPathFormat<0>::GetCorrectPath(value);
  }
};

SystemFolderTable& Table() {
  static SystemFolderTable table;
  return table;
}

}  // namespace

ZStringT<60> ZFile::SystemPath::Get(Enum folder) {
  if (folder < 0 || folder >= Count) return Path();
  SystemFolderTable& table = Table();
  Path path;
  {
    ZLockerT<1> locker(table.ValuesLock, true, 1);
    if (!table.ValuesFilled) {
      table.ValuesFilled = true;
      table.Compose();
    }
    path = table.Values[folder];
  }
  if (!Exists(path)) CreatePath(path);
  return path;
}

void ZFile::SystemPath::ResetForTesting() {
  SystemFolderTable& table = Table();
  ZLockerT<1> locker(table.ValuesLock, true, 1);
  table.ValuesFilled = false;
}

ZStringT<60> ZFile::GetLogPath(ZStringT<60> name) {
  return ZPathFormat<0>::AppendPath(SystemPath::Get(SystemPath::Logs), name);
}
