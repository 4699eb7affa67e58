#include "graphics/cocoa/ZFileDialog.h"

#include "appkit/NSPasteboard.h"
#include "graphics/cocoa/ZCocoaView.h"

ZStringT<60> ZCocoaShowSystemFileDialog(ZControl&, char save, const ZStringT<60>& title, ZFileFilter*) {
  NSSavePanel* panel = nullptr;
  if (save) {
    panel = NSSavePanel::savePanel();
  } else {
    NSOpenPanel* open = NSOpenPanel::openPanel();
    open->setAllowsMultipleSelection(false);
    open->setCanChooseDirectories(false);
    open->setCanChooseFiles(true);
    open->setFloatingPanel(true);
    panel = open;
  }
  panel->setTitle(ZStringToNSString(title));
  if (panel->runModal() != NSModalResponseOK) return ZStringT<60>();
  return ZStringFromNSString(NSURLPath(panel->URL()));
}
