#pragma once
// The product's own editor opened as a host opens it, over the recording
// window system: laid out at a window size, painted whole through the
// software drawer, and driven by input records injected into its window
// as the platform's view delivers them (positions in window pixels,
// buttons and modifiers in the flags and in the system's held buttons).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/ZFile.h"
#include "editor/ZCustomEditor.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZRenderer.h"
#include "gui/ZSystemEventParams.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZMultiParameter.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZUiTick.h"

namespace ZProductEditorTest {

// Points the user's folders at home (for as long as environment lives;
// reset the system paths again afterwards) and makes the product's preset
// folder there, which it returns.
inline std::string UsePresetFolderIn(const std::string& home, ZScopedEnvironment& environment) {
  environment.Set("HOME", home);
  environment.Unset("XDG_DATA_HOME");
  ZFile::SystemPath::ResetForTesting();
  const std::string presets = home + "/Documents/Pellwick/Vandrell";
  // The factory folder there and emptied: the folder holds what the test puts in it.
  std::filesystem::create_directories(presets + "/Factory");
  return presets;
}

// The recording system at a display's DPI factor.
class ScaledWindowSystem : public ZRecordingWindowSystem {
public:
  double DPI = 1.0;
  double GetDPIFactor(ZControl&) override { return DPI; }
};

// Indices of the product's placed controls (document order of the
// definition's "control" elements).
enum PlacedIndex {
  PresetName = 0,
  PresetPrev = 1,
  PresetNext = 2,
  WWWButton = 3,
  SlotA = 4,
  SlotB = 5,
  CopyButton = 6,
  UndoButton = 7,
  RedoButton = 8,
  LimiterMenu = 9,
  BypassSwitch = 10,
  InUnits = 11,
  OutUnits = 12,
  MixSlider = 13,
  Pad = 14,
  DelaySwitch = 15,
  TimeImage = 16,
  TimeUnits = 17,
  SyncImage = 18,
  SyncMenu = 19,
  ModeImage = 20,
  ModeMenu = 21,
  FeedbackImage = 22,
  FeedbackUnits = 23,
  DiceSwitch = 24
};

class ProductEditorFixture : public AudioPluginFixture {
protected:
  ZWindowsModule Module;
  ScaledWindowSystem System;
  ZFlatTestStyle Style;
  // The product; owned here unless a host adapter owns it.
  ZCustomPlugin* Plugin = nullptr;
  std::unique_ptr<ZCustomPlugin> OwnedPlugin;
  std::unique_ptr<ZAudioPlugin::ZPluginWindow> Window;
  ZAudioPlugin::ZCustomEditor* Editor = nullptr;

  void SetUp() override { Module.DefaultStyle = &Style; }
  void TearDown() override {
    if (Editor) Close();
    Module.DefaultStyle = nullptr;
  }

  // Makes the product and its editor on a display of that DPI factor and
  // lays it out at its default size.
  void Open(double dpi = 1.0) {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    OwnedPlugin = std::make_unique<ZCustomPlugin>(params);
    OwnedPlugin->InitializePlugin();
    OpenOn(*OwnedPlugin, dpi);
  }
  // The editor of an initialised product someone else owns.
  void OpenOn(ZCustomPlugin& plugin, double dpi = 1.0) {
    System.DPI = dpi;
    Plugin = &plugin;
    Window.reset(Plugin->CreatePluginWindowObject(Plugin->GetEditorParentControl(), ZStringT<60>("Editor")));
    Editor = &dynamic_cast<ZAudioPlugin::ZCustomEditor&>(*Window);
    Editor->Style = &Style;
    Editor->HasSystemWindow = true;
    Editor->Initialized = true;
    if (!Editor->Renderer) Editor->Renderer = new ZRenderer_ToWindow;
    Resize(Editor->GetDefaultSize());
  }
  void Close() {
    Editor->HasSystemWindow = false;
    Plugin->DestroyEditorContents();
    Window.reset();
    Editor = nullptr;
    Plugin = nullptr;
    OwnedPlugin.reset();
  }
  // A window size as a host's resize hands it: corrected to the picture's
  // proportion, then laid out.
  void Resize(ZVector2DT<int> size) {
    Editor->SetSize(Editor->ModifyResize(size));
    Editor->InitializeControl();
    for (int i = 0; i < Editor->Children.GetCount(); ++i) Editor->Children[i]->InitializeControl();
  }
  ZAudioPlugin::ZMultiParameter& Multi(int oneBased) { return *Plugin->GetMultiParameters()[oneBased - 1]; }
  void UpdateAll() {
    for (ZAudioPlugin::ZMultiParameter* multi : Plugin->GetMultiParameters()) multi->UpdateGUI(false);
  }

  // The whole frame at the window's size.
  ZBitmap Paint() {
    const ZVector2DT<int> size = Editor->GetEffectiveSize();
    ZBitmap frame;
    frame.Create(size);
    ZDrawerToZBitmap drawer(&frame);
    System.Drawer = &drawer;
    Editor->WholeFramePainting = true;
    Editor->PerformPaintDispatch();
    Editor->WholeFramePainting = false;
    System.Drawer = nullptr;
    return frame;
  }

  ZControl& Placed(PlacedIndex index) { return *Editor->PlacedControls[size_t(index)].Control; }
  // A point of a placed control in window pixels, as fractions of its size.
  ZVector2DT<int> At(PlacedIndex index, double fx = 0.5, double fy = 0.5) {
    ZControl& c = Placed(index);
    ZVector2DT<int> p(int(c.GetEffectiveSize().x * fx), int(c.GetEffectiveSize().y * fy));
    for (ZControl* up = &c; up && up != Editor; up = up->Parent) {
      p.x += up->Pos.x;
      p.y += up->Pos.y;
    }
    return p;
  }

  // One input record into the editor's window; the system holds the
  // buttons and modifiers of flags meanwhile (the commands read them
  // there), and what the record queued runs.
  int Inject(int type, ZVector2DT<int> position, int flags = 0, int wheel = 0) {
    ZSystemEventParams e;
    e.control = Editor;
    e.type = type;
    e.position = position;
    e.flags = uint8(flags);
    e.wheelDelta = wheel;
    System.Buttons = flags;
    System.Pointer = ZVector2DT<int>(position.x + Editor->Pos.x, position.y + Editor->Pos.y);
    const int answer = Editor->EventDispatcher(e);
    ZTestDrainUi();
    return answer;
  }
  // Pointer moved there, pressed and released with the modifiers.
  void Click(ZVector2DT<int> p, int modifiers = 0) {
    Inject(ZSystemEventParams::MouseMove, p, modifiers);
    Inject(ZSystemEventParams::LeftButtonDown, p, ZSystemEventParams::ButtonLeft | modifiers);
    Inject(ZSystemEventParams::LeftButtonUp, p, modifiers);
    Inject(ZSystemEventParams::MouseMove, Away);
  }
  // A point over no control.
  static constexpr ZVector2DT<int> Away = ZVector2DT<int>(2, 2);
  void Click(PlacedIndex index, int modifiers = 0) { Click(At(index), modifiers); }
};

}  // namespace ZProductEditorTest
