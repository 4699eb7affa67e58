#pragma once
// ZFileDialog: the platform's open and save panels. The parent window and
// the filter do not influence the system panel. Main thread only (runs a
// modal loop); never throws.
#include "core/ZString.h"

class ZControl;
class ZFileFilter;

class ZFileDialog {
public:
  // The chosen path; empty when cancelled. save: a save panel, else an
  // open panel for one existing file.
  static ZStringT<60> ShowSystemFileDialog(ZControl& parent, char save, const ZStringT<60>& title,
                                           ZFileFilter* filter);
};
