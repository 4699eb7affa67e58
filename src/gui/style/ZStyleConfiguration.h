#pragma once
// The style configuration window: the user picks a style, a size, the five
// main colours, inversion and upper-case labels, and colour schemes. Every
// change is applied to the live style at once and every window of the
// style is re-initialised; "Cancel" re-applies the configuration the style
// had when the window was built. The window never writes the style settings
// file. Made by ZTexturedStyle::ShowConfiguration; its caller shows it
// (DoModal or ShowModal) and deletes it. "Ok" ends it with ZModalOk,
// "Cancel" with ZModalCancel.
//
// User-interface thread only. The handlers catch nothing: a ZException of
// loading a configuration or initialising the style passes to whoever
// executed the event.
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "data/ZXmlItem.h"
#include "graphics/ZColor.h"
#include "gui/ZControl.h"
#include "gui/style/ZBaseStylePresetManager.h"
#include "gui/values/ZValueList.h"

class ZBaseStyle;
class ZButton;
class ZCaptionButton;
class ZColorSelectButton;
class ZPanel;
class ZSelector;
class ZTexturedStyle;
template <class T>
struct ZOnItemParams;

// The sizes the window offers: names and the matching scales in percent.
struct ZTexturedStyleSizes {
  static constexpr int Count = 11;
  static constexpr const char* Names[Count] = {"60%",  "80%",  "90%",  "100%", "120%", "140%",
                                               "160%", "180%", "200%", "250%", "300%"};
  static constexpr int32 Sizes[Count] = {60, 80, 90, 100, 120, 140, 160, 180, 200, 250, 300};
  // The first entry at least scale (a factor, 1.0 = 100 %) in whole percent;
  // a larger scale than the last entry gives "90%".
  static int IndexOf(double scale);
};

// What any style's configuration window shares: the window, the style's
// colour-scheme library, the configuration saved at construction, applying
// a change and "Cancel".
class ZBaseStyleConfiguration : public ZWindow {
public:
  // A window of caller's module, owned by caller's window (none when caller
  // is a module's root control), painted with style, not shown. Takes the
  // style's configuration for "Cancel". Throws what making the window and
  // SaveConfiguration throw.
  ZBaseStyleConfiguration(ZControl& caller, ZBaseStyle& style);
  ~ZBaseStyleConfiguration() override;

  // Applies the window's state to the style.
  virtual void UpdateStyle(bool styleChanged, bool presetLoaded) = 0;
  // Re-initialises the style and every window of it after a change (making
  // the module's style private first when asked); the manager's window
  // never shrinks because of it.
  void UpdateChange(bool makePrivate);

  void OnStylePresetChange(ZOnNotifyParams& params);
  // Re-applies the saved configuration, then ends the run with ZModalCancel.
  void OnCancel(ZOnClickParams& params);

  bool Changed = false;
  ZBaseStylePresetManager PresetManager;
  ZXmlItem SavedConfiguration{ZStringT<60>("StyleConfiguration")};

protected:
  // The module owning the window's main style replaces it with a style it
  // may change (a private copy while others share it). The window and the
  // scheme manager follow a copy, so the copy is what gets changed and not
  // the style the other users keep. Answers the style to change.
  ZStyle& MakeStylePrivate();
  ZWindowsModule* GetStyleModule();
};

// The textured style's window: a style list, the size, the colour panel
// with its scheme, Invert and Upper-case caption buttons, Ok and Cancel.
class ZTexturedStyleConfiguration : public ZBaseStyleConfiguration {
public:
  // Builds the controls; throws what building them throws.
  ZTexturedStyleConfiguration(ZControl& caller, ZTexturedStyle& style);
  ~ZTexturedStyleConfiguration() override;

  // Writes the window's state into the style's configuration (or, after a
  // scheme was loaded, keeps what the scheme put there), applies it, and
  // after a style change or a scheme shows the style's colours and flags.
  void UpdateStyle(bool styleChanged, bool presetLoaded) override;
  // The scheme library follows the style selected in the list.
  void UpdateSelectedStyle();
  // The name selected in the style list; empty without styles.
  ZStringT<60> GetSelectedStyleName() const;

  void OnStyleChange(ZOnNotifyParams& params);
  void OnStyleResizeChange(ZOnNotifyParams& params);
  void OnStyleSettingsChange(ZOnNotifyParams& params);
  void OnStyleSettingsChange(ZOnItemParams<ZCaptionButton*>& params);

  static constexpr const char* ColorNames[5] = {"Background", "Title & border", "Text & shapes", "Highlights",
                                                "Inactive window overlay"};

  ZTexturedStyle* TexturedStyle;
  ZSelector* StyleSelector = nullptr;
  ZStringList StyleNames;
  ZValueStaticStringList SizeValue;
  // Bound to the caption buttons (their switched state is a char).
  char InvertColors = 0;
  char EnableUpperCase = 0;
  ZColor Colors[5];

  // Not owned (children of the window and its panels).
  ZSelector* ResizeSelector = nullptr;
  ZPanel* ColorPanel = nullptr;
  ZColorSelectButton* ColorButtons[5] = {};
  ZCaptionButton* InvertButton = nullptr;
  ZCaptionButton* UpperCaseButton = nullptr;
  ZButton* OkButton = nullptr;
  ZButton* CancelButton = nullptr;

private:
  const char* const* SizeNames = ZTexturedStyleSizes::Names;
};
