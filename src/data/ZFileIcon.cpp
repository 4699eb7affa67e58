// The icons of the file browser: a folder's own icon file, or one of the
// built-in images, decoded once into process-wide caches that are destroyed
// with the other function-local statics when the module unloads.
#include <memory>
#include <utility>

#include "core/ZException.h"
#include "core/ZHashMap.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"

// The built-in images, 32 x 32 ZIMG type 0, drawn by tools/gen_file_icons.py.
#include "data/ZFileIcons.inc"

namespace {

using Path = ZStringT<60>;

// Folder icon file path (as built, before correction) to its image.
using DirectoryIconMap = ZHashMapStringT<ZBitmap, ZItemType::Owned>;
// Address of a built-in image's bytes to its decoded image.
using FileImageMap = ZHashMapT<const unsigned char, ZItemType::Borrowed, ZBitmap, ZItemType::Owned>;

// Icons are drawn at 16 units: 32 pixels at scale 2. Folder icon files
// narrower than this keep scale 1.
constexpr uint8 IconScale = 2;
constexpr int DoubleDensityMinWidth = 20;

struct BuiltInImage {
  const unsigned char* Data;
  int Size;
};

template <size_t N>
constexpr BuiltInImage Image(const unsigned char (&data)[N]) {
  return {data, int(N)};
}

DirectoryIconMap& DirectoryIcons() {
  static DirectoryIconMap map;
  return map;
}

FileImageMap& FileImages() {
  static FileImageMap map;
  return map;
}

// Hands the bitmap over to the map, which owns it from then on.
template <class Map, class Key>
ZBitmap* Keep(Map& map, const Key& key, std::unique_ptr<ZBitmap> bitmap) {
  ZBitmap* kept = bitmap.release();
  map.Add(key, kept);
  return kept;
}

// The icon of the first folder from folder upwards that holds an icon file;
// found is false when none does. Null when that file cannot be read.
ZBitmap* FindDirectoryIcon(Path folder, bool& found) {
  found = false;
  while (!folder.IsEmpty() && !(folder.GetLength() == 1 && folder[0] == u'/')) {
    const Path iconPath = ZPathFormat<0>::AppendPath(folder, ZFile::DirectoryIconFileName);
    if (ZFile::Exists(iconPath)) {
      found = true;
      if (ZBitmap* cached = DirectoryIcons().Get(iconPath)) return cached;
      std::unique_ptr<ZBitmap> bitmap(new ZBitmap);
      try {
        bitmap->LoadPNG(iconPath);
      } catch (const ZException&) {
        return nullptr;
      }
      bitmap->MakeNonpalletized();
      if (bitmap->GetWidth() >= DoubleDensityMinWidth) bitmap->PixelScale = IconScale;
      return Keep(DirectoryIcons(), iconPath, std::move(bitmap));
    }
    folder = ZPathFormat<0>::ExtractPath(folder);
  }
  return nullptr;
}

// True when the system folder is the path (case and diacritics ignored). A
// system folder that cannot be made is no existing folder, so it matches
// nothing.
bool IsSystemFolder(const Path& path, ZFile::SystemPath::Enum folder) {
  try {
    return path.Compare(ZFile::SystemPath::Get(folder)) == 0;
  } catch (const ZException&) {
    return false;
  }
}

BuiltInImage FolderImage(const Path& path) {
  using S = ZFile::SystemPath;
  if (IsSystemFolder(path, S::Home)) return Image(ZFileIcon_home);
  if (IsSystemFolder(path, S::Documents)) return Image(ZFileIcon_documents);
  if (IsSystemFolder(path, S::Downloads)) return Image(ZFileIcon_downloads);
  if (IsSystemFolder(path, S::Desktop)) return Image(ZFileIcon_desktop);
  return Image(ZFileIcon_folder);
}

BuiltInImage FileImage(const Path& path) {
  if (ZFileFilter::Audio.Is(path)) return Image(ZFileIcon_fileaudio);
  if (ZFileFilter::Images.Is(path)) return Image(ZFileIcon_fileimage);
  if (ZFileFilter::Text.Is(path)) return Image(ZFileIcon_filetext);
  return Image(ZFileIcon_file);
}

ZBitmap* Decoded(const BuiltInImage& image) {
  if (ZBitmap* cached = FileImages().Get(image.Data)) return cached;
  std::unique_ptr<ZBitmap> bitmap(new ZBitmap);
  bitmap->LoadZIMG(image.Data, image.Size);
  bitmap->PixelScale = IconScale;
  return Keep(FileImages(), image.Data, std::move(bitmap));
}

}  // namespace

ZBitmap* ZFile::GetFileIcon(ZStringT<60> path, ZBitmap&) {
  if (IsDirectory(path)) {
    bool found = false;
    ZBitmap* own = FindDirectoryIcon(path, found);
    if (found) return own;
    return Decoded(FolderImage(path));
  }
  return Decoded(FileImage(path));
}
