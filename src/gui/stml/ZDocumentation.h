#pragma once
// The documentation generator's text conversions: help mark-up into the
// HTML of a documentation page. Any thread; they allocate, and throw only
// std::bad_alloc.
#include "core/ZString.h"

namespace ZDocumentationText {

// The help tags become HTML elements and class names ("<name>" a span of
// class "name", "<p>" a line break, "<l1>" a heading ...); tags with
// attributes or inner spaces and all other tags stay as they are.
ZStringT<60> ProcessDocumentationString(ZStringT<60> text);
// Removes the inline control icons ("<img icon=...>"); where no capital or
// digit follows one, "This" takes its place. An icon tag without its ">"
// runs to the end of the text.
void ReplaceImgWithThis(ZStringT<60>& text);

}  // namespace ZDocumentationText
