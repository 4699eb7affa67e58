// Loading an image file by its extension, with TGA as the fall-back.
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"

namespace {

bool Is(const ZStringT<60>& extension, const char* name) { return extension.Compare(ZStringT<60>(name)) == 0; }

}  // namespace

void ZBitmap::Load(const ZStringT<60>& path) {
  SetChanged();
  const ZStringT<60> extension = ZPathFormat<0>::ExtractExtension(path);
  try {
    if (Is(extension, "png")) {
      LoadPNG(path);
      return;
    }
    if (Is(extension, "zimg")) {
      ZFileStream file(path, ZFileStream::ModeRead);
      LoadZIMG(file);
      return;
    }
    if (Is(extension, "jpg") || Is(extension, "jpeg")) {
      ZFileStream file(path, ZFileStream::ModeRead);
      LoadJPG(file);
      return;
    }
  } catch (const ZException&) {
  }
  try {
    ZFileStream file(path, ZFileStream::ModeRead);
    LoadTGA(file);
  } catch (const ZException&) {
    throw ZException("", ZStringFormatter("Could not load image \"{0}\".").arg(path).GetString());
  }
}
