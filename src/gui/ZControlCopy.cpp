// The copy of a control: settings as values, links as the same references,
// reference lists as new lists, owned parts made anew (ZControl.h states
// what the copy may free).
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"

ZControl::ZControl(const ZControl& other) : ZPresetBase(other) {
  // 1. The flag words, the tag slots and the identifier.
  IsModuleRoot = other.IsModuleRoot;
  Enabled = other.Enabled;
  Visible = other.Visible;
  ControlInitialized = other.ControlInitialized;
  Initialized = other.Initialized;
  Initializing = other.Initializing;
  HasSystemWindow = other.HasSystemWindow;
  TabStop = other.TabStop;
  Modal = other.Modal;
  WindowActive = other.WindowActive;
  CloseOnEscape = other.CloseOnEscape;
  Collapsable = other.Collapsable;
  ShrinkWindowOnCollapse = other.ShrinkWindowOnCollapse;
  WindowShrunkX = other.WindowShrunkX;
  WindowShrunkY = other.WindowShrunkY;
  // No layout of the parent places the copy.
  IsClientLayoutControl = false;
  LayoutSaveRatioX = other.LayoutSaveRatioX;
  LayoutSaveRatioY = other.LayoutSaveRatioY;
  StyleInitialized = other.StyleInitialized;
  AutoDetectMinSizeX = other.AutoDetectMinSizeX;
  AutoDetectMinSizeY = other.AutoDetectMinSizeY;
  LayoutRatioFromMinSize = other.LayoutRatioFromMinSize;
  ConstantMinSize = other.ConstantMinSize;
  MinSizeDetected = other.MinSizeDetected;
  SizeXFromMinSize = other.SizeXFromMinSize;
  SizeYFromMinSize = other.SizeYFromMinSize;
  AdaptSizeToMinSize = other.AdaptSizeToMinSize;
  IncludeChildrenInMinSize = other.IncludeChildrenInMinSize;
  UseLayoutsInMinSize = other.UseLayoutsInMinSize;
  OverlayControl = other.OverlayControl;
  Plastic = other.Plastic;
  PlasticAdaptSize = other.PlasticAdaptSize;
  KeepsEnabled = other.KeepsEnabled;
  DefersToParent = other.DefersToParent;
  IgnoresMouse = other.IgnoresMouse;
  ShowHoverState = other.ShowHoverState;
  ShowPushedState = other.ShowPushedState;
  Inverted = other.Inverted;
  InvertedSaved = other.InvertedSaved;
  PaintInverted = other.PaintInverted;
  UpperCaseAllowed = other.UpperCaseAllowed;
  WindowBorder = other.WindowBorder;
  Highlighted = other.Highlighted;
  TextShadow = other.TextShadow;
  WholeFramePainting = other.WholeFramePainting;
  HelpKey = other.HelpKey;
  UseParentHelp = other.UseParentHelp;
  ListedInSubControlHelp = other.ListedInSubControlHelp;
  HelpRoot = other.HelpRoot;
  ShowSubControlHelp = other.ShowSubControlHelp;
  LeftPressed = other.LeftPressed;
  MiddlePressed = other.MiddlePressed;
  RightPressed = other.RightPressed;
  ClickOnPress = other.ClickOnPress;
  TakesInput = other.TakesInput;
  EnabledSubControls = other.EnabledSubControls;
  KeepsEnabledChild = other.KeepsEnabledChild;
  MouseInside = other.MouseInside;
  NoHoverTracking = other.NoHoverTracking;
  NoCaptureOnPress = other.NoCaptureOnPress;
  ChildView = other.ChildView;
  ModalWithoutLoop = other.ModalWithoutLoop;
  Embedded = other.Embedded;
  Moving = other.Moving;
  Open = other.Open;
  ResizableX = other.ResizableX;
  ResizableY = other.ResizableY;
  AutoResizability = other.AutoResizability;
  Movable = other.Movable;
  MoveByCaptionOnly = other.MoveByCaptionOnly;
  MoveToScreenCenter = other.MoveToScreenCenter;
  CloseOnDeactivation = other.CloseOnDeactivation;
  AcceptsFiles = other.AcceptsFiles;
  AutoSaveState = other.AutoSaveState;
  SaveStateOnlyOnAccept = other.SaveStateOnlyOnAccept;
  SaveWindowPos = other.SaveWindowPos;
  SaveWindowSize = other.SaveWindowSize;
  EnableSaveState = other.EnableSaveState;
  SaveSubControlState = other.SaveSubControlState;
  StateLoaded = other.StateLoaded;
  WindowStateRestored = other.WindowStateRestored;
  FocusOnShow = other.FocusOnShow;
  Documented = other.Documented;
  SubControlsDocumented = other.SubControlsDocumented;
  DocumentationSection = other.DocumentationSection;
  ExcludedFromDocumentation = other.ExcludedFromDocumentation;
  SortIndex = other.SortIndex;
  Tags.CopyReferencesFrom(other.Tags);
  ID = other.ID;

  // 2. Module and window-system links, the renderer (borrowed: the source
  // frees it), the children and default buttons as new lists of the same
  // controls, the window link.
  Module = other.Module;
  SystemParent = other.SystemParent;
  Style = other.Style;
  Renderer = BorrowedRenderer = other.Renderer;
  Children = other.Children;
  Window = other.Window;
  DefaultButtons = other.DefaultButtons;

  // 3. Parent, geometry, collapsed state (a bound storage stays bound, an
  // own value is copied), layout weights and borders, client-layout link.
  Parent = other.Parent;
  TotalPos = other.TotalPos;
  Size = other.Size;
  VisibleRect = other.VisibleRect;
  Pos = other.Pos;
  MinSize = other.MinSize;
  MaxSize = other.MaxSize;
  MinClientSize = other.MinClientSize;
  CollapsedSize = other.CollapsedSize;
  ContentRect = other.ContentRect;
  ClientRect = other.ClientRect;
  FullClientRect = other.FullClientRect;
  PlasticRatio = other.PlasticRatio;
  Collapsed = other.Collapsed;
  LayoutSpace = other.LayoutSpace;
  LayoutRatio = other.LayoutRatio;
  LayoutBorder = other.LayoutBorder;
  EffectiveLayoutBorder = other.EffectiveLayoutBorder;
  ClientLayoutControl = other.ClientLayoutControl;

  // 4. Plain layouts over the same controls (they stay placed by the
  // source's layouts), placement, caption, look, caption buttons, help.
  for (int i = 0; i < other.Layouts.GetCount(); ++i) {
    const ZLayout& source = *other.Layouts[i];
    ZLayout* layout = new ZLayout(*this);
    layout->Controls = source.Controls;
    layout->DefaultLayoutBorderX = source.DefaultLayoutBorderX;
    layout->DefaultLayoutBorderY = source.DefaultLayoutBorderY;
  }
  LayoutPlacement = other.LayoutPlacement;
  Caption = other.Caption;
  ControlType = other.ControlType;
  CaptionType = other.CaptionType;
  Font = other.Font;
  CaptionFlags = other.CaptionFlags;
  ColorizeValue = other.ColorizeValue;
  for (int i = 0; i < other.CaptionButtons.GetCount(); ++i)
    CaptionButtons.Add(new ZCaptionButton(*other.CaptionButtons[i]));
  HelpMessage = other.HelpMessage;

  // 5. The events start empty (default-constructed members).

  // 6. Companion, focus and mouse links, the owner and the windows hidden
  // with this one, the border sizes.
  Label = other.Label;
  FocusedControl = other.FocusedControl;
  FocusChild = other.FocusChild;
  HoverChild = other.HoverChild;
  CaptureChild = other.CaptureChild;
  OwnerWindow = other.OwnerWindow;
  OwnedWindows = other.OwnedWindows;
  ResizingBorderSize = other.ResizingBorderSize;
  PluginWindow = other.PluginWindow;
  DPIFactor = other.DPIFactor;
}
