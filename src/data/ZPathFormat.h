#pragma once
// ZPathFormat<0>: text operations on "/"-separated paths held as
// ZStringT<60>. They never touch the file system and never throw (beyond
// std::bad_alloc); only GetCorrectPath reads process state (HOME and the
// working folder). Any thread.
//
// A corrected path is absolute: it begins with "/", holds no "\" and has no
// trailing "/" (except the root itself). The other operations work on any
// text: they neither need nor make corrected paths. The splitting operations
// accept "\" as a separator too; a "\" anywhere outranks every "/" when the
// last separator is sought (a\b/c has the file name b/c).
//
// Text from the operating system (environment, working folder) is decoded
// as UTF-8; the file functions hand paths to it as UTF-8.
#include "core/ZString.h"

template <int Flavour>
class ZPathFormat;

template <>
class ZPathFormat<0> {
public:
  ZPathFormat() = delete;

  // The canonical absolute form: empty gives "/"; "\" becomes "/"; one
  // trailing "/" is removed; a leading "~" is replaced by HOME (nothing when
  // unset, no separator added: "~/x" gives HOME + "/x"); a relative path is
  // put after the corrected working folder and "/" (the root as working
  // folder gives "//" + path). An unreadable working folder counts as the
  // root.
  static ZStringT<60> GetCorrectPath(ZStringT<60> path);

  // folder, one "/", relative; leading ".." steps of relative are resolved
  // against folder ("/a/b" + "../../c" gives "/c", ".." + ".." gives
  // "../.."). "/" + "" gives "", "/" + "/x" gives "/x"; an empty folder
  // gives relative, an empty relative (or "/" or "\") gives folder.
  static ZStringT<60> AppendPath(ZStringT<60> folder, ZStringT<60> relative);

  // Text after the last separator; the whole path when there is none.
  static ZStringT<60> ExtractFileName(const ZStringT<60>& path);
  // The file name without its extension and dot (".profile" gives "").
  static ZStringT<60> ExtractFileNameNoExt(const ZStringT<60>& path);
  // Text before the last separator; "/" when that separator is the first
  // character, when there is none and for the empty path.
  static ZStringT<60> ExtractPath(const ZStringT<60>& path);
  // Text after the last "." of the file name; empty when there is none.
  static ZStringT<60> ExtractExtension(const ZStringT<60>& path);
  // The path without its extension and dot (unchanged without extension).
  static ZStringT<60> ExtractFilePathNoExt(const ZStringT<60>& path);

  // Replaces the text after the last "." of the file name, or appends "."
  // and the extension when the file name has no dot ("a.b/c" with "x" gives
  // "a.b/c.x"). An empty extension leaves a trailing ".".
  static ZStringT<60> ChangeExtension(ZStringT<60> path, const ZStringT<60>& extension);
  // path + "." + extension, unconditionally.
  static ZStringT<60> AppendExtension(ZStringT<60> path, const ZStringT<60>& extension);
  // AppendPath(ExtractPath(path), name): a bare name gives "/" + name.
  static ZStringT<60> ChangeFileName(ZStringT<60> path, const ZStringT<60>& name);

  // path relative to base: empty when equal (case and diacritics ignored);
  // path unchanged for an empty or "/" base and when the two share no
  // leading component; else one ".." per base component after the common
  // ones, then the rest of path ("/a" against "/a/b" gives "..").
  static ZStringT<60> GetRelativePath(const ZStringT<60>& path, const ZStringT<60>& base);
};

namespace ZPrivate {
// 0-terminated text from the operating system (environment, working folder,
// error texts), decoded as UTF-8; null gives the empty string.
ZStringT<60> ZDecodeSystemText(const char* text);
}  // namespace ZPrivate
