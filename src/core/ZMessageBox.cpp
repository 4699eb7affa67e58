/*
 * Converts the text to UTF-8 and hands the bytes and their length to the platform message box.
 */
#include "core/ZMessageBox.h"

#include "appkit/ZMessageBox.h"
#include "data/ZBuffer.h"

void ZShowMessageBox(ZStringT<60> const& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  const char* bytes = utf8.GetSize() > 0 ? reinterpret_cast<const char*>(utf8.GetData()) : "";
  ZPlatformShowMessageBox(bytes, size_t(utf8.GetSize()));
}
