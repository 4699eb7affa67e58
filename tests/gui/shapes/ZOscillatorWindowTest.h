#pragma once
// Fixture of the oscillator editor's secondary windows: an oscillator editor
// on a shown main window, the window of type W over it, and file dialogs
// logged ("id caption") and scripted (Choose picks; a dialog left open is
// cancelled).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/ZOscillator.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "support/ZDialogWatcher.h"
#include "support/ZFindControl.h"
#include "support/ZShownWindowTest.h"
#include "support/ZTempFolder.h"
#include "support/ZUiTick.h"

template <class W>
class ZOscillatorWindowTest : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    Editor = new ZOscillatorEditor(*Main, ZStringT<60>("Editor"));
    Main->Show();
    System.ModalTurn = [this](ZControl& w) {
      auto* dialog = dynamic_cast<ZFileDialog*>(&w);
      if (!dialog) return;
      Dialogs.push_back(ZDialogNarrow(dialog->ID) + " " + ZDialogNarrow(dialog->Caption));
      if (Choose) Choose(*dialog);
      if (dialog->ModalValue == ZModalNone) dialog->EndModal(ZModalCancel);
    };
  }
  void TearDown() override {
    System.ModalTurn = nullptr;
    if (Window) Window->DestroySystemWindow();
    Window.reset();
    ZTestDrainUi();
    ZShownWindowTest::TearDown();
  }
  // The window over the editor, shown.
  W& OpenWindow() {
    Window = std::make_unique<W>(Oscillator, *Editor);
    Window->Show();
    ZTestDrainUi();
    return *Window;
  }
  ZControl& Control(const std::string& id) {
    ZControl* found = ZFindControl(*Window, id);
    EXPECT_NE(found, nullptr) << id;
    return found ? *found : *Window;
  }

  ZOscillator Oscillator;
  ZOscillatorEditor* Editor = nullptr;
  std::unique_ptr<W> Window;
  ZTempFolder Folder;
  ZDialogWatcher Errors{System};
  std::vector<std::string> Dialogs;
  std::function<void(ZFileDialog&)> Choose;
};
