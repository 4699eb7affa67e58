// Face descriptors, the installed faces and their cache file.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringList.h"
#include "data/ZBuffer.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "graphics/ZFont.h"

namespace {

// Style names that leave the bare family name.
bool IsPlainStyleName(const ZStringT<60>& style) {
  // A match is Compare returning 0 against one of these three strings; any other style string is
  // appended to the face name by SetFace.
  return style.Compare(ZStringT<60>("regular")) == 0 || style.Compare(ZStringT<60>("italic")) == 0 ||
         style.Compare(ZStringT<60>("bold")) == 0;
}

// The order of the face list: face name, then upright before italic, then
// regular before bold.
int CompareFontDescriptors(const ZFontDescriptor& a, const ZFontDescriptor& b) {
  // Faces compare over their whole length first. GetSystemFontDescriptor relies on this order to
  // binary-search a face and then walk its neighbours.
  const int c = ZStringT<60>::CompareStrings(a.Face, 0, b.Face, 0, 0x7fffffff);
  if (c != 0) return c;
  // A set flag sorts after a clear one, so one face's entries run regular, bold, italic, bold
  // italic.
  if ((a.Italic != 0) != (b.Italic != 0)) return a.Italic ? 1 : -1;
  if ((a.Bold != 0) != (b.Bold != 0)) return a.Bold ? 1 : -1;
  return 0;
}

// Appends the font files of a folder and its sub-folders as full paths.
void CollectFontFiles(const ZStringT<60>& folder, const ZFileFilter& filter, ZStringList& paths) {
  // An empty or missing folder adds nothing instead of failing; GetFileList appends, so several
  // folders gather into one list.
  if (folder.IsEmpty() || !ZFile::IsDirectory(folder)) return;
  ZFile::GetFileList(0, 1, ZStringT<60>(), folder, 1, paths, &filter, nullptr);
}

}  // namespace

// Counts FreeType opens made while scanning; faces taken from the cache do not add to it.
int ZFont::ScannedFileOpens = 0;

// Face becomes the family name, plus the style name unless IsPlainStyleName accepts it. Italic and
// Bold come from FreeType's style flags, not from the name. For example, family "DejaVu Sans" with
// style "Condensed" gives "DejaVu Sans Condensed". A face without a family name throws;
// ReScanSystemFonts catches that through ZGuard and drops the file.
void ZFontDescriptor::SetFace(FT_Face face) {
  if (!face->family_name) throw ZException("", "Invalid font family name.");
  Face = static_cast<const char*>(face->family_name);
  if (face->style_name && face->style_name[0]) {
    const ZStringT<60> style(static_cast<const char*>(face->style_name));
    if (!IsPlainStyleName(style)) Face << ZStringT<60>(" ") << style;
  }
  Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
  Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 1 : 0;
}

void ZFontDescriptor::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    item.SetAttribute("Path", ZVariant(Path));
    item.SetAttribute("Face", ZVariant(Face));
    if (Italic) item.SetAttribute("I", ZVariant(char(1)));
    if (Bold) item.SetAttribute("B", ZVariant(char(1)));
    return;
  }
  if (item.HasAttribute("Path")) Path = item.GetAttribute().GetString();
  if (item.HasAttribute("Face")) Face = item.GetAttribute().GetString();
  Italic = item.HasAttribute("I") && item.GetAttribute().GetInt8() != 0 ? 1 : 0;
  Bold = item.HasAttribute("B") && item.GetAttribute().GetInt8() != 0 ? 1 : 0;
}

// The flag is set before scanning, so later calls skip the scan even when it found nothing or
// failed.
void ZFont::ScanSystemFonts() {
  if (SystemFontsScanned) return;
  SystemFontsScanned = 1;
  ReScanSystemFonts();
}

void ZFont::ReScanSystemFonts() {
  ZGuard("ZFont::ReScanSystemFonts", [] {
    const ZFileFilter filter(ZStringT<60>("ttf;otf"));
    ZStringList paths;
    // When the module's own Fonts folder yields any file, the system folders are not searched at
    // all.
    CollectFontFiles(ZModuleDataFolders::GetDataPath_Global("Fonts"), filter, paths);
    if (paths.GetCount() == 0) {
      // The system's folders stand in for the platform's three: all users
      // (which Get makes when missing), the distribution's, the user's. A
      // folder that cannot be reached adds nothing.
      ZGuard("ZFont::ReScanSystemFonts", [&] {
        CollectFontFiles(ZFile::SystemPath::Get(ZFile::SystemPath::Fonts), filter, paths);
      });
      CollectFontFiles(ZStringT<60>("/usr/share/fonts"), filter, paths);
      CollectFontFiles(ZPathFormat<0>::GetCorrectPath(ZStringT<60>("~/.local/share/fonts")), filter, paths);
    }
    // Sorted so each cached path can be binary-searched and removed, leaving only files the cache
    // does not describe.
    paths.Sort();

    ZXmlItem document(ZStringT<60>("ZSystemFontCacheAll"));
    const ZStringT<60> cachePath =
        ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>(SystemFontCacheName), 0);

    // Faces described by the cache are taken without opening their files;
    // entries whose file is gone leave the document.
    ZGuard("Load font cache", [&] {
      document.Load(cachePath);
      ZXmlItem* next = nullptr;
      // next is read before the item may be deleted, so deleting does not break the walk.
      for (ZXmlItem* item = document.GetChildren().GetFirst(); item; item = next) {
        next = item->GetNext();
        if (item->Name.Compare(ZStringT<60>("Font")) != 0) continue;
        const int index = paths.BinarySearch(item->GetAttribute("Path", ZStringT<60>()));
        if (index < 0) {
          // Entries for vanished files leave only the in-memory document; the file is rewritten
          // only when a new face was added.
          item->Delete();
          continue;
        }
        ZFontDescriptor* descriptor = SystemFonts.Add(new ZFontDescriptor);
        ZXmlStore store(*item, 0);
        descriptor->Store(store);
        // Removing the matched path keeps the loop below from opening this file again.
        paths.Delete(index, 0, 0);
      }
    });
    // A damaged document may have been read in part: only Font items count.
    document.Name = "ZSystemFontCacheAll";

    int added = 0;
    for (const ZStringT<60>& path : paths) {
      FT_Face face = nullptr;
      {
        // FreeType calls run under the global FontLock, which is released between files.
        ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
        // Without a library the remaining files are skipped, but cached faces are kept and the
        // list is still sorted.
        if (!Library) break;
        ++ScannedFileOpens;
        const ZBuffer name = path.GetASCII(1);
        // A file FreeType cannot open is neither listed nor cached, so the next scan tries it
        // again.
        if (FT_New_Face(Library, reinterpret_cast<const char*>(name.GetData()), 0, &face) != 0) continue;
      }
      ZFontDescriptor* descriptor = new ZFontDescriptor;
      descriptor->Path = path;
      // described is false when SetFace threw. The face is closed either way before the descriptor
      // is kept or deleted.
      const bool described = ZGuard("ZFont::ReScanSystemFonts", [&] { descriptor->SetFace(face); });
      {
        ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
        FT_Done_Face(face);
      }
      if (!described) {
        delete descriptor;
        continue;
      }
      SystemFonts.Add(descriptor);
      ZXmlItem* item = new ZXmlItem(ZStringT<60>("Font"));
      document.AddChild(item);
      ZXmlStore store(*item, ZXmlStore::Saving);
      descriptor->Store(store);
      ++added;
    }
    if (added > 0) ZGuard("Save font cache", [&] { document.SaveZBX(cachePath, 0); });

    // Cached and new descriptors arrive in path order; lookups need face order, so the sort comes
    // last.
    SystemFonts.MergeSort(CompareFontDescriptors);
  });
}

// Binary search lands on some entry of the face, and stepping back reaches the first of its run.
// The run is then searched for the exact bold and italic pair. Without a match, acceptOtherStyle
// takes the run's first entry, the least styled one the list holds; otherwise it throws.
void ZFont::GetSystemFontDescriptor(const ZStringT<60>& face, char bold, char italic, char acceptOtherStyle,
                                    ZFontDescriptor& out) {
  // Same first-call scan as ScanSystemFonts.
  if (!SystemFontsScanned) {
    SystemFontsScanned = 1;
    ReScanSystemFonts();
  }
  auto byFace = [&](int index, const ZStringT<60>& name) {
    return ZStringT<60>::CompareStrings(SystemFonts[index]->Face, 0, name, 0, 0x7fffffff);
  };
  int first = ZAlgorithms::BinarySearch<1>(0, SystemFonts.GetCount() - 1, byFace, face, 0);
  if (first < 0) throw ZException("", ZStringFormatter("Font {0} was not found in the system.").arg(face).GetString());
  while (first > 0 && byFace(first - 1, face) == 0) --first;
  const ZFontDescriptor* chosen = nullptr;
  for (int i = first; i < SystemFonts.GetCount() && byFace(i, face) == 0; ++i) {
    const ZFontDescriptor& d = *SystemFonts[i];
    if ((d.Bold != 0) == (bold != 0) && (d.Italic != 0) == (italic != 0)) {
      chosen = &d;
      break;
    }
  }
  if (!chosen) {
    if (!acceptOtherStyle)
      throw ZException(
          "", ZStringFormatter("Font {0} was not found in the system with correct styles.").arg(face).GetString());
    chosen = SystemFonts[first];
  }
  out.Path = chosen->Path;
  out.Face = chosen->Face;
  out.Italic = chosen->Italic;
  out.Bold = chosen->Bold;
}
