// Text through the software drawer beside cairo and FreeType:
//  - a 200-character paragraph of Roboto at 13 pixels, glyphs warm, drawn
//    with AlphaBlend through ZDrawerToZBitmap (layout included) against
//    cairo showing the same glyphs at the same positions with its own face
//    of the same file (cairo's glyph cache warm too);
//  - one cold glyph: the font processor's GrabCharacter against FreeType's
//    FT_Load_Char with rendering on a face of the same file and size;
//  - the layout alone, in characters per second.
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N so that both sides alternate; compare medians.
#ifdef VANDRELL_HAVE_CAIRO
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "data/ZFileStream.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "graphics/fonts/ZRenderingDrawer.h"

namespace {

constexpr char TextFontFile[] = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
constexpr int TextPixels = 13;
constexpr int TextWidth = 640, TextHeight = 200;

const char* Paragraph() {
  static const std::string text =
      "The quick brown fox jumps over the lazy dog while the five boxing wizards jump quickly. "
      "Pack my box with five dozen liquor jugs, then sphinx of black quartz, judge my vow: "
      "how vexingly quick daft zebras jump!";
  return text.c_str();
}

// Our side: a private Roboto face and a target bitmap.
struct OurText {
  ZFont Font;
  ZBitmap Target{ZVector2DT<int>(TextWidth, TextHeight)};
  ZDrawerToZBitmap Drawer{&Target};
  ZStringT<60> Text{Paragraph()};
  ZRectT<int> Rect{8, 8, TextWidth - 9, TextHeight - 9};

  OurText() {
    ZFont::Init();
    ZFileStream file(ZStringT<60>(TextFontFile), ZFileStream::ModeRead);
    Font.LoadFile(file, 0, 0, -TextPixels, 0);
    Target.Fill(ZColor(240, 240, 240, 255));
  }
  ~OurText() {
    Font.Clear();
    ZFont::Close();
  }
  void Draw() { Drawer.AlignedTextOutCore(Font, Rect, Text, 0, ZColor(20, 30, 90, 255), ZColorOp::AlphaBlend); }
};

void BM_TextParagraph_Ours(benchmark::State& state) {
  OurText ours;
  ours.Draw();  // warm glyphs
  for (auto _ : state) {
    ours.Draw();
    benchmark::DoNotOptimize(ours.Target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * ours.Text.GetLength());
}
BENCHMARK(BM_TextParagraph_Ours);

void BM_TextParagraph_Cairo(benchmark::State& state) {
  // The glyphs and pen positions our layout gives, shown by cairo.
  OurText ours;
  std::vector<cairo_glyph_t> glyphs;
  {
    ZRenderingStringSource source(ours.Text, &ours.Font);
    ZRenderingDrawer layout(ours.Rect, source, 0);
    ZRenderingNextParams item;
    while (layout.GetNext(item))
      if (layout.Current && layout.Current->GlyphIndex)
        glyphs.push_back({static_cast<unsigned long>(layout.Current->GlyphIndex), double(item.Cell.left),
                          double(item.Cell.top + layout.Ascent)});
  }
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, TextFontFile, 0, &face);
  cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_FORCE_AUTOHINT);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, TextWidth, TextHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
  cairo_paint(cr);
  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, TextPixels);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_set_source_rgb(cr, 20 / 255.0, 30 / 255.0, 90 / 255.0);
  cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));  // warm glyphs
  cairo_surface_flush(surface);
  for (auto _ : state) {
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.SetItemsProcessed(state.iterations() * ours.Text.GetLength());
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(fontFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_TextParagraph_Cairo);

// Letters and digits, one per iteration in turn.
ZChar ColdCode(int64_t i) {
  static const char codes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return ZChar(codes[i % (sizeof codes - 1)]);
}

void BM_ColdGlyph_Ours(benchmark::State& state) {
  OurText ours;
  ZFontCharacter record;
  int64_t i = 0;
  for (auto _ : state) {
    ours.Font.Processor->GrabCharacter(ColdCode(i++), record);
    benchmark::DoNotOptimize(record.Mask);
  }
}
BENCHMARK(BM_ColdGlyph_Ours);

void BM_ColdGlyph_FreeType(benchmark::State& state) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, TextFontFile, 0, &face);
  FT_Set_Pixel_Sizes(face, 0, TextPixels);
  int64_t i = 0;
  for (auto _ : state) {
    FT_Load_Char(face, ColdCode(i++), FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_ColdGlyph_FreeType);

void BM_TextLayout(benchmark::State& state) {
  OurText ours;
  ours.Draw();
  for (auto _ : state) {
    ZRenderingStringSource source(ours.Text, &ours.Font);
    ZRenderingDrawer layout(ours.Rect, source, 0);
    ZRenderingNextParams item;
    int items = 0;
    while (layout.GetNext(item)) ++items;
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * ours.Text.GetLength());
}
BENCHMARK(BM_TextLayout);

}  // namespace
#endif
