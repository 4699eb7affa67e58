// Path text operations.
#include "data/ZPathFormat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/ZStringList.h"
#include "data/ZBuffer.h"

namespace {

using Path = ZStringT<60>;

// Index of the last c in text at or before from, or -1.
int LastIndexOf(const Path& text, ZChar c, int from) {
  for (int i = from; i >= 0; --i)
    if (text[i] == c) return i;
  return -1;
}

// The last "\" when the path has one, else the last "/", else -1.
int LastSeparator(const Path& path) {
  const int last = path.GetLength() - 1;
  const int backslash = LastIndexOf(path, u'\\', last);
  return backslash >= 0 ? backslash : LastIndexOf(path, u'/', last);
}

bool EndsWith(const Path& text, ZChar c) { return !text.IsEmpty() && text[text.GetLength() - 1] == c; }

// The working folder, or the empty string when it cannot be read (no
// fixed-size buffer: deep folders are read whole).
Path ReadWorkingFolder() {
  size_t size = 256;
  for (;;) {
    char* buffer = static_cast<char*>(std::malloc(size));
    if (!buffer) return Path();
    if (getcwd(buffer, size)) {
      Path folder = ZPrivate::ZDecodeSystemText(buffer);
      std::free(buffer);
      return folder;
    }
    const int error = errno;
    std::free(buffer);
    if (error != ERANGE || size > (size_t(1) << 24)) return Path();
    size *= 2;
  }
}

// Splits the name of a path into stem and extension at its last dot.
void SplitFileName(const Path& path, Path* stem, Path* extension) {
  // One pass over the path (folder listings split every name): the name
  // begins after LastSeparator, its extension after its last dot.
  const int n = path.GetLength();
  int backslash = -1, slash = -1, dot = -1;
  for (int i = 0; i < n; ++i) {
    const ZChar c = path[i];
    if (c == u'\\')
      backslash = i;
    else if (c == u'/')
      slash = i;
    else if (c == u'.')
      dot = i;
  }
  const int start = (backslash >= 0 ? backslash : slash) + 1;
  if (dot < start) dot = -1;
  if (stem)
    *stem = dot >= 0 ? path.GetSubString(start, dot - start) : start > 0 ? path.GetSubString(start, n - start) : path;
  if (extension) *extension = dot < 0 ? Path() : path.GetSubString(dot + 1, n - dot - 1);
}

}  // namespace

ZStringT<60> ZPrivate::ZDecodeSystemText(const char* text) {
  ZStringT<60> result;
  if (!text) return result;
  ZBuffer bytes;
  bytes.Attach(const_cast<char*>(text), (long long)std::strlen(text));
  result.SetUTF8(bytes);
  return result;
}

ZStringT<60> ZPathFormat<0>::GetCorrectPath(ZStringT<60> path) {
  if (path.IsEmpty()) return "/";
  path.ReplaceAll(u'\\', u'/');
  if (path.GetLength() > 1 && EndsWith(path, u'/')) path.Delete(path.GetLength() - 1, 1);
  if (path[0] == u'/') return path;
  if (path[0] == u'~') {
    path.Delete(0, 1);
    Path home = ZPrivate::ZDecodeSystemText(std::getenv("HOME"));
    home << path;
    return home;
  }
  Path folder = ReadWorkingFolder();
  // Only an absolute folder is corrected further, so this cannot recurse
  // again.
  folder = folder.IsEmpty() || folder[0] != u'/' ? Path("/") : GetCorrectPath(folder);
  folder << Path("/") << path;
  return folder;
}

ZStringT<60> ZPathFormat<0>::AppendPath(ZStringT<60> a, ZStringT<60> b) {
  if (a.GetLength() == 1 && (a[0] == u'/' || a[0] == u'\\')) {
    if (b.IsEmpty() || b[0] == u'/') return b;
    a << b;
    return a;
  }
  if (a.IsEmpty()) return b;
  if (b.IsEmpty() || (b.GetLength() == 1 && (b[0] == u'/' || b[0] == u'\\'))) return a;
  if (!EndsWith(a, u'/')) a << Path("/");
  if (b[0] == u'/') b.Delete(0, 1);

  // Leading parent steps of b climb out of a.
  auto isParentStep = [](const Path& text) {
    return text.GetLength() >= 2 && text[0] == u'.' && text[1] == u'.' &&
           (text.GetLength() == 2 || text[2] == u'/');
  };
  while (a.GetLength() >= 2 && isParentStep(b)) {
    const int n = a.GetLength();
    // a already ends in a ".." step of its own: nothing to climb out of.
    if (n >= 3 && a[n - 3] == u'.' && a[n - 2] == u'.' && a[n - 1] == u'/' && (n == 3 || a[n - 4] == u'/'))
      break;
    b.Delete(0, 3);
    const int slash = LastIndexOf(a, u'/', n - 2);
    if (slash < 0) {
      a = Path();
      break;
    }
    a.Delete(slash + 1, n);
  }
  a << b;
  return a;
}

ZStringT<60> ZPathFormat<0>::ExtractFileName(const ZStringT<60>& path) {
  const int separator = LastSeparator(path);
  return separator < 0 ? path : path.GetSubString(separator + 1, path.GetLength());
}

ZStringT<60> ZPathFormat<0>::ExtractFileNameNoExt(const ZStringT<60>& path) {
  Path stem;
  SplitFileName(path, &stem, nullptr);
  return stem;
}

ZStringT<60> ZPathFormat<0>::ExtractPath(const ZStringT<60>& path) {
  const int separator = LastSeparator(path);
  return separator > 0 ? path.GetSubString(0, separator) : Path("/");
}

ZStringT<60> ZPathFormat<0>::ExtractExtension(const ZStringT<60>& path) {
  Path extension;
  SplitFileName(path, nullptr, &extension);
  return extension;
}

ZStringT<60> ZPathFormat<0>::ExtractFilePathNoExt(const ZStringT<60>& path) {
  const Path extension = ExtractExtension(path);
  if (extension.IsEmpty()) return path;
  return path.GetSubString(0, path.GetLength() - extension.GetLength() - 1);
}

ZStringT<60> ZPathFormat<0>::ChangeExtension(ZStringT<60> path, const ZStringT<60>& extension) {
  const int separator = LastSeparator(path);
  const int dot = LastIndexOf(path, u'.', path.GetLength() - 1);
  if (dot >= 0 && dot >= (separator < 0 ? 0 : separator))
    path.Delete(dot + 1, path.GetLength());
  else
    path << Path(".");
  path << extension;
  return path;
}

ZStringT<60> ZPathFormat<0>::AppendExtension(ZStringT<60> path, const ZStringT<60>& extension) {
  path << Path(".") << extension;
  return path;
}

ZStringT<60> ZPathFormat<0>::ChangeFileName(ZStringT<60> path, const ZStringT<60>& name) {
  return AppendPath(ExtractPath(path), name);
}

ZStringT<60> ZPathFormat<0>::GetRelativePath(const ZStringT<60>& path, const ZStringT<60>& base) {
  if (path.Compare(base) == 0) return Path();
  if (base.IsEmpty() || (base.GetLength() == 1 && base[0] == u'/')) return path;
  ZStringList pathParts, baseParts;
  path.Split(u'/', pathParts);
  base.Split(u'/', baseParts);
  const int shorter = pathParts.GetCount() < baseParts.GetCount() ? pathParts.GetCount() : baseParts.GetCount();
  int common = 0;
  while (common < shorter && pathParts[common].Compare(baseParts[common]) == 0) ++common;
  if (common == 0) return path;
  Path result;
  for (int i = common; i < baseParts.GetCount(); ++i) result = AppendPath(result, "..");
  for (int i = common; i < pathParts.GetCount(); ++i) result = AppendPath(result, pathParts[i]);
  return result;
}
