// libFuzzer target of the file and directory dialogs' remembered state.
// The first byte chooses the dialog: bits 0-1 an open file dialog of one
// type, a save dialog of three types, an open dialog over the whole disk
// (whose stored root is applied) or a directory dialog; the rest is its
// "Window_*.winstate" document (XML or ZBX, compressed or not). The dialog
// reads it the way it does when first shown, over a fixture folder; the
// filter index must stay inside the types, every name and path must be
// readable, and the state it writes back must read again to the same
// folder, file and type. Nothing crashes, hangs or grows without bound.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "../tests/support/ZDefaultSkin.h"
#include "../tests/support/ZRecordingWindowSystem.h"
#include "FuzzTempHome.h"
#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "graphics/ZFont.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

using S = ZStringT<60>;

struct ZFileDialogFuzzWorld {
  ZFileDialogFuzzWorld() {
    Folder = ZFuzzTempHome("/tmp/zfuzzfiledlgXXXXXX");
    for (const char* sub : {"/f", "/f/Audio", "/f/Audio/Drums", "/f/Text"})
      if (::mkdir((Folder + sub).c_str(), 0755) != 0) std::abort();
    for (const char* name : {"/f/Audio/kick.wav", "/f/Audio/loop 9.wav", "/f/Audio/notes.txt", "/f/Text/a.txt"})
      std::ofstream(Folder + name) << "x";
    ZGlobalsInstance.Initialize();
    ZFont::Init();
    Style = ZMakeDefaultSkinStyle(Module);
    Module.DefaultStyle = Style.get();
    System.Screen = ZRectT<int>(0, 0, 1279, 799);
    One.Add(S("Samples"), S("wav"));
    Three.Add(S("Samples"), S("wav;aif"));
    Three.Add(S("Text files"), S("txt"));
    Three.Add(S("All files"), S());
    Root = ZPrivate::ZDecodeSystemText((Folder + "/f").c_str());
  }
  std::string Folder;
  S Root;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  std::unique_ptr<ZTexturedStyle> Style;
  ZFileFilter One, Three;
};

void Write(const S& path, const uint8_t* data, size_t size) {
  std::ofstream(ZPrivate::ZSystemPathText(path), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The notifications loading queued (the tree's restored selection), run
// while their controls live, as the next user-interface ticks would.
void Drain() {
  for (int i = 0; i < 20 && ZEventProcessor::Global.GetQueueCount() > 0; ++i) ZEventProcessor::Global.ExecuteEvents();
}

// Reading every name and path the dialog answers.
void Read(ZFileDialog& dialog) {
  const int types = dialog.Filter->GetTypes().GetCount();
  if (dialog.FilterIndex < 0 || (types > 0 && dialog.FilterIndex >= types)) std::abort();
  dialog.GetFileName();
  dialog.GetFilePath();
  dialog.GetFilterString(dialog.FilterIndex);
  ZStringList paths;
  dialog.FileSelector->GetFilePathMultiSelect(paths);
}

void RunFileDialog(ZFileDialogFuzzWorld& world, int kind, const uint8_t* data, size_t size) {
  const ZFileFilter& filter = kind == 1 ? world.Three : world.One;
  const S root = kind == 2 ? S("/") : world.Root;
  S path, file, sub;
  int index = 0;
  {
    ZFileDialog dialog(world.Module.GetRootControl(), S("Fuzz"), char(kind == 1), S("Fuzz"), filter, root,
                       ZSet<short>(62));
    Write(dialog.GetStateFileName(), data, size);
    dialog.ZControl::LoadState();
    Drain();
    Read(dialog);
    // The whole disk's root may have moved anywhere: only a fixture root is
    // compared after the round trip.
    if (kind == 2) {
      dialog.DestroySystemWindow();
      return;
    }
    dialog.ZControl::SaveState();
    path = dialog.FileSelector->GetCurrentPath();
    sub = dialog.FileSelector->GetCurrentSubPath();
    file = dialog.GetFileName();
    index = dialog.FilterIndex;
    dialog.DestroySystemWindow();
  }
  ZFileDialog again(world.Module.GetRootControl(), S("Fuzz"), char(kind == 1), S("Fuzz"), filter, root,
                    ZSet<short>(62));
  again.ZControl::LoadState();
  Drain();
  Read(again);
  if (again.FilterIndex != index) std::abort();
  if (again.FileSelector->GetCurrentPath().Compare(path) != 0) std::abort();
  if (kind == 1 && again.GetFileName().Compare(file) != 0) std::abort();
  again.DestroySystemWindow();
}

void RunDirectoryDialog(ZFileDialogFuzzWorld& world, const uint8_t* data, size_t size) {
  ZDirectoryDialog dialog(world.Module.GetRootControl(), S("Fuzz"), S("Fuzz"), world.Root, 1);
  Write(dialog.GetStateFileName(), data, size);
  // A stored root outside the fixture could be any folder of the disk: the
  // tree only reads folders it is asked to show, so this stays bounded.
  dialog.ZControl::LoadState();
  Drain();
  dialog.GetPath();
  dialog.Tree->GetRootPath();
  ZXmlItem item(S("ControlState"));
  dialog.SaveState(item);
  dialog.DestroySystemWindow();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZFileDialogFuzzWorld* world = new ZFileDialogFuzzWorld;
  if (size < 1) return 0;
  const int kind = data[0] & 3;
  if (kind == 3)
    RunDirectoryDialog(*world, data + 1, size - 1);
  else
    RunFileDialog(*world, kind, data + 1, size - 1);
  return 0;
}
