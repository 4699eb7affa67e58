#pragma once
// The reading side of the editor part of a product's definition document,
// shared by the custom editor and the skinned controls: the root keys, the
// alternative layouts ("GUI" followed by the layout number, the root
// standing in for a missing one), the layout keys, the kind, target, place
// and common keys of each "control" element and the "menu" elements.
// Names, "type" and "target" texts compare without regard to letter case
// and diacritics. Reading never writes the document.
//
// User-interface thread (any thread that owns the document). Reading throws
// ZException only where noted; unknown keys are ignored.
#include <vector>

#include "core/ZString.h"
#include "data/ZXmlItem.h"
#include "graphics/ZColor.h"
#include "graphics/ZVector2D.h"

struct ZColorizationSettings;

// What a "control" element becomes, from its "type" (and, for a command
// target, from its "target").
struct ZEditorControlKind {
  enum Enum : int32 {
    Skip = -1,  // an unknown type with a numeric target: nothing is made
    Knob = 0,
    Slider,
    Switch,
    Menu,
    XYPad,
    Order,
    Image,
    Needle,
    Meter,
    Units,
    Text,
    Set,
    Lock,
    Analyzer,
    Tuner,
    Command  // a command target: a switch, or the preset-name button
  };
  static constexpr int Count = 15;
  // The "type" texts of Knob .. Tuner (the knob's is empty).
  static constexpr const char* Names[Count] = {"",     "slider", "switch", "menu", "xypad",    "order", "image", "needle",
                                               "meter", "units", "text",   "set",  "lock", "analyzer", "tuner"};
};

// The command a non-numeric "target" names.
struct ZEditorCommand {
  enum Enum : int32 {
    None = -1,  // a numeric target, or none
    Presets = 0,
    A,
    B,
    CopyAB,
    Undo,
    Redo,
    Www,
    Help,
    Email,
    Random,
    PresetPrev,
    PresetNext,
    Panic,
    Menu,
    Bypass,
    Oversampling,
    Gui,
    Other  // any other text: a switch without action
  };
  static constexpr int Count = 17;
  static constexpr const char* Names[Count] = {"presets", "a",     "b",     "copyab",     "undo",       "redo",
                                               "www",     "help",  "email", "random",     "presetprev", "presetnext",
                                               "panic",   "menu",  "bypass", "oversampling", "gui"};
};

// --- Value forms ---------------------------------------------------------------------
// Two numbers written "x,y" or "x;y"; one number gives (x, 0); what cannot
// be read stays 0.
ZVector2DT<int> ZReadVector2D(const ZStringT<60>& text);
// An optional "-" and decimal digits; reading stops at the first other
// character, no digit gives 0 (values beyond the int range are cut to it).
int ZReadDefinitionInt(const ZStringT<60>& text);
// The attribute read as ZReadVector2D reads it; target unchanged when the
// element lacks it. True when it was there.
bool ZReadVector2D(const ZXmlItem& item, const char* key, ZVector2DT<int>& target);
// The attribute's typed value as an int, double, text or colour, or the
// fallback when the element lacks it.
int ZDefinitionInt(const ZXmlItem& item, const char* key, int fallback);
double ZDefinitionDouble(const ZXmlItem& item, const char* key, double fallback);
ZColor ZDefinitionColor(const ZXmlItem& item, const char* key, ZColor fallback);
bool ZHasDefinitionKey(const ZXmlItem& item, const char* key);
// The recolouring settings of the element (its "Colorize..." and
// "Adjust..." keys; absent keys keep the defaults).
ZColorizationSettings ZReadColorization(ZXmlItem& item);

// Rounds half to even; results are held within the int range (NaN gives 0).
int ZCustomRound(double value);
// The alpha of a colour or picture drawn at a state alpha:
// ((alpha + 1) x state) / 256.
inline uint8 ZCustomAlpha(int alpha, int state) { return uint8(((alpha + 1) * state) / 256); }

// The disabled alpha of a control element: the element's "disabledalpha",
// else its parent's (the definition root's), else 30; the low byte.
unsigned char ZLoadDisabledAlpha(const ZXmlItem& item);

// Texts equal without regard to letter case and diacritics.
bool ZDefinitionTextEquals(const ZStringT<60>& a, const char* b);
// Whether an address is no address yet: empty, or a web or mail address
// whose host is on the reserved example domain (ends in ".example"), as the
// placeholders are until there is a site.
bool ZIsPlaceholderAddress(const ZStringT<60>& address);
// Whether the text holds only decimal digits and "-" (the empty text too):
// a multiparameter target.
bool ZIsNumericTarget(const ZStringT<60>& text);
// Integers separated by "," (and by ";" too when told), each read as an
// optional "-" and digits; an empty text gives none. At most limit entries
// are read (the rest is ignored), so a long list cannot grow without bound.
std::vector<int> ZReadDefinitionNumberList(const ZStringT<60>& text, bool semicolonsToo, int limit = 4096);
// A flag: an integer, 0 off, anything else on; fallback when absent.
bool ZDefinitionFlag(const ZXmlItem& item, const char* key, bool fallback);

// The keys of the root every layout shares.
struct ZEditorRootKeys {
  int GUICount = 1;
  bool HasResizingBorderSize = false;
  int8 ResizingBorderSize = 0;
  bool Resizable = true;
  bool HasColor[4] = {false, false, false, false};
  ZColor Colors[4];
  uint8 DisabledAlpha = 30;
  ZStringT<60> Www, WwwHelp, Email;
};

// The keys of one layout element.
struct ZEditorLayoutKeys {
  ZStringT<60> Background = ZStringT<60>("plugin");
  int BottomStretch = 0;
  ZColor BottomColor = ZColor(0, 0, 0, 0);
  int Height = 0;
  bool AllowEnlarging = true;
  bool AllowCentering = false;
};

// What the editor reads of one "control" element before making its control.
struct ZEditorControlKeys {
  ZXmlItem* Item = nullptr;
  ZStringT<60> Type, Target;
  ZEditorControlKind::Enum Kind = ZEditorControlKind::Skip;
  ZEditorCommand::Enum Command = ZEditorCommand::None;
  // The target read as a number (numeric targets; 0 for none).
  int TargetNumber = 0;
  ZVector2DT<int> Pos;
  bool HasSize = false;
  ZVector2DT<int> Size;
  bool ShowHelp = true;
  bool Static = false;
  bool HasSortIndex = false;
  int8 SortIndex = 0;
  bool HideOnBypass = false;
  bool FollowPreviousControl = false;
};

class ZEditorDefinition {
public:
  // Reads the root keys of a "plugin" root; a "GUICount" below 1 counts as
  // 1. The root must outlive the reader.
  explicit ZEditorDefinition(ZXmlItem& root);

  const ZEditorRootKeys& GetRootKeys() const { return Keys; }
  ZXmlItem& GetRoot() const { return Root; }
  // The layout number reduced modulo "GUICount" (the sign of number kept).
  int ReduceLayoutNumber(int number) const { return number % Keys.GUICount; }
  // The child named "GUI" followed by the number, else the root.
  ZXmlItem& GetLayout(int number) const;
  static ZEditorLayoutKeys ReadLayoutKeys(const ZXmlItem& layout);
  // The "control" children of a layout, in document order.
  static std::vector<ZXmlItem*> GetControls(const ZXmlItem& layout);
  // The kind, target and common keys of a "control" element. Reads, never
  // throws: what an element lacks is the loader's to report.
  static ZEditorControlKeys ReadControl(ZXmlItem& element);
  // The "target" of every "menu" child of the root, in document order.
  // The attribute is required: a "menu" without it throws ZException
  // "Could not find required attribute (target).".
  std::vector<ZStringT<60>> GetMenuTargets() const;

private:
  ZXmlItem& Root;
  ZEditorRootKeys Keys;
};
