// Styled text against what it is built on, each pair alternating its two
// sides in one run and reporting the medians of their thread CPU times:
//  - loading the help texts (the help prologue and help bodies) into
//    documents, beside the bare mark-up tokenizer over the same texts;
//  - painting a menu of 20 rows (their documents laid out and painted),
//    beside the text layout engine laying out and drawing the same texts
//    straight onto the same drawer;
//  - a preset folder's label of nested rows, and a document of nested
//    autosized cells, each beside plain text of the same words;
//  - preset folder labels of tag sets that expand far, beside a plain name.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "../ZAlternated.h"
#include "ZBenchDrawing.h"
#include "ZBenchPairs.h"
#include "core/ZStringFormatter.h"
#include "data/ZMLParser.h"
#include "data/ZWordParser.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "graphics/fonts/ZRenderingDrawer.h"
#include "gui/ZControl.h"
#include "gui/stml/ZSTML.h"

namespace ZSTMLBench {
namespace {

using namespace ZBenchPairs;
using namespace ZBenchDrawing;

// Tags and texts reported to nothing.
class BareTokenizer : public ZMLParser<ZAttribute, ZAttributeList> {
public:
  bool ProcessTag(ZStringT<60>, ZAttributeList&, char) override { return false; }
  bool ProcessText(ZStringT<60>) override { return false; }
};

std::vector<ZStringT<60>> HelpTexts() {
  const char* bodies[] = {
      "<p><s/><name>Gain</name> sets the output level. <shortcut>Ctrl+drag</shortcut> adjusts it finely, a "
      "<control>double click</control> resets it to <value>0 dB</value>.<p>See <reference>Levels</reference> in "
      "<module>Dynamics</module>.",
      "<p><s/><name>Oversampling</name> runs the effect at <range>1x to 8x</range> the sample rate.<p>Higher "
      "factors lower aliasing and take more processing time; <example>2x</example> suits most material.",
      "<p><s/><name>Bypass</name> passes the input through unchanged, crossfading over "
      "<value>20 ms</value>.<p><shortcutnop>Alt+click</shortcutnop> bypasses every module of the "
      "<symbol>chain</symbol>.",
      "<p><s/><name>Presets</name> opens the preset browser.<p>Drag a preset onto a module to load it there, or "
      "press <shortcut>Enter</shortcut> to load it into the whole plug-in.",
  };
  std::vector<ZStringT<60>> texts;
  for (const char* body : bodies) {
    ZStringT<60> text(ZControl::HelpInfoTemplate);
    text << ZStringT<60>(body);
    texts.push_back(text);
  }
  return texts;
}

void BM_LoadHelpTextsAgainstTheTokenizer(benchmark::State& state) {
  const std::vector<ZStringT<60>> texts = HelpTexts();
  auto load = [&] {
    for (const ZStringT<60>& t : texts) {
      ZSTML document;
      document.Load(t);
      benchmark::DoNotOptimize(document.Items.size());
    }
  };
  auto tokenize = [&] {
    for (const ZStringT<60>& t : texts) {
      BareTokenizer tokenizer;
      ZWordParser parser;
      parser.SetText(t);
      benchmark::DoNotOptimize(tokenizer.Process(parser));
    }
  };
  ZAlternatedRun(state, load, tokenize, 1, "tokenizer");
}
BENCHMARK(BM_LoadHelpTextsAgainstTheTokenizer)->Iterations(2000);

// Roboto at 13 pixels, bold too; a diamond icon.
class MenuDrawer : public ZDrawerToZBitmap {
public:
  explicit MenuDrawer(ZBitmap* target) : ZDrawerToZBitmap(target) {
    for (int i = 0; i < 2; ++i) {
      ZFontStyle s;
      s.Family = ZStringT<60>("Roboto");
      s.Bold = char(i);
      s.Height = -13;
      Faces[i].Load(s);
    }
    Icon.Create({12, 12});
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) Icon.GetCoverage()[y * 12 + x] = std::abs(2 * x - 11) + std::abs(2 * y - 11) <= 11 ? 255 : 0;
  }
  ~MenuDrawer() override {
    for (ZFont& f : Faces) f.Clear();
  }
  ZFont* GetFont(ZStdFont::Enum font) override { return &Faces[font == ZStdFont::Bold ? 1 : 0]; }
  ZAlphaMask* GetIcon(ZStdIcon::Enum) override { return &Icon; }
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(40, 44, 52, 255); }
  int GetMetrics(ZStyleMetrics::Enum metric) override { return metric == ZStyleMetrics::MaxStdIconSizeX ? 18 : 0; }

  ZFont Faces[2];
  ZAlphaMask Icon;
};

void BM_MenuOf20RowsAgainstTheLayoutEngine(benchmark::State& state) {
  Fonts fonts;
  ZBitmap frame;
  frame.Create(V(220, 20 * 22));
  MenuDrawer drawer(&frame);
  std::vector<ZStringT<60>> texts;
  std::vector<ZSTML> rows(20);
  for (int i = 0; i < 20; ++i) {
    texts.push_back(ZStringT<60>(("Menu entry number " + std::to_string(i + 1)).c_str()));
    rows[size_t(i)].Load(ZSTML::GetMenuSTML(texts.back(), ZStdIcon::Enum(i % 2 ? -1 : int(ZStdIcon::save)), 0));
  }
  const int rowHeight = 22;
  auto menu = [&] {
    for (int i = 0; i < 20; ++i)
      rows[size_t(i)].Paint(drawer, R(0, i * rowHeight, 219, i * rowHeight + rowHeight - 1), 0, ZStdFont::Normal,
                            ZColor(0, 0, 0, 0));
  };
  auto direct = [&] {
    ZFont* font = drawer.GetFont(ZStdFont::Normal);
    for (int i = 0; i < 20; ++i) {
      ZRenderingStringSource source(texts[size_t(i)], font);
      ZRenderingDrawer engine(R(28, i * rowHeight, 219, i * rowHeight + rowHeight - 1), source, ZSet<char>(8));
      ZRenderingNextParams element;
      while (engine.GetNext(element))
        if (element.Mask)
          drawer.AlphaMask(R(element.X, element.Y, element.X + element.Mask->GetWidth() - 1,
                             element.Y + element.Mask->GetHeight() - 1),
                           *element.Mask, V(0, 0), ZColor(40, 44, 52, 255), ZColorOp::AlphaBlend);
    }
  };
  ZAlternatedRun(state, menu, direct, 1, "engine");
  benchmark::DoNotOptimize(frame.GetPixels());
}
BENCHMARK(BM_MenuOf20RowsAgainstTheLayoutEngine)->Iterations(1000);

// A refusal's reason, logged each time, goes nowhere while it lives.
class QuietStandardError {
public:
  QuietStandardError() {
    std::fflush(stderr);
    ::dup2(Quiet, 2);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    ::dup2(Log, 2);
    ::close(Log);
    ::close(Quiet);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
  const int Log = ::dup(2);
  const int Quiet = ::open("/dev/null", O_WRONLY);
};

// A preset folder's label as the tree builds it from a name: the bounded
// mark-up and the count of presets, laid out and painted in one row.
class FolderLabels {
public:
  FolderLabels() { Frame.Create(V(300, 40)); }
  void Paint(const ZStringT<60>& name) {
    ZSTML document;
    document.Load(ZStringFormatter("<p singleline=1>{0} <alpha value=120><i>({1})")
                      .arg(ZSTML::BoundedMarkup(name, "preset folder name"))
                      .arg(12)
                      .GetString());
    document.Paint(Drawer, R(0, 0, 299, 39), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
    benchmark::DoNotOptimize(document.Items.size());
  }

private:
  Fonts Faces;
  ZBitmap Frame;
  MenuDrawer Drawer{&Frame};
};

// A preset folder's label as the tree builds it from a 30 KB name of 16
// nested rows (a shared library's), beside the same label from a plain
// name of that length: the budget shows the first as plain text too.
void BM_FolderLabelOf16NestedRowsAgainstAPlainName(benchmark::State& state) {
  FolderLabels labels;
  std::string nested, plain;
  for (int i = 0; i < 16; ++i) nested += "<tr><td>";
  while (nested.size() < 30000) nested += "folder ";
  while (plain.size() < nested.size()) plain += "folder ";
  const ZStringT<60> nestedName(nested.c_str()), plainName(plain.c_str());
  QuietStandardError quiet;
  ZAlternatedRun(state, [&] { labels.Paint(nestedName); }, [&] { labels.Paint(plainName); }, 1, "plain");
}
BENCHMARK(BM_FolderLabelOf16NestedRowsAgainstAPlainName)->Iterations(20)->Unit(benchmark::kMillisecond);

// Preset folder labels from names of tag sets within the budget that
// expand far, beside the label of a plain name: the tree lays out every
// folder's label, so each must stay well within 10 ms. Argument 0 repeats
// the pattern of argument 1:
//  0: a set "a" of two "a" tags, then "a" used (self-reference);
//  1: two sets naming each other;  2: as 0, each replay opening a
//  paragraph;  3: as 0, each drawing an icon;  4: sets that do nothing
//  (empty, or only closing tags) beside one that expands;  5: sets of two
//  icons, each used eight times;  6: sets of one icon, then "a" used up to
//  the length budget (tens of thousands of icons: shown as plain text).
void BM_FolderLabelOfTagSetsAgainstAPlainName(benchmark::State& state) {
  FolderLabels labels;
  const char* patterns[] = {"<tagset name=a><a><a></tagset><a>x</a>",
                            "<tagset name=a><a><z></tagset><tagset name=z><a><a></tagset><z>x</z>",
                            "<tagset name=a><a><a><p></tagset><a>x</a>",
                            "<tagset name=a><a><a><img icon=save></tagset><a>x</a>",
                            "<tagset name=a></tagset><tagset name=a></x></tagset>",
                            "<tagset name=a><img icon=save><img icon=save></tagset><a><a><a><a><a><a><a><a>",
                            "<tagset name=a><img icon=save></tagset>"};
  const int64_t pattern = state.range(1);
  std::string sets = pattern == 4 ? "<tagset name=a><a><a></tagset><a>" : "";
  for (int i = 0; i < state.range(0); ++i) sets += patterns[pattern];
  if (pattern == 4) sets += "x</a>";
  if (pattern == 6)
    while (sets.size() + 3 <= size_t(ZSTML::MaxFileMarkupLength)) sets += "<a>";
  const ZStringT<60> setsName(sets.c_str()), plainName("Drums and percussion");
  state.counters["bytes"] = double(sets.size());
  QuietStandardError quiet;
  ZAlternatedRun(state, [&] { labels.Paint(setsName); }, [&] { labels.Paint(plainName); }, 1, "plain");
}
BENCHMARK(BM_FolderLabelOfTagSetsAgainstAPlainName)
    ->Args({8, 0})
    ->Args({17, 0})
    ->Args({100, 0})
    ->Args({40, 1})
    ->Args({17, 2})
    ->Args({17, 3})
    ->Args({60, 4})
    ->Args({50, 5})
    ->Args({40, 6})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// A document of 16 nested rows, each autosized cell holding the next,
// loaded, measured at three widths and at its narrowest, and painted, as a
// help window lays it out; beside the same words in one plain paragraph.
// Each level measures its cells once per width, so the two stay within a
// small factor of each other.
void BM_Nested16AutosizedRowsAgainstAPlainParagraph(benchmark::State& state) {
  Fonts fonts;
  ZBitmap frame;
  frame.Create(V(400, 300));
  MenuDrawer drawer(&frame);
  std::string nested, plain;
  for (int i = 0; i < 16; ++i) {
    nested += "<tr><td>level</td><td autosize=1>cell ";
    plain += "level cell ";
  }
  nested += "the deepest words";
  plain += "the deepest words";
  const ZStringT<60> nestedText(nested.c_str()), plainText(plain.c_str());
  auto layout = [&](const ZStringT<60>& text) {
    ZSTML document;
    document.Load(text);
    for (int width : {120, 240, 400}) benchmark::DoNotOptimize(document.GetMinimalHeight(drawer, width, nullptr, ZStdFont::Normal));
    benchmark::DoNotOptimize(document.GetTotallyMinimalWidth(drawer, ZStdFont::Normal));
    document.Paint(drawer, R(0, 0, 399, 299), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  };
  ZAlternatedRun(state, [&] { layout(nestedText); }, [&] { layout(plainText); }, 1, "plain");
}
BENCHMARK(BM_Nested16AutosizedRowsAgainstAPlainParagraph)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ZSTMLBench
