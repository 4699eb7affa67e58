// Caption bars of the textured style: painting a captioned control's body,
// caption strip and caption text, and the bar of child controls (text area,
// user caption buttons, system buttons) that lives in each captioned control.
#include <algorithm>
#include <exception>
#include <vector>

#include "core/ZException.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "graphics/ZFont.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZSpacer.h"
#include "gui/style/ZTexturedStyle.h"

namespace {

using Instance = ZTexturedStyle::ControlCaptionInstance;

ZRectT<int> CaptionIntersect(const ZRectT<int>& a, const ZRectT<int>& b) {
  return ZRectT<int>(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom));
}

// The switched state of a bar button, for the click handler of the control
// that owns the bar: a bar button of ours has already switched (or not) by
// itself; any other bar toggles the caption button as without the hook.
char BarButtonSwitched(ZControl& barButton, ZCaptionButton& captionButton) {
  if (auto* button = dynamic_cast<Instance::ZCaptionButtonControl*>(&barButton))
    return char((button->ButtonFlags & ZButton::Switchable) && button->IsSwitched() ? 1 : 0);
  return char((captionButton.Flags & ZCaptionButton::Switchable) && !captionButton.IsSwitched() ? 1 : 0);
}

}  // namespace

// --- Painting

void ZTexturedStyle::ControlWithCaptionPainter::Paint(ZControl& control, ZDrawer& drawer, ZTexturedStyle& style,
                                                      ZRectT<int> rect, ZControlState::Set state) {
  uint8 bodyAlpha = 255;
  Painter& body = Choose(state, bodyAlpha);
  CaptionDescriptor* caption = GetCaption(control.CaptionType);
  if (!caption) {
    body.Paint(control, drawer, rect, bodyAlpha, 1);
    return;
  }
  uint8 captionAlpha = 255;
  Painter& strip = caption->Choose(state, captionAlpha);
  const int h = caption->CaptionImageHeight;
  const ZRectT<int> captionRect(rect.left, rect.top, rect.right, h - 1);
  if (caption->BackgroundUnderCaption) {
    strip.Paint(control, drawer, captionRect, captionAlpha, 1);
    if (!control.IsCollapsed())
      body.Paint(control, drawer, ZRectT<int>(rect.left, h, rect.right, rect.bottom), bodyAlpha, 1);
  } else {
    body.Paint(control, drawer, rect, bodyAlpha, 1);
    ZClipRect clip(drawer, captionRect, 1);
    if (!clip.Empty) {
      // A high strip clipped to the caption hides the image's bottom edge.
      const ZRectT<int> area =
          caption->PaintHighCaption ? ZRectT<int>(rect.left, rect.top, rect.right, rect.top + 256) : captionRect;
      strip.Paint(control, drawer, area, captionAlpha, 1);
    }
  }
  style.PaintCaptionContent(control, drawer);
}

void ZTexturedStyle::PaintCaptionContent(ZControl& control, ZDrawer& drawer) {
  auto* instance = static_cast<ControlCaptionInstance*>(control.Tags.Get(CaptionInstanceTag));
  CaptionDescriptor* descriptor = GetCaptionDescriptor(control.ControlType, control.CaptionType);
  if (!instance || !descriptor || !instance->CaptionPanel || !instance->CaptionPanel->Dummy) return;
  ControlCaptionInstance::ZCaptionPanel& panel = *instance->CaptionPanel;
  ControlCaptionInstance::ZCaptionContentDummy& dummy = *panel.Dummy;

  const bool savedUpperCase = control.UpperCaseAllowed;
  const ZStdFont::Enum savedFont = control.GetStdFont();
  const ZRectT<int> savedClip = drawer.GetClipRect();
  bool clipped = false;
  try {
    ZRectT<int> rect = dummy.ClientRect;
    const int dx = panel.Pos.x, dy = panel.Pos.y + descriptor->CaptionTextOffset;
    rect = ZRectT<int>(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
    if (rect.IsEmpty()) return;
    const ZRectT<int> visible = CaptionIntersect(rect, savedClip);
    if (visible.IsEmpty()) return;
    drawer.SetClipRect(visible);
    clipped = true;
    control.UpperCaseAllowed = control.UpperCaseCaption;

    const ZControlState::Set state = control.GetControlState();
    uint8 unused = 255;
    descriptor->Choose(state, unused).SetupInversion(panel);
    ZColor colour;
    if (descriptor->CaptionTextColorBW) {
      const uint8 v = IsInverted(panel, state) ? 0 : 255;
      colour = ZColor(v, v, v, 255);
    } else {
      colour = panel.GetColor(ZStdColor::Text);
    }
    const uint8 bits = state.GetBits();
    double factor = (bits & ZControlState::Enabled) ? 1.0 : double(StateAlphas[0]);
    if (bits & ZControlState::Focused) factor *= StateAlphas[1];
    if (bits & ZControlState::Hot) factor *= StateAlphas[2];
    if (bits & ZControlState::Pushed) factor *= StateAlphas[3];
    const double a = factor * double(colour.A);
    colour.A = uint8(a >= 255.0 ? 255 : (a > 0 ? int(a) : 0));

    control.SetFont(descriptor->CaptionFont);
    if (ZFont* font = GetFont(descriptor->CaptionFont, &control, state)) {
      const ZStringT<60> text = control.GetCaptionText();
      const int free = rect.right - rect.left + 1 - font->GetTextWidth(text);
      if (descriptor->CenterText && free > 0) {
        rect.left += free / 2;
        rect.right -= free / 2;
      }
      drawer.AlignedTextOut(*font, rect, text, ZSet<char>(char(8 | 16)), colour, ZColorOp::AlphaBlend);
    }
  } catch (const ZException&) {
  } catch (...) {
    ZReportSystemException("PaintCaptionContent");
  }
  control.SetFont(savedFont);
  control.UpperCaseAllowed = savedUpperCase;
  if (clipped) drawer.SetClipRect(savedClip);
}

// --- The bar's controls

ZTexturedStyle::ControlCaptionInstance::ZCaptionPanel::ZCaptionPanel(ZControl& control, CaptionDescriptor& descriptor)
    : ZPanel(control, ZStringT<60>("CaptionPanel"), 0), Descriptor(&descriptor) {
  OverlayControl = true;
  KeptOnDestroyControls = true;
  StyleInternal = true;
  // An "Enable" switch that disabled only the control's contents must stay
  // clickable to enable them again; the bar's other buttons follow the
  // contents through their own enabled state.
  KeepsEnabledChild = true;
  Dummy = new ZCaptionContentDummy(*this, descriptor);
}

int ZTexturedStyle::ControlCaptionInstance::ZCaptionPanel::Event(const ZSystemEventParams& event) {
  if (event.type == ZSystemEventParams::LeftDoubleClick) {
    OnClick.ExecuteImmediately(ZOnClickParams(this, event.position));
    return 1;
  }
  // A press on the bar beside its buttons is the window's: a window that
  // moves by its caption only would otherwise never see it (the bar takes
  // every press that reaches it).
  if (event.type == ZSystemEventParams::LeftButtonDown && Parent && Parent->IsTopLevel() &&
      Parent->PostEvent(event))
    return 1;
  return ZPanel::Event(event);
}

void ZTexturedStyle::ControlCaptionInstance::ZCaptionPanel::PostProcessMinimalSize(ZVector2DT<int>& size) {
  size.x = ZClampToInt(int64(size.x) + Descriptor->ContentLeftBorder + Descriptor->ContentRightBorder);
}

ZTexturedStyle::ControlCaptionInstance::ZCaptionContentDummy::ZCaptionContentDummy(ZCaptionPanel& panel,
                                                                                    CaptionDescriptor& descriptor)
    : ZPanel(panel, ZStringT<60>("Dummy"), 0), Descriptor(&descriptor) {
  StyleInternal = true;
  // Presses on the caption text go to the bar (and from it to the window).
  IgnoresMouse = true;
  ExcludedFromDocumentation = true;
}

void ZTexturedStyle::ControlCaptionInstance::ZCaptionContentDummy::GetMinimalClientAreaSize(int& width,
                                                                                           int& height) {
  (void)height;
  const int index = std::clamp(int(Descriptor->CaptionFont), 0, ZStdFont::Count - 1);
  ZControl* owner = Parent ? Parent->Parent : nullptr;
  ZStyle* style = GetWindowStyle();
  int textWidth = 0;
  if (owner && style) {
    // Measured as painted: under the owner's upper-case caption flag.
    const bool saved = owner->UpperCaseAllowed;
    owner->UpperCaseAllowed = owner->UpperCaseCaption;
    ZFont* font = style->GetFont(ZStdFont::Enum(index), owner, owner->GetControlState());
    owner->UpperCaseAllowed = saved;
    if (font) textWidth = font->GetTextSize(owner->GetCaptionText()).x;
  }
  width = ZClampToInt(int64(textWidth) + 8);
}

void ZTexturedStyle::ControlCaptionInstance::ZCaptionContentDummy::InitializeControl() {
  // A new minimal size may lay the bar out again, which initialises the
  // dummy again: that inner pass keeps the size being detected.
  if (!Detecting) {
    Detecting = true;
    struct Done {
      bool& Flag;
      ~Done() { Flag = false; }
    } done{Detecting};
    DetectMinimalSize();
  }
  ZPanel::InitializeControl();
}

ZTexturedStyle::ControlCaptionInstance::ZCaptionButtonControl::ZCaptionButtonControl(ZCaptionPanel& panel,
                                                                                     const ZStringT<60>& name,
                                                                                     const ZContent& content)
    : ZButton(panel, name, content), Panel(&panel) {}

ZTexturedStyle::ControlCaptionInstance::ZCaptionButtonControl::~ZCaptionButtonControl() {
  if (Slot && *Slot == this) *Slot = nullptr;
  if (auto* button = static_cast<ZCaptionButton*>(Tags.Get(ZCaptionButton::CaptionButtonTag)))
    if (button->ButtonControl == this) button->ButtonControl = nullptr;
}

ZTexturedStyle::ControlCaptionInstance::SpecialCaptionButtonTag::~SpecialCaptionButtonTag() {
  ZCaptionButtonControl* button = Button;
  Button = nullptr;
  delete button;
}

// --- Building the bar

ZTexturedStyle::ControlCaptionInstance* ZTexturedStyle::ControlCaptionInstance::Create(ZTexturedStyle& style,
                                                                                       ZControl& control,
                                                                                       CaptionDescriptor& descriptor) {
  ZControl::GetBarButtonSwitched = &BarButtonSwitched;
  auto* instance = new ControlCaptionInstance;
  instance->CaptionPanel = new ZCaptionPanel(control, descriptor);
  instance->CaptionPanel->OnClick.Add(&style, &ZTexturedStyle::OnCaptionClick);
  instance->CaptionPanel->Dummy->OnRightClick.Add(instance->CaptionPanel,
                                                  &ZCaptionPanel::Forward<&ZControl::OnControlCaptionRHandler>);
  return instance;
}

void ZTexturedStyle::ControlCaptionInstance::Update(ZTexturedStyle& style, ZControl& control) {
  ZCaptionPanel* panel = CaptionPanel;
  if (!panel) return;
  CaptionDescriptor* descriptor = control.CaptionType == ZCaptionType::None
                                      ? nullptr
                                      : style.GetCaptionDescriptor(control.ControlType, control.CaptionType);
  if (!descriptor) {
    panel->SetVisible(false);
    return;
  }
  panel->Descriptor = descriptor;
  panel->Dummy->Descriptor = descriptor;
  const int width = control.GetEffectiveSize().x;
  panel->Pos = ZVector2DT<int>(descriptor->ContentLeftBorder, descriptor->ContentTopBorder);
  panel->Size = ZVector2DT<int>(
      ZClampToInt(int64(width) - descriptor->ContentLeftBorder - descriptor->ContentRightBorder),
      ZClampToInt(int64(descriptor->CaptionImageHeight) - descriptor->ContentTopBorder -
                  descriptor->ContentBottomBorder));
  panel->ColorizeValue = control.ColorizeValue;

  panel->ClearLayouts();
  auto* layout = new ZLayoutHorizontal(*panel);
  // The bar's parts touch: the gap never goes below 0, whatever the
  // style's default space.
  layout->ExtraSpace = -2147483647;
  layout->Add(*panel->Dummy);
  ButtonCount = 0;

  // User buttons by sort order; equal orders keep their order of adding.
  std::vector<ZCaptionButton*> sorted;
  for (int i = 0; i < control.CaptionButtons.GetCount(); ++i) sorted.push_back(control.CaptionButtons[i]);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ZCaptionButton* a, const ZCaptionButton* b) { return a->SortOrder < b->SortOrder; });
  for (ZCaptionButton* button : sorted) {
    auto* slot = static_cast<SpecialCaptionButtonTag*>(button->Tags.Get(CaptionButtonSlotTag));
    if (!slot) {
      slot = new SpecialCaptionButtonTag;
      if (!button->Tags.SetOwned(CaptionButtonSlotTag, slot)) continue;
    }
    const char gap = char(ButtonCount > 0 && (button->Flags & ZCaptionButton::GapAfter) ? 1 : 0);
    using H = ZEvent<ZOnClickParams>::Handler;
    const H click = H::Make(panel, &ZCaptionPanel::Forward<&ZControl::OnCaptionButtonClickHandler>, {});
    ManageButton(slot->Button, 1, style, button->Name, button->Content, click, {}, gap, button);
    ZCaptionButtonControl* bar = slot->Button;
    if (!bar) continue;
    bar->Slot = &slot->Button;
    bar->Tags.SetReference(ZCaptionButton::CaptionButtonTag, button);
    button->ButtonControl = bar;
    bar->SetHelpMessage(button->HelpText);

    const uint16 flags = button->Flags;
    bar->SetVisible((flags & ZCaptionButton::Visible) != 0);
    bar->IgnoresMouse = (flags & ZCaptionButton::IgnoresInput) != 0;
    bar->SetEnabled((flags & ZCaptionButton::Enabled) &&
                    (!(flags & ZCaptionButton::EnabledWithSubControls) || control.EnabledSubControls));
    bar->ColorizeValue = button->ColorizeValue;
    bar->OnSystemEvent.AddAvoidDuplicates(&button->OnSystemEvent, &ZEvent<ZOnSystemEventParams>::OnEvent);

    if (flags & ZCaptionButton::Switchable) {
      bar->ButtonFlags = uint16((bar->ButtonFlags & ~ZButton::Unswitchable) |
                                ((flags & ZCaptionButton::Unswitchable) ? ZButton::Unswitchable : 0));
      if (flags & ZCaptionButton::HasSwitchedContent)
        bar->SetSwitchedContent(button->SwitchedContent);
      else
        bar->DisableSwitchedContent();
      bar->ButtonFlags |= ZButton::Switchable;
      bar->Switched = button->Switched.IsBound() ? button->Switched
                                                 : ZTypeStorage<char, char>::Bind(*button->Switched.GetTarget(), 1);
      bar->Invalidate();
    }
    bar->SetSecondaryContent(button->SecondaryContent);
    bar->ShowSecondary = ZTypeStorage<char, char>::Bind(*button->ShowSecondary.GetTarget(), 1);
    bar->Invalidate();
    if (void* zero = button->Tags.Get(0)) bar->Tags.SetReference(0, zero);
  }

  // Help: never shown.
  if (HelpButton) HelpButton->SetVisible(false);
  using H = ZEvent<ZOnClickParams>::Handler;
  const H right = H::Make(panel, &ZCaptionPanel::Forward<&ZControl::OnControlCaptionRHandler>, {});
  const uint8 set = control.CaptionFlags;
  const bool top = control.IsTopLevel();
  const struct {
    ZCaptionButtonControl*& Slot;
    bool Show;
    const char* Name;
    ZStdIcon::Enum Icon;
    H Click;
  } system[] = {
      {CollapseButton, control.IsShowCollapseButton(), "Collapse", ZStdIcon::collapse,
       H::Make(panel, &ZCaptionPanel::Forward<&ZControl::OnCollapseHandler>, {})},
      {MinimizeButton, (set & 4) && top && control.IsMinimizable(), "Minimize", ZStdIcon::minimize,
       H::Make(panel, &ZCaptionPanel::Forward<&ZControl::OnMinimizeHandler>, {})},
      {MaximizeButton, top && (set & 2) && control.IsResizable(1), "Maximize", ZStdIcon::fullscreen,
       H::Make(panel, &ZCaptionPanel::Forward<&ZControl::OnMaximizeHandler>, {})},
      {CloseButton, (set & 1) && top, "Close", ZStdIcon::close,
       H::Make(panel, &ZCaptionPanel::Forward<&ZControl::OnCloseHandler>, {})},
  };
  for (const auto& b : system) {
    ManageButton(b.Slot, b.Show, style, ZStringT<60>(b.Name), ZContent(b.Icon), b.Click, right, 0);
    if (&b.Slot == &MaximizeButton && MaximizeButton) {
      MaximizeButton->ButtonFlags |= ZButton::Switchable;
      MaximizeButton->SetSwitched(char(control.IsMaximized() ? 1 : 0));
    }
  }
  panel->SetVisible(true);
}

bool ZTexturedStyle::ControlCaptionInstance::ManageButton(ZCaptionButtonControl*& slot, int show,
                                                          ZTexturedStyle& style, const ZStringT<60>& name,
                                                          const ZContent& content,
                                                          ZEvent<ZOnClickParams>::Handler click,
                                                          ZEvent<ZOnClickParams>::Handler rightClick, char gapAfter,
                                                          ZCaptionButton* button) {
  (void)style;
  if (!show) {
    if (slot) slot->SetVisible(false);
    return false;
  }
  bool created = false;
  if (slot) {
    slot->SetContent(content);
    slot->SetVisible(true);
  } else {
    auto* bar = new ZCaptionButtonControl(*CaptionPanel, name, content);
    slot = bar;
    bar->ControlType = ZControlType::CaptionButton;
    bar->TabStop = false;
    if (!button) {
      bar->LayoutRatio.x = 0;
    } else {
      if (button->Flags & ZCaptionButton::NoBackground) bar->ControlType = ZControlType::NoBackground;
      bar->LayoutRatio.x = button->LayoutRatioX;
      bar->MinClientSize.x = button->MinWidth;
      bar->MaxSize.x = button->MaxWidth;
      bar->ContentAlpha = (button->Flags & ZCaptionButton::FullOpacity) ? 255 : 180;
      bar->UpperCaseAllowed = (button->Flags & ZCaptionButton::UpperCase) != 0;
      if (!(button->Flags & ZCaptionButton::AutoMinimalSize)) bar->AutoDetectMinSizeX = bar->AutoDetectMinSizeY = false;
      if (button->Flags & ZCaptionButton::HasAdaptiveContent) bar->SetAdaptiveContent(button->AdaptiveContent);
    }
    bar->DetectMinimalSize();
    if (click.Target) bar->OnButtonClick.AddHandler(click);
    if (rightClick.Target) bar->OnRightClick.AddHandler(rightClick);
    created = true;
  }
  ZCaptionButtonControl* bar = slot;
  CaptionPanel->Layouts[CaptionPanel->Layouts.GetCount() - 1]->Add(*bar);
  bar->ColorizeValue = CaptionPanel->ColorizeValue;
  ++ButtonCount;
  if (gapAfter) {
    if (!bar->Spacer) {
      auto* spacer = new ZSpacer(*CaptionPanel, ZStringT<60>("Spacer"));
      spacer->ControlType = ZControlType::Empty;
      spacer->MinClientSize = ZVector2DT<int>(8, 1);
      spacer->LayoutRatio = ZVector2DT<int>(0, 0);
      bar->Spacer = spacer;
    }
    bar->Spacer->DetectMinimalSize();
    CaptionPanel->Layouts[CaptionPanel->Layouts.GetCount() - 1]->Add(*bar->Spacer);
  }
  return created;
}

// --- Style slots

ZControl* ZTexturedStyle::GetCaptionButtonControl(ZControl&, ZCaptionButton& button) {
  auto* slot = static_cast<ControlCaptionInstance::SpecialCaptionButtonTag*>(button.Tags.Get(CaptionButtonSlotTag));
  return slot ? slot->Button : nullptr;
}

void ZTexturedStyle::OnCaptionClick(ZOnClickParams& params) {
  ZControl* control = params.Control ? params.Control->Parent : nullptr;
  if (!control) return;
  if (control->Collapsable) {
    control->SetCollapsed(ZTypeStorage<char, char>(char(control->IsCollapsed() ? 0 : 1), 1));
  } else if (control->IsTopLevel() && (control->CaptionFlags & 2) && control->IsResizable(1) &&
             !(control->GetButtons() & ZSystemEventParams::ModifierCommand)) {
    if (control->IsMaximized())
      control->UnMaximize();
    else
      control->Maximize();
  } else if (control->IsTopLevel()) {
    if (control->IsMaximized()) control->UnMaximize();
    control->DetectMinimalSize();
    control->SetSize(control->MinSize);
    control->ReInitialize();
  }
}
