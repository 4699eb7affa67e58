/*
 * Turns a live window into HTML manual text with cropped PNG pictures. GenerateDoc prepares and
 * repaints the window, captures it as one bitmap and hands over to GenerateDoc_, which walks the
 * control tree depth first, writes headings, help text and caption buttons to the context's Output
 * and collects a section per control type for later. Pictures are cut from that shared capture in
 * window coordinates, so it has to be current when a control is reached. Names must be read from
 * the help mark-up before its conversion, which replaces the name tags.
 */
#include "gui/stml/ZDocumentation.h"

#include <algorithm>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZStream.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace ZDocumentationText {

// Works by plain text replacement, one table row after another. The closing bracket is part of the
// searched text, so the shortcut row does not touch a shortcutnop tag. An opening p becomes a line
// break and its closing tag vanishes.
ZStringT<60> ProcessDocumentationString(ZStringT<60> text) {
  struct Tag {
    const char* Name;
    const char* Opening;
    const char* Closing;
  };
  static const Tag tags[] = {
      {"name", "<span class=\"name\">", "</span>"},
      {"shortcut", "<span class=\"shortcut\">", "</span>"},
      {"shortcutnop", "<span class=\"shortcutnop\">", "</span>"},
      {"control", "<span class=\"control\">", "</span>"},
      {"value", "<span class=\"value\">", "</span>"},
      {"range", "<span class=\"range\">", "</span>"},
      {"reference", "<span class=\"reference\">", "</span>"},
      {"symbol", "<span class=\"symbol\">", "</span>"},
      {"example", "<span class=\"example\">", "</span>"},
      {"cred", "<span class=\"cred\">", "</span>"},
      {"cblue", "<span class=\"cblue\">", "</span>"},
      {"cgreen", "<span class=\"cgreen\">", "</span>"},
      {"module", "<span class=\"module\">", "</span>"},
      {"p", "<br />", ""},
      {"l1", "<h3>", "</h3>"},
      {"l2", "<h2>", "</h2>"},
      {"l3", "<h2>", "</h2>"},
      {"header1", "<h3>", "</h3>"},
      {"header2", "<h2>", "</h2>"},
  };
  for (const Tag& tag : tags) {
    ZStringT<60> opening("<");
    opening << ZStringT<60>(tag.Name) << ZStringT<60>(">");
    ZStringT<60> closing("</");
    closing << ZStringT<60>(tag.Name) << ZStringT<60>(">");
    text.ReplaceAllT(opening, ZStringT<60>(tag.Opening), 0);
    text.ReplaceAllT(closing, ZStringT<60>(tag.Closing), 0);
  }
  return text;
}

void ReplaceImgWithThis(ZStringT<60>& text) {
  const ZStringT<60> icon("<img icon");
  for (;;) {
    // The search restarts at the beginning after each tag. It still ends, because a pass removes
    // at least the ten characters of the icon text and inserts at most four.
    const int start = text.SearchT(icon, 0);
    if (start < 0) return;
    const int close = text.SearchCST(ZStringT<60>(">"), start);
    const bool unterminated = close < 0;
    text.Delete(start, (unterminated ? text.GetLength() : close + 1) - start);
    int i = start;
    while (i < text.GetLength() && text[i] <= 32) ++i;
    // Blanks and control characters after the tag are skipped for the test only and stay in the
    // text. An icon followed by " Cutoff sets" leaves that text alone, while one followed by "
    // sets" gives "This sets".
    const bool keeps = i < text.GetLength() && ((text[i] >= u'A' && text[i] <= u'Z') || (text[i] >= u'0' && text[i] <= u'9'));
    if (!keeps) text.Replace(start, 0, ZStringT<60>("This"));
    // The tag ran to the end: what follows it is gone, and so is the loop.
    if (unterminated) return;
  }
}

}  // namespace ZDocumentationText

ZStringT<60> ZDocumentationText::GetTaggedName(const ZStringT<60>& text) {
  const int open = text.SearchT(ZStringT<60>("<name>"), 0);
  const int close = text.SearchT(ZStringT<60>("</name>"), 0);
  // 6 is the length of the opening tag. With Gain between the tags at the start of the text, open
  // is 0 and close is 10, so 4 characters from position 6 are returned.
  if (open < 0 || close < 0 || close < open + 6) return ZStringT<60>();
  return text.GetSubString(open + 6, close - open - 6);
}

// --- The run's context

bool ZDocumentationContext::AddWindowID(ZStringT<60> id) {
  // Binary search over the sorted list. When nothing matches, low ends at the first entry greater
  // than id, so inserting there keeps the order the next search depends on.
  int low = 0, high = WindowIDs.GetCount();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const int order = WindowIDs[middle].Compare(id);
    if (order == 0) return true;
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  WindowIDs.Insert(low, id);
  return false;
}

// --- The generator

namespace {

using ZDocS = ZStringT<60>;

ZDocS ZDocNumber(int value) { return ZStringFormatter("{0}").arg(value).GetString(); }

bool ZDocIsCapital(const ZDocS& text) { return !text.IsEmpty() && text[0] >= u'A' && text[0] <= u'Z'; }

// These types become page sections even without help text of their own, provided some control
// below them has a help message. Other types need their own text to get a heading.
bool ZDocIsSectionType(ZControlType::Enum type) {
  return type == ZControlType::Window || type == ZControlType::Panel || type == ZControlType::Control ||
         type == ZControlType::Menu;
}

// The window's picture from the window system; the bitmap stays as it was
// when the window cannot be captured.
void ZDocCapture(ZControl& control, ZBitmap& bitmap) {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  ZControl& window = *control.GetTopWindow();
  if (system && window.HasSystemWindow) system->GetScreenshot(window, bitmap);
}

// A child is visited when it is not excluded, has a size and is shown.
bool ZDocIsVisited(const ZControl& child) {
  if (child.ExcludedFromDocumentation) return false;
  const ZVector2DT<int> size = child.GetEffectiveSize();
  return size.x > 0 && size.y > 0 && child.IsShownUpToWindow();
}

// Right and bottom are inclusive: a control at x 10 with width 5 spans 10 to 14. The sum is formed
// in 64 bits and clamped, so a far-off position cannot overflow.
ZRectT<int> ZDocRectInWindow(const ZControl& control) {
  const ZVector2DT<int> size = control.GetEffectiveSize();
  if (size.x <= 0 || size.y <= 0) return ZControl::EmptyRect();
  return ZRectT<int>(control.TotalPos.x, control.TotalPos.y, ZClampToInt(int64(control.TotalPos.x) + size.x - 1),
                     ZClampToInt(int64(control.TotalPos.y) + size.y - 1));
}

bool ZDocIsEmpty(const ZRectT<int>& r) { return r.right < r.left || r.bottom < r.top; }

// An empty side is left out, because its coordinates would otherwise pull the minimum and maximum
// to a place where nothing is drawn.
ZRectT<int> ZDocBound(const ZRectT<int>& a, const ZRectT<int>& b) {
  if (ZDocIsEmpty(a)) return b;
  if (ZDocIsEmpty(b)) return a;
  return ZRectT<int>(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom));
}

// stem + ".png" when free in folder, else stem + n + ".png" for the first
// free n up to 999 (999 again when all are taken).
ZDocS ZDocFreeFileName(const ZDocS& folder, const ZDocS& stem) {
  ZDocS name = stem;
  name << ZDocS(".png");
  ZDocS path = folder;
  path << ZDocS("/") << name;
  if (!ZFile::Exists(path)) return name;
  for (int n = 0; n <= 999; ++n) {
    name = ZStringFormatter("{0}{1}.png").arg(stem).arg(n).GetString();
    path = folder;
    path << ZDocS("/") << name;
    if (!ZFile::Exists(path)) break;
  }
  return name;
}

// The returned attribute text starts and ends with a space, so callers can put it directly behind
// the img element's name and append further attributes.
ZDocS ZDocSave(ZDocumentationContext& context, ZBitmap& picture, const ZDocS& name) {
  ZDocS path = context.ImagesFolder;
  path << ZDocS("/") << name;
  picture.SavePNG(path);
  ZDocS text(" src=\"images/");
  text << name << ZDocS("\" ");
  return text;
}

}  // namespace

// Looks at all descendants, but not at this control's own HelpMessage; GenerateDoc_ checks the own
// text separately.
bool ZControl::IsSubControlHelpMessage() const {
  for (int i = 0; i < Children.GetCount(); ++i) {
    const ZControl& child = *Children[i];
    if (!child.HelpMessage.IsEmpty() || child.IsSubControlHelpMessage()) return true;
  }
  return false;
}

void ZControl::RedetectMinimalSizeAndSetSizeToMinimum() {
  MinSizeDetected = false;
  if (AdaptSizeToMinSize) Size = ZVector2DT<int>();
  ZControl& window = *GetTopWindow();
  const bool initialized = window.Initialized;
  // The flag belongs to the top window, so clearing it affects every control there. It is put back
  // on both the normal and the throwing path; otherwise a failed detection would leave the window
  // marked as uninitialized.
  window.Initialized = false;
  try {
    DetectMinimalSize();
  } catch (...) {
    window.Initialized = initialized;
    throw;
  }
  window.Initialized = initialized;
}

ZStringT<60> ZControl::GenerateDocScreenshot(ZDocumentationContext& context, ZStringT<60> prefix) {
  ZBitmap* shot = context.Screenshot;
  if (!shot || shot->GetWidth() == 0 || shot->GetHeight() == 0) return ZDocS();
  ZRectT<int> crop = ZDocRectInWindow(*this);
  // A label lies outside its control's rectangle or overlaps it, so the crop grows to hold both.
  // An Empty container is instead narrowed to the part its children occupy: own columns 0 to 199
  // with children at 20 to 99 give 20 to 99.
  if (Label) {
    crop = ZDocBound(crop, ZDocRectInWindow(*Label));
  } else if (ControlType == ZControlType::Empty && Children.GetCount() > 0) {
    ZRectT<int> children = EmptyRect();
    for (int i = 0; i < Children.GetCount(); ++i) children = ZDocBound(children, ZDocRectInWindow(*Children[i]));
    const ZRectT<int> own = crop;
    crop = ZRectT<int>(std::max(own.left, children.left), std::max(own.top, children.top),
                       std::min(own.right, children.right), std::min(own.bottom, children.bottom));
  }
  const int width = ZDocIsEmpty(crop) ? 0 : ZClampToInt(int64(crop.right) - crop.left + 1);
  const int height = ZDocIsEmpty(crop) ? 0 : ZClampToInt(int64(crop.bottom) - crop.top + 1);
  ZBitmap picture;
  if (width > 0 && height > 0) {
    picture.Create(ZVector2DT<int>(width, height));
    picture.BitBltFast(ZRectT<int>(0, 0, width - 1, height - 1), *shot, ZVector2DT<int>(crop.left, crop.top));
  }

  ZDocS stem = prefix;
  stem << GetCompoundID(56);
  // A slash in the compound ID would act as a folder separator in the path.
  stem.ReplaceAllT(ZDocS("/"), ZDocS(), 1);
  // With a folder path of 100 characters the stem may have 150; separator, number and extension
  // are not counted. The cut comes before the search for a free name, so IDs that become equal by
  // it still get different numbers.
  const int room = std::max(0, 250 - context.ImagesFolder.GetLength());
  if (stem.GetLength() > room) stem = stem.GetSubString(0, room);
  ZDocS text = ZDocSave(context, picture, ZDocFreeFileName(context.ImagesFolder, stem));
  // Three quarters of the width, halves to even (or the whole width), at
  // most 800.
  const int64 q = int64(width) * 3 / 4, r = int64(width) * 3 % 4;
  // Width 10 gives q 7 and r 2, a half on an odd q, so 8; width 6 gives q 4 and r 2 and stays 4.
  // Only the width attribute shrinks, the saved picture keeps its pixels.
  const int64 shown = context.FullSizePictures ? int64(width) : (r > 2 || (r == 2 && (q & 1)) ? q + 1 : q);
  const int64 scaled = std::min<int64>(800, shown);
  text << ZDocS("width=\"") << ZDocNumber(int(scaled)) << ZDocS("\" ");
  return text;
}

ZStringT<60> ZControl::GenerateDocScreenshot(ZCaptionButton& button, ZDocumentationContext& context,
                                             ZStringT<60> prefix) {
  ZBitmap* shot = context.Screenshot;
  if (!shot || shot->GetWidth() == 0 || shot->GetHeight() == 0) return ZDocS();
  ZStyle* style = GetWindowStyle();
  if (style)
    if (ZControl* own = style->GetCaptionButtonControl(*this, button)) return own->GenerateDocScreenshot(context, ZDocS());
  ZBitmap picture;
  if (style) {
    // The drawer first measures the content without a target; the target is set once the bitmap
    // exists at the measured size.
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(this, GetControlState(), style);
    int width = 0, height = 0;
    button.Content.GetSize(drawer, width, height);
    if (width > 0 && height > 0) {
      picture.Create(ZVector2DT<int>(width, height));
      drawer.Target = &picture;
      button.Content.Paint(drawer, ZRectT<int>(0, 0, width - 1, height - 1), nullptr, 255);
    }
  }
  ZDocS stem = prefix;
  stem << GetCompoundID(56);
  stem.ReplaceAllT(ZDocS("/"), ZDocS(), 1);
  stem << ZDocS("_") << button.Name;
  return ZDocSave(context, picture, ZDocFreeFileName(context.ImagesFolder, stem));
}

void ZControl::GenerateDoc(ZDocumentationContext& context, ZStringT<60> windowID, int subWindow) {
  try {
    GenerateDocBody(context, windowID, subWindow);
  } catch (const ZException& e) {
    // A nested GenerateDoc records its message first, so outer calls that pass the same exception
    // on do not overwrite it. Exceptions of other types pass through unrecorded.
    if (context.Failure.IsEmpty()) context.Failure = e.GetMessage();
    throw;
  }
}

void ZControl::GenerateDocBody(ZDocumentationContext& context, ZStringT<60> windowID, int subWindow) {
  // The ID "#" skips the duplicate check, so such a window is documented on each call. Any other
  // ID, or the control's own when none is given, is documented once; a repeat returns before the
  // window is touched.
  if (windowID.Compare(ZDocS("#")) != 0) {
    if (windowID.IsEmpty()) windowID = ID;
    if (context.AddWindowID(windowID)) return;
  }
  ZControl& window = *GetTopWindow();
  if (ZWindows::EnableDocumentation != 0) {
    PrepareGenerateDoc();
    window.RedetectMinimalSizeAndSetSizeToMinimum();
    window.Initialize();
    if (ZWindows* windows = ZWindows::Get()) windows->OnGenerateDocWindow.ExecuteImmediately(ZOnNotifyParams(this));
    // Prepared a second time because Initialize and the handlers have run since the first call.
    // The repaint follows, so that the capture below shows the prepared state.
    PrepareGenerateDoc();
    if (window.Initialized) {
      window.Invalidate();
      window.Update();
    }
  }
  ZBitmap screenshot;
  // Context.Screenshot points at a local bitmap, so it must be reset on every way out, exceptions
  // included. Being declared after the bitmap, this guard is destroyed before it, and an enclosing
  // run gets its own picture back.
  struct Restore {
    ZDocumentationContext& Context;
    ZBitmap* Saved;
    ~Restore() { Context.Screenshot = Saved; }
  } restore{context, context.Screenshot};
  context.Screenshot = &screenshot;
  const ZVector2DT<int> size = GetEffectiveSize();
  // Checked only now, since the preparation and its handlers may have closed or hidden the window.
  if (size.x <= 0 || size.y <= 0 || !IsShownUpToWindow())
    throw ZException(ZDocS(), ZDocS("Window has been unexpectedly closed."), 0);
  ZDocCapture(*this, screenshot);

  // Zero asks for a main section and a positive value for a nested one. A negative value decides
  // by Depth: main when no GenerateDoc_ is running, nested when called from a hook inside one.
  if (subWindow == 0 || (subWindow < 0 && context.Depth < 1)) {
    GenerateDoc_(context, windowID);
  } else if (IsTopLevel()) {
    const bool raise = ControlType != ZControlType::Window;
    if (raise) ++context.SectionLevel;
    context.Output->WriteLine(ZDocS("<div class=\"subwindow\">"));
    context.InSubWindow = true;
    // The empty name makes GenerateDoc_ derive the heading from the help text, caption or ID
    // instead of using windowID.
    GenerateDoc_(context, ZDocS());
    context.InSubWindow = false;
    context.Output->WriteLine(ZDocS("</div>"));
    if (raise) --context.SectionLevel;
  } else {
    ++context.SectionLevel;
    GenerateDoc_(context, ZDocS());
    --context.SectionLevel;
  }
}

void ZControl::GenerateDocWindow(ZDocumentationContext& context, ZStringT<60> windowID, int subWindow) {
  // Both flags are cleared before Show, and Show comes before GenerateDoc, which throws for a
  // window that is not shown.
  CloseOnDeactivation = false;
  AutoSaveState = false;
  Show();
  GenerateDoc(context, windowID, subWindow);
  Close();
}

// Writes this control first, then its caption buttons, then its children by recursion.
// SectionLevel and Depth are back at their entry values on normal return, so siblings start at the
// same heading level.
void ZControl::GenerateDoc_(ZDocumentationContext& context, ZStringT<60> name) {
  using namespace ZDocumentationText;
  ++context.Depth;
  const int savedLevel = context.SectionLevel;
  const bool documenting = ZWindows::EnableDocumentation != 0;
  ZXmlItem help;
  GetHelpInfo(help);
  ZDocS text = help.GetAttribute(HelpInfoInstanceAttribute, ZDocS());

  const bool candidate = ZDocIsSectionType(ControlType) && (!text.IsEmpty() || IsSubControlHelpMessage());
  bool heading = ZDocIsSectionType(ControlType) ? candidate : !text.IsEmpty();
  // A passed name counts only when it starts with A to Z: "Mixer" is kept, while "#" or an empty
  // name is replaced by the module name or by the first non-empty of tagged name, caption and ID.
  if (heading && !ZDocIsCapital(name)) {
    if (PluginWindow) {
      name = Module ? Module->GetName() : ZDocS();
    } else {
      name = GetTaggedName(text);
      if (name.IsEmpty()) name = GetCaptionText();
      if (name.IsEmpty()) name = ID;
    }
  }
  // Without text and name there is nothing to head, but buttons and children are still visited.
  if (text.IsEmpty() && name.IsEmpty()) heading = false;

  bool sectionOpen = false;
  // The control's crop is saved once however often the page shows it.
  ZDocS shot;
  bool shotTaken = false;
  auto ownShot = [&]() -> const ZDocS& {
    if (!shotTaken) shot = GenerateDocScreenshot(context, ZDocS());
    shotTaken = true;
    return shot;
  };
  if (heading) {
    text = ProcessDocumentationString(text);
    // Icons in the name turn into the control's picture, and the small heading below then adds no
    // second one. Icons in the text are dropped instead, as the heading already shows the picture.
    const bool replaced = ReplaceIconTags(name, ownShot);
    ReplaceImgWithThis(text);
    ZDocS out;
    const ZVector2DT<int> size = GetEffectiveSize();
    if ((candidate || DocumentationSection || context.OneHeadingLayout) && std::max(size.x, size.y) >= 8) {
      // The printed level stops at 5, leaving h6 to the small headings, while SectionLevel counts
      // on. It is raised here so that sections among the children come out one level deeper.
      const ZDocS level = ZDocNumber(std::min(context.SectionLevel, 5));
      ++context.SectionLevel;
      if (!context.InSubWindow) {
        out << ZDocS("\n\n\n<div class=\"container") << level << ZDocS("\">");
        sectionOpen = true;
      }
      out << ZDocS("\n<h") << level << ZDocS(">") << name << ZDocS("</h") << level << ZDocS(">\n")
          << ZDocS("<div align=\"center\"><img class=\"mainscreenshot\" ") << ownShot() << ZDocS("/></div>\n");
    } else if (!replaced) {
      out << ZDocS("\n\n<h6><img") << ownShot() << ZDocS("/>\n") << name << ZDocS("</h6>");
    } else {
      out << ZDocS("\n\n<h6>") << name << ZDocS("</h6>");
    }
    // The paragraph tags are added after the conversion, which would turn an opening p into a line
    // break.
    if (!text.IsEmpty()) out << ZDocS("\n<p>\n") << text << ZDocS("\n</p>");
    context.Output->WriteText(out);
  }
  // Only the top control of a sub-window goes without its container division; the controls below
  // it open their own again.
  context.InSubWindow = false;

  if (CaptionType != ZCaptionType::None && SubControlsDocumented) {
    for (int i = 0; i < CaptionButtons.GetCount(); ++i) {
      ZCaptionButton& button = *CaptionButtons[i];
      if ((button.Flags & ZCaptionButton::Visible) == 0 || (button.Flags & ZCaptionButton::Documentation) == 0)
        continue;
      if (!button.HelpText.IsEmpty()) {
        ZDocS buttonName = button.HelpText.SearchT(ZDocS("<name>"), 0) >= 0 ? GetTaggedName(button.HelpText)
                                                                            : button.Name;
        // Leaving the iteration here also skips the button's OnGenerateDoc hook. A button without
        // help text does reach it.
        if (buttonName.IsEmpty()) continue;
        ZDocS buttonText = ProcessDocumentationString(button.HelpText);
        ZDocS buttonShot;
        bool buttonShotTaken = false;
        auto barShot = [&]() -> const ZDocS& {
          if (!buttonShotTaken) buttonShot = GenerateDocScreenshot(button, context, ZDocS());
          buttonShotTaken = true;
          return buttonShot;
        };
        const bool replaced = ReplaceIconTags(buttonName, barShot);
        ReplaceImgWithThis(buttonText);
        // The conversion's replacements are not themselves source tags, so this second pass does
        // not convert them again.
        buttonText = ProcessDocumentationString(buttonText);
        ZDocS out;
        if (!replaced)
          out << ZDocS("\n\n<h6><img") << barShot() << ZDocS("/>\n") << buttonName << ZDocS("</h6>");
        else
          out << ZDocS("\n<h6>") << buttonName << ZDocS("</h6>\n");
        out << ZDocS("\n<p>\n") << buttonText << ZDocS("\n</p>");
        context.Output->WriteText(out);
      }
      if (documenting) button.OnGenerateDoc.ExecuteImmediately(ZOnItemParams<ZDocumentationContext*>(&context, this));
    }
  }

  const ZDocS typeName = help.GetAttribute(HelpInfoControlName, ZDocS());
  // The first control met of a type supplies the picture and text for that type. Controls in
  // windows that have an owner window do not contribute.
  if (!GetTopWindow()->OwnerWindow && !typeName.IsEmpty() && !context.ControlTypes.Exists(typeName)) {
    ZDocS section("<h3>");
    section << typeName << ZDocS("</h3>\n\n<div align=\"center\"><img")
            << GenerateDocScreenshot(context, ZDocS("CONTROLS_")) << ZDocS("/></div>\n\n<div class=\"controltypeinfo\">")
            << help.GetAttribute(HelpInfoControlAttribute, ZDocS()) << ZDocS("</div>\n\n<ul>");
    ZXmlItem::IteratorName item;
    item.Reset(help, ZDocS(HelpInfoControlItemElement));
    while (++item) section << ZDocS("<li>") << item->Value.GetString() << ZDocS("</li>\n");
    section << ZDocS("</ul>");
    // The conversion runs over the finished section; the HTML put around the values holds none of
    // the source tags and passes unchanged. Map and name list must be filled together, because the
    // list is the only way to walk the map.
    context.ControlTypes.Add(typeName, ProcessDocumentationString(section));
    context.ControlTypeNames.Add(typeName);
  }

  if (SubControlsDocumented) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      ZControl& child = *Children[i];
      // Tested when the child's turn comes, as hooks of earlier children may have shown, hidden or
      // resized it.
      if (!ZDocIsVisited(child)) continue;
      // A documented child runs its own ForwardGenerateDoc at the end of GenerateDoc_; an
      // undocumented one gets just that call, and its children are not visited from here.
      if (child.Documented)
        child.GenerateDoc_(context, ZDocS());
      else if (documenting)
        child.ForwardGenerateDoc(context);
      // The capture is renewed after a child, whose hooks may have changed the window, unless the
      // child is exactly as large as the capture. With a capture of 800 by 600, a child of 200 by
      // 30 causes a new one. The bitmap is refilled in place, so the pointer stays valid.
      ZBitmap* shotNow = context.Screenshot;
      const ZVector2DT<int> childSize = child.GetEffectiveSize();
      if (shotNow && (shotNow->GetWidth() != childSize.x || shotNow->GetHeight() != childSize.y))
        ZDocCapture(*this, *shotNow);
    }
  }

  if (sectionOpen) context.Output->WriteText(ZDocS("</div>"));
  context.SectionLevel = savedLevel;
  --context.Depth;
  // Runs after the division is closed and Depth has dropped. For the outermost control Depth is 0
  // here, so a GenerateDoc call with a negative subWindow made from this hook writes a main
  // section, not a nested one.
  if (documenting) ForwardGenerateDoc(context);
}
