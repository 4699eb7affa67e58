#pragma once
// ZZoomer: the visible window of an enlargeable view over a range of
// doubles: a page (visible width) from a position, moved by a scroll bar
// and zoomed by up to four icon buttons (zoom in, zoom out, zoom to the
// whole range, lock). The scroll bar works on a fixed integer scale of
// 1073741823 units over the range. Every change it reports runs OnChange at
// once. In custom zoom mode the zoom-in and zoom-out events replace the
// built-in zoom. User-interface thread only.
#include "core/ZSet.h"
#include "graphics/ZOrientation.h"
#include "gui/ZControl.h"
#include "gui/ZStdIcon.h"
#include "gui/values/ZTypeStorage.h"

class ZButton;
class ZScrollBar;

class ZZoomer : public ZControl {
public:
  // Bits of the button set.
  enum : char { ButtonZoomIn = 1, ButtonZoomOut = 2, ButtonZoomDefault = 4, ButtonLock = 8 };
  enum : uint8 { CustomZoom = 1 };
  // The integer scale of the scroll bar.
  static constexpr int32 Scale = 1073741823;

  // Makes the scroll bar and the chosen buttons; the page spans the range.
  ZZoomer(ZControl& parent, const ZStringT<60>& id, ZOrientation::Enum orientation, double minimum, double maximum,
          ZSet<char> buttons, double minimalPage);
  // As a definition creates it: range 0 .. 1, page 1, no children until
  // LoadDefinition.
  ZZoomer(ZControl& parent, const ZStringT<60>& id);

  // A borderless icon button in a new side layout of parent (right of a
  // horizontal zoomer, below a vertical one); switchable and bound to
  // *switched when that is given.
  static ZButton* CreateButton(ZControl& parent, char horizontal, const ZStringT<60>& id, ZStdIcon::Enum icon,
                               ZEvent<ZOnClickParams>::Handler handler, char* switched);

  void SetAll(double minimum, double maximum, double position, double page, char notify);
  // A bound argument binds the page (position) to its variable; one with a
  // changed value writes it through the binding in use; any other binds it
  // back to the zoomer's own value. Actualises when something changed.
  void SetPageSize(const ZTypeStorage<double, double>& page, char notify) { SetStorage(PageSize, page, notify); }
  void SetPosition(const ZTypeStorage<double, double>& position, char notify) {
    SetStorage(Position, position, notify);
  }
  // Binds the lock to an outside char, or takes a changed value, else keeps
  // the own one.
  void SetLocked(const ZTypeStorage<char, char>& locked, char notify);
  bool IsLocked() const { return Locked.Get() != 0; }

  // While locked these do nothing unless force.
  void ZoomIn(char notify, char force);
  void ZoomOut(char notify, char force);
  // Zooms keeping x where it is in the view.
  void ZoomInAtPos(double x, char notify, char force);
  void ZoomOutAtPos(double x, char notify, char force);
  // Moves the scroll bar by count steps (negative: forward); with notify
  // the zoomer follows each step.
  void Scroll(int count, char notify);
  // Holds page and position to the range and brings the scroll bar and
  // the buttons into line; with notify runs OnChange.
  void Actualise(char notify);
  void Actualise() override { Actualise(0); }

  double GetPosition() const { return Position.Get(); }
  double GetPageSize() const { return PageSize.Get(); }

  void LoadDefinition(ZXmlItem& item) override;
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  ZScrollBar* ScrollBar = nullptr;
  ZButton* ZoomInButton = nullptr;
  ZButton* ZoomOutButton = nullptr;
  ZButton* ZoomDefaultButton = nullptr;
  ZButton* LockButton = nullptr;
  double Minimum = 0;
  double Maximum = 1;
  double MinimalPage = 0.1;
  ZTypeStorage<double, double> Position;
  ZTypeStorage<double, double> PageSize{1.0, 0};
  ZTypeStorage<char, char> Locked;
  double ZoomFactor = 0.8;
  double StepFraction = 0.15;
  uint8 Options = 0;
  ZEvent<ZOnNotifyParams> OnZoomIn;
  ZEvent<ZOnNotifyParams> OnZoomOut;

private:
  void SetStorage(ZTypeStorage<double, double>& mine, const ZTypeStorage<double, double>& given, char notify);
  void MakeChildren(bool horizontal, ZSet<char> buttons);
  // Custom zoom: runs the event, then centres the new page on the old one.
  void RunCustomZoom(ZEvent<ZOnNotifyParams>& event, char notify);
  void OnZoomInHandler(ZOnClickParams&);
  void OnZoomOutHandler(ZOnClickParams&);
  void OnZoomDefaultHandler(ZOnClickParams&);
  void OnZoomLockHandler(ZOnClickParams&);
  void OnScroll(ZOnNotifyParams&);
};
