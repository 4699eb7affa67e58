#pragma once
// A window system that only records: every call is logged as a short text
// ("Show Main", "Capture Main 1"), windows are visible between Show and Hide,
// and the screen, pointer and buttons are what the test sets. Installing it
// shares the user-interface object; removing it releases it. Switches open
// the paths the Cocoa window system never takes: no live resizing (clear
// bit 1 of Capabilities), window moving declined (SystemMoves, the
// default), a pointer that can be moved (PointerMovable) and one host handle
// taken as a view of its own (OwnView).
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ZString.h"
#include "gui/ZControl.h"
#include "gui/ZWindowSystem.h"
#include "gui/style/ZWindowsModule.h"

class ZRecordingWindowSystem : public ZWindowSystem {
public:
  ZRecordingWindowSystem() {
    Windows = ZWindows::Share();
    Windows->WindowSystem = this;
  }
  ~ZRecordingWindowSystem() override {
    Windows->WindowSystem = nullptr;
    ZWindows::Release();
  }
  ZRecordingWindowSystem(const ZRecordingWindowSystem&) = delete;
  ZRecordingWindowSystem& operator=(const ZRecordingWindowSystem&) = delete;

  static std::string Name(ZControl& c) {
    std::string out;
    for (int i = 0; i < c.ID.GetLength(); ++i) out += char(c.ID[i]);
    return out;
  }
  void Log(const std::string& text) { Calls.push_back(text); }
  // The calls logged since the last Take, then forgotten.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Calls);
    return out;
  }

  int GetCapabilities() override { return Capabilities; }
  void GetInfo(ZStringT<60>& platform, ZStringT<60>& maker) override {
    platform = "Recording";
    maker = "Tests";
  }
  void Initialize(ZWindows&) override {}
  ZRectT<int> GetControlScreenRect(ZControl&) override { return Screen; }
  ZRectT<int> GetScreenRect(const ZVector2DT<int>*) override { return Screen; }
  void SetGenerateEvents(char, char) override {}
  void CreateWindowControl(ZControl& control, const ZStringT<60>&, char, ZVector2DT<int> position,
                           ZVector2DT<int> size, char embedded) override {
    Log("Create " + Name(control) + " " + std::to_string(position.x) + "," + std::to_string(position.y) + " " +
        std::to_string(size.x) + "x" + std::to_string(size.y) + (embedded ? " embedded" : ""));
  }
  void DestroyWindowControl(ZControl& window) override {
    Log("Destroy " + Name(window));
    Visible.erase(&window);
    // A destroyed window is neither active nor maximised any more.
    if (Active == &window) Active = nullptr;
    if (Maximized == &window) Maximized = nullptr;
  }
  void InitializeWindowControl(ZControl& window) override { Log("InitializeWindow " + Name(window)); }
  double GetDPIFactor(ZControl&) override { return DPIFactor; }
  void UpdateDPIFactor(ZControl&) override {}
  void PrepareChangeStyle(ZControl&) override {}
  void SetParent(ZControl& window, ZControl* parent, char) override {
    Log("SetParent " + Name(window) + " " + (parent ? Name(*parent) : std::string("-")));
  }
  void SetSystemParent(ZControl&, void*, void*) override {}
  void* GetSystemHandle(ZControl&) override { return nullptr; }
  void* GetSystemViewHandle(ZControl&) override { return nullptr; }
  bool IsVisible(ZControl& window) override { return Visible.count(&window) != 0; }
  void SetCaption(ZControl&) override {}
  void SetPosition(ZControl& window, ZVector2DT<int> p) override {
    Log("SetPosition " + Name(window) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void SetPositionAndSize(ZControl& window, ZRectT<int> r) override {
    Log("SetPositionAndSize " + Name(window) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
        std::to_string(r.right) + "," + std::to_string(r.bottom));
  }
  ZRectT<int> GetPositionAndSize(ZControl& window) override {
    // Far edges held to the int range, as a platform's are.
    const auto edge = [](int pos, int size) {
      const long long e = (long long)pos + size - 1;
      return int(e > INT_MAX ? INT_MAX : e < INT_MIN ? INT_MIN : e);
    };
    return ZRectT<int>(window.Pos.x, window.Pos.y, edge(window.Pos.x, window.Size.x), edge(window.Pos.y, window.Size.y));
  }
  bool StartWindowMoving(ZControl& window) override {
    Log("StartWindowMoving " + Name(window));
    return SystemMoves;
  }
  void Maximize(ZControl& window) override {
    Log("Maximize " + Name(window));
    Maximized = &window;
  }
  void UnMaximize(ZControl& window) override {
    Log("UnMaximize " + Name(window));
    if (Maximized == &window) Maximized = nullptr;
  }
  void Minimize(ZControl& window) override { Log("Minimize " + Name(window)); }
  bool IsMaximized(ZControl& window) override { return Maximized == &window; }
  bool IsMinimized(ZControl&) override { return false; }
  void Show(ZControl& window) override {
    Log("Show " + Name(window));
    Visible.insert({&window, true});
  }
  void Hide(ZControl& window) override {
    Log("Hide " + Name(window));
    Visible.erase(&window);
  }
  void Activate(ZControl& window) override {
    Log("Activate " + Name(window));
    Active = &window;
  }
  ZControl* GetActiveWindow() override { return Active; }
  int FlushMessages(ZControl&) override { return 0; }
  // Without ModalTurn the loop returns at once; with it, the loop calls it
  // (a test's tick, say) until EndModal for this window, at most MaxTurns.
  // DialogTurn, when set, is asked first and takes the turn by answering
  // true (a watcher of the toolkit's dialogs, inside a test's own loop).
  void DoModal(ZControl& window) override {
    Log("DoModal " + Name(window));
    for (int turn = 0; turn < MaxTurns && !Ended.count(&window); ++turn) {
      if (DialogTurn && DialogTurn(window)) continue;
      if (!ModalTurn) break;
      ModalTurn(window);
    }
    Ended.erase(&window);
  }
  // The first value of a run stays, as on the platform.
  void EndModal(ZControl& window, ZModalValue value) override {
    Log("EndModal " + Name(window) + " " + std::to_string(int(value)));
    if (window.ModalValue == ZModalNone) window.ModalValue = value;
    Ended.insert({&window, true});
  }
  void DoZWindows() override {}
  void EndZWindows() override { Log("EndZWindows"); }
  void DrawResizeRect(ZControl& window, int x, int y, int w, int h, char show) override {
    Log("ResizeRect " + Name(window) + " " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) +
        "x" + std::to_string(h) + (show ? " show" : " hide"));
  }
  void Invalidate(ZControl& window, ZRectT<int> r) override {
    Log("Invalidate " + Name(window) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
        std::to_string(r.right) + "," + std::to_string(r.bottom));
  }
  void Update(ZControl& window) override { Log("Update " + Name(window)); }
  ZDrawer* GetDrawer(ZControl&) override { return Drawer; }
  bool GetScreenshot(ZControl&, ZBitmap&) override { return false; }
  void SetMouseCapture(ZControl& window, char capture) override {
    Log("Capture " + Name(window) + " " + std::to_string(int(capture)));
  }
  void SetMouseCursor(ZControl& window, ZCursor& cursor, ZStdCursor::Enum standard) override {
    const std::string name = standard == ZStdCursor::DropAllowed   ? "drop"
                             : standard == ZStdCursor::DropRefused ? "nodrop"
                                                                   : ZStdCursor::Names[standard];
    Log("Cursor " + Name(window) + " " + (cursor.Image ? "image " + name : name));
  }
  ZVector2DT<int> GetMouseCursorPos() override { return Pointer; }
  ZVector2DT<int> GetWindowMouseCursorPos(ZControl& window) override {
    return ZVector2DT<int>(Pointer.x - window.Pos.x, Pointer.y - window.Pos.y);
  }
  bool SetWindowMouseCursorPos(ZControl& window, ZVector2DT<int> p) override {
    if (!PointerMovable) return false;
    Pointer = ZVector2DT<int>(p.x + window.Pos.x, p.y + window.Pos.y);
    return true;
  }
  void ProcessMouseEnterLeave(ZControl&, char) override {}
  int GetButtons() override { return Buttons; }
  bool IsSystemView(void* view) override { return view && view == OwnView; }

  ZWindows* Windows = nullptr;
  std::vector<std::string> Calls;
  std::map<ZControl*, bool> Visible;
  // Windows whose modal loop was ended and not yet left.
  std::map<ZControl*, bool> Ended;
  std::function<void(ZControl&)> ModalTurn;
  std::function<bool(ZControl&)> DialogTurn;
  int MaxTurns = 1000;
  ZControl* Active = nullptr;
  ZControl* Maximized = nullptr;
  ZRectT<int> Screen = ZRectT<int>(0, 0, 1279, 799);
  ZVector2DT<int> Pointer;
  int Buttons = 0;
  // Bit 0: the pointer counts as inside a window; bit 1: live resizing.
  int Capabilities = 3;
  bool SystemMoves = false;
  bool PointerMovable = false;
  // The one handle taken as a view of this window system (none by default).
  void* OwnView = nullptr;
  ZDrawer* Drawer = nullptr;
  // What GetDPIFactor answers for every window.
  double DPIFactor = 1.0;
};
