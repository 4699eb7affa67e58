#pragma once
// ZAudioPlugin::ZCustomEditor: the skinned editor a product builds from its
// definition document: one background picture with skinned controls placed
// on it in the picture's own pixels, each bound to a macro control, a value
// of the plug-in or a command; the layout pass scales them to the window.
//
// User-interface thread: every member runs inside the event dispatch of the
// control that raised it, or under the caller's own catch. The analyser and
// tuner slots of the definition data change only under its lock.
#include <vector>

#include "core/ZEvent.h"
#include "data/ZXmlItem.h"
#include "editor/ZEditorDefinition.h"
#include "editor/ZPluginWindow.h"
#include "graphics/images/ZBitmapRepository.h"
#include "plugin/ZCustomPluginData.h"

class ZBitmapRepository;

class ZAudioPlugin::ZCustomEditor : public ZAudioPlugin::ZPluginWindow {
public:
  // One placed control: where the definition puts it, in definition pixels
  // (inclusive corners), and its scale pair (null for controls without).
  struct ZPlacedControl {
    ZControl* Control = nullptr;
    ZVector2DT<double>* GuiScale = nullptr;
    ZRectT<int> Rect;
  };

  // No caption; the right click opens the context menu's handler.
  ZCustomEditor(ZControl& parent, const ZStringT<60>& name, ZAudioPlugin& plugin, bool flag = false);
  // Makes every macro control forget the editor's controls first; the
  // analysers and tuners stay in the definition data.
  ~ZCustomEditor() override;

  // Builds the editor from the definition (null: the plug-in's definition
  // data, made empty when missing). Throws ZException for an unusable
  // document: "Main image is not available." as it is, a failing "control"
  // element as "Error loading control {0} of type {1}.\n\nError: {2}".
  // Controls made before the failure stay. A Load inside a running Load
  // does nothing.
  void Load(ZXmlItem* item = nullptr);

  // The layout switch: the click queues OnSwitchGUI on the global event
  // processor (the clicked button is destroyed by the switch); the
  // performer steps the layout number, stores it as "GUI" in the global
  // configuration, destroys the controls, analysers and tuners and loads
  // again.
  void OnSwitchGUIHandler(ZOnClickParams& params);
  void OnSwitchGUIPerform(ZOnNotifyParams& params);
  // Every macro control updates its controls, then the plug-in's editor.
  void OnUpdateGUIAllMultiParameters(ZOnNotifyParams& params);

  // --- Layout and painting
  void DeInitializeStyle() override;
  ZSet<char> DetectResizability() override { return ZSet<char>(3); }
  // The layout pass: stores the editor size in the plug-in, fixes a
  // non-resizable window at the default size, scales every placed control
  // by the window width over the background width; when the picture would
  // then be higher than the window, by the heights, the picture at the left.
  void InitializeControl() override;
  // The background variant for the window's width; a remaining bottom band
  // is stretched from the picture's last rows ("BottomStretch") or filled
  // with "BottomColor"; a band right of the picture "BottomColor" or black;
  // black without a background.
  void Paint(ZDrawer& drawer) override;
  // The size corrected to the background's proportion: the height follows
  // the width, for a portrait picture the width follows the height. The
  // products are 64-bit and held within the int range.
  ZVector2DT<int> ModifyResize(ZVector2DT<int> size) override;
  // "ResizingBorderSize" at the current scale.
  int GetCurrentResizingBorderSize() const override;
  // Menus and pop-ups open at the editor's zoom: the last layout's scale
  // over the one of "100%" at the window's DPI factor (1 before a layout).
  double GetZoomForOwnedWindows() override;
  // The default size (background x base scale) and the background size.
  ZVector2DT<int> GetDefaultSize() const;
  ZVector2DT<int> GetBackgroundSize() const;

  // --- Settings exchange: the main preset as one "$" base-64 text line.
  // Each asks for a ".settings" file through the modal file dialog
  // "SaveSettings" and ends doing nothing when it is not confirmed. Copy
  // replaces the file; paste reads any document form and applies it like a
  // preset. File, document and plug-in failures pass as ZException; a
  // failure before the preset is applied changes nothing.
  void CopySettings();
  void PasteSettings();
  // The same text through the system clipboard (no line end); an empty
  // clipboard pastes an empty document. Failures pass as ZException.
  void CopySettingsToClipboard();
  void PasteSettingsFromClipboard();

  // --- Commands. The addresses come from the definition root: "www",
  // "wwwhelp" (default the "www" value), "email" (default ZCompanyEmail).
  void WWW();
  void WWWHelp();
  // A new mail to the support address with the plug-in's name as subject.
  void Email();
  // The support address: the definition's "email", else ZCompanyEmail.
  ZStringT<60> GetSupportAddress() const;
  // Command held: CopySettings; else Option held: PasteSettings; else the
  // active A/B slot is copied into the other. A ZException is shown in the
  // error window and ends the command.
  void CopyAB();

  // Handlers of the command targets' click events ("a" and "b", "copyab",
  // "undo", "redo", "www", "help", "email", "random", "panic") and of the "oversampling" change event. Other
  // failures than CopyAB's go to the event dispatch.
  void OnAB(ZOnClickParams& params);
  void OnCopyAB(ZOnClickParams& params);
  void OnUndo(ZOnClickParams& params);
  void OnRedo(ZOnClickParams& params);
  void OnWWW(ZOnClickParams& params);
  void OnWWWHelp(ZOnClickParams& params);
  void OnEmail(ZOnClickParams& params);
  // Randomises the main preset; mild with Command held.
  void OnRandom(ZOnClickParams& params);
  // The previous and next preset of the preset ID the button keeps under
  // ZAudioPlugin::PresetIDTag.
  void OnPresetPrev(ZOnClickParams& params);
  void OnPresetNext(ZOnClickParams& params);
  void OnPanic(ZOnClickParams& params);
  // The factor 2^n of the oversampling value, then set-up and latency.
  void OnOversamplingChange(ZOnNotifyParams& params);

  // --- Context menu (ZCustomEditorMenu.cpp). Built afresh at every call
  // from the definition's "menu" elements, the fixed commands and the
  // global options, run modally at the mouse, the chosen row carried out.
  // A ZException while building or acting is shown in the error window
  // ("Error"); other exceptions pass to the event dispatch.
  void OnRightClick(ZOnNotifyParams& params);
  // The same for the right click and the "menu" buttons' click.
  void OnRightClick(ZOnClickParams& params);
  // Row ids: sizes 0 .. 4, web, documentation, mail, presets folder and
  // version 200 .. 204, screenshot 210, settings copy 220 and paste 221,
  // options 300 .. 303, definition rows 1000 + k, oversampling 2000 + n.
  static constexpr int64 MenuWWW = 200, MenuHelp = 201, MenuEmail = 202, MenuPresetsFolder = 203,
                         MenuVersion = 204, MenuScreenshot = 210, MenuCopySettings = 220, MenuPasteSettings = 221,
                         MenuGPU = 300, MenuSleepOnSilence = 301, MenuSleepStatus = 302, MenuTabletMode = 303,
                         MenuMultiParameter = 1000, MenuOversampling = 2000;
  // Appends the rows; multis gets the macro controls of the definition's
  // rows in row order (row 1000 + k acts on multis[k]). A "menu" element
  // whose target is neither "oversampling" nor the number of a macro
  // control adds nothing; one without "target" throws ZException.
  void FillContextMenu(ZMenu& menu, std::vector<ZMultiParameter*>& multis);
  // Carries out the row id (negative: nothing). Throws what the action
  // throws.
  void PerformContextMenu(int64 id, const std::vector<ZMultiParameter*>& multis);
  // Documents the controls the current mode hides, then the context menu
  // and the preset window as sub-windows of the editor's page.
  void ForwardGenerateDoc(ZDocumentationContext& context) override;
  // Each documented control the current mode hides (the delay's Time in
  // SYNC mode), shown in its place meanwhile; the editor is left as it was.
  // Throws what the documentation throws.
  void DocumentHiddenControls(ZDocumentationContext& context);

  ZAudioPlugin& GetPlugin() const { return *Plugin; }

  bool Flag;
  ZBitmapSet Background;
  int32 BottomStretch = 0;
  int32 Height = 0;
  ZColor BottomColor = ZColor(0, 0, 0, 0);
  bool AllowEnlarging = true;
  bool AllowCentering = false;
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnSwitchGUI;
  std::vector<ZPlacedControl> PlacedControls;
  // Definition pixels to window pixels at "100%" on a screen of DPI factor
  // 1: the pictures are drawn at twice the size they show.
  static constexpr double DefaultScalePerDPI = 0.5;
  // Definition pixels to window pixels at the default size (0 until the
  // first Load) and in the last layout pass.
  ZVector2DT<double> BaseScale = ZVector2DT<double>(0, 0);
  ZVector2DT<double> CurrentScale = ZVector2DT<double>(0, 0);
  ZVector2DT<int> BackgroundOrigin;
  ZVector2DT<int> BackgroundFar = ZVector2DT<int>(-1, -1);
  // The images the controls load from (the product's, in the globals).
  ZBitmapRepository* Repository;
  // Runs of Load under way (the re-entry guard) and finished loads.
  int LoadCount = 0;
  int FinishedLoads = 0;

private:
  struct ZLoadState;
  void LoadControl(ZXmlItem& element, ZLoadState& state);
  void BindMultiParameter(ZLoadState& state);
  void BindCommand(ZLoadState& state);
  void SizeOnFirstLoad();
};
