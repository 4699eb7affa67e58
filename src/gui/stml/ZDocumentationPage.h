#pragma once
// ZDocumentationPage: one documentation run that writes a manual page: the
// page's head with the style sheet of the generator's class names, each
// window documented as main content, a "Controls" part with the collected
// control-type sections in the order they were met, and the foot. The page
// is "index.html" in the folder, the pictures go into its "images"
// sub-folder (both made when missing). User-interface thread.
#include "core/ZString.h"

class ZControl;
class ZDocumentationContext;

class ZDocumentationPage {
public:
  static constexpr char PageFile[] = "index.html";
  static constexpr char ImagesFolder[] = "images";

  // Documents windows[0 .. count) into folder with documentation switched
  // on (restored afterwards); the page's first heading is title. A window
  // already documented in the run (its ID) adds nothing. The page replaces
  // an older one only when complete: a ZException of the run (a window
  // that closed, a picture that could not be saved), also one that a
  // documentation hook's event kept, or of writing leaves the old page, and
  // passes on. context is the run's, fresh; its
  // results stay readable afterwards.
  static void Write(const ZStringT<60>& folder, const ZStringT<60>& title, ZControl* const* windows, int count,
                    ZDocumentationContext& context);
};
