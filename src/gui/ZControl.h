#pragma once
// ZControl: the base of every window and widget. The widget toolkit fills it
// in; so far it carries what parameters bind to: the change event, the
// system (mouse and keyboard) event, the re-read handler, the enabled and
// visible states and the tag set. Controls live on the user-interface
// thread.
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTagSet.h"
#include "gui/ZControlState.h"
#include "gui/ZSystemEventParams.h"
#include "gui/ZWindowSystem.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/style/ZStyle.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"

class ZControl;
class ZDrawerOpenGL;
class ZStringList;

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

class ZControl : public ZEventTarget {
public:
  // Tag under which an editor control keeps the parameter it edits.
  static constexpr int32 ParameterTag = ZFourCC("PARA");

  // --- Help windows
  // The text every help window begins with: the tag-set definitions of the
  // help mark-up (name, shortcut, control, value, reference, symbol,
  // example, range, module). The styled-text subsystem fills it in; empty
  // until then.
  static inline ZStringT<60> HelpInfoTemplate;
  // Modal windows close when the application is deactivated (the product
  // switches it on). Main thread.
  static inline bool CloseModalWindowsOnDeactivation = false;

  ~ZControl() override = default;

  // Raised (queued on the global processor) when the user changed the
  // control's value.
  ZEvent<ZOnNotifyParams> OnChange;
  // Raised at once for the control's mouse and keyboard events.
  ZEvent<ZOnSystemEventParams> OnSystemEvent;
  ZTagSet<16> Tags;

  // Queues one run of OnChange on the global processor with this control as
  // sender (every call queues one; nothing is merged). Any thread.
  void ExecuteOnChange() { OnChange.Execute(ZEventProcessor::Global, ZOnNotifyParams(this)); }

  // Handler that re-reads the shown value.
  void OnPerformActualise(ZOnNotifyParams&) { Actualise(); }
  virtual void Actualise() {}

  void SetEnabled(char enabled) {
    Enabled = enabled != 0;
    Invalidate();
  }
  // True when the visibility changed.
  bool SetVisible(char visible) {
    const bool changed = Visible != (visible != 0);
    Visible = visible != 0;
    Invalidate();
    return changed;
  }
  bool IsEnabled() const { return Enabled; }
  bool IsVisible() const { return Visible; }
  // Marks the control for repainting.
  virtual void Invalidate() {}
  // Lays the control out (its children first); the widget toolkit fills
  // these in.
  virtual void DetectMinimalSize() {}
  virtual void Initialize() {}

  // The state set the style is asked with while the control paints.
  virtual ZControlState::Set GetControlState() const {
    return ZControlState::Set(Enabled ? uint8(ZControlState::Enabled) : uint8(0));
  }
  // The control's standard font, which a drawer's GetFont(-1) asks for.
  void SetFont(ZStdFont::Enum font) { StdFont = font; }
  ZStdFont::Enum GetStdFont() const { return StdFont; }
  // --- Window fields and operations (the least the host views use; the
  // window system and the widget toolkit complete them). A window is
  // headless until then: its system window is a mark and the handle it is
  // parented into is only recorded.

  // Size in pixels; the size the window applies at its next first
  // initialisation; the smallest size its layout allows.
  ZVector2DT<int> Size;
  ZVector2DT<int> RequestedSize;
  ZVector2DT<int> MinimalSize;
  // A collapsed window shows only its bar: at least CollapsedSize.x wide,
  // CollapsedSize.y high.
  bool Collapsed = false;
  ZVector2DT<int> CollapsedSize;
  // Set by the first initialisation; clearing it makes the window apply its
  // requested size at the next one.
  bool FirstInitialized = false;
  // The scale between window pixels and the host's view units on the
  // window's screen.
  double DPIFactor = 1.0;
  // Set by the OpenGL painter when the next paint must cover the whole
  // window (no kept frame-buffer texture to repaint only the dirty part).
  bool FullRepaint = false;
  // Where the control sits in its parent (inclusive pixels).
  ZRectT<int> Rect;

  // Borrowed children, hit-tested in reverse order (last added on top).
  void AddChild(ZControl& child) { mChildren.Add(&child); }
  int GetChildCount() const { return mChildren.GetCount(); }

  // The first initialisation: lays the tree out and applies a requested
  // size when the mark was clear.
  virtual void FirstInitialize() {
    if (FirstInitialized) return;
    FirstInitialized = true;
    if (RequestedSize.x > 0 && RequestedSize.y > 0) SetSize(RequestedSize.x, RequestedSize.y);
  }
  // Records the host's parent view (the second handle is for hosts with
  // two; the adapters pass null).
  virtual void SetSystemParent(void* parent, void* second) {
    SystemParent = parent;
    (void)second;
  }
  void* GetSystemParent() const { return SystemParent; }
  virtual void SetSize(int width, int height) { Size = ZVector2DT<int>(width, height); }
  // The deepest visible control under the point (window pixels), this
  // control when no child is there, or null outside. With directOnly the
  // control itself also counts (hosts ask for the control directly under
  // the mouse).
  ZControl* ControlDirectlyAtPos(ZVector2DT<int> point, bool directOnly) {
    if (point.x < 0 || point.y < 0 || point.x >= Size.x || point.y >= Size.y) return nullptr;
    return HitTest(point, directOnly);
  }
  // The size the window accepts for a proposal: here the proposal raised to
  // the minimal size.
  virtual ZVector2DT<int> ModifyResize(ZVector2DT<int> proposed) {
    return ZVector2DT<int>(proposed.x < MinimalSize.x ? MinimalSize.x : proposed.x,
                           proposed.y < MinimalSize.y ? MinimalSize.y : proposed.y);
  }
  // Marks the control visible, initialises it the first time.
  virtual void Show() {
    SetVisible(1);
    FirstInitialize();
  }

  // --- Window-system fields
  // What the window system reads and writes of a control, with plain
  // bodies the widget toolkit replaces (dispatch, painting, modal children).
  // User-interface thread.
  bool Modal = false;            // Show presents it as a sheet
  bool HasSystemWindow = false;  // set by CreateWindowControl
  bool WindowActive = false;     // set and cleared by activation events
  // A plug-in window: painted as active while plug-in keyboard input is off.
  bool PluginWindow = false;
  // A modal child that closes (cancelled) when its parent is clicked.
  bool CloseOnClickOutside = false;
  bool AcceptsFiles = false;
  ZModalValue ModalValue = ZModalNone;
  ZStringT<60> Caption;
  // The root control of this control's window; null: the control itself.
  ZControl* Window = nullptr;
  // Where the window sits on the screen (pixels), as last set or read.
  ZVector2DT<int> WindowPos;
  // The window's own style (not owned); null: none yet.
  ZStyle* Style = nullptr;

  static ZWindowSystem* GetWindowSystem() {
    ZWindows* windows = ZWindows::Get();
    return windows ? windows->WindowSystem : nullptr;
  }
  ZControl* GetTopWindow() { return Window ? Window : this; }
  ZStringT<60> GetCaptionText() const { return Caption; }
  // The style of the control's window; the toolkit adds the module's
  // default for windows without one.
  virtual ZStyle* GetMainStyle() { return GetTopWindow()->Style; }

  // Routes an event into the tree; non-zero when a control handled it.
  virtual int EventDispatcher(ZSystemEventParams& event) {
    (void)event;
    return 0;
  }
  // Paints the invalid parts (all of it while FullRepaint is set) through
  // the window's current drawer.
  virtual void PerformPaintDispatch() {}
  // Once per window before its first OpenGL frame.
  virtual void InitializeOpenGL(ZDrawerOpenGL& drawer) {
    (void)drawer;
    FullRepaint = true;
  }
  virtual void InvalidateControl(const ZRectT<int>& rect) { (void)rect; }
  virtual void InvalidateControl() {}
  // Performs pending repaints of a window now.
  virtual void Update() {
    if (ZWindowSystem* system = GetWindowSystem(); system && HasSystemWindow) system->Update(*this);
  }
  // Takes a new size (not below the minimal size).
  virtual void AcceptResize(ZVector2DT<int> size) {
    SetSize(size.x < MinimalSize.x ? MinimalSize.x : size.x, size.y < MinimalSize.y ? MinimalSize.y : size.y);
  }
  virtual void DPIChanged(double oldFactor, double newFactor) {
    const double k = oldFactor > 0.0 ? newFactor / oldFactor : 1.0;
    SetSize(int(Size.x * k + 0.5), int(Size.y * k + 0.5));
    UpdateWindowPositionAndSize(0);
    Initialize();
  }
  // Reads the window's position (and with resize its size) again.
  virtual void UpdateWindowPositionAndSize(char resize) {
    ZWindowSystem* system = GetWindowSystem();
    if (!system || !HasSystemWindow) return;
    const ZRectT<int> r = system->GetPositionAndSize(*this);
    WindowPos = ZVector2DT<int>(r.left, r.top);
    if (resize) AcceptResize(ZVector2DT<int>(r.right - r.left + 1, r.bottom - r.top + 1));
  }
  virtual void SetWindowPosition(ZVector2DT<int> position) {
    ZWindowSystem* system = GetWindowSystem();
    if (system && HasSystemWindow)
      system->SetPosition(*this, position);
    else
      WindowPos = position;
  }
  virtual void SetWindowPositionAndSize(const ZRectT<int>& rect) {
    WindowPos = ZVector2DT<int>(rect.left, rect.top);
    AcceptResize(ZVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1));
    if (ZWindowSystem* system = GetWindowSystem(); system && HasSystemWindow) system->SetPositionAndSize(*this, rect);
  }
  // Activates the window, or its innermost modal child when it has one.
  virtual void Activate() {
    ZControl* target = GetTopLevelModalChild();
    if (!target) target = this;
    if (ZWindowSystem* system = GetWindowSystem(); system && target->HasSystemWindow) system->Activate(*target);
  }
  // Ends the modal state with value (once: a set result stays).
  virtual void EndModal(ZModalValue value) {
    ZWindowSystem* system = GetWindowSystem();
    if (system && HasSystemWindow)
      system->EndModal(*this, value);
    else if (ModalValue == ZModalNone)
      ModalValue = value;
  }
  // The first visible modal child window, depth first; null when none.
  virtual ZControl* GetModalChild() const {
    for (int i = 0; i < mChildren.GetCount(); ++i) {
      ZControl* child = mChildren[i];
      if (child->IsVisible() && child->Modal) return child;
      if (ZControl* inner = child->GetModalChild()) return inner;
    }
    return nullptr;
  }
  // The innermost visible modal window below this one; null when none.
  virtual ZControl* GetTopLevelModalChild() const {
    ZControl* found = GetModalChild();
    while (found)
      if (ZControl* inner = found->GetModalChild())
        found = inner;
      else
        break;
    return found;
  }
  // Hands dropped file paths to the control that accepts them.
  virtual bool PerformAcceptFiles(ZStringList& files) {
    (void)files;
    return false;
  }
  // Chooses the cursor for the pointer position.
  virtual void UpdateCursor() {}
  // --- End of the window-system fields

protected:
  ZControl() = default;

  void* SystemParent = nullptr;

private:
  ZControl* HitTest(ZVector2DT<int> point, bool directOnly) {
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
      ZControl* child = mChildren[i];
      if (!child->IsVisible()) continue;
      const ZRectT<int>& r = child->Rect;
      if (point.x < r.left || point.x > r.right || point.y < r.top || point.y > r.bottom) continue;
      return child->HitTest(ZVector2DT<int>(point.x - r.left, point.y - r.top), directOnly);
    }
    return directOnly ? this : nullptr;
  }

  bool Enabled = true;
  bool Visible = true;
  ZStdFont::Enum StdFont = ZStdFont::Normal;
  ZStaticList<ZControl*, 0> mChildren;
};
