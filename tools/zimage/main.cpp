// zimage: reads an image file through ZBitmap::Load (PNG, JPEG, ZIMG, TGA by
// extension with the TGA fall-back) and writes "width height\n" and the
// R, G, B, A bytes of its pixels to standard output; with --png OUT it saves
// the image as PNG instead. Failures go to standard error with status 1.
#include <cstdio>
#include <cstring>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--png") == 0)) {
    std::fprintf(stderr, "usage: zimage FILE [--png OUT]\n");
    return 2;
  }
  try {
    ZBitmap bitmap;
    bitmap.Load(ZPrivate::ZDecodeSystemText(argv[1]));
    if (argc == 4) {
      bitmap.SavePNG(ZPrivate::ZDecodeSystemText(argv[3]));
      return 0;
    }
    bitmap.MakeNonpalletized();
    std::printf("%d %d\n", bitmap.GetWidth(), bitmap.GetHeight());
    const ZColor* pixels = bitmap.GetPixels();
    if (pixels) std::fwrite(pixels, 4, size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const ZException& e) {
    const ZBuffer text = e.GetMessage().GetASCII(1);
    std::fprintf(stderr, "%s\n", reinterpret_cast<const char*>(text.GetData()));
    return 1;
  }
}
