#include "gui/stml/ZDocumentation.h"

namespace ZDocumentationText {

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
    const int start = text.SearchT(icon, 0);
    if (start < 0) return;
    const int close = text.SearchCST(ZStringT<60>(">"), start);
    const bool unterminated = close < 0;
    text.Delete(start, (unterminated ? text.GetLength() : close + 1) - start);
    int i = start;
    while (i < text.GetLength() && text[i] <= 32) ++i;
    const bool keeps = i < text.GetLength() && ((text[i] >= u'A' && text[i] <= u'Z') || (text[i] >= u'0' && text[i] <= u'9'));
    if (!keeps) text.Replace(start, 0, ZStringT<60>("This"));
    // The tag ran to the end: what follows it is gone, and so is the loop.
    if (unterminated) return;
  }
}

}  // namespace ZDocumentationText
