// The zoomer: range, page and position in doubles mapped onto its scroll
// bar's integer scale; the zoom buttons, definitions, state and help.
#include "gui/controls/ZZoomer.h"

#include <algorithm>
#include <cmath>

#include "data/ZXmlItem.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/style/ZStyle.h"

namespace {

// Limits a double before it becomes an integer: an infinite range or a
// minimal page above the range would otherwise leave the int range.
double ZZoomerLimit(double v, double lo, double hi) {
  // std::clamp returns a NaN unchanged because its comparisons are false for it, and converting a
  // NaN to int32 is undefined. Here it counts as 0 and is then held to the limits. Callers must
  // pass lo no greater than hi.
  if (std::isnan(v)) return std::clamp(0.0, lo, hi);
  return std::clamp(v, lo, hi);
}

}  // namespace

ZZoomer::ZZoomer(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {
  ControlType = ZControlType::Empty;
  TabStop = false;
}

ZZoomer::ZZoomer(ZControl& parent, const ZStringT<60>& id, ZOrientation::Enum orientation, double minimum,
                 double maximum, ZSet<char> buttons, double minimalPage)
    : ZZoomer(parent, id) {
  // The values are stored before the last two calls because Actualise reads them, and it can line
  // up only a bar and buttons that already exist. The page starts as the whole range, so zooming
  // out is disabled at first.
  Minimum = minimum;
  Maximum = maximum;
  MinimalPage = minimalPage;
  Position = ZTypeStorage<double, double>(minimum, 0);
  PageSize = ZTypeStorage<double, double>(maximum - minimum, 0);
  MakeChildren(orientation == ZOrientation::Horizontal, buttons);
  Actualise(0);
}

// Creates only what is still null, so LoadDefinition can call it on a zoomer that already has
// children without doubling them. A bar that exists keeps its orientation.
void ZZoomer::MakeChildren(bool horizontal, ZSet<char> buttons) {
  if (!ScrollBar) {
    // These numbers hold only until the first Actualise, which sets the range to 0 .. Scale and
    // derives position, page and step from the zoomer.
    ScrollBar = new ZScrollBar(*this, ZStringT<60>("ScrollBar"),
                               horizontal ? ZOrientation::Horizontal : ZOrientation::Vertical, 0, 100, 0, 10, 1);
    ScrollBar->UseParentHelp = true;
    SetClientLayout(ScrollBar);
    ScrollBar->OnChange.Add(this, &ZZoomer::OnScroll);
  }
  const char h = horizontal ? 1 : 0;
  using Handler = ZEvent<ZOnClickParams>::Handler;
  if (buttons.Contains(ButtonZoomDefault) && !ZoomDefaultButton)
    ZoomDefaultButton = CreateButton(*this, h, ZStringT<60>("ZoomDefault"), ZStdIcon::zoomdefault,
                                     Handler::Make(this, &ZZoomer::OnZoomDefaultHandler, {}), nullptr);
  if (buttons.Contains(ButtonZoomOut) && !ZoomOutButton)
    ZoomOutButton = CreateButton(*this, h, ZStringT<60>("ZoomOut"), ZStdIcon::zoomout,
                                 Handler::Make(this, &ZZoomer::OnZoomOutHandler, {}), nullptr);
  if (buttons.Contains(ButtonZoomIn) && !ZoomInButton)
    ZoomInButton = CreateButton(*this, h, ZStringT<60>("ZoomIn"), ZStdIcon::zoomin,
                                Handler::Make(this, &ZZoomer::OnZoomInHandler, {}), nullptr);
  // The button gets the address of the char that Locked uses, so a click flips the lock itself and
  // the handler only has to refresh the other buttons.
  if (buttons.Contains(ButtonLock) && !LockButton)
    LockButton = CreateButton(*this, h, ZStringT<60>("ZoomLock"), ZStdIcon::lock,
                              Handler::Make(this, &ZZoomer::OnZoomLockHandler, {}), Locked.GetTarget());
}

// Each call adds one more layout to parent. The button goes on using *switched after the return,
// so that char must live as long as the button.
ZButton* ZZoomer::CreateButton(ZControl& parent, char horizontal, const ZStringT<60>& id, ZStdIcon::Enum icon,
                               ZEvent<ZOnClickParams>::Handler handler, char* switched) {
  ZContent content(icon);
  content.GetData().SetBorderSize(horizontal ? ZVector2DT<int>(4, 0) : ZVector2DT<int>(0, 4));
  ZButton* button = switched ? new ZButton(parent, id, content, switched) : new ZButton(parent, id, content);
  button->OnButtonClick.AddHandler(handler);
  button->ControlType = ZControlType::NoBackground;
  button->TabStop = false;
  button->UseParentHelp = true;
  button->LayoutPlacement = ZAlignment::Center;
  if (switched) button->SetSecondaryContentColor(ZStdColor::Red);
  ZLayout* side = horizontal ? static_cast<ZLayout*>(new ZLayoutRight(parent))
                             : static_cast<ZLayout*>(new ZLayoutBottom(parent));
  side->Add(*button);
  return button;
}

void ZZoomer::SetAll(double minimum, double maximum, double position, double page, char notify) {
  Minimum = minimum;
  Maximum = maximum;
  Position.Set(position);
  PageSize.Set(page);
  Actualise(notify);
}

// An equal target or value returns before Actualise, so setting the same thing twice runs no
// OnChange, though the storage is still marked changed. When given is neither bound nor changed
// and mine is not bound, nothing happens.
void ZZoomer::SetStorage(ZTypeStorage<double, double>& mine, const ZTypeStorage<double, double>& given,
                         char notify) {
  if (given.IsBound()) {
    mine.SetChanged();
    if (mine.GetTarget() == given.GetTarget()) return;
    mine.Rebind(*given.GetTarget());
    Actualise(notify);
  } else if (given.IsChanged()) {
    mine.SetChanged();
    if (mine.Get() == given.Get()) return;
    mine.Write(given.Get());
    Actualise(notify);
  } else if (mine.IsBound()) {
    mine.Unbind();
    Actualise(notify);
  }
}

void ZZoomer::SetLocked(const ZTypeStorage<char, char>& locked, char notify) {
  // Read before any rebinding, so that a change of the value is noticed as well as a change of the
  // variable.
  const char before = Locked.Get();
  bool changed = false;
  if (locked.IsBound()) {
    changed = Locked.GetTarget() != locked.GetTarget();
    Locked.Rebind(*locked.GetTarget());
  } else if (locked.IsChanged()) {
    Locked.Set(locked.Get());
  }
  changed = changed || Locked.Get() != before;
  if (changed) Actualise(notify);
  if (LockButton) {
    LockButton->ButtonFlags |= ZButton::Switchable;
    // The button toggles the char its Switched refers to. Once Locked uses another variable, the
    // button has to follow, or clicks would go on flipping the old one.
    if (LockButton->Switched.GetTarget() != Locked.GetTarget()) {
      LockButton->Switched = ZTypeStorage<char, char>::Bind(*Locked.GetTarget(), 1);
      changed = true;
    }
    if (changed) LockButton->Invalidate();
  }
}

void ZZoomer::Actualise(char notify) {
  const double r = Maximum - Minimum;
  // The page comes first because the highest position depends on it. MinimalPage wins over the
  // range: with range 0 .. 1 and MinimalPage 2 the page becomes 2, the highest position 1 - 2 =
  // -1, and Minimum then lifts the position to 0.
  const double page = std::max(std::min(PageSize.Get(), r), MinimalPage);
  PageSize.Set(page);
  Position.Set(std::max(std::min(Position.Get(), Maximum - page), Minimum));
  // Bar units per unit of range. Range 0 .. 10, page 2 and position 4 give k = 107374182.3, p =
  // 214748365, pos = 429496729 and, with StepFraction 0.15, a step of 32212254. A range of almost
  // zero uses Scale itself, which avoids dividing by zero.
  const double k = std::abs(r) >= 1e-10 ? Scale / r : double(Scale);
  if (ScrollBar) {
    const double full = double(Scale) + 1;
    int32 p = int32(ZZoomerLimit(std::floor(std::max(page * k, 1.0) + 0.5), 0, full));
    // An infinite page in an infinite range multiplies infinity by 0; the limit turns that NaN
    // into 0, and this line brings the bar's page back to 1.
    if (p < 2) p = 1;
    const double travel = full - p;
    const int32 pos = int32(ZZoomerLimit(std::trunc((Position.Get() - Minimum) * k), 0, travel));
    // Set directly: the bar's own notification would come back here.
    ScrollBar->SetAll(0, Scale, pos, p, 0);
    ScrollBar->Step = int32(ZZoomerLimit(std::trunc(k * page * StepFraction), 0, full));
  }
  const bool locked = IsLocked();
  // Next to ordinary numbers the tiny addend is lost in rounding, so this is a plain greater-than;
  // it matters only when MinimalPage is zero or nearly so.
  if (ZoomInButton) ZoomInButton->SetEnabled(page > MinimalPage + 2.3e-308 && !locked);
  const bool wider = page < r - 2.3e-308 && !locked;
  if (ZoomOutButton) ZoomOutButton->SetEnabled(wider);
  if (ZoomDefaultButton) ZoomDefaultButton->SetEnabled(wider);
  // Runs last, so handlers see the corrected page and position with the bar and buttons already in
  // line.
  if (notify) ExecuteOnChangeImmediately();
}

void ZZoomer::RunCustomZoom(ZEvent<ZOnNotifyParams>& event, char notify) {
  const double p0 = Position.Get(), w0 = PageSize.Get();
  event.ExecuteImmediately(ZOnNotifyParams(this, 0));
  // Replaces any position the handler set. From position 4 and page 2, a handler that sets page 1
  // gives 4 + (2 - 1) * 0.5 = 4.5, and the centre stays at 5.
  Position.Set(p0 + (w0 - PageSize.Get()) * 0.5);
  Actualise(notify);
}

void ZZoomer::ZoomIn(char notify, char force) {
  if (IsLocked() && !force) return;
  if (Options & CustomZoom) return RunCustomZoom(OnZoomIn, notify);
  const double f = ZoomFactor;
  // Needs the old page, so it comes before the page shrinks. Position 4 and page 2 with factor 0.8
  // become 4.2 and 1.6, the centre still at 5.
  Position.Set(Position.Get() + (0.5 - f * 0.5) * PageSize.Get());
  PageSize.Set(PageSize.Get() * f);
  Actualise(notify);
}

void ZZoomer::ZoomOut(char notify, char force) {
  if (IsLocked() && !force) return;
  if (Options & CustomZoom) return RunCustomZoom(OnZoomOut, notify);
  const double f = ZoomFactor;
  // Here the page changes first, because the position is worked out from the new one: page 1.6
  // grows to 2 and position 4.2 moves back to 4, reversing ZoomIn. At an end of the range
  // Actualise may shift the result.
  PageSize.Set(PageSize.Get() / f);
  Position.Set(Position.Get() + PageSize.Get() * -0.5 * (1 - f));
  Actualise(notify);
}

void ZZoomer::ZoomInAtPos(double x, char notify, char force) {
  if (IsLocked() && !force) return;
  // Unlike in ZoomIn, nothing follows the event: the page is not centred, Actualise is not called,
  // and notify has no effect.
  if (Options & CustomZoom) {
    OnZoomIn.ExecuteImmediately(ZOnNotifyParams(this, 0));
    return;
  }
  const double f = ZoomFactor;
  // Scales the distance from x by the same factor as the page. With x = 4.5, position 4 and page 2
  // become 4.1 and 1.6, so x stays a quarter of the way into the view.
  Position.Set((Position.Get() - x) * f + x);
  PageSize.Set(PageSize.Get() * f);
  Actualise(notify);
}

void ZZoomer::ZoomOutAtPos(double x, char notify, char force) {
  if (IsLocked() && !force) return;
  if (Options & CustomZoom) {
    OnZoomOut.ExecuteImmediately(ZOnNotifyParams(this, 0));
    return;
  }
  const double f = ZoomFactor;
  PageSize.Set(PageSize.Get() / f);
  Position.Set((Position.Get() - x) / f + x);
  Actualise(notify);
}

void ZZoomer::Scroll(int count, char notify) {
  if (!ScrollBar) return;
  // A positive count moves towards Minimum. Working in long long keeps the negation here and the
  // absolute value of the lowest int below from overflowing.
  const long long step = count < 0 ? ScrollBar->Step : -static_cast<long long>(ScrollBar->Step);
  // Goes one step at a time: with notify, each move passes through OnScroll and Actualise, which
  // may correct the bar's position before the next step is added.
  for (long long i = 0, n = std::abs(static_cast<long long>(count)); i < n; ++i)
    ScrollBar->SetPosition(ScrollBar->Clamp(ScrollBar->Position + step), notify);
}

void ZZoomer::OnZoomInHandler(ZOnClickParams&) { ZoomIn(1, 0); }
void ZZoomer::OnZoomOutHandler(ZOnClickParams&) { ZoomOut(1, 0); }

void ZZoomer::OnZoomDefaultHandler(ZOnClickParams&) {
  // ZoomIn and ZoomOut test the lock themselves, but this handler writes the page directly and
  // needs its own test. It runs no custom zoom event.
  if (IsLocked()) return;
  PageSize.Set(Maximum - Minimum);
  Position.Set(Minimum);
  Actualise(1);
}

// The button has already toggled the bound lock.
void ZZoomer::OnZoomLockHandler(ZOnClickParams&) { Actualise(0); }

void ZZoomer::OnScroll(ZOnNotifyParams&) {
  // The inverse of the mapping in Actualise: bar position 429496729 over the range 0 .. 10 gives
  // just under 4. Dividing by a double keeps the fraction.
  Position.Set(ScrollBar->Position / double(Scale) * (Maximum - Minimum) + Minimum);
  Actualise(1);
}

void ZZoomer::LoadDefinition(ZXmlItem& item) {
  // Child elements are created in here, before MakeChildren adds the side layouts of the buttons.
  ZControl::LoadDefinition(item);
  // GetAttribute without a name returns what the preceding HasAttribute found, so each pair must
  // stay together. A zoomer without this attribute is vertical.
  const bool vertical = !item.HasAttribute("vertical") || item.GetAttribute().GetInt8() != 0;
  if (item.HasAttribute("mmin")) Minimum = item.GetAttribute().GetDouble();
  if (item.HasAttribute("mmax")) Maximum = item.GetAttribute().GetDouble();
  if (item.HasAttribute("minpagesize")) MinimalPage = item.GetAttribute().GetDouble();
  if (item.HasAttribute("pagesize")) PageSize.Set(item.GetAttribute().GetDouble());
  if (item.HasAttribute("position")) Position.Set(item.GetAttribute().GetDouble());
  MakeChildren(!vertical, ButtonZoomIn | ButtonZoomOut | ButtonZoomDefault | ButtonLock);
  Actualise(0);
}

void ZZoomer::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZStringT<60>("Zoomer"));
  item.SetAttribute(HelpInfoControlAttribute,
                    ZStringT<60>("Zoomer provides a simple way to zoom and move in an enlargeable view. "));
  static const char* const kItems[] = {
      "<control><img icon=zoomin> Plus button</control> zooms-in.",
      "<control><img icon=zoomout> Minus button</control> zooms-out.",
      ("<control><img icon=zoomdefault> Zoom default button</control> zooms to the default ratio, which typically "
       "means full zoom-out."),
      "<control><img icon=lock> Lock button</control> locks the zoom ratio."};
  for (const char* text : kItems) {
    auto* child = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    child->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(child);
  }
}

bool ZZoomer::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  item.SetAttribute("mmin", ZVariant(Minimum));
  item.SetAttribute("mmax", ZVariant(Maximum));
  // The state calls this "pos" while a definition calls it "position"; LoadState must read the
  // same name. The lock and MinimalPage are not written here.
  item.SetAttribute("pos", ZVariant(Position.Get()));
  item.SetAttribute("pagesize", ZVariant(PageSize.Get()));
  return true;
}

void ZZoomer::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  // A number that is not finite in a damaged state keeps the value.
  const auto read = [&item](const char* name, double& to) {
    if (!item.HasAttribute(ZStringAndHashT<24>(name))) return;
    const double v = item.GetAttribute().GetDouble();
    if (std::isfinite(v)) to = v;
  };
  read("mmin", Minimum);
  read("mmax", Maximum);
  // The lambda needs plain doubles, so the storages are read into locals and set afterwards.
  // Entries that are missing or not finite leave the current values, and Actualise then fits both
  // to the loaded range without running OnChange.
  double position = Position.Get(), page = PageSize.Get();
  read("pos", position);
  read("pagesize", page);
  Position.Set(position);
  PageSize.Set(page);
  Actualise(0);
}
