#pragma once
// The documentation generator: turns live windows into the text of an HTML
// manual page with cropped screenshots (the ZControl operations GenerateDoc,
// GenerateDocWindow, GenerateDoc_, GenerateDocScreenshot live in
// ZDocumentation.cpp), and the text conversions of the help mark-up into
// that page's HTML.
#include "core/ZHashMap.h"
#include "core/ZString.h"
#include "core/ZStringList.h"

class ZBitmap;
class ZStream;

// The state of one documentation run, owned by the run's driver, which sets
// Output, ImagesFolder and SectionLevel, switches ZWindows::EnableDocumentation
// on, calls GenerateDoc on each window and finally writes the collected
// ControlTypes sections. One run at a time, on the user-interface thread;
// after a failure that left a call the counters are not back at their
// entry values and the context is not used again.
class ZDocumentationContext {
public:
  // True when id was documented already (letter case and diacritics
  // ignored); otherwise it is recorded at its sorted place and false is
  // returned. Throws std::bad_alloc only.
  bool AddWindowID(ZStringT<60> id);

  // IDs of the windows documented so far, ascending by Compare.
  ZStringList WindowIDs;
  // The page being written (not owned).
  ZStream* Output = nullptr;
  // The screenshot of the window being documented (not owned); GenerateDoc
  // points it at its own picture and restores it.
  ZBitmap* Screenshot = nullptr;
  // Full path of the folder the pictures are saved into; the page refers to
  // them as "images/" + file name.
  ZStringT<60> ImagesFolder;
  // The HTML section of every control type documented so far, by type name,
  // and the names in the order they were met (the map cannot be walked).
  ZHashMapStringT<ZStringT<60>, ZItemType::Object> ControlTypes;
  ZStringList ControlTypeNames;
  // GenerateDoc_ calls running now.
  int32 Depth = 0;
  // The heading level of the next section.
  int32 SectionLevel = 0;
  // Set while the top control of a sub-window is documented inside its
  // "subwindow" division.
  bool InSubWindow = false;
  // The message of the first ZException that left a GenerateDoc of the run.
  // Hooks run as events, which keep their handlers' exceptions: the driver
  // reads the failure here (ZDocumentationPage throws it).
  ZStringT<60> Failure;
  // What a product's own page may ask for (the defaults are the generic
  // page): pictures at their own width (else three quarters of it), one
  // heading layout for every control (a section heading with the picture
  // under it, else a small heading with the picture inline for controls
  // that are no section).
  bool FullSizePictures = false;
  bool OneHeadingLayout = false;
};

namespace ZDocumentationText {

// The help tags become HTML elements and class names ("<name>" a span of
// class "name", "<p>" a line break, "<l1>" a heading ...); tags with
// attributes or inner spaces and all other tags stay as they are.
ZStringT<60> ProcessDocumentationString(ZStringT<60> text);
// Removes the inline control icons ("<img icon=...>"); where no capital or
// digit follows one, "This" takes its place. An icon tag without its ">"
// runs to the end of the text.
void ReplaceImgWithThis(ZStringT<60>& text);
// The text between the first "<name>" and the first "</name>" (A to Z case
// ignored); empty when "</name>" is missing or comes first.
ZStringT<60> GetTaggedName(const ZStringT<60>& text);
// Every "<img icon" of name, up to and including the next ">" (to the end
// when there is none), becomes "<img" + image + "/>"; image() is asked once,
// at the first tag. Returns whether anything was replaced.
template <class F>
bool ReplaceIconTags(ZStringT<60>& name, F&& image);

}  // namespace ZDocumentationText

template <class F>
bool ZDocumentationText::ReplaceIconTags(ZStringT<60>& name, F&& image) {
  const ZStringT<60> icon("<img icon");
  bool replaced = false;
  ZStringT<60> element;
  int from = 0;
  for (;;) {
    const int start = name.SearchT(icon, from);
    if (start < 0) return replaced;
    if (!replaced) {
      element = ZStringT<60>("<img");
      element << image() << ZStringT<60>("/>");
      replaced = true;
    }
    const int close = name.SearchCST(ZStringT<60>(">"), start);
    const int end = close < 0 ? name.GetLength() : close + 1;
    name.Replace(start, end - start, element);
    // The inserted element holds no "<img icon" of its own; searching on
    // behind it ends even when the image text would.
    from = start + element.GetLength();
  }
}
