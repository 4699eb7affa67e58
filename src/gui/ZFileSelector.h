#pragma once
// ZFileSelector: the directory tree and file list of the file dialog. For
// now the bare control: the folder it shows, the filter it applies (not
// owned) and its options; browsing comes with the file-browsing controls.
// User-interface thread.
#include "core/ZSet.h"
#include "core/ZString.h"
#include "gui/ZControl.h"

class ZFileFilter;

class ZFileSelector : public ZControl {
public:
  ZFileSelector(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& path, const ZFileFilter* filter,
                ZSet<short> options)
      : ZControl(parent, id), Path(path), Filter(filter), Options(options) {}

  ZStringT<60> Path;
  const ZFileFilter* Filter;
  ZSet<short> Options;
};
