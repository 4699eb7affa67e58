// The textured style: initialisation from the style document, the choice
// of the style file, and the copies for other screen scales.
#include "gui/style/ZTexturedStyle.h"

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "core/ZException.h"
#include "core/ZStringList.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/ZWindowSystem.h"
#include "gui/style/ZStyleConfiguration.h"
#include "gui/style/ZTexturedStyleReading.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// A function-local static is built on first use, so the key does not depend on the order in which
// global objects are initialised, and the name is hashed only once.
const ZStringAndHashT<24>& ZStyleKey() {
  static const ZStringAndHashT<24> key(ZStringT<60>("Style"));
  return key;
}

const ZStringAndHashT<24>& ZResizeKey() {
  static const ZStringAndHashT<24> key(ZStringT<60>("Resize"));
  return key;
}

// A style name names a file inside the style folder only: anything with a
// path separator could reach outside it.
bool ZIsPlainStyleName(const ZStringT<60>& name) {
  // An empty name is refused as well, so a configuration without "Style" goes straight to the
  // fallback style.
  if (name.IsEmpty()) return false;
  // "Neon" passes, "a/Neon" does not. An embedded zero is refused because a file call taking a
  // zero-terminated path would stop reading there and open another name.
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] == u'/' || name[i] == u'\\' || name[i] == 0) return false;
  return true;
}

// Zero, negative, infinite and NaN factors all become 1.0, so the result can be used as a divisor,
// as GetStyleForWindow does.
double ZScreenFactor(double f) { return std::isfinite(f) && f > 0 ? f : 1.0; }

// Restores "Resize" of an item as it was (absent stays absent).
class ZResizeRestorer {
public:
  // GetAttribute() without a key reads the attribute that HasAttribute has just found, so no other
  // lookup on the item may come between the two.
  explicit ZResizeRestorer(ZXmlItem& item) : mItem(item), mHad(item.HasAttribute(ZResizeKey())) {
    if (mHad) mValue = item.GetAttribute();
  }
  // Runs on every way out of the enclosing scope, exceptions included, so a temporary "Resize"
  // never stays behind in the caller's item.
  ~ZResizeRestorer() {
    if (mHad)
      mItem.SetAttribute(ZResizeKey(), mValue);
    else
      mItem.DeleteAttribute(ZResizeKey());
  }
  // Not copyable: a second restorer would write the old value back a second time, possibly over a
  // newer one.
  ZResizeRestorer(const ZResizeRestorer&) = delete;
  ZResizeRestorer& operator=(const ZResizeRestorer&) = delete;

private:
  // A reference, so the item has to outlive the restorer.
  ZXmlItem& mItem;
  bool mHad;
  ZVariant mValue;
};

}  // namespace

ZTexturedStyle::ZTexturedStyle() = default;

// The copies must go while this style still has its library: those sharing it are told to forget
// it first, which the plain destruction of the list would not do.
ZTexturedStyle::~ZTexturedStyle() { DeleteDerivedStyles(); }

ZStyleInfo ZTexturedStyle::GetInfo() const {
  ZStyleInfo info;
  info.ID = ZStringT<60>(ID);
  info.Description = ZStringT<60>("Universal textured style using XML definition");
  info.Credit = ZStringT<60>("Vandrell");
  return info;
}

// Nothing is carried over: the new style has no configuration, library or style name until it is
// loaded itself.
ZStyle* ZTexturedStyle::Duplicate() { return new ZTexturedStyle; }

// Ends the life of every style that GetStyleForWindow made, so pointers it handed out earlier must
// not be used after this.
void ZTexturedStyle::DeleteDerivedStyles() {
  for (ZTexturedStyle* derived : DerivedStyles) {
    // A copy sharing this style's library must not delete it.
    if (SharedResources && derived->SharedResources) derived->ForgetResources();
    delete derived;
  }
  // The loop leaves deleted pointers in the list; it is emptied so that GetStyleForWindow cannot
  // find one of them.
  DerivedStyles.Clear(0, 1);
}

// --- Initialisation ----------------------------------------------------------------------

void ZTexturedStyle::Initialize(ZWindowsModule& module) {
  // The copies were built from the previous document and settings, so they are dropped here and
  // made again on demand.
  DeleteDerivedStyles();
  DPIFactor = ZScreenFactor(ZWindows::DPIFactor);
  // The base comes before the painters, which ask this style for main colours, unit conversion and
  // bitmaps while they load.
  ZBaseStyle::Initialize(module);
  ZXmlItem& doc = *ZBaseStyle::GetResources();
  // Two ways to look up an element: sub always yields one, so a missing element loads as defaults,
  // while existing yields null, which lets the code below choose a fallback painter instead.
  const auto sub = [&](const char* name) -> ZXmlItem& { return doc.GetSubItem(ZStringT<60>(name)); };
  const auto existing = [&](const char* name) { return doc.GetExistingSubItem(ZStringT<60>(name)); };

  for (auto [painter, name] : {std::pair{&WindowPainter, "window"}, std::pair{&PanelPainter, "panel"},
                               std::pair{&ControlKindPainter, "control"}}) {
    // Initialize runs again after each configuration change, so the images of the previous run are
    // emptied before new ones are loaded.
    painter->Clear();
    painter->Load(sub(name), *this);
  }
  for (auto [own, used, name] : {std::tuple{&OwnDisplayPainter, &DisplayPainter, "display"},
                                 std::tuple{&OwnEditorPainter, &EditorPainter, "editor"}}) {
    // The used pointer is set back to the fallback on every run, since the previous document may
    // have had an element that this one lacks.
    own->Clear();
    *used = &ControlKindPainter;
    if (ZXmlItem* element = existing(name)) {
      own->Load(*element, *this);
      *used = own;
    }
  }
  EditPainter.Clear();
  EditPainter.Load(sub("edit"), *this);
  for (auto [own, used, name] : {std::tuple{&OwnValuePainter, &ValuePainter, "value"},
                                 std::tuple{&OwnSelectorPainter, &SelectorPainter, "selector"}}) {
    // As for display and editor, but the fallback is the edit body. These are plain painters
    // without captions, so they are emptied with Reset.
    own->Reset();
    *used = &EditPainter;
    if (ZXmlItem* element = existing(name)) {
      own->Load(*element, *this, 0);
      *used = own;
    }
  }
  MenuPainter.Clear();
  MenuPainter.Load(sub("menu"), *this);

  // A button descriptor has no Clear of its own, so its only painter is reset directly.
  Button.Image.Reset();
  Button.Load(sub("button"), *this);
  CaptionButton.Image.Reset();
  CaptionButton.Load(sub("captionbutton"), *this);
  RadioButton.Clear();
  RadioButton.Load(sub("radiobutton"), *this, ZControlType::CheckBox);
  CheckBox.Clear();
  CheckBox.Load(sub("checkbox"), *this, ZControlType::CheckBox);

  Tracker.Clear();
  Tracker.Load(sub("tracker"), *this);
  VTracker.Clear();
  VTracker.Vertical = 1;
  ZXmlItem* vertical = existing("vtracker");
  // An element with neither attributes nor children counts as missing; loading it would give a
  // vertical tracker of bare defaults instead of the turned horizontal look.
  if (vertical && (vertical->GetAttributes().GetCount() > 0 || vertical->GetChildren().GetCount() > 0)) {
    VTracker.Load(*vertical, *this);
  } else {
    // No vertical look of its own: the horizontal one turned.
    VTracker.Load(sub("tracker"), *this);
    VTracker.Image.Rotate();
    VTracker.Selector.Rotate();
    VTracker.Pointer.Rotate();
  }
  ProgressBar.Clear();
  ProgressBar.Load(sub("progressbar"), *this);

  // The names stand in the order of the Container enumeration, because the loop index below
  // selects the name, the used pointer and the own descriptor alike.
  static const char* const knobVariants[ContainerCount] = {"knobincontrol", "knobindisplay", "knobineditor"};
  static const char* const rotatorVariants[ContainerCount] = {"rotatorincontrol", "rotatorindisplay",
                                                              "rotatorineditor"};
  // The tuples hold pointers to the members and to the first elements of the arrays, so the loop
  // fills the members themselves; the descriptors cannot be copied.
  for (auto [plain, name, variants, used, own, isRotator] :
       {std::tuple{&Knob, "knob", knobVariants, KnobIn, OwnKnobIn, char(0)},
        std::tuple{&Rotator, "rotator", rotatorVariants, RotatorIn, OwnRotatorIn, char(1)}}) {
    plain->Clear();
    plain->Load(sub(name), *this, isRotator);
    for (int i = 0; i < ContainerCount; ++i) {
      ZXmlItem* element = existing(variants[i]);
      used[i] = plain;
      own[i].Clear();
      // The element alone is not enough, it must also be enabled. With "knobindisplay" enabled,
      // KnobIn[InDisplay] points to OwnKnobIn[InDisplay]; otherwise it stays on the plain Knob.
      if (element && ZPaintReadInt(*element, "enabled", 0) != 0) {
        own[i].Load(*element, *this, isRotator);
        used[i] = &own[i];
      }
    }
  }

  HScrollBar.Clear();
  HScrollBar.Load(sub("hscrollbar"), *this);
  VScrollBar.Clear();
  VScrollBar.Load(sub("vscrollbar"), *this);
  TabSet.Clear();
  TabSet.Load(sub("tabset"), *this);
  MenuBar.Clear();
  MenuBar.Load(sub("menubar"), *this);
  ControlCheckBox.Load(sub("controlcheckbox"), *this);

  // The "menu" element is read a second time here: its body and captions went into MenuPainter
  // above, its row painters are taken now.
  for (auto [element, selector, selected] : {std::tuple{&sub("listcontrol"), &ListSelector, &ListSelectedItem},
                                             std::tuple{&sub("menu"), &MenuSelector, &MenuSelectedItem}}) {
    selector->Load(element->GetSubItem(ZStringT<60>("selector")), *this, 0);
    selected->Load(element->GetSubItem(ZStringT<60>("selecteditem")), *this, 0);
  }
  ZXmlItem& tree = sub("treecontrol");
  TreeInvertLineColor = ZPaintReadInt(tree, "invertlinecolor", 0);
  TreeParentCrossOffset = ZPaintReadInt(tree, "parentcrossoffset", 3);
  ZXmlItem& splitter = sub("splitter");
  SplitterVImage.Load(splitter.GetSubItem(ZStringT<60>("vimage")), *this, 0);
  SplitterHImage.Load(splitter.GetSubItem(ZStringT<60>("himage")), *this, 0);

  // Has to be last: the table copies borders out of the loaded painters and keeps the painter
  // pointers chosen above.
  BuildControlTypeTable();
}

void ZTexturedStyle::BuildControlTypeTable() {
  // Types that are not filled below keep a null painter and zero borders. DefaultLayoutBorders is
  // not cleared here, and the entries of windows and menus are not written.
  for (ControlTypeEntry& entry : ControlTypes) entry = ControlTypeEntry();
  // The growth is measured on a border of 8 units: if 8 units convert to 12 pixels, it is 4
  // pixels, and the same 4 are added to every adjusted border whatever its own size.
  const int grownX = ConvertStandardX(8) - 8, grownY = ConvertStandardY(8) - 8;

  // from: border, content offset and invert flag; painter: what paints the
  // type; layout: whether the default layout border comes from from.
  const auto fill = [&](ZControlType::Enum type, ControlPainter& from, ControlPainter* painter,
                        bool layout) -> ControlTypeEntry& {
    // from and painter may differ: a tab set takes its borders from the bar but is painted with
    // the selected item.
    ControlTypeEntry& entry = ControlTypes[type];
    entry.BorderX = from.BorderX;
    entry.BorderY = from.BorderY;
    entry.ContentOffsetX = from.ContentOffsetX;
    entry.ContentOffsetY = from.ContentOffsetY;
    entry.InvertClicked = from.InvertClicked;
    entry.Painter = painter;
    if (layout) DefaultLayoutBorders[type] = ZVector2DT<int>(from.DefLayoutBorderX, from.DefLayoutBorderY);
    return entry;
  };
  // Borders of bodies drawn at one pixel per unit grow with the resize;
  // oversampled ones were converted when loaded.
  const auto adjusted = [&](ZControlType::Enum type, ControlPainter& painter, bool layout) {
    ControlTypeEntry& entry = fill(type, painter, &painter, layout);
    const Painter& normal = painter.Painters[ControlPainter::Normal];
    // The first image of the normal state decides for the whole painter; a painter without images
    // counts as not oversampled.
    const bool oversampled = normal.Images.GetCount() > 0 && normal.Images[0]->Oversampling > 1;
    // With a growth of 4, a border of 3 becomes 7. When neither direction grows, the borders stay
    // as loaded, so a reduced size does not shrink them.
    if (!oversampled && (grownX > 0 || grownY > 0)) {
      entry.BorderX = ZClampToInt(int64(entry.BorderX) + grownX);
      entry.BorderY = ZClampToInt(int64(entry.BorderY) + grownY);
    }
  };

  adjusted(ZControlType::Window, WindowPainter, false);
  adjusted(ZControlType::Panel, PanelPainter, true);
  adjusted(ZControlType::Control, ControlKindPainter, true);
  adjusted(ZControlType::Display, *DisplayPainter, true);
  adjusted(ZControlType::Editor, *EditorPainter, true);
  fill(ZControlType::Edit, EditPainter, &EditPainter, true);
  adjusted(ZControlType::Menu, MenuPainter, false);
  fill(ZControlType::Switcher, *ValuePainter, ValuePainter, true);
  fill(ZControlType::Value, *ValuePainter, ValuePainter, true);
  fill(ZControlType::Selector, *SelectorPainter, SelectorPainter, true);
  fill(ZControlType::Button, Button.Image, &Button.Image, true);
  fill(ZControlType::CaptionButton, CaptionButton.Image, &CaptionButton.Image, true);

  // The box and its spacing lie inside the border and the content offset.
  ControlTypeEntry& check = fill(ZControlType::CheckBox, CheckBox.Image, &CheckBox.Image, true);
  // Half of box width plus spacing, rounded up: width 13 and spacing 2 give 8, which is added to
  // both the border and the content offset. The sum is taken in 64 bits so that large values clamp
  // instead of overflowing.
  const int64 box =
      (int64(CheckBox.On.Painters[ControlPainter::Normal].PainterDefaults.Width) + CheckBox.ContentSpace + 1) / 2;
  check.BorderX = ZClampToInt(check.BorderX + box);
  check.ContentOffsetX = ZClampToInt(check.ContentOffsetX + box);

  // The borders come from the body image even where an enabled value button is entered as the
  // painter.
  for (auto [type, tracker] : {std::pair{ZControlType::Tracker, &Tracker}, std::pair{ZControlType::VTracker, &VTracker},
                               std::pair{ZControlType::ProgressBar, &ProgressBar}})
    fill(type, tracker->Image, tracker->EnableValueButton ? &tracker->ValueButton : &tracker->Image, true);
  for (auto [type, rotator] : {std::pair{ZControlType::Rotator, &Rotator}, std::pair{ZControlType::Knob, &Knob}})
    fill(type, rotator->Image, rotator->EnableValueButton ? &rotator->ValueButton : &rotator->Image, true);
  fill(ZControlType::HScrollBar, HScrollBar.Image, &HScrollBar.Image, true);
  fill(ZControlType::VScrollBar, VScrollBar.Image, &VScrollBar.Image, true);
  fill(ZControlType::TabSet, TabSet.Image, &TabSet.SelectedItem, true);
  fill(ZControlType::MenuBar, MenuBar.Image, &MenuBar.SelectedItem, true);
}

// --- Measurements ------------------------------------------------------------------------

ZVector2DT<int> ZTexturedStyle::GetBorderSize(ZControlType::Enum type, bool) {
  // A type outside the table gives a zero border instead of reading past the array.
  if (int(type) < 0 || int(type) >= ZControlType::Count) return ZVector2DT<int>();
  return ZVector2DT<int>(ControlTypes[type].BorderX, ControlTypes[type].BorderY);
}

ZTexturedStyle::ControlWithCaptionPainter* ZTexturedStyle::GetCaptionedPainter(ZControlType::Enum type) {
  switch (type) {
    case ZControlType::Window: return &WindowPainter;
    case ZControlType::Panel: return &PanelPainter;
    case ZControlType::Control: return &ControlKindPainter;
    case ZControlType::Display: return DisplayPainter;
    case ZControlType::Editor: return EditorPainter;
    case ZControlType::Edit: return &EditPainter;
    case ZControlType::Menu: return &MenuPainter;
    default: return nullptr;
  }
}

ZTexturedStyle::CaptionDescriptor* ZTexturedStyle::GetCaptionDescriptor(ZControlType::Enum type,
                                                                        ZCaptionType::Enum caption) {
  ControlWithCaptionPainter* painter = GetCaptionedPainter(type);
  // Null either for a kind without captions or for a caption type that has no descriptor;
  // GetCaptionHeight turns both into 0.
  return painter ? painter->GetCaption(caption) : nullptr;
}

int ZTexturedStyle::GetCaptionHeight(ZControlType::Enum type, ZCaptionType::Enum caption, bool windowBorder) {
  const CaptionDescriptor* descriptor = GetCaptionDescriptor(type, caption);
  if (!descriptor) return 0;
  if (windowBorder) return descriptor->CaptionHeight;
  return ZClampToInt(int64(descriptor->CaptionHeight) + descriptor->TopBorder);
}

// --- Configuration -----------------------------------------------------------------------

void ZTexturedStyle::LoadStyleFile(const ZStringT<60>& folder, const ZStringT<60>& name) {
  // The name goes into the path unchecked, so it must already be a plain one: LoadConfiguration
  // passes a name that ZIsPlainStyleName accepted, or the fallback constant.
  const ZStringT<60> file = ZPathFormat<0>::AppendExtension(name, ZStringT<60>(ZResourceLibrary::StyleFileExt));
  ZFileStream stream(ZPathFormat<0>::AppendPath(folder, file), ZFileStream::ModeRead);
  ZBaseStyle::Load(stream);
}

void ZTexturedStyle::LoadConfiguration(ZXmlItem& settings) {
  // A shared library (the module's embedded style) is kept; only the
  // configuration keys go onto its document.
  if (!SharedResources) {
    DeleteResources();
    // Kept before anything is loaded, so it holds the settings as requested even when a fallback
    // is used. Copies for other scales load from it and go through the same choice of file.
    StoredConfiguration = settings;
    const ZStringT<60> folder = GetResourcePath();
    StyleName = settings.GetAttribute(ZStyleKey(), ZStringT<60>());
    if (ZIsPlainStyleName(StyleName)) {
      const ZStringT<60> file =
          ZPathFormat<0>::AppendExtension(StyleName, ZStringT<60>(ZResourceLibrary::StyleFileExt));
      if (ZFile::Exists(ZPathFormat<0>::AppendPath(folder, file))) {
        // A failure of the file or of its settings is not passed on but leads to the fallback
        // below; exceptions other than ZException are reported first. Success returns at once,
        // since the settings are applied already.
        try {
          LoadStyleFile(folder, StyleName);
          ZBaseStyle::LoadConfiguration(settings);
          return;
        } catch (const ZException&) {
        } catch (...) {
          ZReportSystemException("Load style");
        }
      }
    }
    // Replaces the requested name, so SaveConfiguration writes the style really in use.
    StyleName = ZStringT<60>(FallbackStyleName);
    try {
      LoadStyleFile(folder, StyleName);
    } catch (const ZException&) {
      ZStringList found;
      // Files with the style extension win; the general library extension is searched only when
      // there are none.
      for (const char* extension : {ZResourceLibrary::StyleFileExt, ZResourceLibrary::FileExt}) {
        ZFileFilter filter{ZStringT<60>(extension)};
        ZFile::GetFileList(0, 1, folder, folder, 0, found, &filter, nullptr);
        if (found.GetCount() > 0) break;
      }
      if (found.GetCount() == 0)
        throw ZException(ZStringT<60>(), ZStringT<60>("No styles are available. Please reinstall the software."));
      // Sorted, so the choice does not depend on the order in which the folder lists its files.
      found.Sort();
      StyleName = ZPathFormat<0>::ExtractFileNameNoExt(found[0]);
      // LoadStyleFile cannot be used here: it appends the style extension, while the file found
      // may carry the other one.
      ZFileStream stream(ZPathFormat<0>::AppendPath(folder, ZPathFormat<0>::ExtractFileName(found[0])),
                         ZFileStream::ModeRead);
      ZBaseStyle::Load(stream);
    }
  }
  // Reached with a shared library and after a fallback; an exception from here passes to the
  // caller.
  ZBaseStyle::LoadConfiguration(settings);
}

void ZTexturedStyle::SaveConfiguration(ZXmlItem& settings) {
  ZBaseStyle::SaveConfiguration(settings);
  settings.SetAttribute(ZStyleKey(), ZVariant(StyleName));
}

bool ZTexturedStyle::IsSameConfiguration(ZXmlItem& settings) {
  // A missing "Style" reads as empty and therefore differs from any loaded style's name.
  if (settings.GetAttribute(ZStyleKey(), ZStringT<60>()).Compare(StyleName) != 0) return false;
  return ZBaseStyle::IsSameConfiguration(settings);
}

// --- Screens of other scales -------------------------------------------------------------

ZStyle* ZTexturedStyle::GetStyleForWindow(ZControl& window) {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  if (!system) return this;
  // A window owned by a zoomed one shows its contents at that zoom too.
  const double f = system->GetDPIFactor(window) * window.OwnerZoom;
  // An unusable factor, or one equal to this style's own within rounding, needs no copy.
  if (!std::isfinite(f) || f <= 0 || std::fabs(f - DPIFactor) < 1e-10) return this;
  for (ZTexturedStyle* derived : DerivedStyles)
    if (std::fabs(derived->DPIFactor - f) < 1e-10) return derived;
  // Without a module, or with a shared library that is not there, a copy could not be initialised.
  if (!Module || (SharedResources && !HasResources())) return this;

  // The copy is initialised at this style's resize times the window's share
  // of the global scale.
  ZXmlItem& source = SharedResources ? *ZBaseStyle::GetResources() : StoredConfiguration;
  auto derived = std::make_unique<ZTexturedStyle>();
  {
    // Restores the source at the end of this block, whether the copy succeeds, is given up or
    // throws.
    ZResizeRestorer restore(source);
    double r = 1.0;
    if (source.HasAttribute(ZResizeKey())) {
      const double v = source.GetAttribute().GetDouble();
      if (std::isfinite(v)) r = v;
    }
    // Example: window factor 2.5, "Resize" 1.2 and global factor 1.25 give 2.5 * 1.2 / 1.25 = 2.4.
    // The global factor is divided out because f already contains the whole scale of the window. A
    // missing or non-finite "Resize" counts as 1.
    source.SetAttribute(ZResizeKey(), ZVariant(f * r / ZScreenFactor(ZWindows::DPIFactor)));
    derived->Module = Module;
    derived->ResourcePath = ResourcePath;
    try {
      if (SharedResources)
        derived->SetResourceLibrary(*ZBaseStyle::GetResources());
      else
        derived->LoadConfiguration(StoredConfiguration);
      derived->Initialize(*Module);
    } catch (const ZException&) {
      // Must precede the destruction of the half-built copy, which would otherwise take the shared
      // library with it. The failure is not remembered, so the next call for this factor tries
      // again.
      if (SharedResources) derived->ForgetResources();
      return this;
    } catch (...) {
      if (SharedResources) derived->ForgetResources();
      throw;
    }
  }
  // Only after Initialize, which sets the factor to the global one. Without this line the search
  // above would not find the copy under f, and each call would build another.
  derived->DPIFactor = f;
  // The list takes over ownership; the returned style lives until this style is initialised again
  // or destroyed.
  return DerivedStyles.Add(derived.release());
}

ZControl* ZTexturedStyle::ShowConfiguration(ZControl& parent) {
  // The window saves the configuration while it is being constructed, so the style must by then
  // hold the settings that "Cancel" is to bring back.
  auto* window = new ZTexturedStyleConfiguration(parent, *this);
  window->Modal = false;
  return window;
}
