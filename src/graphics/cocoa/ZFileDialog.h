#pragma once
// The platform's open and save panels behind the toolkit's
// ZFileDialog::ShowSystemFileDialog (the window system's registration
// installs it there). Main thread; never throws.
#include "gui/dialogs/ZFileDialog.h"

ZStringT<60> ZCocoaShowSystemFileDialog(ZControl& parent, char save, const ZStringT<60>& title, ZFileFilter* filter);
