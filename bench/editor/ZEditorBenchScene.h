#pragma once
// The editor benchmarks' set-up: named test strips (drawn by
// tools/gen_editor_test_strips.py) in a repository, a window under a module
// root, a value of the benchmark's kind, a 256 x 256 target with its
// software drawer, and control elements under a definition root.
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/images/ZBitmapRepository.h"
#include "gui/ZControl.h"

struct ZEditorBenchRoot : ZControl {
  ZEditorBenchRoot() { MakeModuleRoot(nullptr); }
};

template <class V>
struct ZEditorBenchScene {
  std::vector<std::string> Data;
  ZBitmapRepository Repository;
  ZEditorBenchRoot Parent;
  ZControl Window{Parent, ZStringT<60>("W")};
  V Value;
  ZBitmap Target{ZVector2DT<int>(256, 256)};
  ZDrawerToZBitmap Drawer{&Target};
  ZXmlItem Definition{ZStringT<60>("plugin")};
  explicit ZEditorBenchScene(std::initializer_list<const char*> names) {
    Data.reserve(names.size());
    for (const char* name : names) {
      std::ifstream file(std::string(VANDRELL_TESTS_DIR) + "/editor/images/" + name + ".zimg", std::ios::binary);
      Data.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      Repository.LoadBitmapZIMG(ZStringT<60>(name), Data.back().data(), int(Data.back().size()));
    }
    Target.Fill(ZColor(30, 30, 30, 255));
  }
  ZXmlItem& Element(std::vector<std::pair<const char*, const char*>> keys) {
    ZXmlItem* item = new ZXmlItem(ZStringT<60>("control"));
    Definition.AddChild(item);
    for (const auto& [k, v] : keys) item->SetAttribute(ZStringAndHashT<24>(k), ZVariant(ZStringT<60>(v)));
    return *item;
  }
};
