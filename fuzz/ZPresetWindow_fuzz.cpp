// libFuzzer target of the preset window: the input's last byte counts the
// operation bytes at its end; the bytes before them are the library file.
// The window opens over that library, then searches, selects folders and
// rows, opens folders, marks favourites, drops presets on folders, moves
// rows and steps through the list. Every row must point at a live preset
// of the document (the sanitizers watch), and the file stays a loadable
// document.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/support/ZRecordingWindowSystem.h"
#include "core/ZException.h"
#include "core/ZRand.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZXmlItem.h"
#include "gui/presets/ZPresetWindow.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// A preset without attributes is refused, so the input's own content decides whether loading
// succeeds: `<preset/>` gives false, `<preset name="a"/>` gives true.
class ZPresetWindowFuzzOwner : public ZPresetBase {
public:
  bool LoadPreset(ZXmlItem& item, ZControl*) override { return item.GetAttributes().GetCount() > 0; }
};

// Builds the path on the first call and keeps it for the whole process. The environment has to
// change before the system paths are reset and asked for, or the library could land in the real
// user folder. The first call must therefore come before the manager is initialised.
const std::string& ZPresetWindowFuzzPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zpresetwindowfuzzXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    setenv("HOME", pattern, 1);
    unsetenv("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    const ZStringT<60> file =
        ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>("FuzzWindow.presets"), 0);
    std::string narrow;
    // Keeps the low byte of each character, which suits an ASCII path.
    for (int i = 0; i < file.GetLength(); ++i) narrow += char(file[i]);
    return narrow;
  }();
  return path;
}

// Collects node and its descendants, parents first; a null root adds nothing.
void ZPresetWindowFuzzNodes(ZPresetManager::ZPresetTree* node, std::vector<ZPresetManager::ZPresetTree*>& out) {
  if (!node) return;
  out.push_back(node);
  for (int i = 0; i < node->GetChildCount(); ++i) ZPresetWindowFuzzNodes(node->GetChild(i), out);
}

// Every row's preset lies in the document.
void ZPresetWindowFuzzCheck(ZPresetManager::ZPresetWindow& w, ZXmlItem& root) {
  for (int i = 0; i < w.List->GetCount(); ++i) {
    ZXmlItem* preset = w.List->GetPreset(i);
    if (!preset) std::abort();
    // Climbs to the topmost ancestor: a preset left in a detached branch ends at another root and
    // aborts.
    const ZXmlItem* top = preset;
    while (top->GetParent()) top = top->GetParent();
    if (top != &root) std::abort();
    (void)preset->GetAttribute(ZStringAndHashT<24>{ZStringT<60>("name")}, ZStringT<60>());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZWindowsModule* module = new ZWindowsModule;
  static ZRecordingWindowSystem* system = new ZRecordingWindowSystem;
  (void)system;
  if (size == 0) return 0;
  // The count is capped by the bytes that exist. With size 10 and a last byte of 4, the library is
  // bytes 0 to 4 and the operations are bytes 5 to 8; with a last byte of 200, all nine are
  // operations and the library is empty.
  const size_t opCount = std::min<size_t>(data[size - 1], size - 1);
  const size_t fileSize = size - 1 - opCount;
  const uint8_t* ops = data + fileSize;
  {
    // The inner scope closes the stream, so the bytes are in the file before the manager is set
    // up.
    std::ofstream out(ZPresetWindowFuzzPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(fileSize));
  }
  ZPresetWindowFuzzOwner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("FuzzWindow"), nullptr, ZStringT<60>());
  // Reseeded for each input, so random draws do not depend on the inputs run before.
  ZRandT<ZRandBase, unsigned int>::Global.store(uint64(size) * 2654435761u);

  ZPresetManager::ZPresetWindow* w = nullptr;
  try {
    w = new ZPresetManager::ZPresetWindow(manager, module->GetRootControl());
  } catch (const ZException&) {
    // A throwing constructor leaves w null and new frees its memory, so there is nothing to
    // delete.
    return 0;
  }
  static const char* const words[] = {"", "a", "pad warm", "x|y", "&", "b a", "preset", " "};
  ZOnNotifyParams none;
  try {
    w->Actualise();
  } catch (const ZException&) {
  }
  ZPresetWindowFuzzCheck(*w, manager.Library);
  // At most 48 operations: each change writes the file.
  for (size_t i = 0; i + 1 < opCount && i < 96; i += 2) {
    // Operations are pairs of a code and an argument; an odd last byte is ignored.
    const uint8_t op = ops[i], arg = ops[i + 1];
    std::vector<ZPresetManager::ZPresetTree*> nodes;
    // Collected afresh each time, since the previous operation may have rebuilt the tree and left
    // old pointers dangling.
    ZPresetWindowFuzzNodes(w->TreeRoot, nodes);
    ZPresetManager::ZPresetTree* node = nodes.empty() ? nullptr : nodes[arg % nodes.size()];
    const int rows = w->List->GetCount();
    try {
      switch (op % 12) {
        case 0:
          if (w->Search) w->Search->SetText(ZStringT<60>(words[arg % 8]));
          w->OnTreeSelect(none);
          break;
        case 1:
          w->Tree->SetSelectedItem(node, 0);
          w->OnTreeSelect(none);
          break;
        case 2: w->Tree->ToggleOpenItem(node); break;
        case 3:
          // The test avoids a modulo by zero; the handler below runs even for an empty list.
          if (rows > 0) w->List->SetSelected(arg % rows, 0);
          w->OnListBoxSelect(none);
          break;
        case 4: w->OnFavourite(none); break;
        case 5:
          w->ProcessTreeDrop(node);
          w->Actualise();
          break;
        case 6: {
          // Both numbers range from 0 to 7, so they can exceed a short list: arg 29 gives 5 and 3.
          ZOnItemParams<ZVector2DT<int>> move(ZVector2DT<int>(arg % 8, (arg >> 3) % 8), w->List);
          w->OnListBoxMove(move);
          break;
        }
        case 7:
          if (arg % 3 == 0) w->OnSelectNextPreset(none);
          if (arg % 3 == 1) w->OnSelectPrevPreset(none);
          if (arg % 3 == 2) w->OnSelectRandomPresetFromList(none);
          break;
        case 8:
          w->SortedView = char(arg & 1);
          w->FavouritesOnly = char((arg >> 1) & 1);
          w->Actualise();
          break;
        case 9: w->ReloadTree(); break;
        case 10:
          if (arg & 1)
            w->OnOpenAll(none);
          else
            w->OnCloseAll(none);
          break;
        default:
          w->AutoOpen = char(arg & 1);
          w->OnAutoOpen(none);
          w->Actualise();
          break;
      }
    } catch (const ZException&) {
    }
    // Also reached after an exception, so a failed operation must leave valid rows too.
    ZPresetWindowFuzzCheck(*w, manager.Library);
  }
  // The window was built on the manager, so it goes first, while manager and owner still exist.
  delete w;
  // What the window wrote reads back as a document.
  bool saved = true;
  try {
    manager.SaveLibrary();
  } catch (const ZException&) {
    // A refused save is tolerated; only a save that succeeded must read back.
    saved = false;
  }
  if (saved && manager.HasFile()) {
    ZXmlItem back;
    try {
      back.Load(ZStringT<60>(ZPresetWindowFuzzPath().c_str()));
    } catch (const ZException&) {
      std::abort();
    }
  }
  return 0;
}
