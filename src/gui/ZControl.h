#pragma once
// ZControl: the base of every window and widget. Controls form trees: a
// parent owns its children and deletes them with itself; the root of a tree
// is its window, which alone may have a system window. All per-window
// interaction state (focus, hover and capture paths, default buttons, the
// Tab chain) lives in fields of the window control itself.
//
// Everything here runs on the user-interface thread, except
// InvalidateThreadSafe (any thread, including the audio thread).
#include <atomic>
#include <functional>

#include "core/ZEvent.h"
#include "core/ZKeywordResolver.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "core/ZTagSet.h"
#include "graphics/ZColor.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControlState.h"
#include "gui/ZCursor.h"
#include "gui/presets/ZPresetBase.h"
#include "gui/ZSystemEventParams.h"
#include "gui/values/ZTypeStorage.h"
#include "gui/ZWindowSystem.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"

class ZBitmap;
class ZButton;
class ZKnob;
class ZValue;
class ZCaptionButton;
class ZContent;
class ZControl;
class ZDocumentationContext;
class ZDrawer;
class ZDrawerOpenGL;
class ZLayout;
class ZRenderer;
class ZStringList;
class ZWindowsModule;
class ZXmlItem;

// A system event passed on to handlers: sender and extra word as in
// ZOnNotifyParams, and the event itself (handlers may consume it).
struct ZOnSystemEventParams : ZEventParams {
  ZControl* Control = nullptr;
  intptr_t Data = 0;
  ZSystemEventParams* Event = nullptr;

  ZOnSystemEventParams() = default;
  ZOnSystemEventParams(ZControl* control, ZSystemEventParams* event, intptr_t data = 0)
      : Control(control), Data(data), Event(event) {}
  bool operator==(const ZOnSystemEventParams&) const = default;
};

// A click, press or double click: the control and the pointer position in
// window pixels.
struct ZOnClickParams : ZEventParams {
  ZControl* Control = nullptr;
  intptr_t Data = 0;
  ZVector2DT<int> Position;

  ZOnClickParams() = default;
  ZOnClickParams(ZControl* control, ZVector2DT<int> position, intptr_t data = 0)
      : Control(control), Data(data), Position(position) {}
  bool operator==(const ZOnClickParams& o) const {
    return Control == o.Control && Data == o.Data && Position.x == o.Position.x && Position.y == o.Position.y;
  }
};

// A keyboard shortcut as raised: the control, key code, modifier byte
// (mouse-button bits dropped: a button held is no modifier), position and
// whether it was raised before the focus path saw the key. Reserved is null
// from the key dispatching; HandlerData carries, while a handler runs, that
// handler's own data.
struct ZOnKeyboardShortcutParams : ZEventParams {
  ZControl* Control = nullptr;
  void* Reserved = nullptr;
  int32 KeyCode = 0;
  uint8 Flags = 0;
  ZVector2DT<int> Position;
  char Pre = 0;
  ZHandlerData HandlerData;

  ZOnKeyboardShortcutParams() = default;
  ZOnKeyboardShortcutParams(ZControl* control, int32 keyCode, uint8 flags, ZVector2DT<int> position, char pre)
      : Control(control),
        KeyCode(keyCode),
        Flags(uint8(flags & ~ZSystemEventParams::ButtonMask)),
        Position(position),
        Pre(pre) {}
  ZControl* GetControl() const { return Control; }
  // The handler data takes no part: it is filled per handler.
  bool operator==(const ZOnKeyboardShortcutParams& o) const {
    return Control == o.Control && Reserved == o.Reserved && KeyCode == o.KeyCode && Flags == o.Flags &&
           Position.x == o.Position.x && Position.y == o.Position.y && Pre == o.Pre;
  }
};

// What one shortcut handler answers to: a key code and modifier mask (all
// mask bits present with AtLeast, else exactly these), before or after the
// focus path; and the handler's own data, handed to it in the parameters
// (an owned object goes with the handler).
struct ZKeyboardShortcut {
  ZKeyboardShortcut() = default;
  ZKeyboardShortcut(int32 keyCode, uint8 mask, char atLeast, char pre, ZHandlerData data = ZHandlerData())
      : KeyCode(keyCode), Mask(mask), AtLeast(atLeast), Pre(pre), Data(data) {}

  int32 KeyCode = 0;
  uint8 Mask = 0;
  char AtLeast = 0;
  char Pre = 0;
  ZHandlerData Data;

  bool Accepts(const ZOnKeyboardShortcutParams& p) const {
    if ((Pre != 0) != (p.Pre != 0) || KeyCode != p.KeyCode) return false;
    return AtLeast ? (p.Flags & Mask) == Mask : p.Flags == Mask;
  }
  void Prepare(ZOnKeyboardShortcutParams& p) const { p.HandlerData = Data; }
  void Release() { Data.Release(); }
};

// The look a style chooses for a control; documents name the values.
struct ZControlType {
  enum Enum : int32 {
    Empty = 0, NoBackground, Window, Panel, Control, Display, Editor, Static, Button, CaptionButton, CheckBox,
    Tracker, VTracker, Rotator, Knob, HScrollBar, VScrollBar, Edit, Switcher, Value, Selector, ProgressBar,
    TabSet, Menu, MenuBar
  };
  static constexpr int Count = 25;
  static constexpr const char* Names[Count] = {
      "empty",   "nobackground", "window",   "panel",      "control",    "display",    "editor",
      "static",  "button",       "captionbutton", "checkbox", "tracker",  "vtracker",   "rotator",
      "knob",    "hscrollbar",   "vscrollbar", "edit",     "switcher",   "value",      "selector",
      "progressbar", "tabset",   "menu",     "menubar"};
  static constexpr Enum Fallback = Window;
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZControlType>(text); }
};

// Placement bits: 1 left, 2 right, 4 top, 8 bottom; none centres.
struct ZAlignment {
  enum Enum : uint8 { Center = 0, Left = 1, Right = 2, Top = 4, Bottom = 8 };
  static constexpr int Count = 11;
  static constexpr const char* Names[Count] = {"center,center", "left,center",  "right,center", "yyy",
                                               "center,top",    "left,top",     "right,top",    "xxx",
                                               "center,bottom", "left,bottom",  "right,bottom"};
  static constexpr Enum Fallback = Center;
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZAlignment>(text); }
};

// The caption a window shows.
struct ZCaptionType {
  enum Enum : int32 { None = 0, Small, Normal, Large };
  static constexpr int Count = 4;
  static constexpr Enum Fallback = None;
  static constexpr const char* Names[Count] = {"none", "small", "normal", "large"};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZCaptionType>(text); }
};

// A list of controls that owns nothing.
class ZControlList : public ZPointerList<ZControl, 0> {
public:
  // SetEnabled on every control, in list order.
  void SetEnabled(bool enabled);
  // Index of the first entry of control, or -1.
  int IndexOf(const ZControl* control) const {
    for (int i = 0; i < GetCount(); ++i)
      if ((*this)[i] == control) return i;
    return -1;
  }
  // Removes the first entry of control (the list shrinks); false when absent.
  bool Remove(const ZControl* control) {
    const int index = IndexOf(control);
    if (index < 0) return false;
    Delete(index, 1, 1);
    return true;
  }
};

// Aligned to a pair of cache lines, so that the object's first line (its
// virtual table pointer) and the hit-testing fields after the flags arrive
// together (the adjacent-line prefetch pairs 128-byte blocks).
class alignas(128) ZControl : public ZPresetBase {
public:
  // Tag under which an editor control keeps the parameter it edits.
  static constexpr int32 ParameterTag = ZFourCC("PARA");
  static constexpr int MaxInt = 2147483647;

  // --- Help windows
  // The text every help window begins with: the tag-set definitions of the
  // help mark-up.
  static inline ZStringT<60> HelpInfoTemplate = ZStringT<60>(
      "<tagset name=\"name\"><l1><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
      "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
      "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
      "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
      "<tagset name=\"range\"><cgreen></tagset><tagset name=\"module\"><b><cred></tagset>");
  // Attribute names of the help item GetHelpInfo fills: the instance's help
  // text (the one the help window shows), and for the documentation the
  // control kind's description, its name and gesture sub-items.
  static constexpr char HelpInfoInstanceAttribute[] = "info";
  static constexpr char HelpInfoControlAttribute[] = "control";
  static constexpr char HelpInfoControlName[] = "controlname";
  static constexpr char HelpInfoControlItemElement[] = "controlitem";
  // The default of CloseOnDeactivation for controls made afterwards (the
  // product switches it on at start-up). Main thread.
  static inline bool CloseModalWindowsOnDeactivation = false;
  // Numbers the passes of FirstInitialize (any window), so that what a
  // control worked out while its size was measured can be reused when it
  // is initialised later in the same pass. Main thread.
  static inline uint32 InitializationPass = 0;

  // A control under parent; under the module's root control it becomes a
  // window of its own (no parent, its own Window). The parent owns it: make
  // it with new. Throws std::bad_alloc only.
  ZControl(ZControl& parent, const ZStringT<60>& id);
  // A new control with other's settings, registered nowhere (not in the
  // parent's children or layouts). Links and reference lists (children,
  // default buttons, owned windows) refer to what other refers to; the
  // layouts become plain ZLayouts over the same controls, the caption
  // buttons copies it owns; every event starts empty. What other owns stays
  // other's: the copy deletes only children whose Parent it is, never frees
  // other's renderer, and its tag slots own nothing; it reads its listed
  // children when it goes, so it goes before other. Fields are copied by
  // name (ZControlCopy.cpp): a new field needs its line there. Throws
  // std::bad_alloc.
  ZControl(const ZControl& other);
  ZControl& operator=(const ZControl&) = delete;

  // --- Flags (one bit each; the comments name the definition attribute)
  bool IsModuleRoot : 1 = false;
  bool Enabled : 1 = true;  // "enabled"
  bool Visible : 1 = true;  // "visible"
  bool ControlInitialized : 1 = false;
  bool Initialized : 1 = false;  // window only
  bool Initializing : 1 = false;
  bool HasSystemWindow : 1 = false;
  bool TabStop : 1 = true;  // "tabstop"
  bool Modal : 1 = false;
  bool WindowActive : 1 = false;
  bool CloseOnEscape : 1 = true;  // "closeonescape"
  bool Collapsable : 1 = false;   // "collapsable"
  bool ShrinkWindowOnCollapse : 1 = false;
  bool WindowShrunkX : 1 = false;
  bool WindowShrunkY : 1 = false;
  bool IsClientLayoutControl : 1 = false;
  bool LayoutSaveRatioX : 1 = false;  // "layoutsaveratiox"
  bool LayoutSaveRatioY : 1 = false;  // "layoutsaveratioy"
  bool StyleInitialized : 1 = false;
  bool AutoDetectMinSizeX : 1 = true;  // "autodetectminimalsize"
  bool AutoDetectMinSizeY : 1 = true;
  bool LayoutRatioFromMinSize : 1 = false;
  bool ConstantMinSize : 1 = false;
  bool MinSizeDetected : 1 = false;
  bool SizeXFromMinSize : 1 = false;
  bool SizeYFromMinSize : 1 = false;
  bool AdaptSizeToMinSize : 1 = true;
  bool IncludeChildrenInMinSize : 1 = true;
  bool UseLayoutsInMinSize : 1 = true;
  bool OverlayControl : 1 = false;    // "overlaycontrol"
  bool Plastic : 1 = false;           // "plastic"
  bool PlasticAdaptSize : 1 = false;  // "plasticadaptsize"
  bool KeepsEnabled : 1 = false;
  bool DefersToParent : 1 = false;
  bool IgnoresMouse : 1 = false;
  bool ShowHoverState : 1 = false;
  bool ShowPushedState : 1 = true;
  bool Inverted : 1 = false;  // the background counts as light
  bool InvertedSaved : 1 = false;
  // Set while the control paints a selected or highlighted part; the style
  // inverts against Inverted.
  bool PaintInverted : 1 = false;
  // The style leaves Inverted alone when it prepares painting.
  bool KeepInversion : 1 = false;
  // A resizable top-level window shows the style's resize grip.
  bool ResizeGrip : 1 = false;
  // The control's text may be drawn in capitals (when the style allows).
  bool UpperCaseAllowed : 1 = true;
  // Takes the place of UpperCaseAllowed while the caption text is painted.
  bool UpperCaseCaption : 1 = true;
  // A part the style adds (caption bars): no inversion set-up, no
  // documentation.
  bool StyleInternal : 1 = false;
  // Survives DestroyControls of its parent (the style's caption bar).
  bool KeptOnDestroyControls : 1 = false;
  // The border is the style's window border metrics rather than the one of
  // the control's kind.
  bool WindowBorder : 1 = false;
  bool Highlighted : 1 = false;
  bool TextShadow : 1 = true;
  bool WholeFramePainting : 1 = false;  // window only
  bool HelpKey : 1 = true;
  bool UseParentHelp : 1 = false;  // "useparenthelp"
  bool ListedInSubControlHelp : 1 = true;
  bool HelpRoot : 1 = false;
  bool ShowSubControlHelp : 1 = true;
  bool LeftPressed : 1 = false;
  bool MiddlePressed : 1 = false;
  bool RightPressed : 1 = false;
  bool ClickOnPress : 1 = false;
  bool TakesInput : 1 = true;
  bool EnabledSubControls : 1 = true;
  bool KeepsEnabledChild : 1 = false;
  bool MouseInside : 1 = false;
  bool NoHoverTracking : 1 = false;
  bool NoCaptureOnPress : 1 = false;
  bool ChildView : 1 = false;  // window only
  bool ModalWithoutLoop : 1 = false;
  bool Embedded : 1 = false;  // window only
  bool Moving : 1 = false;
  bool Open : 1 = false;
  bool ResizableX : 1 = true;
  bool ResizableY : 1 = true;
  bool AutoResizability : 1 = true;
  bool Movable : 1 = true;
  bool MoveByCaptionOnly : 1 = true;
  bool MoveToScreenCenter : 1 = true;  // "movetoscreencenter"
  bool CloseOnDeactivation : 1 = false;
  bool AcceptsFiles : 1 = false;
  bool AutoSaveState : 1 = true;  // "autosavestate"
  bool SaveStateOnlyOnAccept : 1 = false;
  bool SaveWindowPos : 1 = true;      // "savewindowpos"
  bool SaveWindowSize : 1 = true;     // "savewindowsize"
  bool EnableSaveState : 1 = true;    // "enablesavestate"
  bool SaveSubControlState : 1 = true;  // "savesubcontrolstate"
  bool StateLoaded : 1 = false;
  bool WindowStateRestored : 1 = false;
  // Window only: Show gives the first focusable control the focus when no
  // control has it.
  bool FocusOnShow : 1 = true;
  // --- Documentation: a child without Documented only forwards; without
  // SubControlsDocumented its caption buttons and children are not visited;
  // DocumentationSection gives the control a section of its own whatever its
  // type; an excluded control is never visited as a child.
  bool Documented : 1 = true;
  bool SubControlsDocumented : 1 = true;
  bool DocumentationSection : 1 = false;
  bool ExcludedFromDocumentation : 1 = false;

  // --- The fields hit testing, dispatch, initialisation and layout read,
  // kept together beside the flags: a walk over the tree then touches a few
  // adjacent cache lines of each control instead of lines kilobytes apart.
  // What these passes never read follows after them.
  ZVector2DT<int> TotalPos;
  ZVector2DT<int> Size;
  ZRectT<int> VisibleRect = EmptyRect();
  ZControl* Parent = nullptr;
  ZControl* Window = nullptr;
  ZControlList Children;  // owned when their Parent is this control
  ZControl* HoverChild = nullptr;
  ZControl* CaptureChild = nullptr;
  ZControl* FocusChild = nullptr;
  ZWindowsModule* Module = nullptr;
  ZStyle* Style = nullptr;        // window only; null: the module's default
  ZRenderer* Renderer = nullptr;  // window only; owned unless BorrowedRenderer
  ZRenderer* BorrowedRenderer = nullptr;  // a copy's link to its source's renderer
  ZControl* NextInChain = nullptr;
  ZControl* PreviousInChain = nullptr;
  ZVector2DT<int> Pos;
  ZVector2DT<int> MinSize;
  ZVector2DT<int> MaxSize = ZVector2DT<int>(MaxInt, MaxInt);
  ZVector2DT<int> MinClientSize;
  ZVector2DT<int> CollapsedSize;
  ZRectT<int> ContentRect = EmptyRect();
  ZRectT<int> ClientRect = EmptyRect();
  ZRectT<int> FullClientRect = EmptyRect();
  ZTypeStorage<char, char> Collapsed = ZTypeStorage<char, char>(0, 1);
  int32 LayoutSpace = 0;
  ZVector2DT<int> LayoutRatio = ZVector2DT<int>(100, 100);
  ZVector2DT<int> LayoutBorder;
  ZVector2DT<int> EffectiveLayoutBorder;
  ZControl* ClientLayoutControl = nullptr;
  ZPointerList<ZLayout, 0> Layouts;  // owned
  ZLayout* PlacingLayout = nullptr;
  uint8 LayoutPlacement = ZAlignment::Left;
  uint8 CaptionFlags = 31;
  ZCaptionType::Enum CaptionType = ZCaptionType::None;
  ZControlType::Enum ControlType = ZControlType::Control;
  ZStdFont::Enum Font = ZStdFont::Normal;
  ZColor ColorizeValue = ZColor(128, 128, 128, 0);
  ZPointerList<ZCaptionButton, 0> CaptionButtons;  // owned
  ZControl* Label = nullptr;

  // --- Fields
  int8 SortIndex = 0;
  ZTagSet<16> Tags;
  ZStringT<60> ID = ZStringT<60>("IDNotDefined");
  ZControlList DefaultButtons;      // window only
  float PlasticRatio = 1.0f;
  int32 WindowUpdateDepth = 0;
  ZControl* NextCollapsedLink = nullptr;
  ZRectT<int> RepaintRect = EmptyRect();
  ZRectT<int> PaintRect = EmptyRect();
  bool RepaintPending = false;
  bool PaintPending = false;
  ZRectT<int> WindowRepaintRect = EmptyRect();  // window only
  bool WindowRepaintPending = false;            // window only
  ZStringT<60> Caption;
  ZStringT<60> HelpMessage;
  ZEvent<ZOnClickParams> OnClick, OnRightClick, OnMiddleClick, OnPress, OnDoubleClick, OnRightDoubleClick,
      OnMiddleDoubleClick;
  // OnChange is queued by ExecuteOnChange; OnDestroy runs at once while the
  // control and its children still exist (its handlers must not delete it).
  ZEvent<ZOnNotifyParams> OnChange, OnLoadState, OnClose, OnDestroy;
  ZEvent<ZOnSystemEventParams> OnSystemEvent;
  ZEvent<ZOnKeyboardShortcutParams, ZKeyboardShortcut> OnKeyboardShortcut;
  ZControl* FocusedControl = nullptr;  // window only
  ZModalValue ModalValue = ZModalNone;
  ZControl* OwnerWindow = nullptr;  // window only
  ZControlList OwnedWindows;        // window only
  // Window only: the zoom of its owner's contents, which its own contents
  // follow (the style gives it a copy at that zoom); 1 without an owner.
  double OwnerZoom = 1.0;
  int8 ResizingBorderSize = 24;
  uint8 ResizeSides = 0;
  ZVector2DT<int> ResizingPos;
  ZVector2DT<int> ResizingSize;

  // --- Window-system fields
  // What the window system reads and writes of a control, with plain
  // bodies the widget toolkit replaces (dispatch, modal children).
  // User-interface thread.
  // A plug-in window: painted as active while plug-in keyboard input is off.
  bool PluginWindow = false;

  ZControl* GetTopWindow() { return Window ? Window : this; }
  ZStringT<60> GetCaptionText() const { return Caption; }

  // Routes one event into the control's subtree; non-zero when it was
  // consumed (an unconsumed key goes back to the platform). May add button
  // bits to the record's flags. Virtual so that test windows can record what
  // their views send. Re-entrant.
  virtual int EventDispatcher(ZSystemEventParams& event);
  // Once per window before its first OpenGL frame: a new renderer, the
  // drawer and the OpenGL limits prepared by the window system, whole-frame
  // painting. Nothing needs OpenGL without a window system.
  virtual void InitializeOpenGL(ZDrawerOpenGL& drawer);
  // Takes a new size: a dimension of 0 or less resets to MinSize, the
  // current size changes nothing, otherwise at least MinSize (not stored
  // while collapsed); an initialised window then lays itself out again.
  virtual void AcceptResize(ZVector2DT<int> size);
  virtual void SetWindowPosition(ZVector2DT<int> position) {
    ZWindowSystem* system = GetWindowSystem();
    if (system && HasSystemWindow)
      system->SetPosition(*this, position);
    else
      Pos = position;
  }
  virtual void SetWindowPositionAndSize(const ZRectT<int>& rect) {
    Pos = ZVector2DT<int>(rect.left, rect.top);
    AcceptResize(ZVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1));
    UpdateSystemWindowPositionAndSize();
  }
  // Brings the control's window forward, or the deepest modal window that
  // blocks it (or the module's exclusive control's window); tells the owner
  // it lost the activation. Nothing without a system window.
  virtual void Activate();
  // --- Modal runs (user-interface thread)
  // A button (height 24) that ends the window's run with value, added to the
  // last layout; with isDefault a default button.
  ZButton* CreateModalButton(const ZContent& content, ZModalValue value, char isDefault);
  // Ok and Cancel in a bottom row taking its space first; defaultChoice 0
  // makes Ok the default, 1 Cancel, others neither. A content that shows
  // something replaces "Ok" or "Cancel". Returns Cancel; okOut gets Ok.
  ZButton* CreateOkCancelButtons(int defaultChoice, ZButton** okOut, const ZContent& okContent,
                                 const ZContent& cancelContent);
  // A default "Close" button (value ok) in a bottom row taking its space
  // first.
  ZButton* CreateCloseButton(const ZContent& content);
  // A knob child labelled with a one-line text; placed in no layout.
  ZKnob& CreateKnob(const ZStringT<60>& id, const ZStringT<60>& label, ZValue* value, char ownsValue);
  // A labelled knob taking a whole row of the last layout (a new two-column
  // grid when there is none).
  ZKnob& CreateLabelKnob(const ZContent& label, const ZStringT<60>& id, ZValue* value, char ownsValue);
  // Ends the run with value: nothing without a system window; a window not
  // in a loop (or shown by ShowModal) takes the value and closes; otherwise
  // the window system ends its loop (the first value of a run stays).
  virtual void EndModal(ZModalValue value);
  // A visible modal window (effective size above 0, every ancestor visible)
  // among the owned windows, searched depth first; null when none.
  virtual ZControl* GetModalChild() const;
  // On a window: the innermost modal window that blocks it (the module's
  // exclusive control while one is set); null when none.
  virtual ZControl* GetTopLevelModalChild() const;
  // On a window: hands dropped files to the nearest control accepting files
  // at or above the deepest input-taking control under the pointer; false
  // while an exclusive control or a modal window blocks the window.
  virtual bool PerformAcceptFiles(ZStringList& files);
  // Shows the cursor for wherever the pointer is now.
  virtual void UpdateCursor();
  // The size a host layer asks the window to take at its next
  // FirstInitialize (before sizes are detected).
  ZVector2DT<int> RequestedSize;
  // Set when FirstInitialize has taken RequestedSize; a host layer clears it
  // to have a new request applied.
  bool FirstInitialized = false;
  // The scale between window pixels and the host's view units.
  double DPIFactor = 1.0;
  // --- End of the window-system fields

  static constexpr ZRectT<int> EmptyRect() { return ZRectT<int>(0, 0, -1, -1); }

  // --- The virtual operations, in slot order
  ~ZControl() override;
  bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) override;
  bool LoadPreset(ZXmlItem& item, ZControl* control) override;
  // Fills the control from its definition element: the shared attributes
  // (names in any A..Z case; absent ones keep the property), then each
  // direct child handed to the loader's creator of its name (no creator:
  // skipped). An element nested more than 256 levels deep below the
  // outermost one throws ZException "The definition is nested too deeply."
  // before anything is read; what a creator or a child's LoadDefinition
  // throws passes on, with what was built so far kept.
  // Overrides call it first, then read their own keys.
  virtual void LoadDefinition(ZXmlItem& item);
  // Called on every child when its parent starts to be destroyed.
  virtual void BeforeDestruction() {}
  virtual void DeInitializeStyle();
  virtual void InitializeState();
  virtual void PostProcessMinimalSize(ZVector2DT<int>&) {}
  virtual void GetMinimalClientAreaSize(int& x, int& y) { x = y = 0; }
  // Bit 0: resizable in x, bit 1: in y.
  virtual ZSet<char> DetectResizability();
  // Throws ZException (code 1): only plastic controls compute it.
  virtual int GetPlasticClientSize(char axis, int size);
  virtual void InitializeControl();
  virtual void AfterChangeSize(ZVector2DT<int> oldSize, ZVector2DT<int> newSize) {
    (void)oldSize;
    (void)newSize;
  }
  virtual ZControlState::Set GetControlState() const;
  virtual bool PaintBackground(ZDrawer& drawer);
  virtual void Paint(ZDrawer&) {}
  // Marks the whole visible part for repainting.
  virtual void Invalidate();
  // Re-reads the shown value; here a repaint.
  virtual void Actualise() { Invalidate(); }
  // A change handler that repaints the control.
  void OnPerformInvalidate(ZOnNotifyParams&) { Invalidate(); }
  // Adds the control's help to the help item: "info" is the help text
  // when there is one.
  virtual void GetHelpInfo(ZXmlItem& item);
  virtual bool HasHelpInfo() const { return false; }
  // Before the control is documented: expanded, enabled (with its
  // sub-controls, the state an "Enable" caption button switches), neither
  // closing on deactivation nor saving its state on close; then every child
  // in order.
  virtual void PrepareGenerateDoc() {
    SetCollapsed(ZTypeStorage<char, char>(0, 1));
    SetEnabled(true);
    EnabledSubControls = true;
    CloseOnDeactivation = false;
    AutoSaveState = false;
    for (int i = 0; i < Children.GetCount(); ++i) Children[i]->PrepareGenerateDoc();
  }
  // Adds documentation of the control's own after it was documented
  // (typically a sub-window through GenerateDocWindow); nothing here.
  virtual void ForwardGenerateDoc(ZDocumentationContext&) {}
  // Event handlers return non-zero when they consumed the event. PreEvent
  // gets the child the event would go to next; PostEvent is a window's last
  // look at an event nobody consumed (it starts resizing and moving).
  virtual int PreEvent(ZControl* target, const ZSystemEventParams& event);
  virtual int PostEvent(const ZSystemEventParams& event);
  virtual int Event(const ZSystemEventParams& event);
  virtual bool CanClose() { return true; }
  virtual void OnCollapsedChanged() {}
  // The parent's answer; false without parent.
  virtual bool CanDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos);
  virtual bool ProcessDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos);
  virtual void AfterDragDrop(ZControl& target, const ZStringT<60>& item, ZVector2DT<int> pos, char dropped) {
    (void)target;
    (void)item;
    (void)pos;
    (void)dropped;
  }
  // The standard cursor for a position in own coordinates (-1: no opinion);
  // a control may store a cursor object of its own through cursor.
  virtual int GetCursor(ZVector2DT<int> pos, ZCursor** cursor);
  virtual void Hide();
  virtual void ExecuteOnClose();
  // Shows the window and runs it modally until EndModal; cancel at once
  // without a system window. The module's exclusive control is suspended
  // meanwhile; the window system's loop keeps the tick running. Exceptions
  // of Show and of the window system pass on.
  virtual ZModalValue DoModal();
  // Shows the window as modal and returns at once.
  virtual void ShowModal();
  virtual void StartResize(ZVector2DT<int> pos, ZSet<char> sides);
  // The size the window accepts for a proposal (subclasses bound it).
  virtual ZVector2DT<int> ModifyResize(ZVector2DT<int> size) { return size; }
  virtual int GetCurrentResizingBorderSize() const { return ResizingBorderSize; }
  // Files were dropped on the control; the parent's answer, false at the root.
  virtual bool AcceptFiles(ZStringList& files);
  // Writes the control's state into item: "collapsed", a window's
  // "WindowPos", "WindowSize" (divided by the style's resize factor) and
  // "maximized", caption buttons and a sub-item per saving child. True when
  // it wrote "collapsed", "WindowPos" or a kept sub-item.
  virtual bool SaveState(ZXmlItem& item);
  // Restores what SaveState wrote; a restored window is fitted onto a
  // screen. Damaged values read as 0 and never throw.
  virtual void LoadState(ZXmlItem& item);
  // Resets the children that save state.
  virtual void SetDefaultState();
  // --- End of the slot table. Operations the host layers override (the
  // plug-in window hears of its size; tests count the calls).
  // Detects MinSize of the control and its subtree, depth first, and with
  // AdaptSizeToMinSize sets the size; the style is set up on the way.
  virtual void DetectMinimalSize();
  // Re-initialises the control's part of an initialised window: the window
  // itself runs FirstInitialize, a visible control is invalidated and laid
  // out again. Nothing while the window is not initialised.
  virtual void Initialize();
  // Nothing when size is the current Size. A window runs FirstInitialize
  // (when initialised) and is kept on its screen; a layout-placed control
  // makes its parent lay out again.
  virtual void SetSize(ZVector2DT<int> size);
  void SetSize(int width, int height) { SetSize(ZVector2DT<int>(width, height)); }

  // --- Tree
  // Moves the control under p (null: a window of its own). Resets the new
  // window's focus, hover, capture, chain and default buttons; initialises
  // nothing.
  void SetParent(ZControl* p);
  // Destroys the children from index first on (those KeptOnDestroyControls
  // stay), with what the control hangs on its window (layouts, capture,
  // focus); the control stays.
  void DestroyControls(int first);
  // The identifiers of the control and its ancestors, each cut to n
  // characters, joined with "_" root first; empty identifiers add nothing.
  ZStringT<60> GetCompoundID(int n) const;
  // Sorts Children by SortIndex, ascending and stable.
  void SortBySortIndex();
  bool IsTopLevel() const { return Window == this; }
  // Rebuilds the Tab ring through the control and its subtree (depth-first
  // pre-order, hidden and disabled controls included).
  void ActualiseControlChain();
  ZControl* ActualiseControlChain(ZControl* previous);
  void PropagateWindowToSubControls();
  int GetSubControlTotalCount() const;
  // True, and AcceptsFiles set on the window, when a descendant accepts
  // files; the flag is never cleared here.
  bool DetectAcceptFiles();
  bool IsWindowVisible() const;
  // Closes the owned windows, hides this one, reactivates its owner and
  // runs ExecuteOnClose; then, when the user interface's CloseEndsLoop is
  // set and no registered window stays visible, ends the window system's
  // loop.
  void CloseWindow();
  void DestroySystemWindow();
  void Close();
  int GetChildCount() const { return Children.GetCount(); }

  // --- Layout
  // Places the control in a cell of its parent's layout coordinates (its
  // border, ratio, placement and aspect flags apply) and updates TotalPos.
  void LayoutItself(ZRectT<int> cell);
  // Makes control the child laid out in what the layouts leave (null: none).
  void SetClientLayout(ZControl* control);
  // Deletes every layout, in order.
  void ClearLayouts();
  // Size, or while collapsed the wider of Size and CollapsedSize with the
  // collapsed height.
  ZVector2DT<int> GetEffectiveSize() const;
  ZControl* GetChild(int index) const { return Children[index]; }

  // Queues one run of OnChange on the global processor with this control as
  // sender (every call queues one; nothing is merged). Any thread.
  void ExecuteOnChange() { OnChange.Execute(ZEventProcessor::Global, ZOnNotifyParams(this)); }
  // Runs OnChange now with this control as sender; a handler's exception
  // stays inside (a ZException is dropped, others reach the fatal hook),
  // and so does anything the run itself throws. Never throws.
  void ExecuteOnChangeImmediately() {
    ZGuard("ExecuteOnChange", [this] { OnChange.ExecuteImmediately(ZOnNotifyParams(this)); });
  }
  // A handler for a sub-control's (or helper's) change event: the change
  // becomes this control's own (queued).
  void OnChangeForward(ZOnNotifyParams&) { ExecuteOnChange(); }
  // Asks for a repaint from any thread, the audio thread included: queues
  // the control for the next user-interface tick. Never waits or allocates;
  // a control already queued returns at once. Callers stop calling before
  // the control is destroyed.
  void InvalidateThreadSafe();

  // --- Painting (user-interface thread). Requests are dropped for a window
  // without system window or not initialised, and for hidden or empty
  // controls.
  // The global recursive lock of every repaint field; the thread-safe
  // queue's is never held with it.
  struct ZPaintingInfo {
    static ZLock& GetLock();
  };
  // Asks for a repaint of rect (own coordinates).
  void Invalidate(ZRectT<int> rect);
  // Records rect with the window's renderer; false when empty, already
  // pending or the window paints whole frames.
  bool InvalidateControl(ZRectT<int> rect);
  bool InvalidateControl();
  // On a window: hands the pending repaint area to the window system.
  void PerformInvalidate();
  // Hands what is pending to the window system and has it painted now.
  void Update();
  // On a window: one paint pass (the window system's PaintWindow calls it);
  // nothing thrown inside leaves it. Virtual so a window can paint on its
  // own (test windows of the window system do).
  virtual void PerformPaintDispatch();
  // Paints the control, then its children in list order.
  void PaintDispatch();
  // Hands the repaint areas down the tree for the next pass.
  void AcquireRepaintRectangle(const ZRectT<int>* area);
  // The control's rectangle in its parent's coordinates.
  ZRectT<int> GetRect() const;
  // The control and every ancestor are Visible.
  bool IsShownUpToWindow() const;
  ZColor GetColor(ZStdColor::Enum colour);
  ZFont* GetFontObject();
  // Runs body with a drawer that measures for this control outside
  // painting: the window's rendering drawer when it has one, else one over
  // the style (a plain drawer without a style).
  void Measure(const std::function<void(ZDrawer&)>& body);
  // ColorizeValue with alpha 0 while colourising is off for its kind.
  ZColor GetColorizeValue() const;
  // The type of the nearest containing ancestor; "window" without one.
  ZControlType::Enum GetContainerType() const;

  // Handler that re-reads the shown value.
  void OnPerformActualise(ZOnNotifyParams&) { Actualise(); }

  // --- Visibility, enabling and collapsing (user-interface thread)
  // Shows or hides the control (and its label); true when the flag
  // changed. Hiding moves the focus off the control's subtree; the parent
  // lays out again.
  bool SetVisible(bool visible);
  // Tells the renderer and the visible subtree that the control is hidden.
  void NotifyHide();
  // The control and every ancestor are Visible, whatever their sizes.
  bool IsVisibleButMayBeEmpty() const { return IsShownUpToWindow(); }
  // Enables or disables the control (and its label); disabling moves the
  // focus off its subtree.
  void SetEnabled(bool enabled);
  // The control's own flag and the enabling walk over its ancestors.
  bool IsEnabled() const;
  bool IsVisible() const { return Visible; }
  // Collapses or expands the control (and the controls sharing its byte)
  // from storage: a shared byte is taken over, a set own value is written, an
  // unset own storage goes back to the control's own byte.
  void SetCollapsed(const ZTypeStorage<char, char>& storage);
  bool IsCollapsed() const { return Collapsed.Get() != 0; }
  bool IsShowCollapseButton() const { return Collapsable && (CaptionFlags & 16) != 0; }

  // --- Initialisation, sizing and style (user-interface thread)
  // As Initialize after resetting the size; detects minimal sizes instead
  // while the window is not initialised.
  void ReInitialize();
  // On a window: initialises the whole tree (style, sizes, resizability,
  // maximisation, centring once, layout, chain). Re-entry does nothing.
  void FirstInitialize();
  // InitializeControl on the control and every visible descendant; nothing
  // while the window is not initialised.
  void InitializeAllControls();

  // --- Content controls (gui/ZControlContent.h defines these)
  // On the parent of control: a label (L, e.g. ZLabel) with the content,
  // identified by control's ID + "Label", added in front of control to the
  // last layout, or to a new two-column grid when there is none; control
  // takes the width of its row and remembers the label.
  template <class L>
  L* CreateLabelForControl(const ZContent& content, ZControl& control);
  // Lays out a visible control: client areas, window origin, its layouts
  // and its client-layout child.
  void ExecuteLayout();
  // Raises a plastic control's minimal client size towards the proportions
  // of PlasticRatio on its screen.
  void AdaptPlasticSize(int& width, int& height);
  // Layout-placed, size-adapting controls of the subtree get Size (0, 0).
  void SetupDefaultSize();
  // Fixes size and minimal size; the window can no longer be resized.
  void SetConstantSize(ZVector2DT<int> size);
  // The window's screen in standard units.
  ZVector2DT<int> GetScreenSizeDPI();
  // Takes the system window's position (and with takeSize its size) after
  // the user moved or resized it.
  void UpdateWindowPositionAndSize(char takeSize);
  // Rescales the control after its window moved to a screen of another
  // scale.
  virtual void DPIChanged(double oldFactor, double newFactor);
  // Gives the window a style (null: the module's default); nothing when it
  // is already the one in use.
  void SetStyle(ZStyle* style);
  // Gives the window the style of other's window.
  void SetStyle(ZControl* other);
  // On a window: the zoom the windows it owns show their contents at, its
  // own OwnerZoom unless the window zooms its contents itself.
  virtual double GetZoomForOwnedWindows() { return OwnerZoom; }
  // On a window: takes its owner's zoom for owned windows, in steps of an
  // eighth within 0.25 to 4 (so that few style copies are made); a change
  // undoes the window's style set-up first, so the next one uses the new zoom.
  void FollowOwnerZoom();
  // Before the module switches styles: forgets hover and focus, undoes the
  // style set-up and resets the sizes.
  void PrepareChangeStyle();
  // Lets the mouse leave the control and forgets its hover child and focus
  // path.
  void PrepareStructuralChange();
  // --- Window state files, captions, help (user-interface thread)
  // The window's state file "Window_<ID>.winstate" in the module's user
  // data folder; empty without a module.
  ZStringT<60> GetStateFileName() const;
  // Read and write the window's state file; file errors are swallowed (the
  // window keeps its defaults, or what it restored before a damaged part).
  void LoadState();
  void SaveState();
  // An identifier fit for a file name: "/" and NUL become "_", so a file
  // named after it stays in its folder.
  static ZStringT<60> GetFileNameID(ZStringT<60> id);
  // Appends a user caption button (ownership passes); one without a colour
  // of its own (alpha 0) takes the control's ColorizeValue.
  void AddUserCaptionButton(ZCaptionButton* button);
  // Sets caption text and type; nothing when both are the current ones
  // (the text compared ignoring case and diacritics). Retitles the system
  // window and initialises again.
  void SetCaption(const ZStringT<60>& text, ZCaptionType::Enum type);
  void SetCaptionType(ZCaptionType::Enum type);
  // What the caption shows: the text on one line, centred vertically.
  ZContent GetCaptionContent() const;
  // Caption bar handlers, bound to the control owning the caption. The
  // clicked bar button holds its caption button under CaptionButtonTag;
  // true when a handler of the caption button's OnClick ran.
  bool OnCaptionButtonClickHandler(ZOnNotifyParams& params);
  void OnCollapseHandler(ZOnNotifyParams& params);
  // Right click on the caption of a control whose window has a system
  // window: with Command and Shift held a screenshot, with Option as well
  // the control-structure dump.
  void OnControlCaptionRHandler(ZOnNotifyParams& params);
  // Writes the live tree of this control as "ControlStructure_<ID>.xml"
  // (text XML) into the logs folder, under a wait cursor; a ZException is
  // shown in an error window (captioned with the id) and no file is left.
  void GenerateControlStructure();
  // Describes the control into item: "ID", "SUBCONTROLS", the state
  // attributes that differ from a plain visible, enabled, expanded control,
  // the geometry pairs ("x,y"), "ClientLayout", then a "layout" element per
  // layout (its members' ids, each followed by ", ") and a "control" element
  // per child, recursively. Changes no control but runs DetectResizability.
  void GenerateControlStructure_(ZXmlItem& item);
  // Captures the control's window into bitmap (left as it was when the
  // window system gives no picture). Shows the wait cursor meanwhile.
  void GenerateScreenshot(ZBitmap& bitmap);
  // Saves the window's picture as "<product>NN.png" (00 ... 99, the first
  // free one, else 99 again) in the user folder's "SCREENSHOTS/<product>",
  // the product being the module's name without "Quorvane "; failures are
  // shown in an error box, nothing is thrown.
  void GenerateScreenshot();
  // --- Documentation (user-interface thread; gui/stml/ZDocumentation.cpp)
  // Documents the control (normally a window) with a fresh screenshot of
  // its window. windowID: the ID under which the window counts as
  // documented ("#": every time; empty: the control's ID); a known ID
  // writes nothing. subWindow 0: the page's main content, windowID then
  // also the proposed heading name; > 0: a sub-window; < 0: a sub-window
  // while another documentation call runs, else main content. With
  // documentation on (ZWindows::EnableDocumentation) the window is prepared
  // and laid out at its minimal size first. Throws ZException "Window has
  // been unexpectedly closed." for a control without size or hidden, and
  // what saving a picture throws; the context's Screenshot is restored and
  // the first such message is kept as its Failure.
  void GenerateDoc(ZDocumentationContext& context, ZStringT<60> windowID, int subWindow);
  // Shows the window, documents it as GenerateDoc and closes it (not after a
  // failure, which passes on).
  void GenerateDocWindow(ZDocumentationContext& context, ZStringT<60> windowID, int subWindow);
  // Documents the control and, recursively, its caption buttons and
  // children; name is used as heading only when it begins with A to Z.
  void GenerateDoc_(ZDocumentationContext& context, ZStringT<60> name);
  // Some descendant has a non-empty help message.
  bool IsSubControlHelpMessage() const;
  // Detects the minimal size again (the window's Initialized held off) and
  // takes it as the size. What DetectMinimalSize throws passes on.
  void RedetectMinimalSizeAndSetSizeToMinimum();
  // Saves the control's crop of the context's screenshot into the images
  // folder as prefix + compound ID (+ a number when taken) + ".png" and
  // returns the image element's attributes (' src="images/NAME" width="W" ');
  // empty, and nothing saved, without a screenshot. Save errors pass on.
  ZStringT<60> GenerateDocScreenshot(ZDocumentationContext& context, ZStringT<60> prefix);
  // The same for one of the control's caption buttons: the style's control
  // for it when the style shows one, else its content painted alone
  // (' src="images/NAME" ', no width).
  ZStringT<60> GenerateDocScreenshot(ZCaptionButton& button, ZDocumentationContext& context, ZStringT<60> prefix);

  // The caption button a bar button stands for (its CaptionButtonTag), or
  // null.
  static ZCaptionButton* GetCaptionButtonOfBarButton(ZControl& barButton);
  // The switched state of a bar button, which the button layer reads for
  // its own value storage; without it a click toggles the caption button.
  static inline char (*GetBarButtonSwitched)(ZControl& barButton, ZCaptionButton& button) = nullptr;
  // Sets the help text (help mark-up); a non-empty one clears
  // UseParentHelp and sets the help-available caption flag.
  void SetHelpMessage(const ZStringT<60>& text);
  // Asks the module of this control's window to show help for control.
  void DoHelp(ZHelpReason reason, ZControl* control);

  // The control's standard font, which a drawer's GetFont(-1) asks for.
  void SetFont(ZStdFont::Enum font) { Font = font; }
  ZStdFont::Enum GetStdFont() const { return Font; }

  // --- Window operations the host views use
  // Embeds the window in a host's view (null: detaches it): the window
  // system is told when there is a system window; Embedded follows the view.
  void SetSystemParent(void* parent, void* second);
  void* GetSystemParent() const { return SystemParent; }

  // --- System windows (user-interface thread). The window system's
  // failures to create a window pass through as its exceptions.
  // Turns the control into a hidden window with a system window; owner's
  // window (when it has a system window) owns it.
  void MakeWindow(ZControl* owner, const ZStringT<60>& caption, char flag, ZVector2DT<int> position,
                  ZVector2DT<int> size, char childView);
  // Creates the system window of a control that is its own window; the
  // platform size is at least 16 by 16, raised to the size granularity.
  void CreateSystemWindow(const ZStringT<60>& caption, char flag, ZVector2DT<int> position, ZVector2DT<int> size,
                          ZControl* owner, char childView);
  // A new system window after DestroySystemWindow; false when one exists.
  bool RestoreSystemWindow(char flag, char childView);
  // Makes control's window (null: none) the owner of this window.
  void SetParentWindow(ZControl* control);
  // Pushes Pos and Size to the system window, kept on its screen.
  void UpdateSystemWindowPositionAndSize();
  // Moves the window to a screen point, shifted to stay on that screen.
  void SetMenuPosition(ZVector2DT<int> point);
  // Puts the window centred over (or below) other.
  void PlaceWindowOverControl(ZControl& other, char below);
  bool IsMinimizable() const;
  bool IsMaximized();
  void Maximize();
  void UnMaximize();
  // Buttons and modifiers held now; 0 without a system window.
  int GetButtons();
  // Handlers of the caption bar's buttons.
  void OnMaximizeHandler(ZOnNotifyParams&);
  void OnMinimizeHandler(ZOnNotifyParams&);
  void OnCloseHandler(ZOnNotifyParams&);
  // Opens a control with a system window: Visible and Open set, position
  // read back, initialised, focus given (FocusOnShow), system window shown with the owned
  // windows that are Open, activated. Without a system window only the
  // flag and the initialisation.
  void Show();

  // --- Input: dispatch, focus, cursor, resizing, moving, drag and drop.
  // User-interface thread; nothing here throws.
  // EventDispatcher on this control.
  int SendEvent(const ZSystemEventParams& event);
  // Dispatches to target, mouse positions moved from this control's frame
  // into the target's.
  int ResendEvent(ZControl& target, ZSystemEventParams event);
  // Basic processing, Event, post-processing; when Event declines and
  // resendToWindow is set, the window's dispatch answers.
  int PerformEvent(const ZSystemEventParams& event, char resendToWindow);
  void BasicEventProcessing(const ZSystemEventParams& event);
  int BasicEventPostProcessing(const ZSystemEventParams& event, int result);
  // Hit tests at a window position: the first child in list order that is
  // Visible, not IgnoresMouse and holds the position in its VisibleRect
  // (with inputOnly also reachable for input and TakesInput), or null.
  ZControl* ControlAtPos(const ZVector2DT<int>& pos, char inputOnly) const;
  // The deepest such control; this control when no child is there.
  ZControl* ControlDirectlyAtPos(const ZVector2DT<int>& pos, char inputOnly);
  // The next sibling after this control that is at the position, or null.
  ZControl* NextControlAtPos(const ZVector2DT<int>& pos, char inputOnly) const;
  // Moves the hover path to hit (found when null) and tracks MouseInside.
  void ActualiseCapture(const ZVector2DT<int>& pos, ZControl* hit);
  // Makes this control the holder of the mouse capture.
  void SetCapture();
  // Enter and leave: the record is dispatched to this control alone (no
  // child is hit tested for it); each control of the hover path is told by
  // its own call, a leave deepest first.
  void LetMouseEnter();
  void LetMouseLeave();
  bool IsFocusable() const;
  // Gives the focus to this control: focus-lost to the old control (the
  // window already names the new one), then focus-gained.
  void SetFocus();
  // Moves the focus along the Tab ring, forwards or backwards.
  void FocusNextControl();
  void FocusLastControl();
  // Sets the cursor for a position in own coordinates.
  void UpdateCursor(const ZVector2DT<int>& pos);
  // With all set, resizable in both axes; else in either. False collapsed.
  bool IsResizable(char all) const;
  // The resize sides (1 left, 2 right, 4 top, 8 bottom) at a window
  // position of this window; 0 when none.
  uint8 IsResizePoint(const ZVector2DT<int>& pos);
  bool IsMovable() const { return Movable && !Embedded; }
  void ActualiseResizingPos(ZVector2DT<int> pos);
  // Advance and finish a move or resize; false when none is in progress.
  bool ProcessMouseMoveForResizeMove(ZVector2DT<int> pos);
  bool FinishResizeMove(ZVector2DT<int> pos);
  // The pointer in screen pixels, and in own coordinates; (0, 0) without a
  // system window.
  ZVector2DT<int> GetGlobalCursorPos() const;
  ZVector2DT<int> GetLocalCursorPos() const;
  // Moves the pointer to pos (own coordinates) and answers where it is; the
  // fallback when the event was not the mouse's (notFromMouse), in tablet
  // mode, without a system window, or when the window system declined.
  ZVector2DT<int> SetCursorPos(ZVector2DT<int> pos, const ZVector2DT<int>& fallback, char notFromMouse);
  // Starts dragging a named item from this control: mouse events go to
  // whatever control is under the pointer until the left release.
  void StartDragDrop(const ZStringT<60>& item);
  // Ends a drag at a left release over this control.
  void FinishDragDrop(const ZSystemEventParams& event);
  // The distance from the grab point to the right and bottom edges when the
  // resize began (0 for a side not moved); one resize at a time.
  static inline ZVector2DT<int> ZControlResizeAdd;

  // The window system the module's user interface runs on; null headless.
  static ZWindowSystem* GetWindowSystem();
  // The style painting this control's window: the window's own or the
  // module's default, asked for the window's style. Null without either.
  ZStyle* GetWindowStyle() const {
    ZStyle* style = GetMainStyle();
    return style && Window ? style->GetStyleForWindow(*Window) : style;
  }
  // The style of the control's window, or the module's default when the
  // window has none (not yet asked for the window's style).
  ZStyle* GetMainStyle() const {
    return Window && Window->Style ? Window->Style : (Module ? Module->DefaultStyle : nullptr);
  }

protected:
  // Raises shortcuts (this control as the sender) for a key event: a key
  // down queues one call on the global processor when a handler of
  // shortcuts accepts it, a key up is only taken when one would; non-zero
  // when taken.
  int RaiseKeyboardShortcut(ZEvent<ZOnKeyboardShortcutParams, ZKeyboardShortcut>& shortcuts,
                            const ZSystemEventParams& event, char pre);
  // A control with no parent, window or module: the module's root control
  // (after MakeModuleRoot), or a stand-alone window of code that makes its
  // own (it is then its own Window).
  ZControl();

public:
  // Marks the control as the module's root control of module: no window,
  // only the parent argument of new windows.
  void MakeModuleRoot(ZWindowsModule* module) {
    IsModuleRoot = true;
    Window = nullptr;
    Module = module;
  }

private:
  friend class ZWindows;
  // GenerateDoc without noting its failure in the context.
  void GenerateDocBody(ZDocumentationContext& context, ZStringT<60> windowID, int subWindow);
  // Takes the control out of its parent's layout (placing layout or client
  // layout control).
  void LeaveParentLayout();
  // Clears the capture path from this control upward and switches the
  // system capture off at the top.
  void ClearCapturePathUpward();
  void ResetInteractionState();
  // Input steps (ZControlInput.cpp).
  bool RunSystemEventObservers(const ZSystemEventParams& event);
  int DispatchTail(const ZSystemEventParams& event, int result);
  void InvalidateForHover();
  ZSystemEventParams MakeEnterLeaveRecord(int32 type) const;
  void MoveFocusAlongChain(bool forwards);
  void ShowCursor(int cursor, ZCursor* own);
  void ApplyResizingSize();
  // Removes the links other objects hold to this control (the parent's
  // paths, the chain neighbours, the default buttons, the owner's list).
  void UnlinkFromNeighbours();
  void DeInitializeStyleTree();

  void* SystemParent = nullptr;

public:
  // Set once the control was queued from another thread (it stays set); its
  // destructor then takes it out of the queue. Written by any thread, so an
  // atomic of its own rather than a bit beside the other flags.
  std::atomic<bool> ThreadSafeInvalidateQueued{false};

private:
  // The thread-safe repaint queue is intrusive (queueing never allocates):
  // the control is in it while InQueue is set, linked through Next.
  std::atomic<bool> ThreadSafeInQueue{false};
  std::atomic<ZControl*> ThreadSafeNext{nullptr};
};

// A top-level control made to be a window.
class ZWindow : public ZControl {
public:
  using ZControl::ZControl;
};

// A caption-less pop-up window owned by a control's window: the caller
// adds controls (buttons whose modal values name the choices), then runs it
// at the mouse with ExecuteModal. A click elsewhere ends it with cancel.
class ZWindowMenu : public ZWindow {
public:
  // Throws what making the system window throws.
  ZWindowMenu(ZControl& control, const ZStringT<60>& id);
  // Places the menu at the mouse, kept on that screen, and runs it.
  ZModalValue ExecuteModal();
};

// Detects a pop-up window's sizes and puts it at the mouse, kept on that
// screen.
void ZPlaceWindowAtMouse(ZControl& window);

// A control that only holds other controls.
class ZControlContainer : public ZControl {
public:
  using ZControl::ZControl;
};

// A container that only displays.
class ZDisplayContainer : public ZControl {
public:
  using ZControl::ZControl;
};

// A container of editing controls.
class ZEditorContainer : public ZControl {
public:
  using ZControl::ZControl;
};

// A control's position in its window: its parent's, plus its own, plus the
// parent's client offset unless it overlays or fills the client area; held
// to the int range.
ZVector2DT<int> ZControlTotalPosOf(const ZControl& c);
