// libFuzzer target of the directory tree's own files. The first byte
// chooses the file, the rest is its content: bit 0 clear writes a folder's
// ".dirsettings" and builds the folder's node (font and priority keep their
// defaults unless the document names them), bit 0 set writes
// "FavouritePaths.xml" and opens the favourites menu (a damaged file lists
// only the two commands; the paths come sorted). Files go to a private
// temporary folder (the data folder is pointed there); nothing crashes,
// hangs or grows without bound.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "../tests/support/ZDefaultSkin.h"
#include "../tests/support/ZRecordingWindowSystem.h"
#include "FuzzTempHome.h"
#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "data/ZPathFormat.h"
#include "graphics/ZFont.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

struct ZDirectoryFuzzWorld {
  ZDirectoryFuzzWorld() {
    Folder = ZFuzzTempHome("/tmp/zfuzzdirXXXXXX");
    if (::mkdir((Folder + "/f").c_str(), 0755) != 0) std::abort();
    ZGlobalsInstance.Initialize();
    ZFont::Init();
    Style = ZMakeDefaultSkinStyle(Module);
    Module.DefaultStyle = Style.get();
    System.Screen = ZRectT<int>(0, 0, 1279, 799);
    Favourites = ZDirectoryTreeControl::GetFavouritesPath();
  }
  std::string Folder;
  ZStringT<60> Favourites;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  std::unique_ptr<ZTexturedStyle> Style;
};

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string Utf8(const ZStringT<60>& path) { return ZPrivate::ZSystemPathText(path); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZDirectoryFuzzWorld* world = new ZDirectoryFuzzWorld;
  if (size < 1) return 0;
  const ZStringT<60> folder = ZPrivate::ZDecodeSystemText(world->Folder.c_str());
  if ((data[0] & 1) == 0) {
    Write(world->Folder + "/f/.dirsettings", data + 1, size - 1);
    ZFileDescriptor entry;
    entry.Name = ZStringT<60>("f");
    entry.IsDirectory = 1;
    ZDirectoryTreeDynamic node(folder, 1, 0, entry);
    if (node.Font < -1 || node.Font >= ZStdFont::Count) std::abort();
    if (node.GetState() != ZDirectoryTreeDynamic::InitialState) std::abort();
    node.GetContent(nullptr, ZListItemState::Set(0));
    return 0;
  }
  Write(Utf8(world->Favourites), data + 1, size - 1);
  ZControl window(world->Module.GetRootControl(), ZStringT<60>("W"));
  window.Size = ZVector2DT<int>(320, 240);
  window.HasSystemWindow = true;
  auto* tree = new ZDirectoryTreeControl(window, ZStringT<60>("D"), folder, 0, 0);
  ZOnClickParams click;
  tree->OnFavourites(click);
  if (!tree->Menu) std::abort();
  const int paths = tree->MenuPaths.GetCount();
  if (tree->Menu->GetCount() != paths + (paths > 0 ? 1 : 0) + 2) std::abort();
  for (int i = 1; i < paths; ++i)
    if (tree->MenuPaths[i - 1].Compare(tree->MenuPaths[i]) > 0) std::abort();
  window.DestroyControls(0);
  return 0;
}
