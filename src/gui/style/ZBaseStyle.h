#pragma once
// ZBaseStyle: the base of the concrete styles. It owns the style's resource
// library (whose definition root is the style document "zstyle"), the
// standard icons and cursors built into the module (decompressed on first
// request), the standard bitmaps, the eight standard fonts, the metrics,
// the colour model with its inverted forms, the configuration keys of the
// style settings and the border, caption and client-area arithmetic over
// the two measurements a concrete style supplies (GetBorderSize and
// GetCaptionHeight). Painting is left to the concrete style.
//
// Life: construct; SetResourceLibrary or Load (or let Initialize load the
// module's embedded "zstyle"); LoadConfiguration; Initialize; queries.
// Initialize may run again after a configuration change: it re-derives
// every colour, size and font from the document root and drops the icons
// so that they are rebuilt at the new size.
//
// User-interface thread only; icons and cursors are built inside the
// queries without a lock. Failures are ZExceptions: "Style resources have
// not been loaded." (no library), "Could not find required subitem
// ({0})." (a missing "fonts" or standard font element) and "No fonts are
// available on the system.". Missing or unreadable pictures are no error:
// a missing standard bitmap is 1 x 1 transparent, an unreadable icon or
// cursor stays empty.
#include "core/ZString.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZFont.h"
#include "gui/ZControl.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZStyleArt.h"

class ZResourceLibrary;
class ZXmlItem;

class ZBaseStyle : public ZStyle {
public:
  ZBaseStyle();
  ~ZBaseStyle() override;

  // --- Resources
  // Replaces the library by one read from the stream; on failure the style
  // has none and the exception passes on.
  void Load(ZStream& stream) override;
  // Takes ownership of library and marks the resources as shared.
  void SetResourceLibrary(ZResourceLibrary& library) override;
  void Save(ZStream& stream) override;
  // ResourcePath when set, else the folder of the module's file.
  ZStringT<60> GetResourcePath() override;
  // The names (without extension, sorted) of the "zstyle" files there.
  void GetResourceList(ZStringList& list) override;
  // The library; throws "Style resources have not been loaded." without.
  ZResourceLibrary* GetResources() const;
  bool HasResources() const { return Resources != nullptr; }
  // Deletes the library; the style has none afterwards.
  void DeleteResources() {
    delete Resources;
    Resources = nullptr;
  }
  // Lets go of a library another style owns (shared resources), without
  // deleting it.
  void ForgetResources() { Resources = nullptr; }
  // Loads the module's embedded "zstyle"; when that fails, the settings of
  // an empty item are loaded instead (which throws without a library).
  void LoadDefaults();
  // The same from another module library (the embedded one by default).
  void LoadDefaults(ZResourceLibrary& moduleLibrary);
  // A picture of the library as a bitmap (TGA, else JPEG; 1 x 1 transparent
  // when the library has no such resource). With scale, resized to the
  // converted size when the resize factor is outside [1, 1.5).
  void LoadStyleBitmap(ZBitmap& bitmap, const ZStringT<60>& id, char scale);
  // A mask of the library (empty when missing or unreadable); with scale
  // always resized to the converted size.
  void LoadStyleAlphaMask(ZAlphaMask& mask, const ZStringT<60>& id, char scale);
  // Reads "height" and "width" (standard units) of item times multiplier
  // into pixels; nothing changes without "height". A width below 1 takes
  // the height.
  void LoadFontDimensions(ZXmlItem& item, float multiplier, float& width, float& height);

  // --- Queries (the control and state are used as stated)
  ZAlphaMask* GetIcon(ZStdIcon::Enum icon, ZControl* control, ZControlState::Set state) override;
  ZBitmap* GetBitmap(ZStdBitmap::Enum bitmap, ZControl* control, ZControlState::Set state) override;
  // Sets the font's upper-case flag for this request: the style's flag and,
  // with a control, the control's UpperCaseAllowed.
  ZFont* GetFont(ZStdFont::Enum font, ZControl* control, ZControlState::Set state) override;
  ZCursor* GetCursor(ZStdCursor::Enum cursor, ZControl* control, ZControlState::Set state) override;
  int GetMetrics(ZStyleMetrics::Enum metric) override;
  uint8 GetTextShadowAlpha(ZControl& control) override;
  void Initialize(ZWindowsModule& module) override;

  // --- Configuration
  void LoadConfiguration(ZXmlItem& settings) override;
  void SaveConfiguration(ZXmlItem& settings) override;
  bool IsSameConfiguration(ZXmlItem& settings) override;
  // Merges the colour scheme the settings ask for ("SetDefaultColors" with
  // "ColorScheme") into them; without such a scheme the settings lose
  // "InvertColors" and their main colours.
  void PreProcessConfiguration(ZXmlItem& settings);
  // "MainColor0" to "MainColor4" of item; absent: 7F7F7FFF for 0 to 3 and
  // colour 3 with alpha 0 for 4.
  static void LoadMainColors(ZXmlItem& item, ZColor (&colors)[5]);

  // --- Colours
  ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) override;
  ZColor GetInactiveColor(ZControl* control) override;
  // control must be given.
  ZColor AdjustColor(ZColor colour, ZControl* control, ZControlState::Set state) override;
  // The control's background inversion exclusive-or its paint inversion.
  virtual bool IsInverted(ZControl& control, ZControlState::Set state);
  ZColor GetValueButtonColor(ZControlValue& control) override;
  ZColor GetSelectorColor(ZSelector& selector) override;
  ZColor GetBarMeterColor(ZControl& meter) override;

  // --- Geometry
  void FinishClientRectangle(ZControl& control, ZRectT<int>& rect) override;
  int GetSizeFromClientSize(ZControl& control, char vertical, int clientSize) override;
  int GetClientSizeFromSize(ZControl& control, char vertical, int size) override;
  void SetupControlClientArea(ZControl& control, ZRectT<int>& outer, ZRectT<int>& inner) override;
  bool IsInsideControlCaption(ZControl& control, const ZVector2DT<int>& point) override;
  ZVector2DT<int> GetMinimalClientSize(ZControl& control) override;
  ZVector2DT<int> GetDefaultLayoutBorder(ZControl& control) override;
  ZVector2DT<int> GetCollapsedControlSize(ZControl& control) override;
  void SetMinimalSizeAfterCollapse(ZControl& control) override;
  ZVector2DT<int> ClientAreaSizeToSize(ZControl& control, ZVector2DT<int> clientSize, char flag) override;
  // The two measurements of the concrete style.
  virtual int GetCaptionHeight(ZControlType::Enum type, ZCaptionType::Enum caption, bool windowBorder) = 0;
  virtual ZVector2DT<int> GetBorderSize(ZControlType::Enum type, bool flag) = 0;

  // The display scale the resize factor includes: the window system's with
  // high-resolution display on, else 1.
  static double GetDisplayScale();
  // A colour scheme of a style's scheme library (its manager name, the
  // scheme's index) copied into out: ZBaseStylePresetManager::LoadColorScheme
  // (tests may replace it). Throws ZException "Preset hasn't been found."
  // for a missing scheme; a null hook counts every scheme as missing.
  static void (*LoadColorScheme)(const ZStringT<60>& managerName, int index, ZXmlItem& out);

  // --- State (read by the concrete style; set by Initialize)
  ZAlphaMask Icons[ZStdIcon::Count];
  ZFont Fonts[ZStdFont::Count];
  ZBitmap Bitmaps[ZStdBitmap::Count];
  ZCursor Cursors[ZStdCursor::Count];
  ZBitmap CursorImages[ZStdCursor::Count];
  ZColor Colors[ZStdColor::Count];
  ZColor InvertedColors[ZStdColor::Count];
  int32 Metrics[ZStyleMetrics::Count] = {};
  // 0: the 26-pixel icon set, 1: the 13-pixel one.
  int IconSet = 1;
  ZVector2DT<int> IconSize;
  // Factors on alpha while disabled, focused, highlighted and clicked.
  float StateAlphas[4] = {1, 1, 1, 1};
  uint8 InvertColors = 0;
  uint8 UpperCase = 0;
  ZColor MainColors[5];
  ZColor ConfiguredMainColors[5];
  double Resize = 1.0;
  int32 ColorScheme = -1;
  uint8 SharedResources = 0;
  ZVector2DT<int> DefaultLayoutBorders[ZControlType::Count];
  uint8 TextShadowAlphas[ZControlType::Count] = {};
  // The built-in pictures in use: 26 and 13 pixels, the cursors (tests
  // lend their own).
  const ZStyleArt::Entry* IconSets[2] = {ZStyleArt::GetIconSet(true), ZStyleArt::GetIconSet(false)};
  const ZStyleArt::CursorEntry* CursorTable = nullptr;

  // Applies the state factors to alpha.
  uint8 ScaleAlpha(uint8 alpha, ZControlState::Set state) const;

private:
  void LoadFont(ZXmlItem& fonts, int index);
  void LoadColorTable(ZXmlItem& root);
  ZVector2DT<int> Border(ZControl& control, bool flag);

  ZResourceLibrary* Resources = nullptr;
};
