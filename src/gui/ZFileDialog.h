#pragma once
// ZFileDialog: the toolkit's window for choosing a file to load or a name
// to save to (a path line, a file selector, a file-name line in save mode, a
// Filter button for several file types, a panel for the caller's controls,
// Ok and Cancel), and the platform's own open and save panels. The dialog
// is a window of its own under the module's root control; its state file is
// named after "File_" and its identifier, so dialogs of one identifier share
// it. User-interface thread.
#include "core/ZEvent.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "data/ZFile.h"
#include "gui/ZControl.h"

class ZButton;
class ZEdit;
class ZFileSelector;
class ZMenu;

class ZFileDialog : public ZWindow {
public:
  // DialogFlags bits.
  enum : uint8 { SaveMode = 1, DialogInitialized = 2 };

  // A hidden dialog with its content built, owned by owner's window (none
  // when owner is the module's root control). The filter is borrowed and
  // must outlive the dialog. The window system's and Init's failures pass
  // through, with everything built so far destroyed.
  ZFileDialog(ZControl& owner, const ZStringT<60>& id, char saveMode, const ZStringT<60>& caption,
              const ZFileFilter& filter, const ZStringT<60>& path, ZSet<short> options);
  ~ZFileDialog() override;

  // Builds the content: the path line, the file selector filling the
  // client area, the file-name line in save mode only, the custom panel;
  // sets Filter, FilterIndex and DialogFlags.
  void Init(char saveMode, const ZStringT<60>& path, const ZFileFilter* filter, ZSet<short> options);

  // The platform's open or save panel; the chosen path, empty when
  // cancelled. Defined with the window system. Main thread; never throws.
  static ZStringT<60> ShowSystemFileDialog(ZControl& parent, char save, const ZStringT<60>& title,
                                           ZFileFilter* filter);

  // Children of the dialog (owned through Children); the fields only refer
  // to them.
  ZEdit* PathEdit = nullptr;
  ZFileSelector* FileSelector = nullptr;
  ZEdit* FileNameEdit = nullptr;
  ZButton* FilterButton = nullptr;
  ZControlContainer* CustomPanel = nullptr;
  // Owned: the menu of file types, made anew at each Filter click.
  ZMenu* FilterMenu = nullptr;
  const ZFileFilter* Filter = nullptr;
  int32 FilterIndex = 0;
  ZFileFilter CurrentFilter;
  uint8 DialogFlags = 0;
  ZButton* OkButton = nullptr;
  ZButton* CancelButton = nullptr;
  // Queued with the dialog when a file (not a folder) is double-clicked,
  // before the dialog ends with Ok.
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnFileDoubleClick;

private:
  void DestroyOwnFields();
};
