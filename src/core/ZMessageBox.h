#pragma once
// The modal message box of the window system: shows the text as the alert's
// message (no title, icon or buttons) and returns when the user has closed
// it, so it blocks the calling thread. Here it goes to the platform stand-in
// (platform/appkit/ZMessageBox.h), which writes to standard error.
#include "core/ZString.h"

void ZShowMessageBox(ZStringT<60> const& text);
