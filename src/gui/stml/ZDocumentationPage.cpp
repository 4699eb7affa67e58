#include "gui/stml/ZDocumentationPage.h"

#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "gui/ZControl.h"
#include "gui/stml/ZDocumentation.h"
#include "gui/style/ZWindowsModule.h"

namespace {

const char ZDocPageStyle[] =
    "<style>\n"
    "body { font-family: sans-serif; max-width: 900px; margin: auto; }\n"
    ".container1, .container2, .container3, .container4, .container5 { margin: 1em 0; }\n"
    ".container3, .container4, .container5 { margin-left: 1em; }\n"
    ".mainscreenshot { border: 1px solid #888; }\n"
    ".subwindow { margin: 1em; padding: 0.5em; border-left: 4px solid #ccc; }\n"
    ".controltypeinfo { margin: 0.5em 0; }\n"
    ".name, .module { font-weight: bold; color: #a00; }\n"
    ".shortcut, .shortcutnop, .control, .value, .range, .symbol, .cgreen { color: #070; }\n"
    ".reference { color: #a00; font-style: italic; }\n"
    ".example { font-style: italic; }\n"
    ".cred { color: #a00; }\n"
    ".cblue { color: #00a; }\n"
    "</style>\n";

}  // namespace

void ZDocumentationPage::Write(const ZStringT<60>& folder, const ZStringT<60>& title, ZControl* const* windows,
                               int count, ZDocumentationContext& context) {
  ZStringT<60> images = folder;
  images << ZStringT<60>("/") << ZStringT<60>(ImagesFolder);
  ZFile::CreatePath(images);
  ZStringT<60> path = folder;
  path << ZStringT<60>("/") << ZStringT<60>(PageFile);
  ZReplacingFileStream page(path);
  context.Output = &page;
  context.ImagesFolder = images;
  if (context.SectionLevel < 1) context.SectionLevel = 2;
  const int8 mode = ZWindows::EnableDocumentation;
  struct Restore {
    int8 Mode;
    ~Restore() { ZWindows::EnableDocumentation = Mode; }
  } restore{mode};
  if (ZWindows::EnableDocumentation == 0) ZWindows::EnableDocumentation = 1;

  ZStringT<60> head("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
  head << title << ZStringT<60>("</title>\n") << ZStringT<60>(ZDocPageStyle) << ZStringT<60>("</head>\n<body>\n<h1>")
       << title << ZStringT<60>("</h1>\n");
  page.WriteText(head);
  for (int i = 0; i < count; ++i) windows[i]->GenerateDoc(context, ZStringT<60>(), 0);
  // A failure inside a hook's window was kept by its event: the page is
  // not complete.
  if (!context.Failure.IsEmpty()) throw ZException(ZStringT<60>(), context.Failure);
  if (context.ControlTypeNames.GetCount() > 0) page.WriteText(ZStringT<60>("\n\n\n<h2>Controls</h2>\n"));
  for (int i = 0; i < context.ControlTypeNames.GetCount(); ++i) {
    page.WriteText(*context.ControlTypes.Get(context.ControlTypeNames[i]));
    page.WriteText(ZStringT<60>("\n\n"));
  }
  page.WriteText(ZStringT<60>("\n</body>\n</html>\n"));
  context.Output = nullptr;
  page.Commit();
}
