// gen_text_goldens: renders the golden text scenes (tests/support/
// ZTextScenes.h) and writes each as FOLDER/<name>.png. Run by hand after a
// deliberate change of text rendering, then look at the pictures before
// committing them.
#include <cstdio>

#include "core/ZException.h"
#include "support/ZTextScenes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_text_goldens FOLDER\n");
    return 2;
  }
  ZFont::Init();
  int status = 0;
  for (const ZTextScene& scene : ZTextScenes()) {
    try {
      ZBitmap bitmap;
      ZRenderTextScene(scene, bitmap);
      const std::string path = std::string(argv[1]) + "/" + scene.Name + ".png";
      bitmap.SavePNG(ZStringT<60>(path.c_str()));
      std::printf("%s\n", path.c_str());
    } catch (const ZException&) {
      std::fprintf(stderr, "%s: could not render\n", scene.Name);
      status = 1;
    }
  }
  ZFont::Close();
  return status;
}
