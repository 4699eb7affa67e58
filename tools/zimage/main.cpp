// zimage: reads an image file through ZBitmap::Load (PNG, JPEG, ZIMG, TGA by
// extension with the TGA fall-back) and writes "width height\n" and the
// R, G, B, A bytes of its pixels to standard output (never to a terminal);
// with --png OUT it saves the image as PNG instead. A bad command line is
// named in one line with status 2, a file that cannot be read or written
// with status 1.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"
#include "ZFileToolArguments.h"

namespace {

const char* const Usage =
    "usage: zimage FILE [--png OUT]\n"
    "  Reads FILE (PNG, JPEG, ZIMG, TGA) and writes \"width height\" and the R, G, B, A bytes of its pixels\n"
    "  to standard output (redirect it: nothing binary goes to a terminal).\n"
    "  --png OUT    saves the image as PNG into OUT instead\n"
    "  --help       this text\n";

int Bad(const std::string& what) { return ZFileToolBad("zimage", what); }

}  // namespace

int main(int argc, char** argv) {
  ZFileToolArguments arguments;
  if (const int status = ZReadFileToolArguments("zimage", Usage, argc, argv, {"--png"}, arguments); status >= 0)
    return status;
  const char* file = arguments.File;
  const char* png = arguments.Value("--png");
  if (!png && isatty(STDOUT_FILENO))
    return Bad("not writing binary pixels to a terminal: redirect standard output or give --png OUT");
  std::string stage = file;
  try {
    ZBitmap bitmap;
    bitmap.Load(ZPrivate::ZDecodeSystemText(file));
    if (png) {
      stage = png;
      bitmap.SavePNG(ZPrivate::ZDecodeSystemText(png));
      return 0;
    }
    bitmap.MakeNonpalletized();
    std::printf("%d %d\n", bitmap.GetWidth(), bitmap.GetHeight());
    const ZColor* pixels = bitmap.GetPixels();
    if (pixels) std::fwrite(pixels, 4, size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()), stdout);
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zimage: could not write standard output\n");
      return 1;
    }
    return 0;
  } catch (const ZException& e) {
    std::fprintf(stderr, "zimage: %s: %s\n", stage.c_str(), ZFileToolMessage(e).c_str());
    return 1;
  }
}
