// libFuzzer target of the display's resource text (the root window's
// RESOURCE_MANAGER, which any client may set) read for Xft.dpi: any bytes
// give a scale from 1 to 4, reading nothing past the text's end.
#include <cstdlib>
#include <string>

#include "graphics/x11/ZWindowSystemX11.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The server's text ends at its first NUL, as Xlib hands it over.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double scale = ZWindowSystemX11::ScaleFromResources(text.c_str());
  if (!(scale >= 1.0 && scale <= 4.0)) std::abort();
  return 0;
}
