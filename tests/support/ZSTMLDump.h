#pragma once
// Reads a styled-text item tree back for tests: a compact dump of items,
// words and their style fields, and the plain text the words hold.
//
// Dump forms: P<flags>[words] for paragraphs, a word as 'text' followed by
// its non-default fields (f font, s standard colour, c colour, a alpha, !
// inverse) or {object}; I<kind>:<id>, L, Rect, Ind for objects; R[cells],
// C[items] for rows and cells; highlights as ~ (invert), ^alpha, #fill.
#include <cstdio>
#include <string>

#include "graphics/ZColor.h"
#include "gui/stml/ZSTML.h"

inline std::string ZSTMLNarrow(const ZStringT<60>& text) {
  std::string s;
  for (int i = 0; i < text.GetLength(); ++i) s += text[i] < 128 ? char(text[i]) : '?';
  return s;
}

inline std::string ZSTMLHexColor(ZColor c) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", c.R, c.G, c.B, c.A);
  return hex;
}

inline std::string ZSTMLHighlightDump(const ZSTMLItem& item) {
  std::string s;
  if (item.Invert) s += "~";
  if (item.FillAlpha) s += "^" + std::to_string(item.FillAlpha);
  if (item.Fill.A) s += "#" + ZSTMLHexColor(item.Fill);
  return s;
}

inline std::string ZSTMLDump(const ZSTMLItem& item);

inline std::string ZSTMLWordDump(const ZSTMLWord& w) {
  std::string s = w.Object ? "{" + ZSTMLDump(*w.Object) + "}" : "'" + ZSTMLNarrow(w.Text) + "'";
  if (w.Font != -1) s += "f" + std::to_string(w.Font);
  if (w.StdColor != -1) s += "s" + std::to_string(w.StdColor);
  if (w.Color.A) s += "c" + ZSTMLHexColor(w.Color);
  if (w.Alpha != 255) s += "a" + std::to_string(w.Alpha);
  if (w.Inverse) s += "!";
  return s;
}

inline std::string ZSTMLItemsDump(const ZSTMLContainer& c) {
  std::string s;
  for (const auto& item : c.Items) s += (s.empty() ? "" : " ") + ZSTMLDump(*item);
  return s;
}

inline std::string ZSTMLDump(const ZSTMLItem& item) {
  if (auto* p = dynamic_cast<const ZSTMLParagraph*>(&item)) {
    std::string s = "P" + std::to_string(p->Flags) + ZSTMLHighlightDump(*p) + "[";
    for (size_t i = 0; i < p->Words.size(); ++i) s += (i ? " " : "") + ZSTMLWordDump(p->Words[i]);
    return s + "]";
  }
  if (auto* r = dynamic_cast<const ZSTMLTableRow*>(&item)) {
    std::string s = "R[";
    for (size_t i = 0; i < r->Cells.size(); ++i) s += (i ? " " : "") + ZSTMLDump(*r->Cells[i]);
    return s + "]";
  }
  if (auto* c = dynamic_cast<const ZSTMLTableCell*>(&item)) {
    std::string s = "C";
    if (c->AutoSize) s += "a";
    if (c->VerticalAlignment) s += "v" + std::to_string(c->VerticalAlignment);
    return s + ZSTMLHighlightDump(*c) + "[" + ZSTMLItemsDump(*c) + "]";
  }
  if (auto* i = dynamic_cast<const ZSTMLImage*>(&item)) return "I" + std::to_string(i->SourceKind) + ":" + std::to_string(i->Id);
  if (dynamic_cast<const ZSTMLLine*>(&item)) return "L";
  if (dynamic_cast<const ZSTMLRectangle*>(&item)) return "Rect";
  if (dynamic_cast<const ZSTMLIndicator*>(&item)) return "Ind";
  if (auto* c = dynamic_cast<const ZSTMLContainer*>(&item)) return "[" + ZSTMLItemsDump(*c) + "]";
  return "?";
}

// The words' texts in order, paragraphs and cells separated by "|".
inline std::string ZSTMLPlainText(const ZSTMLItem& item) {
  std::string s;
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    s += (s.empty() ? "" : "|") + part;
  };
  if (auto* p = dynamic_cast<const ZSTMLParagraph*>(&item)) {
    for (const ZSTMLWord& w : p->Words)
      if (!w.Object) s += ZSTMLNarrow(w.Text);
  } else if (auto* r = dynamic_cast<const ZSTMLTableRow*>(&item)) {
    for (const auto& cell : r->Cells) add(ZSTMLPlainText(*cell));
  } else if (auto* c = dynamic_cast<const ZSTMLContainer*>(&item)) {
    for (const auto& child : c->Items) add(ZSTMLPlainText(*child));
  }
  return s;
}
