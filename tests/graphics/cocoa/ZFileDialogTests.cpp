/*
 * Checks ZFileDialog::ShowSystemFileDialog against scripted NSSavePanel answers. Each dialog shown
 * takes the next scripted result and path, and LastPanel exposes how that panel was set up. Mode 0
 * gives an open panel for a single file, while mode 1 gives a save panel.
 */
#include "graphics/cocoa/ZFileDialog.h"

#include <gtest/gtest.h>

#include "appkit/NSPasteboard.h"
#include "graphics/cocoa/ZCocoaView.h"
#include "gui/ZControl.h"

namespace ZFileDialogTests {
namespace {

struct Parent : ZControl {};

TEST(FileDialog, PanelsAnswerFromTheScript) {
  Parent parent;
  // Two scripted answers: OK with a UTF-8 path, then Cancel.
  NSSavePanel::Script = {{NSModalResponseOK, "/Users/z/Music/take \xC3\xA9.wav"}, {NSModalResponseCancel, ""}};
  const ZStringT<60> chosen = ZFileDialog::ShowSystemFileDialog(parent, 0, ZStringT<60>("Open sample"), nullptr);
  EXPECT_EQ(ZStringToNSString(chosen), "/Users/z/Music/take \xC3\xA9.wav");
  const NSSavePanel* open = NSSavePanel::LastPanel();
  EXPECT_FALSE(open->Save);
  EXPECT_FALSE(open->AllowsMultipleSelection);
  EXPECT_FALSE(open->CanChooseDirectories);
  EXPECT_TRUE(open->CanChooseFiles);
  EXPECT_TRUE(open->FloatingPanel);
  EXPECT_EQ(open->Title, "Open sample");

  // A cancelled save panel gives an empty text, as does an empty script.
  EXPECT_TRUE(ZFileDialog::ShowSystemFileDialog(parent, 1, ZStringT<60>("Save"), nullptr).IsEmpty());
  EXPECT_TRUE(NSSavePanel::LastPanel()->Save);
  // The script is used up by now, so the third dialog also returns empty text.
  EXPECT_TRUE(ZFileDialog::ShowSystemFileDialog(parent, 1, ZStringT<60>("Save"), nullptr).IsEmpty());
}

}  // namespace
}  // namespace ZFileDialogTests
