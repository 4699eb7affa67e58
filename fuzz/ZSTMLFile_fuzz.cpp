// libFuzzer target of styled text that comes from a file or library (preset
// and folder names): inputs up to 64 KB (run with -max_len=65536 and
// -timeout=2, fuzz/ZSTMLFile_fuzz.options) pass the file budget, load and
// are measured and painted. Beyond the budget they show as plain text, so
// no input may take seconds however its rows nest or its tag sets expand.
#include <cstdint>

#include "FuzzSTMLDrawer.h"
#include "core/ZException.h"
#include "gui/stml/ZSTML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const ZStringT<60> text = FuzzText(data, size);
  FuzzSTMLCanvas canvas;
  FuzzDrawer& drawer = canvas.Drawer;
  ZSTML document;
  try {
    document.Load(ZSTML::BoundedMarkup(text, "fuzzed name"));
  } catch (const ZException&) {
  }
  if (document.GetDeepestRows() > ZSTML::MaxFileRowDepth) __builtin_trap();
  if (document.GetBuiltItems() > ZSTML::MaxFileItems) __builtin_trap();
  Exercise(document, drawer);
  return 0;
}
