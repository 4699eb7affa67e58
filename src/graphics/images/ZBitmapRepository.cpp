#include "graphics/images/ZBitmapRepository.h"

#include <algorithm>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "data/ZStream.h"

// --- ZBitmapOnDemand -------------------------------------------------------------------

void ZBitmapOnDemand::Preload(const ZStringT<60>& path, const ZColorizationSettings& settings) {
  const ZStringT<60> extension = ZPathFormat<0>::ExtractExtension(path);
  if (!extension.IsEmpty() && extension.Compare(ZStringT<60>("zimg")) != 0) {
    Bitmap.Load(path);
    Bitmap.Colorize(settings);
    Loaded = 1;
    return;
  }
  Loaded = 0;
  Colorization = settings;
  FilePath = extension.IsEmpty() ? ZPathFormat<0>::AppendExtension(path, "zimg") : path;
  if (!ZFile::Exists(FilePath)) {
    Bitmap.Load(ZPathFormat<0>::ChangeExtension(FilePath, "png"));
    Bitmap.Colorize(settings);
    Loaded = 1;
    return;
  }
  ZFileStream file(FilePath, ZFileStream::ModeRead);
  Bitmap.LoadZIMGSize(file);
}

void ZBitmapOnDemand::Preload(const void* data, int size, const ZColorizationSettings& settings) {
  Loaded = 0;
  Data = data;
  DataSize = size;
  Colorization = settings;
  ZMemoryStream memory;
  memory.Attach(const_cast<void*>(data), size < 0 ? 0 : size);
  Bitmap.LoadZIMGSize(memory);
}

ZBitmap& ZBitmapOnDemand::GetBitmap() {
  if (Loaded) return Bitmap;
  Loaded = 1;
  Bitmap.Size = ZVector2DT<int>();
  try {
    if (Source) {
      Bitmap = Source->GetBitmap();
    } else if (Data) {
      Bitmap.LoadZIMG(Data, DataSize);
    } else {
      ZFileStream file(FilePath, ZFileStream::ModeRead);
      Bitmap.LoadZIMG(file);
    }
  } catch (const ZException&) {
    if (Source) throw ZException("", "Error loading image from a copy.");
    if (Data) throw ZException("", "Error loading image from a data storage.");
    throw ZException("", ZStringFormatter("Error loading image {0}.").arg(FilePath).GetString());
  }
  Bitmap.Colorize(Colorization);
  return Bitmap;
}

// --- ZBitmapRepository -----------------------------------------------------------------

void ZBitmapRepository::LoadBitmapZIMG(const ZStringT<60>& name, const void* data, int size) {
  std::unique_ptr<ZBitmapOnDemand> bitmap(new ZBitmapOnDemand);
  bitmap->Preload(data, size, ZColorizationSettings());
  Add(name, bitmap.release());
}

void ZBitmapRepository::DecompressKnobImage1(ZBitmap& bitmap, int frameRows) {
  bitmap.MakeNonpalletized();
  uint8* bytes = reinterpret_cast<uint8*>(bitmap.GetPixels());
  const int64 count = int64(bitmap.GetWidth()) * bitmap.GetHeight();
  const int64 n = int64(frameRows) * bitmap.GetWidth();
  if (!bytes || n <= 0 || n >= count) return;
  for (int64 i = n * 4; i < count * 4; ++i) bytes[i] = uint8(bytes[i] + bytes[i - n * 4] - 128);
  bitmap.SetChanged();
}

void ZBitmapRepository::DecompressKnobImage2(ZBitmap& bitmap, int frameRows, ZStream& alpha) {
  bitmap.MakeNonpalletized();
  ZColor* pixels = bitmap.GetPixels();
  if (!pixels) return;
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  const int64 count = int64(w) * h;
  uint8 chunk[4096];
  for (int64 done = 0; done < count;) {
    const int64 want = std::min<int64>(count - done, sizeof chunk);
    ZBaseBitmap::ReadExactly(alpha, chunk, want);
    for (int64 i = 0; i < want; ++i) pixels[done + i].A = chunk[i];
    done += want;
  }
  if (frameRows > 0 && frameRows < h && int64(frameRows) * w > 0) {
    for (int64 row = frameRows; row < h; ++row) {
      const int64 reference = row % frameRows;
      ZColor* line = pixels + row * w;
      const ZColor* first = pixels + reference * w;
      for (int x = 0; x < w; ++x) line[x].A = uint8(line[x].A + first[x].A - 128);
    }
  }
  bitmap.SetChanged();
}

// --- ZBitmapSet ------------------------------------------------------------------------

namespace {

ZBitmapOnDemand* Find(const ZStringT<60>& name, ZBitmapRepository* repository) {
  if (repository)
    if (ZBitmapOnDemand* found = repository->Get(name)) return found;
  return ZGlobalsInstance.BitmapRepository.Get(name);
}

}  // namespace

bool ZBitmapSet::LoadGlobalOne(ZStringT<60> name, ZBitmapRepository* repository,
                               const ZColorizationSettings& settings, const ZStringT<60>& folder) {
  ZBitmapOnDemand* bitmap = Find(name, repository);
  if (!bitmap) {
    if (!repository || folder.IsEmpty()) return false;
    std::unique_ptr<ZBitmapOnDemand> created(new ZBitmapOnDemand);
    try {
      created->Preload(ZPathFormat<0>::AppendPath(folder, name), ZColorizationSettings());
    } catch (const ZException&) {
      return false;
    }
    bitmap = created.get();
    repository->Add(name, created.release());
  }
  if (repository && settings.IsActive()) {
    ZStringT<60> key = name;
    key << ZStringT<60>("#") << settings.GetID();
    ZBitmapOnDemand* copy = Find(key, repository);
    if (!copy) {
      std::unique_ptr<ZBitmapOnDemand> created(new ZBitmapOnDemand);
      created->Source = bitmap;
      created->Colorization = settings;
      created->Bitmap.Size = bitmap->Bitmap.Size;
      copy = created.get();
      repository->Add(key, created.release());
    }
    bitmap = copy;
  }
  Insert(0, *bitmap, 0);
  return true;
}

void ZBitmapSet::LoadGlobal(ZStringT<60> name, ZBitmapRepository* repository, const ZColorizationSettings& settings,
                            const ZStringT<60>& folder) {
  if (name.IsEmpty()) return;
  if (!LoadGlobalOne(name, repository, settings, folder)) return;
  int digits = 0;
  while (digits < name.GetLength() && name[name.GetLength() - 1 - digits] >= u'0' &&
         name[name.GetLength() - 1 - digits] <= u'9')
    ++digits;
  ZStringT<60> stem = name;
  int next = 2;
  if (digits >= 2) {
    int64 value = 0;
    for (int i = name.GetLength() - digits; i < name.GetLength(); ++i) {
      value = value * 10 + (name[i] - u'0');
      if (value > 64) value = 64;  // only "beyond 63" matters
    }
    next = int(value) + 1;
  }
  if (digits > 0) stem.Delete(name.GetLength() - digits, digits);
  for (int number = next; number <= 63; ++number) {
    ZStringT<60> variant = stem;
    ZStringT<60> digitsText;
    digitsText.InitializeInt(number);
    variant << digitsText;
    if (!LoadGlobalOne(variant, repository, settings, folder)) return;
  }
}

void ZBitmapSet::Insert(int index, ZBitmapOnDemand& bitmap, char own) {
  index = std::clamp(index, 0, int(Members.size()));
  Members.insert(Members.begin() + index, &bitmap);
  if (own) Owned.emplace_back(&bitmap);
}

ZBitmap* ZBitmapSet::GetBitmap(int size, char allowHalfSize) {
  if (Members.empty()) return nullptr;
  ZBitmapOnDemand* candidate = nullptr;
  size_t index = 0;
  for (; index < Members.size(); ++index) {
    const int width = Members[index]->Bitmap.GetWidth();
    if (width < 8) continue;
    if (index + 1 < Members.size() && width + 2 < size) continue;
    candidate = Members[index];
    break;
  }
  if (!candidate) return &Members.back()->GetBitmap();
  if (allowHalfSize && index == 0) {
    const ZVector2DT<int> s = candidate->Bitmap.Size;
    // A half narrower than 8 would be skipped by every later pick, so the
    // first frame would show it and the next ones the original: never made.
    if (s.x / 2 >= 8 && int64(s.x / 2) + 2 >= size && s.x % 2 == 0 && s.y % 2 == 0) {
      std::unique_ptr<ZBitmapOnDemand> half(new ZBitmapOnDemand);
      half->Bitmap.CreateHalfSized(candidate->GetBitmap());
      half->Loaded = 1;
      ZBitmapOnDemand& kept = *half.release();
      Insert(0, kept, 1);
      return &kept.Bitmap;
    }
  }
  return &candidate->GetBitmap();
}
